#!/usr/bin/env bash
# Sets up, builds and starts Strakel.  Without a display it runs for a few seconds under a virtual
# X server and saves a screenshot of the screen, whose file name it prints.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
bash "$here/scripts/setup.sh" "$build"
app="$build/examples/Strakel/Strakel"
if [ -n "${DISPLAY:-}" ]; then
  exec "$app" "$@"
fi
shot="${STRAKEL_SCREENSHOT:-$here/strakel-screenshot.png}"
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  "$1" & pid=$!
  sleep "${STRAKEL_SECONDS:-5}"
  import -window root "$2"
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
' _ "$app" "$shot"
echo "screenshot: $shot"
