#!/usr/bin/env bash
# Builds the Debian package pixtarn_VERSION_ARCH.deb in build-package/ and prints its path as the last line.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh packaging >&2
# The hardening flags a Debian package build gets.
eval "$(dpkg-buildflags --export=sh)"
export CXXFLAGS="$CXXFLAGS $CPPFLAGS"
cmake --preset package >&2
cmake --build --preset package -j"$(nproc)" >&2
rm -f build-package/pixtarn_*.deb
(cd build-package && cpack -G DEB) >&2
ls "$PWD"/build-package/pixtarn_*.deb
