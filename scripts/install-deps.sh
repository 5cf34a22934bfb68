#!/usr/bin/env bash
# Installs the Debian 12 packages that building, playing and testing need. Safe to run again.
# `install-deps.sh sanitizers` also installs clang with its sanitizer and fuzzer runtimes and the
# symbolizer, for scripts/sanitize.sh.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libepoxy-dev libbullet-dev libsqlite3-dev
  nlohmann-json3-dev libcpp-httplib-dev libssl-dev libglm-dev libstb-dev libgif-dev
  fonts-dejavu-core fonts-vlgothic xvfb xauth libgl1-mesa-dri
  libgtest-dev libgmock-dev libbenchmark-dev
)
[ "${1:-}" = "sanitizers" ] && packages+=(clang libclang-rt-14-dev llvm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
