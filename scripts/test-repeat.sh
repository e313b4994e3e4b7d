#!/usr/bin/env bash
# The app end to end (both shards) N times in a row; lists every test that failed at least once,
# with how often. Builds the page and the app first.
#   scripts/test-repeat.sh N [PYTEST ARGS...]
set -uo pipefail
cd "$(dirname "$0")/.."
runs=${1:?usage: scripts/test-repeat.sh N [pytest args]}
shift
bash scripts/setup.sh >/dev/null || exit 1
NORAVEL_BUILD_TESTS=OFF bash scripts/build.sh || exit 1
rm -f build/logs/repeat-*.log
red=0
for ((run = 1; run <= runs; run++)); do
  start=$SECONDS
  if bash scripts/e2e-shards.sh "repeat-$run" "$@" >/dev/null; then verdict=passed; else verdict=FAILED; red=$((red + 1)); fi
  echo "run $run of $runs: $verdict in $((SECONDS - start)) s"
done
echo "=== $((runs - red)) of $runs runs passed"
# pytest's summary lines: "FAILED <test id> - <message>" and "ERROR <test id> ...".
failures=$(cat build/logs/repeat-*-[0-9].log 2>/dev/null | grep -E '^(FAILED|ERROR) ' |
  sed -E 's/^(FAILED|ERROR) //; s/ - .*$//' | sort | uniq -c | sort -rn)
if [ -n "$failures" ]; then
  echo "tests that failed at least once (times, test; logs in build/logs/repeat-<run>-<shard>.log):"
  echo "$failures"
  exit 1
fi
echo "no test failed"
