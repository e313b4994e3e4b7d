#!/usr/bin/env bash
# Every test suite: host unit tests (under ASan+UBSan), the host's lint, page unit tests,
# page-in-Chromium tests and the whole app end to end. Runs them all, then fails if any failed.
#
# The machine has few cores, so the two heavy compiler jobs (the sanitized build of the unit
# tests, and clang-tidy) run in the background at the lowest priority, from the product's build
# on, while the suites that mostly wait (the page in Chromium, the app end to end) run in front.
# The unit tests themselves run afterwards in front, because some of them play audio in real time.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1
# The page first: the product and the sanitized unit tests both embed it.
(cd ui && npm run --silent build) || exit 1

failed=()
start_all=$SECONDS
run_suite() {
  local name=$1 start=$SECONDS; shift
  echo "=== $name"
  if ! "$@"; then failed+=("$name"); fi
  echo "=== $name: $((SECONDS - start)) s"
}

mkdir -p build/logs && rm -f build/logs/*.rc build/logs/background.seconds
background_start=$SECONDS
(
  nice -n 19 bash scripts/test-sanitized.sh --build-only >build/logs/asan-build.log 2>&1
  echo $? >build/logs/asan-build.rc
  # The fuzz targets and the benchmarks' drivers: compiled against the same libraries, not run.
  nice -n 19 cmake --build build-asan -j"$(nproc)" --target build_checks >build/logs/build-checks.log 2>&1
  echo $? >build/logs/build-checks.rc
  # clang-tidy reads the product's compile commands: wait for the product's build to end.
  while [ ! -f build/logs/product.rc ]; do sleep 1; done
  nice -n 19 bash scripts/lint-host.sh >build/logs/lint-host.log 2>&1
  echo $? >build/logs/lint-host.rc
  echo $((SECONDS - background_start)) >build/logs/background.seconds
) &
background=$!
# The product alone (the unit tests are built once, sanitized, above), beside that build.
NORAVEL_PAGE_BUILT=1 NORAVEL_BUILD_TESTS=OFF bash scripts/build.sh
product_rc=$?
echo $product_rc >build/logs/product.rc
if [ $product_rc != 0 ]; then kill "$background" 2>/dev/null; exit 1; fi

run_suite "page unit tests" bash -c 'cd ui && npx vitest run'
run_suite "page lint" bash -c 'cd ui && npm run --silent lint && npm run --silent format:check'

# The app end to end in two shards side by side, then the page in Chromium (with Chromium
# beside the shards, timing checks of the sound failed).
if compgen -G "tests/e2e/test_*.py" >/dev/null; then
  start=$SECONDS
  if ! bash scripts/e2e-shards.sh e2e; then failed+=("app end to end"); fi
  echo "=== app end to end: $((SECONDS - start)) s"
fi
if compgen -G "ui/browser-tests/*.test.mjs" >/dev/null; then
  run_suite "page in Chromium" bash -c 'cd ui && npm run --silent test:browser'
fi

wait "$background"
echo "=== background builds took $(cat build/logs/background.seconds) s"
background_suite() {
  local name=$1 log=$2 rc_file=$3
  echo "=== $name"
  tail -n 40 "$log"
  if [ "$(cat "$rc_file" 2>/dev/null)" != 0 ]; then failed+=("$name"); return 1; fi
}
background_suite "host lint" build/logs/lint-host.log build/logs/lint-host.rc
background_suite "fuzz targets and benchmark drivers build" build/logs/build-checks.log build/logs/build-checks.rc
if background_suite "host unit tests build (ASan+UBSan)" build/logs/asan-build.log build/logs/asan-build.rc; then
  run_suite "host unit tests (ASan+UBSan)" bash scripts/test-sanitized.sh --run-only
fi

echo "=== all suites: $((SECONDS - start_all)) s after the page's build"
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all suites passed"
