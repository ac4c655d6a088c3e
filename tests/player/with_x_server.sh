#!/bin/bash
# with_x_server.sh COMMAND [ARGUMENT...]
#
# Runs COMMAND on a private X server (Xvfb, 1024x768) with Qt's X11 platform,
# for what the offscreen platform cannot do, such as a drag with the mouse,
# and stops the server afterwards. Exits with COMMAND's status.
#
# Without Xvfb it exits with 77, which the tests report as skipped; with
# QUAVERLY_REQUIRE_X_TESTS=1 (as in CI) with 1.
set -u

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGUMENT...]" >&2
    exit 2
fi
if ! command -v Xvfb >/dev/null; then
    echo "$0: Xvfb is not installed (Debian: xvfb)" >&2
    [ "${QUAVERLY_REQUIRE_X_TESTS:-0}" = 1 ] && exit 1
    exit 77
fi

folder=$(mktemp -d "${TMPDIR:-/tmp}/quaverly-x-XXXXXX")
server_pid=
stop_server() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    rm -rf "$folder"
}
trap stop_server EXIT
trap 'exit 130' INT TERM

# The server picks a free display and writes its number once it accepts clients.
mkfifo "$folder/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$folder/display" 2>"$folder/server.log" &
server_pid=$!
if ! read -r -t 30 number <"$folder/display"; then
    echo "$0: the X server did not start:" >&2
    cat "$folder/server.log" >&2
    exit 1
fi

export DISPLAY=":$number" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
"$@"
