#!/usr/bin/env bash
# Inside a private D-Bus session: a virtual display, the app, and a screenshot of it.
# The display and the screenshot run as jobs of their own, away from the terminal's Ctrl+C:
# only the app handles it, and it needs its display until it has quit.
set -euo pipefail
# run.sh hands over the terminal's error stream as descriptor 3.
if { true >&3; } 2>/dev/null; then exec 2>&3 3>&-; fi
APP=$1; shift
pids=()
work=$(mktemp -d /tmp/noravel-run.XXXXXX)
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
set -m
source scripts/virtual-display.sh
start_virtual_display "$work"
echo "run: virtual display $DISPLAY"
(
  sleep 4
  if import -window root build/screenshot.png 2>/dev/null; then
    echo "run: screenshot of the window saved to build/screenshot.png"
  fi
  echo "run: Noravel is running; press Ctrl+C to stop"
) &
pids+=($!)
set +m
"$APP" "$@"
