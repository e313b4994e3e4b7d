#!/usr/bin/env bash
# clang-tidy over the host's sources (src/) with the checks of .clang-tidy, using the compile
# commands of ./build (run scripts/build.sh first). Fails on any warning.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/compile_commands.json ]; then
  echo "lint-host: build/compile_commands.json is missing; run scripts/build.sh first" >&2
  exit 1
fi
mapfile -t sources < <(find src -name '*.cpp' | sort)
log=build/lint-host.log
# -quiet drops the per-file banner; a header's warning found through several files counts once.
nice run-clang-tidy -quiet -p build -j "${LINT_JOBS:-2}" "${sources[@]/#/$PWD/}" 2>&1 |
  sed 's/\x1b\[[0-9;]*m//g' >"$log" || true
warnings=$(grep -E '^/.*: (warning|error): ' "$log" | sort -u || true)
if [ -n "$warnings" ]; then
  echo "$warnings"
  echo "host lint: $(echo "$warnings" | wc -l) warnings"
  exit 1
fi
if grep -q 'Error while processing' "$log"; then
  cat "$log"
  echo "host lint: clang-tidy failed"
  exit 1
fi
echo "host lint: ${#sources[@]} files, 0 warnings"
