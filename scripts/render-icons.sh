#!/usr/bin/env bash
# Renders the icon's hicolor PNGs from its SVG (needs rsvg-convert from
# librsvg2-bin). Run after changing resources/icons/docuvane.svg; the PNGs
# are committed, so a build needs no SVG renderer.
set -euo pipefail
cd "$(dirname "$0")/../resources/icons"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "hicolor/${size}x${size}"
  rsvg-convert -w "$size" -h "$size" docuvane.svg -o "hicolor/${size}x${size}/docuvane.png"
done
