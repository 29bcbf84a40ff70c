#!/usr/bin/env bash
# Builds everything and runs every test. BUILD_DIR, extra CMake flags and extra ctest arguments
# (after --) may be given:
#   scripts/test.sh                      # build/ , release with debug info
#   scripts/test.sh --quick              # leaves out the suites labelled slow (a year at a million
#                                        # items, the contract messages of 1 to 60 MB), the GUI
#                                        # suite (label gui), whose windows take turns at one display,
#                                        # the server suites (label server), which start a database
#                                        # server, and the bench programs' single runs (label bench),
#                                        # half the quick run's processor time for a check that they
#                                        # do not abort; the full run keeps them all
#   BUILD_DIR=build-asan scripts/test.sh -DRELP_SANITIZE=ON -DRELP_BENCH=OFF -- -LE year
set -euo pipefail
cd "$(dirname "$0")/.."
cmake_args=()
ctest_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) ctest_args+=(-LE 'slow|gui|server|bench') ;;
    --) shift; ctest_args+=("$@"); break ;;
    *) cmake_args+=("$1") ;;
  esac
  shift
done
scripts/deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja "${cmake_args[@]}" >/dev/null
cmake --build "$build"
jobs=$(nproc)
ctest --test-dir "$build" --output-on-failure -j "$jobs" "${ctest_args[@]}"
