#!/usr/bin/env bash
# Sets up, builds and runs every test headless under a virtual X server.
# Usage: scripts/test.sh              the normal build in build/
#        scripts/test.sh --sanitize   a build with AddressSanitizer and UndefinedBehaviorSanitizer
#                                     in build-sanitize/; the first report ends the test it comes
#                                     from, and so fails it
# JOBS sets the number of parallel builds and tests (default: all cores).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
export LC_ALL=C

if [ "${1:-}" = "--sanitize" ]; then
  build="$here/build-sanitize"
  JOBS=$jobs bash "$here/scripts/setup.sh" --packages-only
  # Leaks are checked when each test program exits; the suppressions name the allocations that
  # the platform libraries make once and never free.  The build runs the test programs too (to
  # list their tests), so the options hold from here on.
  # The leak checker reads the dynamic TLS blocks it saw handed out; with this C library it can
  # record a bogus block for Mesa's driver and crash while scanning it ("Tracer caught signal
  # 11"), so it does not follow __tls_get_addr.
  export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:intercept_tls_get_addr=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  export LSAN_OPTIONS="suppressions=$here/scripts/sanitize-leaks.supp:print_suppressions=0"
  # The leak checker stops every thread at exit to scan them; Mesa's rasteriser threads make that
  # crash now and then, so the software rasteriser draws on the calling thread.
  export LP_NUM_THREADS=0
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  # g++ sees uninitialised values in the standard library's regex that the instrumentation only
  # seems to make.
  flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -Wno-maybe-uninitialized"
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMETRA_BUILD_BENCH=OFF \
    "${launcher[@]}" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
  cmake --build "$build" -j "$jobs"
else
  build="$here/build"
  JOBS=$jobs bash "$here/scripts/setup.sh" "$build"
fi
bash "$here/scripts/with-display.sh" -s 1280x1024x24 \
  ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 600
