#!/usr/bin/env bash
# Makes the README's screenshot, packaging/hauptfenster.png: the main window under Xvfb with a picture and the
# text that is hidden in it, both opened from the command line.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh packaging
cmake --preset run >/dev/null
cmake --build --preset run -j"$(nproc)"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Text files are in the program's code page, 1252.
iconv -f UTF-8 -t CP1252 > "$scratch/brief.txt" <<'TEXT'
Liebe Grüße aus dem Urlaub!

Der Schlüssel liegt unter dem blauen Blumentopf.
Niemand sieht diesem Bild an, dass es diesen Text trägt.
TEXT
build-run/cli/pixtarn-cli gradient 520 200 clSkyBlue clNavy "$scratch/farbverlauf.bmp"
build-run/cli/pixtarn-cli hide "$scratch/farbverlauf.bmp" "$scratch/brief.txt" "$scratch/urlaub.bmp"
export LC_ALL=C.UTF-8 SCRATCH="$scratch"
xvfb-run --auto-servernum --server-args="-screen 0 1920x1200x24" bash -c '
    build-run/mainwindow/pixtarn "$SCRATCH/urlaub.bmp" "$SCRATCH/brief.txt" &
    program=$!
    for _ in $(seq 50); do
        window=$(xwininfo -name "Pixtarn in Bilddateien - Von Drosvik" 2>/dev/null | awk "/Window id/ {print \$4}")
        [ -n "$window" ] && break
        sleep 0.2
    done
    sleep 1
    # The whole window must be on the screen to be grabbed. No time stamps, so an unchanged window gives an unchanged file.
    import -window "$window" -strip -define png:exclude-chunks=date,time packaging/hauptfenster.png
    kill "$program"'
echo packaging/hauptfenster.png
