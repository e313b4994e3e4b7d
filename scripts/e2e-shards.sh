#!/usr/bin/env bash
# The app end to end, in two shards of about equal time (tests/e2e/durations.json) run side by
# side: the tests mostly wait (for pages, windows, timers). Each shard has its own D-Bus session
# and display; each test finds its app through its own process tree, so the shards never see
# each other's app. Prints each shard's summary (the whole log when it failed); fails if one did.
#   scripts/e2e-shards.sh [NAME [PYTEST ARGS...]]
# Logs, exit status and each test's seconds: build/logs/NAME-<shard>.log, .log.rc, .durations.json
set -uo pipefail
cd "$(dirname "$0")/.."
name=${1:-e2e}
shift || true
count=2
mkdir -p build/logs
for ((i = 0; i < count; i++)); do
  log=build/logs/$name-$i.log
  rm -f "$log.rc"
  (
    start=$SECONDS
    NORAVEL_E2E_SHARD=$i/$count NORAVEL_E2E_DURATIONS_OUT=$PWD/build/logs/$name-$i.durations.json \
      dbus-run-session -- bash tests/e2e/run.sh -rfE "$@" >"$log" 2>&1
    echo "$? $((SECONDS - start))" >"$log.rc"
  ) &
done
wait
status=0
for ((i = 0; i < count; i++)); do
  log=build/logs/$name-$i.log
  read -r rc seconds <"$log.rc"
  echo "=== app end to end, shard $((i + 1)) of $count"
  # The log is short unless a test failed.
  if [ "$rc" = 0 ]; then tail -n 12 "$log"; else cat "$log"; status=1; fi
  echo "=== app end to end, shard $((i + 1)) of $count: $seconds s"
done
exit $status
