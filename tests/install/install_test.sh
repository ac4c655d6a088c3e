#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed programs.
#   install_test.sh BUILD_DIR [--no-probe] [--no-player]
# --no-probe leaves out building a program against the installed libraries
# (a sanitizer build's libraries need the sanitizer's runtime loaded first);
# --no-player is for builds without the Qt player.
set -euo pipefail
build=$1
shift
probe=yes
player=yes
for option in "$@"; do
    case $option in
        --no-probe) probe=no ;;
        --no-player) player=no ;;
        *) echo "unknown option: $option" >&2; exit 2 ;;
    esac
done
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(find "$prefix" -name libkorvsynth.so -printf '%h\n' | head -n 1)
player_files=(bin/quaverly share/applications/quaverly.desktop
              share/icons/hicolor/scalable/apps/quaverly.svg)
[[ $player == yes ]] || player_files=()
for file in bin/korvplay bin/lzh include/korvsynth.h include/lzh_archive.h "${player_files[@]}" \
            share/man/man1/korvplay.1 share/man/man1/lzh.1 share/man/man1/quaverly.1; do
    [[ -e "$prefix/$file" ]] || { echo "not installed: $file" >&2; exit 1; }
done
for file in libkorvsynth.so libquaverly-lha.so libquaverly-platform.so korvel.cfg \
            pkgconfig/korvsynth.pc pkgconfig/quaverly-lha.pc; do
    [[ -e "$libdir/$file" ]] || { echo "not installed: lib/$file" >&2; exit 1; }
done

# The installed programs find their libraries without help.
env -u LD_LIBRARY_PATH "$prefix/bin/korvplay" --help | grep -q "Usage: korvplay"
env -u LD_LIBRARY_PATH "$prefix/bin/lzh" --help | grep -q "Usage: lzh"
if [[ $player == yes ]]; then
    # The player needs a desktop to run; its libraries must resolve all the same.
    if env -u LD_LIBRARY_PATH ldd "$prefix/bin/quaverly" | grep "not found" >&2; then
        echo "the installed quaverly misses libraries" >&2
        exit 1
    fi
    # The desktop starts the player from the PATH, with its icon from the theme.
    grep -qx "Exec=quaverly %f" "$prefix/share/applications/quaverly.desktop"
    grep -qx "Icon=quaverly" "$prefix/share/applications/quaverly.desktop"
fi

[[ $probe == yes ]] || exit 0
# A program builds against the installed headers through pkg-config.
export PKG_CONFIG_PATH="$libdir/pkgconfig"
printf '#include <korvsynth.h>\n#include <lzh_archive.h>\nint main(void) { korv_init(); korv_term(); return 0; }\n' > "$prefix/probe.c"
cc -std=c11 "$prefix/probe.c" -o "$prefix/probe" $(pkg-config --cflags --libs korvsynth quaverly-lha) -Wl,-rpath,"$libdir"
"$prefix/probe"
echo "installed and ran from $prefix"
