#!/usr/bin/env bash
# Sets up, builds and starts the app. Without a display it starts a virtual one and a
# private D-Bus session, saves a screenshot of the window under build/ and keeps running.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
APP=build/bin/noravel

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$APP" "$@"
fi

echo "run: no display found; starting a virtual display (Xvfb) and a private D-Bus session"
exec dbus-run-session -- bash scripts/run-headless.sh "$APP" "$@"
