#!/usr/bin/env bash
# Tries the player as a new desktop user would: a private X server (Xvfb)
# with a window manager (openbox), a private PulseAudio null sink, fresh
# settings and data folders, xdotool for the keys and ImageMagick's import
# for screenshots. It checks, and prints:
#   1. `quaverly FILE...` adds to the saved playlist and plays the first file;
#   2. a file handed to the running player by a second start plays;
#   3. a path of more than 300 bytes is kept;
#   4. a missing file is reported in the strip and skipped (a path the engine
#      cannot take, over 259 bytes, is reported the same way);
#   5. the silence when Next changes songs (recorded from the sink);
#   6. a line dragged with the mouse goes where it was let go;
#   7. the playlist is kept after SIGTERM.
# Usage: scripts/user-run.sh [OUTPUT_FOLDER]   (after building into build/)
# The screenshots (*.png) and the recording stay in OUTPUT_FOLDER.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$root/build/bin/quaverly
[[ -x $program ]] || { echo "build the player first (build/bin/quaverly)" >&2; exit 1; }
for tool in Xvfb openbox xdotool import parecord python3; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

# Under a private sound server of its own first.
if [[ -z ${QUAVERLY_SINK:-} ]]; then
    exec "$root/tests/sound/with_sound_server.sh" "$0" "$@"
fi

out=$(realpath -m "${1:-$(mktemp -d "${TMPDIR:-/tmp}/quaverly-user-run-XXXXXX")}")
mkdir -p "$out"
home=$(mktemp -d "${TMPDIR:-/tmp}/quaverly-home-XXXXXX")
export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data
export XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_CONFIG_HOME/Veltrano" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$home/songs"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM KORV_OUTPUT
playlist=$XDG_DATA_HOME/quaverly/default.m3u

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$home"
}
trap cleanup EXIT

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)

# Songs: one organ note held for a while, at a pitch of its own.
song() { # song FILE NOTE SECONDS
    python3 - "$@" <<'PY'
import struct, sys
path, note, seconds = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F)); n >>= 7
    return bytes(reversed(out))
ticks = int(seconds * 192)  # 96 per quarter note at 120 bpm
track = (b"\x00\xFF\x51\x03\x07\xA1\x20" + b"\x00\xC0\x13" + b"\x00\x90" + bytes([note, 110])
         + vlq(ticks) + b"\x80" + bytes([note, 0]) + b"\x00\xFF\x2F\x00")
with open(path, "wb") as f:
    f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96))
    f.write(b"MTrk" + struct.pack(">I", len(track)) + track)
PY
}
song "$home/songs/saved.mid" 48 20
song "$home/songs/a.mid" 57 20
song "$home/songs/b.mid" 69 20
song "$home/songs/c.mid" 64 20
song "$home/songs/gone.mid" 60 20
deep=$home/songs/$(printf 'deep-folder-%.0s' $(seq 4))
for _ in 1 2 3 4 5; do deep=$deep/$(printf 'd%.0s' $(seq 48)); done
mkdir -p "$deep"
song "$deep/long.mid" 72 20
echo "# notes" > "$home/songs/README.md"

# The arrow keys drive playback (the Play menu's "Play" item), and the list
# goes on after its last entry; a saved list of one song to start with.
printf '[Midi]\nKeyCtrl=1\nRepeat=1\n' > "$XDG_CONFIG_HOME/Veltrano/Quaverly.conf"
mkdir -p "$(dirname "$playlist")"
printf '#EXTM3U\n%s\n%s\n' "$home/songs/saved.mid" "$home/songs/gone.mid" > "$playlist"

failures=0
check() { # check DESCRIPTION COMMAND...
    if "${@:2}"; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}
shot() { import -window root "$out/$1.png"; }
wait_for() { # wait_for SECONDS COMMAND...
    local end=$((SECONDS + $1))
    while ((SECONDS < end)); do "${@:2}" && return 0; sleep 0.2; done
    return 1
}
in_playlist() { grep -qxF -- "$1" "$playlist" 2>/dev/null; }
window_up() { xdotool search --name "Quaverly" >/dev/null 2>&1; }
# Pixels from the window's top to the middle of the list's first line:
# menus, buttons, strip, seek bar and the column header above it.
LIST_FIRST_LINE=150

