#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed programs.
#   install_test.sh BUILD_DIR [--no-probe]
# --no-probe leaves out building a program against the installed libraries
# (a sanitizer build's libraries need the sanitizer's runtime loaded first).
set -euo pipefail
build=$1
probe=${2:-}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(find "$prefix" -name libkorvsynth.so -printf '%h\n' | head -n 1)
for file in bin/korvplay bin/lzh include/korvsynth.h include/lzh_archive.h \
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

[[ "$probe" == --no-probe ]] && exit 0
# A program builds against the installed headers through pkg-config.
export PKG_CONFIG_PATH="$libdir/pkgconfig"
printf '#include <korvsynth.h>\n#include <lzh_archive.h>\nint main(void) { korv_init(); korv_term(); return 0; }\n' > "$prefix/probe.c"
cc -std=c11 "$prefix/probe.c" -o "$prefix/probe" $(pkg-config --cflags --libs korvsynth quaverly-lha) -Wl,-rpath,"$libdir"
"$prefix/probe"
echo "installed and ran from $prefix"
