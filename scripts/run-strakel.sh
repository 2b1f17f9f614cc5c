#!/usr/bin/env bash
# Sets up, builds the program and starts Strakel with a model: the converted cow unless another
# file is named.
# Without a display it runs under a virtual X server and saves a screenshot of the screen once the
# model's first frame is drawn (the program then waits, idle, for input), or at a time limit; it
# prints the loading lines and the screenshot's file name.
#   STRAKEL_SCREENSHOT  the screenshot file (default: strakel-screenshot.png in the repository)
#   STRAKEL_SECONDS     the time limit in seconds (default: 120)
# The program starts with the strokes shown ("Show Streamlines:" ticked).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
# Only what the program needs: Strakel, Meshwend and the converted sample models (the tests and
# benchmarks are built by scripts/test.sh).
JOBS=${JOBS:-$(nproc)} bash "$here/scripts/setup.sh" --packages-only
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target Strakel
app="$build/examples/Strakel/Strakel"
export STRAKEL_SHOW_STREAMLINES=1
if [ $# -eq 0 ]; then
  set -- "$build/models/cow.iv"
fi
if [ -n "${DISPLAY:-}" ]; then
  exec "$app" "$@"
fi
shot="${STRAKEL_SCREENSHOT:-$here/strakel-screenshot.png}"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  app=$1 shot=$2 log=$3 limit=$4; shift 4
  "$app" "$@" >"$log" 2>&1 & pid=$!
  # CPU time of the whole process (all threads), in clock ticks (100 a second).
  ticks() { awk "{ print \$14 + \$15 }" "/proc/$pid/stat" 2>/dev/null || echo 0; }
  start=$SECONDS last=$(ticks) quiet=0
  while kill -0 "$pid" 2>/dev/null && [ $((SECONDS - start)) -lt "$limit" ]; do
    sleep 0.5
    now=$(ticks)
    # The model is read and drawn before the main loop starts; once reading began, a second of
    # (almost) no CPU time means the program waits for input with its first frame (or an
    # error box) on the screen.
    if grep -q "^Reading file" "$log"; then
      if [ $((now - last)) -le 3 ]; then quiet=$((quiet + 1)); else quiet=0; fi
      [ "$quiet" -ge 2 ] && break
    fi
    last=$now
  done
  [ "$quiet" -ge 2 ] || echo "run-strakel: no idle first frame within $limit s; screenshot taken anyway" >&2
  import -window root "$shot"
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
' _ "$app" "$shot" "$log" "${STRAKEL_SECONDS:-120}" "$@"
grep -E "^(Reading file|Model loaded|Cannot load|could not change)" "$log" || true
echo "screenshot: $shot"
