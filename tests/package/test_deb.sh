#!/usr/bin/env bash
# The .deb on this machine: built, checked by lintian, installed with dpkg, its desktop entry
# and metainfo validated, the installed app run end to end with an adhan from its installed
# recordings, then removed, leaving none of its files behind. Installs system-wide, so it
# needs root; not part of `make test`. NORAVEL_DEB=path skips the build.
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ "$(id -u)" != 0 ]; then echo "test-package: dpkg needs root" >&2; exit 2; fi
if dpkg-query -W -f='${Status}' noravel 2>/dev/null | grep -q "ok installed"; then
  echo "test-package: noravel is already installed; remove it first (dpkg -r noravel)" >&2
  exit 2
fi

deb=${NORAVEL_DEB:-}
if [ -z "$deb" ]; then
  bash scripts/package.sh deb
  deb=$(ls dist/noravel_*_*.deb)
fi

failed=()
check() {
  local name=$1; shift
  if "$@"; then echo "ok: $name"; else echo "FAILED: $name"; failed+=("$name"); fi
}
no_lintian_errors_or_warnings() {
  local out
  out=$(lintian --tag-display-limit 0 "$deb" 2>&1) || true
  [ -n "$out" ] && echo "$out"
  ! grep -q '^[EW]:' <<<"$out"
}
check "lintian reports no errors and no warnings" no_lintian_errors_or_warnings

# What the package puts on disk, as absolute paths (files and links, not directories).
mapfile -t installed < <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { p = $6; sub(/^\./, "", p); print p }')
echo "package: ${#installed[@]} files in $(basename "$deb")"

removed=0
cleanup() { [ "$removed" = 1 ] || dpkg -r noravel >/dev/null 2>&1 || true; }
trap cleanup EXIT
dpkg -i "$deb"

check "the desktop entry validates" desktop-file-validate /usr/share/applications/com.kelvadro.noravel.desktop
check "the metainfo validates" appstreamcli validate --no-net /usr/share/metainfo/com.kelvadro.noravel.metainfo.xml
# Every option the program lists is in its manual page, which renders without warnings.
man_page_covers_the_options() {
  local page options missing=()
  page=$(LC_ALL=C.UTF-8 MANWIDTH=100 man --warnings -l /usr/share/man/man1/noravel.1.gz 2>&1 >/dev/null)
  [ -z "$page" ] || { echo "$page"; return 1; }
  page=$(LC_ALL=C.UTF-8 MANWIDTH=100 man -l /usr/share/man/man1/noravel.1.gz 2>/dev/null)
  mapfile -t options < <(/usr/bin/noravel --help | grep -o -- '--[a-z-]*' | sort -u)
  [ ${#options[@]} -gt 2 ] || { echo "no options listed by --help"; return 1; }
  for o in "${options[@]}"; do grep -qF -- "$o" <<<"$page" || missing+=("$o"); done
  [ ${#missing[@]} -eq 0 ] || echo "not in the manual page: ${missing[*]}"
  [ ${#missing[@]} -eq 0 ]
}
check "the manual page documents every option" man_page_covers_the_options
check "the installed app plays an adhan from its installed recordings" \
  env NORAVEL_BINARY=/usr/bin/noravel NORAVEL_E2E_TESTS=tests/package dbus-run-session -- bash tests/e2e/run.sh

dpkg -r noravel
removed=1
left=()
for f in "${installed[@]}"; do
  if [ -e "$f" ] || [ -L "$f" ]; then left+=("$f"); fi
done
nothing_left() {
  [ ${#left[@]} -eq 0 ] || printf 'left behind: %s\n' "${left[@]}"
  [ ${#left[@]} -eq 0 ]
}
check "dpkg -r removes every installed file (${#installed[@]})" nothing_left

if [ ${#failed[@]} -gt 0 ]; then
  echo "test-package: FAILED: ${failed[*]}"
  exit 1
fi
echo "test-package: all passed"
