#!/usr/bin/env bash
# Fails when a C++ file of ours differs from what .clang-format makes of it; `cmake --build build --target format` fixes it.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
