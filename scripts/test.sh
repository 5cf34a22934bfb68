#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite. Without a display the
# window tests run inside a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
./scripts/web.sh test-deps   # the browser build and its test's packages, for the web tests
cd build
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1280x24" ctest --output-on-failure --parallel "$(nproc)" "$@"
fi
exec ctest --output-on-failure --parallel "$(nproc)" "$@"
