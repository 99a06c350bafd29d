#!/usr/bin/env bash
# Builds every test with the address and undefined-behaviour sanitizers into build-asan/ and runs them headless
# (stack traces for every finding; use-after-return is off by default and costs little here).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$(nproc)"
ctest --preset asan -j"$(nproc)"
grep -ho "corpus sweep: .*" build-asan/Testing/Temporary/LastTest.log | sort -u || true
