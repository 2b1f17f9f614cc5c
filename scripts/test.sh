#!/usr/bin/env bash
# Sets up, builds and runs every test headless under a virtual X server.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
bash "$here/scripts/setup.sh" "$build"
export LC_ALL=C
bash "$here/scripts/with-display.sh" -s 1280x1024x24 \
  ctest --test-dir "$build" -j "$(nproc)" --output-on-failure --timeout 600
