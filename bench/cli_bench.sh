#!/usr/bin/env bash
# Times pixtarn-cli as whole processes on a 4000 x 3000 BMP against plain file work in the same run:
# reveal --all against cat of the picture, hide of 1 MB against cp + sync, capacity of the big picture
# against a 10 x 10 one, grey of a 32-bit picture against grey of a 24-bit one; then the peak memory of each
# command from /usr/bin/time -v.
# Where steghide is installed, hiding 10 KB against its embed of the same file, each followed by sync.
# Where Pillow is installed for /usr/bin/python3, a 12-megapixel photo (a shared photograph mirrored tile by tile):
# check against reveal --all of the same BMP, convert to PNG against Pillow's save at its default level, reveal
# from that PNG against Pillow's decode of it, each a whole process; check of eight copies of the photo against
# eight single checks on one core each divided by the cores free. Where bench_mainwindow is built beside
# pixtarn-cli, the window's rows: saving and opening that PNG against the PNG writer and reader, reading all of a
# 1 MB text against the engine's run.
# With "scaling" as third argument, reveal and hide at 1, 12, 48 and 200 megapixels: time and peak memory
# per pixel (needs some 2 GB of memory and 3 GB of temporary space); then check, convert to PNG and reveal from
# PNG of a square, a one-column and a one-row picture of the same 2^28 pixels (SHAPE_PIXELS), time and peak
# memory against the square's (needs some 4 GB of memory and 4 GB of temporary space); then hide, reveal and grey
# of a BMP, convert each way and gradient at those shapes and at 2 x N/2 and N/2 x 2, and stealth hiding and
# reading at STEALTH_SHAPE_PIXELS (2^24), each against the square.
# Every file lives in a temporary folder. Usage: bench/cli_bench.sh [PATH/TO/pixtarn-cli] [ROUNDS] [scaling]
set -euo pipefail

cli=$(realpath "${1:-build/cli/pixtarn-cli}")
rounds=${2:-7}
scaling=${3:-}
# The shared corpus at run time, as for the tests: PIXTARN_CORPUS, else ../shared/testdata beside the clone.
photos=$(realpath -m "${PIXTARN_CORPUS:-$(dirname "$(realpath "$0")")/../../shared/testdata}/photos")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$cli" random 4000 3000 picture.bmp --seed 1
"$cli" random 10 10 small.bmp --seed 1
head -c 760000 /dev/urandom | base64 -w 76 >long.txt
head -c 1000000 long.txt >text.txt
head -c 10000 long.txt >small.txt
"$cli" hide picture.bmp text.txt hidden.bmp

pillow=
if [ -x /usr/bin/python3 ] && /usr/bin/python3 -c 'import PIL' 2>/dev/null && [ -f "$photos/astronaut.png" ]; then
    pillow=/usr/bin/python3
    "$pillow" - "$photos/astronaut.png" photo.bmp <<'PYTHON'
