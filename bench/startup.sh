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
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  exec 3>&-
  export DISPLAY=":$(head -n1 "$work/display")"
  openbox --sm-disable >/dev/null 2>&1 &
  pids+=($!)
  sleep 0.5
fi
/usr/bin/python3 bench/startup.py
