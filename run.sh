#!/usr/bin/env bash
# Installs what is missing, builds, and starts Docuvane.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

install_missing_packages
build_docuvane build

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # No desktop of our own: give the window a virtual screen.
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" ./build/docuvane "$@"
fi
exec ./build/docuvane "$@"
