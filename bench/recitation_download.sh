#!/usr/bin/env bash
# A 286-ayah surah of small files downloaded from a keep-alive HTTP server on loopback
# through the app's recitation store and libcurl client: wall time, and peak RSS of the
# downloading process (/usr/bin/time -v). Run twice: the second run finds every file on disk.
# Usage: bench/recitation_download.sh [build dir] [bytes per file]   (defaults: build, 16384)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
size=${2:-16384}
count=286
out=$(mktemp -d)
server_pid=
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$out"' EXIT

cmake --build "$build" -j2 --target bench_recitation_driver >/dev/null
cp "$build/bench/recitation_driver" "$out/driver"

mkdir -p "$out/www/data/Bench_64kbps" "$out/app"
for i in $(seq 1 $count); do
  head -c "$size" /dev/urandom >"$out/www/data/Bench_64kbps/$(printf '002%03d.mp3' "$i")"
done
python3 - "$out/www" >"$out/port" <<'PY' &
import functools, http.server, sys
class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True  # headers and body go out as two writes
    def log_message(self, *args): pass
server = http.server.HTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=sys.argv[1]))
print(server.server_address[1], flush=True)
for _ in range(2000):
    server.handle_request()
PY
server_pid=$!
for _ in $(seq 1 50); do [ -s "$out/port" ] && break; sleep 0.1; done
origin="http://127.0.0.1:$(cat "$out/port")"

for run in "empty folder" "all files present"; do
  echo "== $count files of $size bytes, $run"
  /usr/bin/time -v "$out/driver" "$origin" "$out/app" "$count" 2>"$out/time.txt" | sed 's/^/  /'
  grep -E 'Elapsed \(wall|Maximum resident' "$out/time.txt" | sed 's/^\s*/  /'
done
echo "  files on disk: $(find "$out/app/recitations/bench" -name '*.mp3' | wc -l), .part left: $(find "$out/app" -name '*.part' | wc -l)"
