#!/usr/bin/env bash
# Times pixtarn-cli hide (1 MB text) and reveal on a 4000 x 3000 BMP as whole processes, against cat of
# the same picture file in the same run, and prints each median with its ratio to cat's.
# Usage: bench/cli_bench.sh [PATH/TO/pixtarn-cli] [ROUNDS]
set -euo pipefail

cli=${1:-build/cli/pixtarn-cli}
rounds=${2:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cli" random 4000 3000 "$work/picture.bmp" --seed 1
head -c 760000 /dev/urandom | base64 -w 76 >"$work/long.txt"
head -c 1000000 "$work/long.txt" >"$work/text.txt"
"$cli" hide "$work/picture.bmp" "$work/text.txt" "$work/hidden.bmp"

milliseconds() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

median() { printf '%s\n' "$@" | sort -n | sed -n "$(($# / 2 + 1))p"; }

declare -a cat hide hideOut reveal
# The commands take turns in every round, so a busy machine slows them alike.
for ((round = 0; round < rounds; ++round)); do
    cat+=("$(milliseconds sh -c 'cat "$1" >"$2"' - "$work/picture.bmp" "$work/copy.bmp")")
    hide+=("$(milliseconds "$cli" hide "$work/picture.bmp" "$work/text.txt" "$work/out.bmp")")
    hideOut+=("$(milliseconds sh -c '"$1" hide "$2" "$3" - >"$4"' - "$cli" "$work/picture.bmp" "$work/text.txt" \
        "$work/out2.bmp")")
    reveal+=("$(milliseconds "$cli" reveal "$work/hidden.bmp" "$work/revealed.txt")")
done
cmp -s "$work/text.txt" "$work/revealed.txt" || { echo "reveal did not give the text back" >&2; exit 1; }

baseline=$(median "${cat[@]}")
report() {
    local value
    value=$(median "${@:2}")
    awk -v name="$1" -v ms="$value" -v base="$baseline" \
        'BEGIN { printf "%-28s %6d ms   ratio %.2f\n", name, ms, (base > 0 ? ms / base : 0) }'
}
echo "median of $rounds rounds, picture 4000 x 3000 (36 MB), text 1 MB"
report "cat picture > copy" "${cat[@]}"
report "hide into a file" "${hide[@]}"
report "hide to standard output" "${hideOut[@]}"
report "reveal into a file" "${reveal[@]}"
