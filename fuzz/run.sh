#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and the sanitizers into build-fuzz/ and runs each for SECONDS.
# Usage: fuzz/run.sh [SECONDS per target, default 60] [further libFuzzer options]
# PIXTARN_FUZZ_TARGETS="fuzz_cipher ..." picks targets; findings land in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
seconds=${1:-60}
shift $(( $# > 0 ? 1 : 0 ))
# Absolute paths throughout: the command line's target works in a folder of its own.
root=$PWD
build=$root/build-fuzz
# The shared corpus seeds the picture readers where it is there, as for the tests' sweeps.
corpus=${PIXTARN_CORPUS:-$(cd .. && pwd)/shared/testdata}
shared_bmp=$corpus/bmp
shared_png=$corpus/png
all_targets=(fuzz_bmp_reader fuzz_png_reader fuzz_png_rows fuzz_bmp_gate fuzz_text_file fuzz_cipher fuzz_sealed_text fuzz_hiding_codec fuzz_stealth_codec fuzz_text_pane fuzz_cli)
read -r -a targets <<< "${PIXTARN_FUZZ_TARGETS:-${all_targets[*]}}"

# fuzz_stealth_codec starts from pictures that carry a text, made afresh so they follow the codec as it is.
tools=()
[[ " ${targets[*]} " == *" fuzz_stealth_codec "* ]] && tools=(fuzz_stealth_seeds)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]}" "${tools[@]}" -j"$(nproc)" >/dev/null
if [ ${#tools[@]} -gt 0 ]; then
    rm -rf "$build/seeds/fuzz_stealth_codec"
    "$build/fuzz/fuzz_stealth_seeds" "$build/seeds/fuzz_stealth_codec"
fi

# Seeds are read from where they lie; only the first folder, the fuzzer's own corpus, is written to.
seeds_for() {
    case "$1" in
        fuzz_bmp_reader | fuzz_bmp_gate) echo "$shared_bmp $root/tests/data/bmp $root/tests/data/crashers" ;;
        fuzz_png_reader) echo "$shared_png $root/tests/data/png $root/tests/data/crashers/png_reader" ;;
        fuzz_png_rows) echo "$root/tests/data/crashers/png_rows" ;;
        fuzz_cli) echo "$root/tests/data/crashers/cli" ;;
        fuzz_sealed_text) echo "$root/tests/data/sealed $root/tests/data/crashers/sealed_text" ;;
        fuzz_stealth_codec) echo "$build/seeds/fuzz_stealth_codec $root/tests/data/crashers/stealth_codec" ;;
        *) echo "$root/tests/data" ;;
    esac
}
options_for() {
    case "$1" in
        fuzz_bmp_reader | fuzz_bmp_gate) echo "-dict=$root/fuzz/bmp.dict -max_len=100000" ;;
        fuzz_png_reader) echo "-dict=$root/fuzz/png.dict -max_len=100000" ;;
        fuzz_cipher | fuzz_png_rows) echo "-max_len=20000" ;;
        fuzz_text_pane) echo "-max_len=2048" ;;
        fuzz_cli) echo "-dict=$root/fuzz/cli.dict -max_len=4096" ;;
        fuzz_sealed_text) echo "-dict=$root/fuzz/sealed.dict -max_len=4096" ;;
        fuzz_stealth_codec) echo "-max_len=16384" ;;
        *) echo "-max_len=8192" ;;
    esac
}

mkdir -p "$build/findings"
failed=()
for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    folders=("$corpus")
    for seed in $(seeds_for "$target"); do [ -d "$seed" ] && folders+=("$seed"); done
    echo "== $target: $seconds s"
    # shellcheck disable=SC2046
    if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
        -artifact_prefix="$build/findings/$target-" $(options_for "$target") "$@" "${folders[@]}" \
        >"$build/findings/$target.log" 2>&1; then
        failed+=("$target")
        tail -n 40 "$build/findings/$target.log"
    fi
    grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$build/findings/$target.log" || true
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "Fuzzing found problems in: ${failed[*]} (inputs in $build/findings/)"
    exit 1
fi
