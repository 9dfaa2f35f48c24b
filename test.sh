#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

install_missing_packages
build_docuvane build

# Office and end-to-end tests start their own office and X server; they run
# one at a time, the rest in parallel.
ctest --test-dir build --output-on-failure --timeout 900 -j 2