# 1. Files given on the command line join the saved list; the first plays.
cd "$home/songs"
"$program" a.mid README.md b.mid 2>"$out/stderr.txt" &
player=$!
pids+=($player)
check "the window opens" wait_for 20 window_up
check "a.mid and b.mid join the saved list" \
    wait_for 10 bash -c "grep -qxF '$home/songs/saved.mid' '$playlist' &&
        grep -qxF '$home/songs/a.mid' '$playlist' && grep -qxF '$home/songs/b.mid' '$playlist'"
check "README.md is named as skipped" grep -q "README.md" "$out/stderr.txt"
rm "$home/songs/gone.mid" # a song that goes missing while it is listed
sleep 1.5
shot 1-command-line

# 2. A second start hands its file to the running player and ends with 0.
check "a second start exits 0" "$program" c.mid
check "c.mid joins the list" wait_for 10 in_playlist "$home/songs/c.mid"
sleep 1.5
shot 2-handed-over

# 3. A path of more than 300 bytes is kept.
check "the long path is ${#deep} bytes and more" test $((${#deep} + 9)) -gt 300
"$program" "$deep/long.mid"
sleep 0.5
shot 3-long-path
check "the long path is saved whole" wait_for 10 in_playlist "$deep/long.mid"
sleep 1 # the list goes on: past its end, to its first song

# 4. Next onto the missing file while a song plays: reported, then skipped.
xdotool search --name "Quaverly" windowactivate --sync >/dev/null 2>&1 || true
xdotool key Down
sleep 0.3
shot 4-missing-file
sleep 2.5
shot 4-skipped

# 5. The silence when Next changes songs, from a recording of the sink.
recording=$out/next.wav
parecord --device="$QUAVERLY_SINK.monitor" --latency-msec=20 --rate=44100 --channels=2 \
    --format=s16le --file-format=wav "$recording" &
recorder=$!
start=$(date +%s.%N)
sleep 2.5
pressed=$(date +%s.%N)
xdotool key Down
sleep 3
kill -INT "$recorder"; wait "$recorder" 2>/dev/null || true
python3 - "$recording" "$(python3 -c "print($pressed - $start)")" <<'PY' || failures=$((failures + 1))
import struct, sys, wave
w = wave.open(sys.argv[1]); pressed = float(sys.argv[2])
rate, frames = w.getframerate(), w.readframes(w.getnframes())
left = struct.unpack("<%dh" % (len(frames) // 2), frames)[::2]
win = rate // 200  # 5 ms
loud = [max(abs(v) for v in left[i:i + win]) > 200 for i in range(0, len(left) - win, win)]
start = int(pressed * 200)
# The old song may play on for what it had queued; then a silence; then the next.
i = start
while i < len(loud) and loud[i]: i += 1
quiet_from = i
while i < len(loud) and not loud[i]: i += 1
if i >= len(loud):
    print("FAIL the next song never sounded"); sys.exit(1)
print("     Next: %d ms of silence between the songs, %d ms from the key to the next song"
      % ((i - quiet_from) * 5, (i - start) * 5))
PY
shot 5-next

# 6. The first line dragged with the mouse below the last goes to the end.
eval "$(xdotool search --onlyvisible --name "Quaverly" getwindowgeometry --shell)"
at() { echo mousemove --window "$WINDOW" 80 "$1"; } # a point of the list, from the window's top
# shellcheck disable=SC2046
xdotool $(at "$LIST_FIRST_LINE") click 1 sleep 0.3 mousedown 1 $(at $((LIST_FIRST_LINE + 10))) \
    sleep 0.2 $(at $((LIST_FIRST_LINE + 40))) sleep 0.2 $(at $((HEIGHT - 120))) sleep 0.3 mouseup 1
last_line() { [[ $(tail -n 1 "$playlist") == "$home/songs/saved.mid" ]]; }
check "saved.mid, dragged below the last line, is saved last" wait_for 10 last_line
shot 6-dragged

# 7. SIGTERM closes the player as a close does: the list is saved.
rm -f "$playlist"
kill -TERM "$player"
check "the player ends on SIGTERM" wait_for 10 bash -c "! kill -0 $player 2>/dev/null"
for file in saved.mid gone.mid a.mid b.mid c.mid; do
    check "$file is still in the list after SIGTERM" in_playlist "$home/songs/$file"
done
check "the long path is still in the list after SIGTERM" in_playlist "$deep/long.mid"
echo "screenshots and recording in $out"
exit $((failures > 0))
