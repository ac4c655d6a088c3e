#!/usr/bin/env bash
# Renders the MIDI corpus to 44100 Hz 16-bit stereo WAV files with korvplay,
# WildMIDI (freepats) and FluidSynth (FluidR3 GM) in the same run, several
# times each, and prints per file and in total the best wall time, peak
# memory and the time ratios of the peers to korvplay. Peers run as programs
# only. Needs: scripts/install-deps.sh --bench and a build in build/.
#   bench/render_vs_peers.sh [REPETITIONS]
set -euo pipefail
cd "$(dirname "$0")/.."

repetitions=${1:-3}
korvplay=build/bin/korvplay
corpus=tests/data/midi
soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for program in "$korvplay" wildmidi fluidsynth /usr/bin/time; do
    command -v "$program" >/dev/null || { echo "missing: $program" >&2; exit 1; }
done

# best_of COMMAND...: the smallest wall time (s) and its peak memory (KiB) over the repetitions.
best_of() {
    local best_time="" best_memory=""
    for _ in $(seq "$repetitions"); do
        /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1 || true
        read -r t m < "$work/time"
        if [[ -z "$best_time" ]] || awk "BEGIN{exit !($t < $best_time)}"; then best_time=$t; best_memory=$m; fi
    done
    echo "$best_time $best_memory"
}

printf "%-40s %9s %8s | %9s %8s %6s | %9s %8s %6s\n" file korvplay KiB wildmidi KiB ratio fluidsyn KiB ratio
total_k=0 total_w=0 total_f=0
for song in "$corpus"/*.mid; do
    read -r k km < <(best_of "$korvplay" -r 44100 -o "$work/k.wav" "$song")
    read -r w wm < <(best_of wildmidi -r 44100 -o "$work/w.wav" "$song")
    read -r f fm < <(best_of fluidsynth -ni -g 0.5 -r 44100 -F "$work/f.wav" "$soundfont" "$song")
    printf "%-40s %9.2f %8d | %9.2f %8d %6.2f | %9.2f %8d %6.2f\n" "$(basename "$song")" \
        "$k" "$km" "$w" "$wm" "$(awk "BEGIN{print $w / ($k > 0 ? $k : 0.01)}")" \
        "$f" "$fm" "$(awk "BEGIN{print $f / ($k > 0 ? $k : 0.01)}")"
    total_k=$(awk "BEGIN{print $total_k + $k}")
    total_w=$(awk "BEGIN{print $total_w + $w}")
    total_f=$(awk "BEGIN{print $total_f + $f}")
done
printf "%-40s %9.2f %8s | %9.2f %8s %6.2f | %9.2f %8s %6.2f\n" total "$total_k" "" "$total_w" "" \
    "$(awk "BEGIN{print $total_w / $total_k}")" "$total_f" "" "$(awk "BEGIN{print $total_f / $total_k}")"
