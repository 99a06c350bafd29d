#!/usr/bin/env bash
# Builds Pixtarn with its tests into build/ and runs every test headless. The corpus sweeps read the shared
# corpus from PIXTARN_CORPUS (default ../shared/testdata beside the clone) and are skipped without it, unless
# PIXTARN_REQUIRE_CORPUS=1 makes that a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIXTARN_BUILD_TESTS=ON -DPIXTARN_BUILD_BENCH=ON -DPIXTARN_WERROR=ON >/dev/null
cmake --build build -j"$(nproc)"
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
# Why sweeps were skipped, once each.
grep -ho "corpus sweep: .*" Testing/Temporary/LastTest.log | sort -u || true
