#!/usr/bin/env bash
# Builds Pixtarn with its tests into build/ and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIXTARN_BUILD_TESTS=ON -DPIXTARN_BUILD_BENCH=ON -DPIXTARN_WERROR=ON >/dev/null
cmake --build build -j"$(nproc)"
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
