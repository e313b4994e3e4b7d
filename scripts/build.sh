#!/usr/bin/env bash
# Builds the page, then the host that embeds it (and the host unit tests unless
# NORAVEL_BUILD_TESTS=OFF).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-dir.sh
# NORAVEL_PAGE_BUILT=1: the page in ui/dist is current already (the test command built it).
[ "${NORAVEL_PAGE_BUILT:-}" = 1 ] || (cd ui && npm run --silent build)
reset_stale_build_dir build
cmake -S . -B build -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORAVEL_BUILD_TESTS="${NORAVEL_BUILD_TESTS:-ON}" -DNORAVEL_TEST_HOOKS=ON >/dev/null
cmake --build build -j"$(nproc)"
