#!/usr/bin/env python3
"""Writes the GResource manifest for every file of the built page, all compressed."""
import os
import sys
from xml.sax.saxutils import escape

dist, out = sys.argv[1], sys.argv[2]
files = []
for root, _dirs, names in os.walk(dist):
    for name in sorted(names):
        rel = os.path.relpath(os.path.join(root, name), dist)
        files.append(rel.replace(os.sep, "/"))
if "index.html" not in files:
    sys.exit(f"gresource-xml: {dist}/index.html is missing; build the page first")
lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<gresources>", '  <gresource prefix="/com/kelvadro/noravel/ui">']
for rel in sorted(files):
    lines.append(f'    <file compressed="true">{escape(rel)}</file>')
lines += ["  </gresource>", "</gresources>", ""]
tmp = out + ".tmp"
with open(tmp, "w", encoding="utf-8") as fh:
    fh.write("\n".join(lines))
os.replace(tmp, out)
