#!/usr/bin/env bash
# Renders the MIDI corpus to 44100 Hz 16-bit stereo WAV files with korvplay,
# WildMIDI (freepats, the same patch set korvplay uses) and FluidSynth
# (FluidR3 GM), interleaved in the same run: each round renders every song
# with every program in turn. Prints per file and in total the median wall
# time, the peak memory, the time ratios of the peers to korvplay, and the
# targets: total WildMIDI / korvplay >= 3, no song slower than WildMIDI,
# peak memory at most WildMIDI's + 10 MB. Peers run as programs only.
# Needs: scripts/install-deps.sh --bench and a build in build/.
#   bench/render_vs_peers.sh [ROUNDS]          (default 5)
#   PEERS=wildmidi bench/render_vs_peers.sh    (leave out FluidSynth)
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-5}
peers=${PEERS:-wildmidi fluidsynth}
korvplay=${KORVPLAY:-build/bin/korvplay}
corpus=${CORPUS:-tests/data/midi}
freepats=/etc/timidity/freepats.cfg
soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for program in "$korvplay" $peers /usr/bin/time; do
    command -v "$program" >/dev/null || { echo "missing: $program" >&2; exit 1; }
done

# command_for PROGRAM SONG: sets `command` to the program's render of the song.
command_for() {
    case $1 in
    korvplay) command=("$korvplay" -r 44100 -o "$work/k.wav" "$2") ;;
    wildmidi) command=(wildmidi -c "$freepats" -r 44100 -o "$work/w.wav" "$2") ;;
    fluidsynth) command=(fluidsynth -ni -g 0.5 -r 44100 -F "$work/f.wav" "$soundfont" "$2") ;;
    esac
}

songs=("$corpus"/*.mid)
programs=(korvplay $peers)
# Each round appends "PROGRAM SONG SECONDS KIB" lines; the wall time is
# taken in nanoseconds around the run, the peak memory by time(1).
for _ in $(seq "$rounds"); do
    for song in "${songs[@]}"; do
        for program in "${programs[@]}"; do
            command_for "$program" "$song"
            # Each render makes a new file: truncating the last one would
            # time the file system's release of it (and its write-back).
            rm -f "$work"/*.wav
            start=$(date +%s%N)
            /usr/bin/time -f "%M" -o "$work/time" "${command[@]}" >/dev/null 2>&1 || true
            end=$(date +%s%N)
            echo "$program $(basename "$song") $(((end - start) / 1000))e-6 $(tail -n 1 "$work/time")" >> "$work/runs"
        done
    done
done

# median PROGRAM SONG -> "SECONDS KIB" (median time, largest memory)
median() {
    awk -v p="$1" -v s="$2" '$1 == p && $2 == s { print $3, $4 }' "$work/runs" | sort -g |
        awk '{ t[n++] = $1; if ($2 > m) m = $2 }
            END { printf "%.4f %d\n", n % 2 ? t[(n - 1) / 2] : (t[n / 2 - 1] + t[n / 2]) / 2, m }'
}

printf "%-38s %8s %7s" file korvplay KiB
for peer in $peers; do printf " | %10s %7s %6s" "$peer" KiB ratio; done
printf "\n"
declare -A total
worst_ratio="" worst_song="" memory_over=0
for song in "${songs[@]}"; do
    name=$(basename "$song")
    read -r k km < <(median korvplay "$name")
    total[korvplay]=$(awk "BEGIN{print ${total[korvplay]:-0} + $k}")
    printf "%-38s %8.3f %7d" "$name" "$k" "$km"
    for peer in $peers; do
        read -r p pm < <(median "$peer" "$name")
        ratio=$(awk "BEGIN{print $p / ($k > 0 ? $k : 0.001)}")
        total[$peer]=$(awk "BEGIN{print ${total[$peer]:-0} + $p}")
        printf " | %10.3f %7d %6.2f" "$p" "$pm" "$ratio"
        if [[ $peer == wildmidi ]]; then
            if [[ -z $worst_ratio ]] || awk "BEGIN{exit !($ratio < $worst_ratio)}"; then
                worst_ratio=$ratio worst_song=$name
            fi
            ((km > pm + 10240)) && memory_over=$((memory_over + 1))
        fi
    done
    printf "\n"
done
printf "%-38s %8.3f %7s" total "${total[korvplay]}" ""
for peer in $peers; do
    printf " | %10.3f %7s %6.2f" "${total[$peer]}" "" "$(awk "BEGIN{print ${total[$peer]} / ${total[korvplay]}}")"
done
printf "\n"

if [[ " $peers " == *" wildmidi "* ]]; then
    overall=$(awk "BEGIN{print ${total[wildmidi]} / ${total[korvplay]}}")
    verdict() { awk "BEGIN{exit !($1)}" && echo met || echo "NOT met"; }
    echo "target total WildMIDI/korvplay >= 3: $overall ($(verdict "$overall >= 3"))"
    echo "target no song slower than WildMIDI: slowest $worst_song at $worst_ratio ($(verdict "$worst_ratio >= 1"))"
    echo "target peak memory <= WildMIDI + 10 MB: $memory_over songs over ($(verdict "$memory_over == 0"))"
fi
