#!/usr/bin/env bash
# Every benchmark, one after another (not part of `make test`). Expects a built tree.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "=== engine: day timetables per second"
(cd ui && npx vite-node ../bench/engine.bench.ts)
echo "=== city search over the world gazetteer (Node, then Chromium)"
(cd ui && npx vite-node ../bench/gazetteer.bench.ts && node ../bench/gazetteer-chromium.mjs)
echo "=== month timetable: moving between months in Chromium"
(cd ui && node ../bench/month-chromium.mjs)
echo "=== a year's iCalendar and CSV files for one place"
(cd ui && npx vite-node ../bench/ics.bench.ts)
echo "=== start-up, idle memory and idle CPU"
bash bench/startup.sh build/bin/noravel
echo "=== idle cost against the floor program (about 80 minutes; needs root for the footprint)"
python3 bench/idle.py
echo "=== adhan playback"
bash bench/audio.sh build
echo "=== a 200 MiB update over a 1 MiB/s link that breaks once (about 4 minutes)"
bash bench/update_download.sh build
