#!/usr/bin/env bash
# Renders the application icon from its SVG source into the hicolor sizes, and writes the
# resource list that embeds them in the executable. The PNGs are committed; run this again
# only after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")/../data/icons"

SRC=com.kelvadro.noravel.svg
SIZES=(16 22 24 32 48 64 128 256 512)

render() {
  local size=$1 out=$2
  if command -v rsvg-convert >/dev/null; then
    rsvg-convert -w "$size" -h "$size" "$SRC" -o "$out"
  else
    convert -background none -density 384 "$SRC" -resize "${size}x${size}" "$out"
  fi
}

mkdir -p hicolor/scalable/apps
cp "$SRC" hicolor/scalable/apps/com.kelvadro.noravel.svg
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<gresources>'
  echo '  <gresource prefix="/com/kelvadro/noravel/icons">'
  for s in "${SIZES[@]}"; do
    dir="hicolor/${s}x${s}/apps"
    mkdir -p "$dir"
    render "$s" "$dir/com.kelvadro.noravel.png"
    echo "    <file alias=\"${s}.png\">$dir/com.kelvadro.noravel.png</file>"
  done
  echo '  </gresource>'
  echo '</gresources>'
} > icons.gresource.xml
echo "make-icons: wrote ${#SIZES[@]} sizes and icons.gresource.xml"
