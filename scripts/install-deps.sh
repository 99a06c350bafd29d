#!/usr/bin/env bash
# Installs the Debian packages Pixtarn needs to build and test, skipping those already present;
# "install-deps.sh run" only what building and starting the programs needs, "install-deps.sh packaging" adds
# what building, checking and showing the Debian package needs.
set -euo pipefail

packages=(g++ make cmake ccache pkg-config qt6-base-dev qt6-translations-l10n libgl-dev libsodium-dev
          fonts-dejavu-core fonts-dejavu-extra fonts-symbola libspng-dev zlib1g-dev libjpeg-dev
          qt6-image-formats-plugins)
if [ "${1:-}" != run ]; then
    # Tests, benchmarks, sanitizers, fuzzing and the format check.
    packages+=(qt6-base-private-dev libgtest-dev libgmock-dev libbenchmark-dev clang clang-format
               libclang-rt-14-dev time)
fi
if [ "${1:-}" = packaging ]; then
    packages+=(dpkg-dev fakeroot file gzip lintian desktop-file-utils appstream man-db bash-completion
               fonts-dejavu-extra xvfb xauth x11-utils imagemagick)
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installiere fehlende Pakete: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
