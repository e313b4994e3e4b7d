#!/usr/bin/env bash
# A large update over a slow link that breaks once: a signed release archive of SIZE MiB
# (incompressible) served by the update tests' loopback HTTPS server at RATE bytes a second,
# the connection closed after 60 % of the body, installed through the app's updater and
# libcurl client. Prints the wall time, the body bytes the server sent per request and how
# many of them were sent twice, and whether the progress events stayed exact.
# Usage: bench/update_download.sh [build dir] [size in MiB] [bytes per second]
#        (defaults: build, 200, 1048576; about SIZE seconds at the default rate)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
mib=${2:-200}
rate=${3:-1048576}
work=$(mktemp -d)
server_pid=
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT

cmake --build "$build" -j2 --target bench_update_driver >/dev/null
release=noravel-0.12.0-linux-x86_64
mkdir -p "$work/site" "$work/tree/$release/bin" "$work/tree/$release/share/noravel" \
  "$work/apps/noravel-0.11.0-linux-x86_64/bin"
for v in 0.11.0 0.12.0; do
  dir=$work/tree/$release/bin
  [ "$v" = 0.11.0 ] && dir=$work/apps/noravel-0.11.0-linux-x86_64/bin
  printf '#!/bin/sh\necho noravel %s\n' "$v" >"$dir/noravel"
  chmod 755 "$dir/noravel"
done
ln -s noravel-0.11.0-linux-x86_64 "$work/apps/current"
head -c "$((mib * 1048576))" /dev/urandom >"$work/tree/$release/share/noravel/payload.bin"
tar -C "$work/tree" -cf - "$release" | gzip -1 >"$work/site/$release.tar.gz"
rm -rf "$work/tree"
size=$(stat -c %s "$work/site/$release.tar.gz")

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=localhost \
  -addext subjectAltName=DNS:localhost -keyout "$work/key.pem" -out "$work/cert.pem" >/dev/null 2>&1
NORAVEL_TLS_SERVER_RATE=$rate /usr/bin/python3 tests/net/tls_server.py "$work/cert.pem" "$work/key.pem" "$work/site" \
  >"$work/port" &
server_pid=$!
for _ in $(seq 1 100); do [ -s "$work/port" ] && break; sleep 0.1; done
origin="https://localhost:$(cat "$work/port")"

public_key=$(/usr/bin/python3 scripts/release.py keygen --secret-key "$work/publisher.key" --public-key "$work/publisher.pub")
/usr/bin/python3 scripts/release.py sign "$work/site/$release.tar.gz" --version 0.12.0 --url "$origin/cut/$release.tar.gz" \
  --notes bench --platform linux-x86_64 --manifest "$work/site/latest.json" --secret-key "$work/publisher.key" >/dev/null

echo "== $size bytes at $rate bytes/s, the connection closed after 60 %"
status=0
/usr/bin/time -v "$build/bench/update_driver" "$origin/latest.json" "$work/cert.pem" "$public_key" "$work/apps" 0.12.0 \
  2>"$work/time.txt" | sed 's/^/  /' || status=$?
grep -v '^\s' "$work/time.txt" | sed 's/^/  /' || true
grep -E 'Elapsed \(wall|Maximum resident' "$work/time.txt" | sed 's/^\s*/  /'
echo "  requests for the archive (range start, body bytes sent):"
grep "/$release.tar.gz " "$work/site/served.log" | sed 's/^/    /'
sent=$(awk -v name="/cut/$release.tar.gz" '$1 == name { s += $3 } END { print s + 0 }' "$work/site/served.log")
echo "  body bytes sent: $sent, of them sent twice: $((sent - size))"
echo "  the new release runs: $("$work/apps/current/bin/noravel")"
echo "  download files left: $(find "$work/apps" -maxdepth 1 -name '.download-*' | wc -l)"
exit "$status"
