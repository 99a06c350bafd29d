#!/usr/bin/env bash
# Builds Pixtarn into build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIXTARN_BUILD_TESTS=OFF -DPIXTARN_BUILD_BENCH=OFF >/dev/null
cmake --build build --target pixtarn -j"$(nproc)"
exec build/mainwindow/pixtarn "$@"
