#!/usr/bin/env bash
# Sets up, builds and starts the app. Without a display it starts a virtual one and a
# private D-Bus session, saves a screenshot of the window under build/ and keeps running.
# Ctrl+C quits the app, which ends with status 0.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The page and the app only: the unit tests are built by the test command.
NORAVEL_BUILD_TESTS=OFF bash scripts/build.sh
APP=build/bin/noravel
# No accessibility bus here: without this GTK warns that it cannot reach one.
export NO_AT_BRIDGE=1
# Job control: the app runs as the terminal's foreground job, so Ctrl+C reaches it (it quits
# cleanly) and not make, which would report the interrupt as a failure.
set -m

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$APP" "$@"
  exit
fi

echo "run: no display found; starting a virtual display (Xvfb) and a private D-Bus session"
# Only the app handles Ctrl+C; the session around it must outlive the app's own clean exit.
# The session bus and the services it starts (accessibility) keep their notes to themselves;
# the script and the app inside get this terminal's error stream back as descriptor 3.
(trap '' INT; exec dbus-run-session -- bash scripts/run-headless.sh "$APP" "$@" 3>&2 2>/dev/null)
