#!/bin/sh
# Takes docs/screenshot.png: the main window a few seconds into a song,
# rendered offscreen with the engine on its silent output.
# Usage: scripts/screenshot.sh [BUILD_DIR]   (default: build)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
cmake -S "$root" -B "$build" -G Ninja >/dev/null
ninja -C "$build" quaverly_screenshot >/dev/null
songs="$root/tests/data/midi"
QT_QPA_PLATFORM=offscreen KORV_OUTPUT=null QT_QPA_PLATFORMTHEME= \
    "$build/bin/quaverly_screenshot" "$root/docs/screenshot.png" \
    "$songs/kobodeluxe-data_test2.mid" "$songs/mma_tempo.mid" "$songs/freedink-data_dance.mid" \
    "$songs/openttd-openmsx_busy_schedule.mid" "$songs/simutrans-data_10-Easy-driving.mid" \
    "$songs/simutrans-data_45-Misty-Forest.mid" "$songs/planetblupi-music-midi_music004.mid"
echo "wrote $root/docs/screenshot.png"
