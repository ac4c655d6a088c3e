#!/usr/bin/env bash
# Installs what is needed, builds and starts the player.
#   scripts/run-player.sh [FILE...]
# Each FILE, a MIDI file or an LHA archive, joins the saved playlist and the
# first of them plays.
set -euo pipefail
files=()
for file in "$@"; do files+=("$(realpath -- "$file")"); done
set -- "${files[@]}"
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target quaverly

if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]]; then
    echo "No desktop here to show the player on: run this in a desktop session." >&2
    echo "(Built: build/bin/quaverly; scripts/play-demo.sh plays a song without a desktop.)" >&2
    exit 1
fi
exec build/bin/quaverly "$@"
