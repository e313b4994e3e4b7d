#!/usr/bin/env bash
# Inside a private D-Bus session: a virtual display, the app, and a screenshot of it.
set -euo pipefail
APP=$1; shift
Xvfb :99 -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
trap 'kill $XVFB 2>/dev/null || true' EXIT
export DISPLAY=:99
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
"$APP" "$@" &
APP_PID=$!
trap 'kill $APP_PID 2>/dev/null || true; kill $XVFB 2>/dev/null || true' EXIT INT TERM
sleep 4
if import -window root build/screenshot.png 2>/dev/null; then
  echo "run: screenshot of the window saved to build/screenshot.png"
fi
echo "run: Noravel is running (pid $APP_PID); press Ctrl+C to stop"
wait $APP_PID
