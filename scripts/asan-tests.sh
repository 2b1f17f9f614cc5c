#!/usr/bin/env bash
# Builds the library and tests with AddressSanitizer and UndefinedBehaviorSanitizer in a build
# directory of their own and runs the tests whose names match the regex under a virtual X
# server.  Under AddressSanitizer the winged-edge record pool poisons freed records and holds
# them back before reuse, so a stale pointer to a replaced record is reported.
# Usage: scripts/asan-tests.sh [test-regex] [build-dir]   (defaults: every test, build-asan)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
regex=${1:-.}
build=${2:-"$here/build-asan"}
# Coin keeps a few global fields alive until exit; those are not ours to free.
export LSAN_OPTIONS="suppressions=$here/scripts/lsan-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export ASAN_OPTIONS="abort_on_error=0:halt_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer" >/dev/null
cmake --build "$build" -j 4
export LC_ALL=C
bash "$here/scripts/with-display.sh" -s 1280x1024x24 \
  ctest --test-dir "$build" -j 4 -R "$regex" --output-on-failure --timeout 600
