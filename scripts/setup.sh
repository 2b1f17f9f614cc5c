#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the application need
# (quick when all are present), then configures and builds with all cores (JOBS sets how many).
# Usage: scripts/setup.sh [build-dir]      (default: build)
#        scripts/setup.sh --packages-only  (installs, builds nothing)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build"}

packages=(
  build-essential cmake pkg-config git
  libcoin-dev libsoqt520-dev qtbase5-dev
  libgl1-mesa-dev libglu1-mesa-dev freeglut3-dev libgl1-mesa-dri libx11-dev
  libart-2.0-dev liblbfgsb-dev libeigen3-dev zlib1g-dev
  # locales: the sources from which the tests build a German locale (decimal commas)
  libgtest-dev libgmock-dev libbenchmark-dev locales
  xvfb xauth x11-apps poppler-utils qpdf imagemagick
  clang libclang-rt-14-dev
  libopenmesh-dev libcgal-dev libmeshoptimizer-dev libhpdf-dev libcairo2-dev libgeos-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

[ "$build" = "--packages-only" ] && exit 0
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"
