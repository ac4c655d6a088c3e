#!/usr/bin/env bash
# Runs every built libFuzzer target for SECONDS seconds, over a copy of its
# saved corpus, and fails when one of them finds a crash. The targets run
# side by side, as many at a time as there are processors. It builds
# nothing: configure a build folder first, for example
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQUAVERLY_BUILD_PLAYER=OFF \
#       -DQUAVERLY_BUILD_FUZZERS=ON -DQUAVERLY_SANITIZE=address,undefined
#   ninja -C build-fuzz
# Usage: tests/fuzz/run_fuzzers.sh SECONDS [BUILD_DIR]   (BUILD_DIR defaults to build-fuzz)
# Each target's last statistics line (executions, coverage, corpus) is printed;
# the inputs of a failing target are copied to fuzz-crashes/.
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

# Runs one target; its log and exit status stay in its folder.
run_one() {
    local fuzzer=$1 name
    name=$(basename "$fuzzer" _fuzzer)
    mkdir -p "$work/$name/corpus" "$work/$name/crashes"
    if [ -d "$corpus_root/$name" ]; then cp -r "$corpus_root/$name/." "$work/$name/corpus/"; fi
    # No input: a target must never wait for a terminal.
    local status=0
    "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$work/$name/crashes/" "$work/$name/corpus" \
        </dev/null >"$work/$name/log" 2>&1 || status=$?
    echo "$status" >"$work/$name/status"
}

echo "run_fuzzers: ${#fuzzers[@]} targets, ${seconds}s each"
jobs_at_once=$(nproc)
for fuzzer in "${fuzzers[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs_at_once" ]; do wait -n || true; done
    run_one "$fuzzer" &
done
wait

failed=0
for fuzzer in "${fuzzers[@]}"; do
    name=$(basename "$fuzzer" _fuzzer)
    if [ "$(cat "$work/$name/status" 2>/dev/null || echo 1)" != 0 ]; then
        echo "run_fuzzers: $name failed; its log ends:" >&2
        tail -n 40 "$work/$name/log" >&2
        mkdir -p fuzz-crashes && cp -r "$work/$name/crashes/." fuzz-crashes/ || true
        failed=1
    else
        echo "== $name: $(grep -E '^#[0-9]+\s+DONE' "$work/$name/log" | tail -n 1)"
    fi
done
exit $failed
