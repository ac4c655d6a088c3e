#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over every translation unit
# of a build's compile_commands.json that lies in the source tree (sources
# generated into the build folder are left out), in parallel. Any warning
# fails the run.
#   [JOBS=N] scripts/run-clang-tidy.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=$(realpath "${1:-build}")
[[ -f "$build_dir/compile_commands.json" ]] || {
    echo "run-clang-tidy.sh: no compile_commands.json in $build_dir" >&2
    exit 1
}
mapfile -t sources < <(python3 - "$build_dir" "$PWD" <<'PY'
import json, os, sys
build, source = sys.argv[1], sys.argv[2]
files = {entry["file"] for entry in json.load(open(os.path.join(build, "compile_commands.json")))}
for f in sorted(files):
    if f.startswith(source + os.sep) and not f.startswith(build + os.sep):
        print(f)
PY
)
printf '%s\0' "${sources[@]}" |
    xargs -0 -n 1 -P "${JOBS:-$(nproc)}" sh -c 'out=$(clang-tidy -p "$0" --quiet "$1" 2>&1) && exit 0
        printf "%s\n" "$out"; exit 1' "$build_dir"
