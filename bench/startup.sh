#!/usr/bin/env bash
# Start-up time, idle memory and idle CPU of the built app, window visible and hidden.
# Without a display it provides a virtual one with a small window manager, inside a
# private D-Bus session. Usage: bench/startup.sh [path to the noravel binary]
set -euo pipefail
cd "$(dirname "$0")/.."
export NORAVEL_BINARY=$(realpath "${1:-${NORAVEL_BINARY:-build/bin/noravel}}")
export NO_AT_BRIDGE=1 NORAVEL_AUDIO_SINK="fakesink sync=true"

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec dbus-run-session -- bash "$0" "$NORAVEL_BINARY"
fi

pids=()
work=$(mktemp -d /tmp/noravel-bench.XXXXXX)
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
if [ -z "${DISPLAY:-}" ]; then
  source scripts/virtual-display.sh
  start_virtual_display "$work"
fi
/usr/bin/python3 bench/startup.py
