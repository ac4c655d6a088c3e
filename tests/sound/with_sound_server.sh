#!/bin/bash
# with_sound_server.sh COMMAND [ARGUMENT...]
#
# Runs COMMAND with a private PulseAudio server whose only sink is a null
# sink, so that sound can be played and recorded on a machine without a
# sound card, and stops the server afterwards. Exits with COMMAND's status.
#
# COMMAND sees:
#   QUAVERLY_SINK               name of the sink; record "$QUAVERLY_SINK.monitor"
#   QUAVERLY_SOUND_SERVER_PID   process id of the server
#   QUAVERLY_SOUND_SERVER_SCRIPT  this script: after killing the server, COMMAND
#                               may start another one in its place with
#                               "$QUAVERLY_SOUND_SERVER_SCRIPT --again", which
#                               prints the new server's process id; it is
#                               stopped with the first one
#   XDG_RUNTIME_DIR             the server's private folder (clients find it there)
#
# Without pulseaudio, parec and parecord it exits with 77, which the tests
# report as skipped; with QUAVERLY_REQUIRE_SOUND_TESTS=1 (as in CI) with 1.
set -u

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGUMENT...]" >&2
    exit 2
fi
for tool in pulseaudio parec parecord; do
    if ! command -v "$tool" >/dev/null; then
        echo "$0: $tool is not installed (Debian: pulseaudio pulseaudio-utils)" >&2
        [ "${QUAVERLY_REQUIRE_SOUND_TESTS:-0}" = 1 ] && exit 1
        exit 77
    fi
done

sink=quaverly_null

# Starts a server in $XDG_RUNTIME_DIR and prints its process id.
start_server() {
    if ! pulseaudio -D -n --exit-idle-time=-1 --system=false \
            --load="module-null-sink sink_name=$sink rate=44100" \
            --load=module-native-protocol-unix \
            --log-target="file:$XDG_RUNTIME_DIR/server.log"; then
        echo "$0: the sound server did not start:" >&2
        cat "$XDG_RUNTIME_DIR/server.log" >&2
        return 1
    fi
    cat "$XDG_RUNTIME_DIR/pulse/pid"
}

if [ "$1" = --again ]; then
    if [ -z "${QUAVERLY_SINK:-}" ]; then
        echo "$0 --again: only for a command that $0 runs" >&2
        exit 2
    fi
    # The server before was killed; until its parent collects it, its pid
    # file would stop a new one from starting.
    rm -f "$XDG_RUNTIME_DIR/pulse/pid"
    start_server
    exit
fi

# A private runtime folder: without one the server would share /tmp/pulse-*.
runtime=$(mktemp -d "${TMPDIR:-/tmp}/quaverly-sound-XXXXXX")
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
unset PULSE_SERVER PULSE_SINK

server_pid=
reader_pid=
stop_server() {
    # The server started last (by --again) has written its id in the pid file.
    local servers=("$server_pid")
    local again
    again=$(cat "$runtime/pulse/pid" 2>/dev/null)
    [ -n "$again" ] && [ "$again" != "$server_pid" ] && servers+=("$again")
    [ -n "$reader_pid" ] && kill "$reader_pid" 2>/dev/null
    for pid in "${servers[@]}"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null
    done
    # A daemon leaves when it has closed its sockets.
    for pid in "${servers[@]}"; do
        for _ in $(seq 50); do
            [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
    done
    rm -rf "$runtime"
}
trap stop_server EXIT
trap 'exit 130' INT TERM

server_pid=$(start_server) || exit 1

# A freshly loaded null sink plays in 2-second blocks; a low-latency reader
# on its monitor makes it run in small steps once its first block has
# passed, which is when the reader receives its first sound.
parec --device="$sink.monitor" --latency-msec=20 --raw |
    { head -c 1 >/dev/null && touch "$runtime/sink-ready" && exec cat >/dev/null; } &
reader_pid=$!
for _ in $(seq 300); do
    [ -e "$runtime/sink-ready" ] && break
    sleep 0.1
done
if [ ! -e "$runtime/sink-ready" ]; then
    echo "$0: the sound server's sink plays nothing" >&2
    exit 1
fi

export QUAVERLY_SINK=$sink
export QUAVERLY_SOUND_SERVER_PID=$server_pid
QUAVERLY_SOUND_SERVER_SCRIPT=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
export QUAVERLY_SOUND_SERVER_SCRIPT
"$@"
