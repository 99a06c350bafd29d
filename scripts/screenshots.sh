#!/usr/bin/env bash
# Renders the main window, the three dialogs and the info window headless into PNG files
# (default folder: build/screenshots), with only the fonts the set-up installs.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/screenshots}"
cmake -S . -B build -DPIXTARN_BUILD_TESTS=ON >/dev/null
cmake --build build --target screenshots -j"$(nproc)"
QT_QPA_PLATFORM=offscreen build/tests/screenshots "$out"
