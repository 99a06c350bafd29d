#!/usr/bin/env bash
# Builds every test with the address and undefined-behaviour sanitizers into build-asan/ and runs them headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIXTARN_SANITIZE=ON -DPIXTARN_BUILD_TESTS=ON \
    -DPIXTARN_BUILD_BENCH=OFF -DPIXTARN_WERROR=ON >/dev/null
cmake --build build-asan -j"$(nproc)"
cd build-asan
# Stack traces for every finding; use-after-return is off by default and costs little here.
export ASAN_OPTIONS=detect_stack_use_after_return=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
