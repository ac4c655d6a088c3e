#!/usr/bin/env bash
# Times `lzh x` against `lha x` (lhasa) and `7z x` (p7zip) on the same
# archives: a large "-lh5-"/"-lh7-" archive and one of many small members.
# Each command runs RUNS times into a fresh folder; the median wall time of
# each is printed with the ratio of lzh to each peer, all from this run.
# Usage: bench/lha/bench_extract.sh [BUILD_DIR] [RUNS]   (defaults: build, 7)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build=${1:-build}
runs=${2:-7}
lzh="$build/bin/lzh"
for tool in "$lzh" lha 7z python3; do
    command -v "$tool" >/dev/null || { echo "bench: $tool not found" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/make_archives.py" "$root/tests/data/lha" "$work/archives"

# Median wall time in milliseconds of running "$@" (an extraction into
# $work/out, emptied before every run).
median_ms() {
    local times=()
    for ((i = 0; i < runs; i++)); do
        rm -rf "$work/out" && mkdir "$work/out"
        local start end
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1 || { echo "bench: failed: $*" >&2; exit 1; }
        end=$(date +%s%N)
        times+=($(((end - start) / 1000000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

printf '%-10s %10s %10s %10s %12s %12s\n' archive "lzh ms" "lha ms" "7z ms" "lzh/lha" "lzh/7z"
for archive in large many; do
    file="$work/archives/$archive.lzh"
    ours=$(median_ms "$lzh" x "$file" "$work/out")
    lhasa=$(median_ms lha -xqw="$work/out" "$file")
    p7zip=$(median_ms 7z x -y -o"$work/out" "$file")
    printf '%-10s %10d %10d %10d %12.2f %12.2f\n' "$archive" "$ours" "$lhasa" "$p7zip" \
        "$(echo "$ours / $lhasa" | bc -l)" "$(echo "$ours / $p7zip" | bc -l)"
done
