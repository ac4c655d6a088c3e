#!/usr/bin/env bash
# Takes the README's pictures, rendered offscreen with the engine on its
# silent output: docs/screenshot.png (the main window a few seconds into a
# song), docs/screenshot-dark.png (Fusion with a dark palette),
# docs/screenshot-hidpi.png (twice the scale on a 1280x900 screen),
# docs/screenshot-filter.png (the filter open), docs/options.png and
# docs/lyrics.png (the lyrics pane during a karaoke song).
#   scripts/screenshot.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
cmake -S . -B "$build_dir" -G Ninja >/dev/null
cmake --build "$build_dir" --target quaverly_screenshot >/dev/null
songs=tests/data/midi
list=("$songs/mma_trunc.mid" "$songs/mma_tempo.mid" "$songs/freedink-data_dance.mid"
    "$songs/kobodeluxe-data_test2.mid" "$songs/openttd-openmsx_busy_schedule.mid"
    "$songs/simutrans-data_10-Easy-driving.mid" "$songs/simutrans-data_45-Misty-Forest.mid"
    "$songs/planetblupi-music-midi_music004.mid")
shoot() { QT_QPA_PLATFORMTHEME= KORV_OUTPUT=null "$build_dir/bin/quaverly_screenshot" "$@"; }
screen=offscreen:configfile=$PWD/tests/player/data/screen_1280x900.json

QT_QPA_PLATFORM=offscreen shoot docs/screenshot.png "${list[@]}"
QT_QPA_PLATFORM=offscreen shoot --dark docs/screenshot-dark.png "${list[@]}"
QT_QPA_PLATFORM=$screen QT_SCALE_FACTOR=2 shoot docs/screenshot-hidpi.png "${list[@]}"
QT_QPA_PLATFORM=offscreen shoot --filter "simutrans" docs/screenshot-filter.png "${list[@]}"
QT_QPA_PLATFORM=offscreen shoot --options docs/options.png
QT_QPA_PLATFORM=offscreen shoot --lyrics docs/lyrics.png
echo "wrote docs/screenshot.png, screenshot-dark.png, screenshot-hidpi.png," \
    "screenshot-filter.png, options.png and lyrics.png"
