#!/bin/sh
# Draws the picture of "03 Garden Picture" (our own; embedded in the .fodt
# as base64). Usage: draw-garden.sh OUTPUT.png
set -eu
convert=/usr/bin/convert-im6.q16
"$convert" -size 480x300 gradient:'#8fd3ff'-'#e8f6ff' \
    -fill '#ffd54a' -stroke '#f2b705' -strokewidth 3 -draw 'circle 380,80 380,120' \
    -stroke none -fill '#5cae5a' -draw 'ellipse 120,330 260,120 180,360' \
    -fill '#3f8f4a' -draw 'ellipse 400,340 240,110 180,360' \
    -fill '#7a4b2a' -draw 'rectangle 236,170 248,240' \
    -fill '#2e7d32' -draw 'circle 242,160 242,125' \
    -fill '#ffffff' -draw 'ellipse 120,70 50,18 0,360' -draw 'ellipse 160,60 40,16 0,360' \
    -fill '#c2185b' -draw 'circle 90,270 90,263' -draw 'circle 130,285 130,278' \
    -draw 'circle 330,280 330,273' \
    -strip -define png:compression-level=9 "PNG24:$1"
