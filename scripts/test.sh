#!/usr/bin/env bash
# Builds everything and runs every test. BUILD_DIR and extra CMake flags may be given:
#   scripts/test.sh                      # build/ , release with debug info
#   BUILD_DIR=build-asan scripts/test.sh -DRELP_SANITIZE=ON -DRELP_BENCH=OFF
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build"
jobs=$(nproc)
ctest --test-dir "$build" --output-on-failure -j "$jobs"
