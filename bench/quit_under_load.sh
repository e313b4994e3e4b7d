#!/usr/bin/env bash
# Quitting under load: twenty recitation downloads and an update check against a loopback
# server that never answers, then the job runner's shut-down (what the host does at quit,
# before anything the jobs use goes). Prints how long the shut-down took, run by run; the host
# gives it 2000 ms before it ends the process without the jobs.
# Usage: bench/quit_under_load.sh [build dir] [runs]   (defaults: build, 10)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-10}
cmake --build "$build" -j2 --target net_tests >/dev/null
for run in $(seq 1 "$runs"); do
  "$build/bin/net_tests" --gtest_filter='QuitUnderLoad.*' | sed -n "s/^shut_down took \([0-9]*\) ms$/run $run: \1 ms/p"
done
