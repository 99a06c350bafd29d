#!/usr/bin/env bash
# Builds Pixtarn with its tests into build/ and runs every test headless. The corpus sweeps read the shared
# corpus from PIXTARN_CORPUS (default ../shared/testdata beside the clone) and are skipped without it, unless
# PIXTARN_REQUIRE_CORPUS=1 makes that a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset test >/dev/null
cmake --build --preset test -j"$(nproc)"
ctest --preset test -j"$(nproc)"
# Why sweeps were skipped, once each.
grep -ho "corpus sweep: .*" build/Testing/Temporary/LastTest.log | sort -u || true
