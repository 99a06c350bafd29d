#!/usr/bin/env bash
# Renders the main window, the three dialogs and the info window headless into PNG files
# (default folder: build/screenshots), with only the fonts the set-up installs.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/screenshots}"
scripts/install-deps.sh
cmake --preset test >/dev/null
cmake --build --preset test --target screenshots -j"$(nproc)"
QT_QPA_PLATFORM=offscreen build/tests/screenshots "$out"
