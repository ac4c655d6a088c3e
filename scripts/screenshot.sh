#!/usr/bin/env bash
# Takes docs/screenshot.png, the main window a few seconds into a song,
# docs/options.png, the options dialog, and docs/lyrics.png, the lyrics pane
# during a karaoke song, rendered offscreen with the engine on its silent
# output.
#   scripts/screenshot.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
cmake -S . -B "$build_dir" -G Ninja >/dev/null
cmake --build "$build_dir" --target quaverly_screenshot >/dev/null
songs=tests/data/midi
QT_QPA_PLATFORM=offscreen QT_QPA_PLATFORMTHEME= KORV_OUTPUT=null \
    "$build_dir/bin/quaverly_screenshot" docs/screenshot.png \
    "$songs/mma_trunc.mid" "$songs/mma_tempo.mid" "$songs/freedink-data_dance.mid" \
    "$songs/kobodeluxe-data_test2.mid" "$songs/openttd-openmsx_busy_schedule.mid" \
    "$songs/simutrans-data_10-Easy-driving.mid" "$songs/simutrans-data_45-Misty-Forest.mid" \
    "$songs/planetblupi-music-midi_music004.mid"
QT_QPA_PLATFORM=offscreen QT_QPA_PLATFORMTHEME= KORV_OUTPUT=null \
    "$build_dir/bin/quaverly_screenshot" --options docs/options.png
QT_QPA_PLATFORM=offscreen QT_QPA_PLATFORMTHEME= KORV_OUTPUT=null \
    "$build_dir/bin/quaverly_screenshot" --lyrics docs/lyrics.png
echo "wrote docs/screenshot.png, docs/options.png and docs/lyrics.png"
