#!/usr/bin/env bash
# Every test suite: host unit tests (plain and sanitized), the host's lint, page unit tests,
# page-in-Chromium tests and the whole app end to end. Runs them all, then fails if any failed.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1
bash scripts/build.sh || exit 1

failed=()
run_suite() {
  local name=$1; shift
  echo "=== $name"
  if ! "$@"; then failed+=("$name"); fi
}

run_suite "host unit tests" bash -c 'cd build && ctest --output-on-failure -j2'
run_suite "host lint" bash scripts/lint-host.sh
run_suite "host unit tests (ASan+UBSan)" bash scripts/test-sanitized.sh
run_suite "page unit tests" bash -c 'cd ui && npx vitest run'
run_suite "page lint" bash -c 'cd ui && npm run --silent lint && npm run --silent format:check'
if compgen -G "ui/browser-tests/*.test.mjs" >/dev/null; then
  run_suite "page in Chromium" bash -c 'cd ui && npm run --silent test:browser'
fi
if compgen -G "tests/e2e/test_*.py" >/dev/null; then
  run_suite "app end to end" dbus-run-session -- bash tests/e2e/run.sh
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all suites passed"