import sys
from PIL import Image, ImageOps
tile = Image.open(sys.argv[1]).convert("RGB")
tiles = [[tile, ImageOps.mirror(tile)], [ImageOps.flip(tile), ImageOps.flip(ImageOps.mirror(tile))]]
photo = Image.new("RGB", (4000, 3000))
for y in range(0, 3000, tile.height):
    for x in range(0, 4000, tile.width):
        photo.paste(tiles[(y // tile.height) % 2][(x // tile.width) % 2], (x, y))
photo.save(sys.argv[2])
PYTHON
    "$cli" convert photo.bmp photo.png
    for copy in 1 2 3 4 5 6 7 8; do cp photo.bmp "many$copy.bmp"; done
elif [ ! -f "$photos/astronaut.png" ]; then
    echo "photo rows skipped: no $photos/astronaut.png (PIXTARN_CORPUS names the corpus)" >&2
fi
cores=$(nproc)
# One check on one core, for the baseline of many checks: a single check uses every core itself.
firstCore=$(awk '/^Cpus_allowed_list/ { split($2, parts, /[,-]/); print parts[1] }' /proc/self/status)

# The command line writes 24 bits only, so the 32-bit picture (bottom-up, 40-byte header) is put together here.
littleEndian() {
    local value=$1 bytes=$2 i
    for ((i = 0; i < bytes; ++i)); do printf "\\x$(printf %02x $(((value >> (8 * i)) & 255)))"; done
}
bmp32() {
    local width=$1 height=$2 size=$(($1 * $2 * 4))
    {
        printf BM
        littleEndian $((54 + size)) 4; littleEndian 0 4; littleEndian 54 4; littleEndian 40 4
        littleEndian "$width" 4; littleEndian "$height" 4; littleEndian 1 2; littleEndian 32 2
        littleEndian 0 4; littleEndian "$size" 4; littleEndian 3780 4; littleEndian 3780 4; littleEndian 0 8
        head -c "$size" /dev/urandom
    } >"$3"
}
bmp32 4000 3000 picture32.bmp

# Milliseconds of one run; the command's standard output goes to a file in the work folder.
milliseconds() {
    local start end
    start=$(date +%s%N)
    "$@" >stdout.txt
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

median() { printf '%s\n' "$@" | sort -n | sed -n "$(($# / 2 + 1))p"; }

declare -a cat reveal copy hide small capacity grey24 grey32 hide10k steg
declare -a photoReveal photoCheck photoCheckOne convertPng pillowSave pillowFast revealPng pillowLoad checkMany
steghide=$(command -v steghide || true)
# The commands take turns in every round, so a busy machine slows them alike.
for ((round = 0; round < rounds; ++round)); do
    cat+=("$(milliseconds sh -c 'cat hidden.bmp | wc -c')")
    reveal+=("$(milliseconds sh -c '"$1" reveal hidden.bmp - --all | wc -c' - "$cli")")
    copy+=("$(milliseconds sh -c 'cp picture.bmp copy.bmp && sync copy.bmp')")
    hide+=("$(milliseconds "$cli" hide picture.bmp text.txt out.bmp)")
    small+=("$(milliseconds "$cli" capacity small.bmp)")
    capacity+=("$(milliseconds "$cli" capacity picture.bmp)")
    grey24+=("$(milliseconds "$cli" grey picture.bmp grey24.bmp)")
    grey32+=("$(milliseconds "$cli" grey picture32.bmp grey32.bmp)")
    if [ -n "$pillow" ]; then
        photoReveal+=("$(milliseconds sh -c '"$1" reveal photo.bmp - --all | wc -c' - "$cli")")
        photoCheck+=("$(milliseconds "$cli" check photo.bmp)")
        photoCheckOne+=("$(milliseconds taskset -c "$firstCore" "$cli" check photo.bmp)")
        convertPng+=("$(milliseconds "$cli" convert photo.bmp converted.png)")
        pillowSave+=("$(milliseconds "$pillow" -c 'from PIL import Image; Image.open("photo.bmp").save("pillow.png")')")
        pillowFast+=("$(milliseconds "$pillow" -c \
            'from PIL import Image; Image.open("photo.bmp").save("pillow1.png", compress_level=1)')")
        revealPng+=("$(milliseconds sh -c '"$1" reveal photo.png - --all | wc -c' - "$cli")")
        pillowLoad+=("$(milliseconds "$pillow" -c 'from PIL import Image; Image.open("photo.png").load()')")
        checkMany+=("$(milliseconds "$cli" check many1.bmp many2.bmp many3.bmp many4.bmp many5.bmp many6.bmp \
            many7.bmp many8.bmp)")
    fi
    if [ -n "$steghide" ]; then
        hide10k+=("$(milliseconds sh -c '"$1" hide picture.bmp small.txt out10k.bmp && sync out10k.bmp' - "$cli")")
        steg+=("$(milliseconds sh -c '"$1" embed -q -f -cf picture.bmp -ef small.txt -sf steg.bmp -p "" && sync steg.bmp' \
            - "$steghide")")
    fi
done
"$cli" reveal out.bmp revealed.txt
cmp -s text.txt revealed.txt || { echo "reveal did not give the text back" >&2; exit 1; }

ratio() {
    local subject baseline
    subject=$(median "${@:3}")
    eval "baseline=\$(median \"\${$2[@]}\")"
    awk -v name="$1" -v ms="$subject" -v base="$baseline" -v against="$2" \
        'BEGIN { printf "%-32s %6d ms   %-9s %6d ms   ratio %.2f\n", name, ms, against, base, (base > 0 ? ms / base : 0) }'
}
echo "median of $rounds rounds, picture 4000 x 3000 (36 MB), text 1 MB; load: $(cut -d' ' -f1-3 /proc/loadavg)"
ratio "reveal --all | wc -c" cat "${reveal[@]}"
ratio "hide 1 MB into a file" copy "${hide[@]}"
ratio "capacity of 4000 x 3000" small "${capacity[@]}"
ratio "grey of a 32-bit picture" grey24 "${grey32[@]}"
if [ -n "$steghide" ]; then
    ratio "hide 10 KB + sync" steg "${hide10k[@]}"
    echo "steg = steghide embed of the same 10 KB into the same picture + sync (ratio below 0.1: 10 x faster)"
fi
if [ -n "$pillow" ]; then
    ratio "check of the photo" photoReveal "${photoCheck[@]}"
    ratio "convert photo BMP -> PNG" pillowSave "${convertPng[@]}"
    ratio "reveal --all from the photo PNG" pillowLoad "${revealPng[@]}"
    # The baseline of many checks: eight single ones on one core each, shared out over the cores.
    declare -a singlesPerCore=()
    for ms in "${photoCheckOne[@]}"; do singlesPerCore+=($((8 * ms / cores))); done
    ratio "check of 8 photos at once" singlesPerCore "${checkMany[@]}"
    awk -v own="$(stat -c %s converted.png)" -v pil="$(stat -c %s pillow.png)" -v fast="$(stat -c %s pillow1.png)" \
        -v fastMs="$(median "${pillowFast[@]}")" \
        'BEGIN { printf "PNG size: %d bytes = %.3f x Pillow default (%d); Pillow level 1: %d ms, %d bytes\n",
                 own, own / pil, pil, fastMs, fast }'
    echo "photoReveal = reveal --all of the photo BMP; pillowSave = python3 Pillow open + save at its default level"
    echo "           (zlib 6); pillowLoad = python3 Pillow open + load of the PNG that convert wrote; whole processes;"
    echo "           singlesPerCore = 8 x check of the photo on one core / $cores cores"
fi
echo "baselines: cat = cat hidden.bmp | wc -c; copy = cp + sync of the picture; small = capacity of 10 x 10;"
echo "           grey24 = grey of the 24-bit picture of the same size"

windowBench=$(dirname "$cli")/../bench/bench_mainwindow
if [ -n "$pillow" ] && [ -x "$windowBench" ]; then
    # Google Benchmark's own rows: the subject's time per run, the baseline's and their ratio, measured side by side.
    QT_QPA_PLATFORM=offscreen "$windowBench" --benchmark_filter='BM_PngFromTheWindow|BM_WindowAgainstTheEngine/1' \
        2>/dev/null | awk '/^BM_/ {
            name = "window: read all of 1 MB text"; against = "engine"
            if ($1 ~ /PngFromTheWindow\/0/) { name = "window: save as PNG"; against = "writer" }
            if ($1 ~ /PngFromTheWindow\/1/) { name = "window: open PNG"; against = "reader" }
            for (i = 1; i <= NF; ++i) {
                if ($i ~ /^baseline_ms=/) base = substr($i, 13)
                if ($i ~ /^ratio=/) r = substr($i, 7)
            }
            printf "%-32s %6d ms   %-9s %6d ms   ratio %.2f\n", name, $2, against, base, r }'
    echo "writer, reader = SavePngFile, LoadPngFile of the same 12-megapixel picture; engine = the engine's reading"
fi

# Peak resident memory in kilobytes, the page cache of a mapped input included.
peak() {
    /usr/bin/time -v -o time.txt "$@" >stdout.txt
    awk -F': ' '/Maximum resident set size/ { print $2 }' time.txt
}
size_kb() {
    local total=0 file
    for file; do total=$((total + $(stat -c %s "$file"))); done
    echo $(((total + 1023) / 1024))
}
memory() {
    awk -v name="$1" -v kb="$2" -v base="$3" -v what="$4" \
        'BEGIN { printf "%-32s %8d KB   %6.2f x %s (%d KB)\n", name, kb, kb / base, what, base }'
}
echo "peak memory (maximum resident set size)"
memory "reveal --all" "$(peak "$cli" reveal hidden.bmp all.txt --all)" "$(size_kb hidden.bmp)" "picture file"
memory "hide 1 MB" "$(peak "$cli" hide picture.bmp text.txt out.bmp)" "$(size_kb picture.bmp text.txt)" "picture + text"
memory "capacity of 4000 x 3000" "$(peak "$cli" capacity picture.bmp)" "$(peak "$cli" capacity small.bmp)" \
    "capacity of 10 x 10"
memory "grey" "$(peak "$cli" grey picture.bmp grey.bmp)" "$(size_kb grey.bmp)" "output"
memory "grey of 32 bits" "$(peak "$cli" grey picture32.bmp grey32.bmp)" "$(size_kb grey32.bmp)" "output"
# A PNG's size says little of its pixels: its grey copy is held against the 24-bit picture it decodes to.
"$cli" convert picture32.bmp picture32.png
memory "grey of 32-bit PNG" "$(peak "$cli" grey picture32.png grey32.png)" "$(size_kb grey32.bmp)" "24-bit picture"
memory "random 4000 x 3000" "$(peak "$cli" random 4000 3000 random.bmp --seed 2)" "$(size_kb random.bmp)" "output"
memory "gradient 4000 x 3000" "$(peak "$cli" gradient 4000 3000 '#000000' '#FFFFFF' gradient.bmp)" \
    "$(size_kb gradient.bmp)" "output"

[ "$scaling" = scaling ] || exit 0
# The text hidden grows with the picture: one character per twelve pixels, 1 MB at 12 megapixels.
echo "scaling: median of $rounds rounds; ns and bytes of peak memory per pixel"
printf '%-8s %10s %10s %10s %10s %10s %10s\n' pixels "reveal ms" "ns/pixel" "B/pixel" "hide ms" "ns/pixel" "B/pixel"
for size in "1155 866" "4000 3000" "8000 6000" "16000 12500"; do
    read -r width height <<<"$size"
    pixels=$((width * height))
    "$cli" random "$width" "$height" scale.bmp --seed 3
    head -c $((pixels / 16)) /dev/urandom | base64 -w 76 >scale.txt
    truncate -s $((pixels / 12)) scale.txt
    "$cli" hide scale.bmp scale.txt scaled.bmp
    declare -a scaleReveal=() scaleHide=()
    for ((round = 0; round < rounds; ++round)); do
        scaleReveal+=("$(milliseconds sh -c '"$1" reveal scaled.bmp - --all | wc -c' - "$cli")")
        scaleHide+=("$(milliseconds "$cli" hide scale.bmp scale.txt scaled.bmp)")
    done
    revealKb=$(peak "$cli" reveal scaled.bmp scaled.txt --all)
    hideKb=$(peak "$cli" hide scale.bmp scale.txt scaled.bmp)
    awk -v p="$pixels" -v rm="$(median "${scaleReveal[@]}")" -v hm="$(median "${scaleHide[@]}")" \
        -v rk="$revealKb" -v hk="$hideKb" \
        'BEGIN { printf "%-8s %10d %10.2f %10.2f %10d %10.2f %10.2f\n", sprintf("%.0f MP", p / 1e6), rm, rm * 1e6 / p,
                 rk * 1024 / p, hm, hm * 1e6 / p, hk * 1024 / p }'
    rm -f scale.bmp scale.txt scaled.bmp scaled.txt
done

# Shapes: the same pixels as a square, one column and one row. Random pixels, so PNG packing meets no easy runs.
shapePixels=${SHAPE_PIXELS:-268435456}
side=$(awk -v p="$shapePixels" 'BEGIN { printf "%d", sqrt(p) }')
shapeRounds=$((rounds < 3 ? rounds : 3))
echo "shapes: $shapePixels pixels, median of $shapeRounds rounds; time and peak memory against the square's"
printf '%-18s %29s   %29s\n' "" "time / square's" "peak memory / square's"
printf '%-18s %9s %9s %9s   %9s %9s %9s\n' shape check convert reveal check convert reveal
declare -a shapeRow=()
for shape in "$side $((shapePixels / side))" "1 $shapePixels" "$shapePixels 1"; do
    read -r width height <<<"$shape"
    "$cli" random "$width" "$height" shape.bmp --seed 4
    "$cli" convert shape.bmp shape.png
    declare -a shapeCheck=() shapeConvert=() shapeReveal=()
    for ((round = 0; round < shapeRounds; ++round)); do
        shapeCheck+=("$(milliseconds "$cli" check shape.bmp)")
        shapeConvert+=("$(milliseconds "$cli" convert shape.bmp converted.png)")
        shapeReveal+=("$(milliseconds sh -c '"$1" reveal shape.png - --all | wc -c' - "$cli")")
    done
    row=("$(median "${shapeCheck[@]}")" "$(median "${shapeConvert[@]}")" "$(median "${shapeReveal[@]}")"
         "$(peak "$cli" check shape.bmp)" "$(peak "$cli" convert shape.bmp converted.png)"
         "$(peak "$cli" reveal shape.png revealed.txt --all)")
    [ ${#shapeRow[@]} -gt 0 ] || shapeRow=("${row[@]}")
    printf '%-18s' "${width} x ${height}"
    for i in 0 1 2 3 4 5; do
        [ "$i" -eq 3 ] && printf '  '
        awk -v v="${row[$i]}" -v s="${shapeRow[$i]}" 'BEGIN { printf " %9s", sprintf("%.2f", s > 0 ? v / s : 0) }'
    done
    printf '   (%s ms, %s ms, %s ms; %s, %s, %s KB)\n' "${row[@]}"
    rm -f shape.bmp shape.png converted.png revealed.txt
done

# The other commands on a picture at the same shapes and two more, two columns and two rows wide, each a table
# as above; stealth hiding at STEALTH_SHAPE_PIXELS (2^24), since its costs run to some 20 bytes a pixel.
printf 'passphrase for the shapes' >key.txt
# Each puts its command line for a picture of width $1 and height $2 into shapeRun.
shapeHide() { shapeRun=("$cli" hide shape.bmp shape.txt hidden.bmp --force); }
shapeRevealBmp() { shapeRun=("$cli" reveal hiddenShape.bmp revealed.txt --all --force); }
shapeGrey() { shapeRun=("$cli" grey shape.bmp grey.bmp --force); }
shapeToBmp() { shapeRun=("$cli" convert shape.png back.bmp --force); }
shapeToPng() { shapeRun=("$cli" convert shape.bmp converted.png --force); }
shapeGradient() { shapeRun=("$cli" gradient "$1" "$2" '#102030' '#F0E0D0' gradient.bmp --force); }
shapeStealthHide() {
    shapeRun=("$cli" hide shape.bmp stealth.txt stealth.bmp --stealth --key-file key.txt --force)
}
shapeStealthReveal() {
    shapeRun=("$cli" reveal hiddenShape.bmp revealed.txt --stealth --key-file key.txt --force)
}
# shapeTable PIXELS TITLE... -- COMMAND...: a column for each command, at the square and the other shapes.
shapeTable() {
    local pixels=$1 side width height i ms
    shift
    local -a titles=() commands=()
    while [ "$1" != -- ]; do titles+=("$1"); shift; done
    shift
    commands=("$@")
    side=$(awk -v p="$pixels" 'BEGIN { printf "%d", sqrt(p) }')
    local span=$((10 * ${#commands[@]} - 1))
    printf '%-18s %*s   %*s\n' "" "$span" "time / square's" "$span" "peak memory / square's"
    printf '%-18s' shape; printf ' %9s' "${titles[@]}"; printf '  '; printf ' %9s' "${titles[@]}"; printf '\n'
    local -a first=()
    for shape in "$side $((pixels / side))" "1 $pixels" "$pixels 1" "2 $((pixels / 2))" "$((pixels / 2)) 2"; do
        read -r width height <<<"$shape"
        "$cli" random "$width" "$height" shape.bmp --seed 4
        "$cli" convert shape.bmp shape.png
        local -a times=() peaks=()
        for command in "${commands[@]}"; do
            [ "$command" = shapeStealthReveal ] && "$cli" hide shape.bmp stealth.txt hiddenShape.bmp --stealth \
                --key-file key.txt --force
            [ "$command" = shapeRevealBmp ] && "$cli" hide shape.bmp shape.txt hiddenShape.bmp --force
            "$command" "$width" "$height"
            local -a runs=()
            for ((round = 0; round < shapeRounds; ++round)); do runs+=("$(milliseconds "${shapeRun[@]}")"); done
            times+=("$(median "${runs[@]}")")
            peaks+=("$(peak "${shapeRun[@]}")")
        done
        local -a row=("${times[@]}" "${peaks[@]}")
        [ ${#first[@]} -gt 0 ] || first=("${row[@]}")
        printf '%-18s' "${width} x ${height}"
        for i in "${!row[@]}"; do
            [ "$i" -eq "${#commands[@]}" ] && printf '  '
            awk -v v="${row[$i]}" -v s="${first[$i]}" 'BEGIN { printf " %9s", sprintf("%.2f", s > 0 ? v / s : 0) }'
        done
        printf '   (%s ms; %s KB)\n' "$(IFS=,; echo "${times[*]}" | sed 's/,/ ms, /g')" \
            "$(IFS=,; echo "${peaks[*]}" | sed 's/,/, /g')"
    done
    rm -f shape.bmp shape.png hidden.bmp hiddenShape.bmp revealed.txt grey.bmp back.bmp converted.png gradient.bmp \
        stealth.bmp
}
# The text hidden fills a third of the capacity, as above one character per twelve pixels.
head -c $((shapePixels / 16)) /dev/urandom | base64 -w 76 >shape.txt
truncate -s $((shapePixels / 12)) shape.txt
head -c 20000 long.txt >stealth.txt
echo "more commands at the shapes: $shapePixels pixels, median of $shapeRounds rounds"
shapeTable "$shapePixels" hide reveal grey -- shapeHide shapeRevealBmp shapeGrey
shapeTable "$shapePixels" 'to BMP' 'to PNG' gradient -- shapeToBmp shapeToPng shapeGradient
stealthPixels=${STEALTH_SHAPE_PIXELS:-16777216}
echo "stealth at the shapes: $stealthPixels pixels, 20 000 bytes, median of $shapeRounds rounds"
shapeTable "$stealthPixels" hide reveal -- shapeStealthHide shapeStealthReveal
rm -f shape.txt stealth.txt
