#!/usr/bin/env bash
# Runs a command under a private virtual X server.  The server picks a free display number itself
# and reports it once it accepts clients (-displayfd), so parallel runs on one machine never share,
# steal or race for a server as `xvfb-run -a` can.
# Usage: with-display.sh [-s WxHxD] command [args...]
set -euo pipefail
screen=1280x1024x24
if [ "${1:-}" = "-s" ]; then
  screen=$2
  shift 2
fi
coproc XVFB { exec Xvfb -displayfd 1 -screen 0 "$screen" -nolisten tcp -noreset 2>/dev/null; }
xvfb_pid=$XVFB_PID
trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true' EXIT
if ! read -r -u "${XVFB[0]}" number; then
  echo "with-display.sh: the virtual X server did not start" >&2
  exit 1
fi
export DISPLAY=":$number"
status=0
"$@" || status=$?
exit "$status"
