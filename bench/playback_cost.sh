#!/usr/bin/env bash
# Playback costs of the engine: the time from korv_play to the first buffer
# queued for every corpus song, and the CPU share of real-time playback of a
# few songs on the silent real-time output. Needs a build with
# -DQUAVERLY_BUILD_BENCH=ON in build-bench/.
#   bench/playback_cost.sh [SECONDS_PER_SONG]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
build=build-bench

echo "== time from korv_play to the first buffer queued (freepats, 22050 Hz)"
"$build/bin/start_latency" tests/data/midi/*.mid

echo "== CPU share of real-time playback (null output, ${seconds} s each)"
for song in kobodeluxe-data_test2 openttd-openmsx_keep_on_rolling simutrans-data_05-Boring-afternoon; do
    for rate in 22050 44100; do
        /usr/bin/time -f "%U %S %e" -o /tmp/playback_cost.$$ \
            timeout -s INT "$seconds" env KORV_OUTPUT=null "$build/bin/korvplay" -r "$rate" "tests/data/midi/$song.mid" \
            </dev/null >/dev/null 2>&1 || true
        read -r user system wall < <(tail -n 1 /tmp/playback_cost.$$)
        printf "%-40s %6d Hz  %5.2f %% of one core\n" "$song" "$rate" "$(awk "BEGIN{print 100 * ($user + $system) / $wall}")"
    done
done
rm -f /tmp/playback_cost.$$
