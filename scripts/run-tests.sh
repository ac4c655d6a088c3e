#!/usr/bin/env bash
# Installs what is needed, builds and runs every test.
#   scripts/run-tests.sh [BUILD_DIR [CMAKE_OPTION...]]
# e.g. scripts/run-tests.sh build-asan -DQUAVERLY_SANITIZE=address,undefined
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
shift || true

scripts/install-deps.sh
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build_dir"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" --timeout 600
