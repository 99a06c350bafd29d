#!/usr/bin/env bash
# Builds the window program into build-run/ (no tests, no benchmarks) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake --preset run >/dev/null
cmake --build --preset run -j"$(nproc)"
exec build-run/mainwindow/pixtarn "$@"
