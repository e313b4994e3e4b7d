#!/usr/bin/env bash
# The app end to end (both shards) and the page in Chromium while a CPU hog keeps every core
# busy, as on a developer's machine that is building something else: a test that waits for time
# instead of for the state it needs fails here. Builds the page and the app first.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null || exit 1
NORAVEL_BUILD_TESTS=OFF bash scripts/build.sh || exit 1

hog=
trap '[ -n "$hog" ] && kill "$hog" 2>/dev/null; wait' EXIT
stress-ng --cpu "$(nproc)" --quiet &
hog=$!
echo "=== under load: stress-ng --cpu $(nproc) (process $hog)"

failed=()
start=$SECONDS
bash scripts/e2e-shards.sh under-load || failed+=("app end to end")
echo "=== app end to end under load: $((SECONDS - start)) s"
start=$SECONDS
(cd ui && npm run --silent test:browser) || failed+=("page in Chromium")
echo "=== page in Chromium under load: $((SECONDS - start)) s"
uptime
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED under load: ${failed[*]}"
  exit 1
fi
echo "all passed under load"
