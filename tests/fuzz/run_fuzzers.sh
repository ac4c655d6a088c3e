#!/usr/bin/env bash
# Runs every built libFuzzer target for SECONDS seconds each, over a copy of
# its saved corpus, and fails when one of them finds a crash. It builds
# nothing: configure a build folder first, for example
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQUAVERLY_BUILD_PLAYER=OFF \
#       -DQUAVERLY_BUILD_FUZZERS=ON -DQUAVERLY_SANITIZE=address,undefined
#   ninja -C build-fuzz
# Usage: tests/fuzz/run_fuzzers.sh SECONDS [BUILD_DIR]   (BUILD_DIR defaults to build-fuzz)
set -euo pipefail

seconds=${1:?usage: run_fuzzers.sh SECONDS [BUILD_DIR]}
build=${2:-build-fuzz}
corpus_root="$(cd "$(dirname "$0")" && pwd)/corpus"

mapfile -t fuzzers < <(find "$build" -type f -name '*_fuzzer' -perm -u+x | sort)
if [ ${#fuzzers[@]} -eq 0 ]; then
    echo "run_fuzzers: no fuzzers built in $build (configure with -DQUAVERLY_BUILD_FUZZERS=ON and clang)" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for fuzzer in "${fuzzers[@]}"; do
    name=$(basename "$fuzzer" _fuzzer)
    mkdir -p "$work/$name/corpus" "$work/$name/crashes"
    if [ -d "$corpus_root/$name" ]; then cp -r "$corpus_root/$name/." "$work/$name/corpus/"; fi
    echo "== $name: ${seconds}s"
    if ! "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -artifact_prefix="$work/$name/crashes/" "$work/$name/corpus" \
            >"$work/$name/log" 2>&1; then
        echo "run_fuzzers: $name failed; its log ends:" >&2
        tail -n 40 "$work/$name/log" >&2
        mkdir -p fuzz-crashes && cp -r "$work/$name/crashes/." fuzz-crashes/ || true
        failed=1
    else
        grep -E '^(#[0-9]+\s+DONE|Done)' "$work/$name/log" | tail -n 1 || true
    fi
done
exit $failed
