#!/usr/bin/env bash
# Installs what is needed, builds, and plays a demo song with the freepats
# patches through the sound server; without a sound server it renders the
# song to a WAV file instead and says where.
set -euo pipefail
cd "$(dirname "$0")/.."

song=tests/data/midi/kobodeluxe-data_test2.mid
build_dir=build

scripts/install-deps.sh
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target korvplay

status=0
"$build_dir/bin/korvplay" "$song" || status=$?
if [[ $status -eq 3 ]]; then
    wav="$build_dir/demo.wav"
    "$build_dir/bin/korvplay" -r 44100 -o "$wav" "$song"
    echo "No sound server here: the demo was rendered to $wav"
    exit 0
fi
exit $status
