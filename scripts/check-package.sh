#!/usr/bin/env bash
# Builds the Debian package, checks it with Debian's and freedesktop's validators, installs it, runs the
# installed programs in a scratch folder and removes the package again.
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(scripts/package.sh | tail -n 1)
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "== $deb ($(du -k "$deb" | cut -f1) kB, $(dpkg-deb --field "$deb" Installed-Size) kB installed)"
dpkg-deb --field "$deb" Depends
# Errors fail the check; warnings are shown.
lintian --fail-on error --tag-display-limit 0 "$deb"
dpkg-deb -x "$deb" "$scratch/tree"
desktop-file-validate "$scratch"/tree/usr/share/applications/*.desktop
appstreamcli validate --no-net "$scratch"/tree/usr/share/metainfo/*.metainfo.xml

export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get install -y -qq -o DPkg::Lock::Timeout=300 "$deb"
cd "$scratch"
pixtarn-cli --version
pixtarn-cli random 90 60 traeger.bmp --seed 7
printf 'Grüße aus dem installierten Paket.\n' > brief.txt
pixtarn-cli hide traeger.bmp brief.txt geheim.bmp
pixtarn-cli reveal geheim.bmp zurueck.txt
cmp brief.txt zurueck.txt
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM pixtarn --version
man -w pixtarn pixtarn-cli
cd - >/dev/null
"${sudo[@]}" apt-get purge -y -qq -o DPkg::Lock::Timeout=300 pixtarn
hash -r
if command -v pixtarn-cli pixtarn >/dev/null; then
    echo "pixtarn is still installed after removing the package" >&2
    exit 1
fi
echo "== package checked, installed, run and removed"
