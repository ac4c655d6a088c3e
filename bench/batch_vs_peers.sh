#!/usr/bin/env bash
# Renders a batch of songs (the corpus repeated up to COUNT files) to 44100 Hz
# 16-bit stereo WAV files: korvplay -j JOBS -o DIR/ with all of them, against
# WildMIDI (freepats) run on each song in turn and in parallel with
# xargs -P JOBS. Prints the wall time of each and the ratios.
# Needs: scripts/install-deps.sh --bench and a build in build/.
#   bench/batch_vs_peers.sh [COUNT [JOBS]]     (default 100 songs, one job per core)
set -euo pipefail
cd "$(dirname "$0")/.."

count=${1:-100}
jobs=${2:-$(nproc)}
korvplay=${KORVPLAY:-build/bin/korvplay}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/songs" "$work/k" "$work/w1" "$work/wp"
corpus=(tests/data/midi/*.mid)
for i in $(seq 0 $((count - 1))); do
    cp "${corpus[i % ${#corpus[@]}]}" "$work/songs/$(printf %03d "$i").mid"
done

seconds() { # COMMAND...: the wall time of the command in seconds
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    awk "BEGIN{printf \"%.2f\", ($end - $start) / 1e9}"
}

wildmidi_one() { wildmidi -c /etc/timidity/freepats.cfg -r 44100 -o "$2/$(basename "$1" .mid).wav" "$1"; }
export -f wildmidi_one

k=$(seconds "$korvplay" -j "$jobs" -r 44100 -o "$work/k/" "$work"/songs/*.mid)
w1=$(seconds bash -c "for s in '$work'/songs/*.mid; do wildmidi_one \"\$s\" '$work/w1'; done")
wp=$(seconds bash -c "ls '$work'/songs/*.mid | xargs -P '$jobs' -I{} bash -c 'wildmidi_one {} $work/wp'")

echo "$count songs, $jobs jobs"
printf "%-34s %8s s\n" "korvplay -j $jobs" "$k"
printf "%-34s %8s s  (%.2f x korvplay)\n" "wildmidi, one song after another" "$w1" "$(awk "BEGIN{print $w1 / $k}")"
printf "%-34s %8s s  (%.2f x korvplay)\n" "wildmidi, xargs -P $jobs" "$wp" "$(awk "BEGIN{print $wp / $k}")"
printf "korvplay wrote %d files, wildmidi %d and %d\n" "$(ls "$work/k" | wc -l)" "$(ls "$work/w1" | wc -l)" "$(ls "$work/wp" | wc -l)"
