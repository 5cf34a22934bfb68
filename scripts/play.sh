#!/usr/bin/env bash
# Installs what is missing, builds the game (only the game: the tests and benchmarks are built
# by test.sh), and starts it. Extra arguments go to the game (./scripts/play.sh --help).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh strokefall
exec ./build/strokefall "$@"
