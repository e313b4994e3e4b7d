#!/usr/bin/env bash
# Inside a private D-Bus session: a virtual display, the app, and a screenshot of it.
set -euo pipefail
APP=$1; shift
pids=()
work=$(mktemp -d /tmp/noravel-run.XXXXXX)
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT INT TERM
source scripts/virtual-display.sh
start_virtual_display "$work"
echo "run: virtual display $DISPLAY"
"$APP" "$@" &
APP_PID=$!
pids=("$APP_PID" "${pids[@]}")
sleep 4
if import -window root build/screenshot.png 2>/dev/null; then
  echo "run: screenshot of the window saved to build/screenshot.png"
fi
echo "run: Noravel is running (pid $APP_PID); press Ctrl+C to stop"
wait $APP_PID
