#!/bin/sh
# Short fuzz run of the contract-message reader: builds with clang into its own folder and runs
# the target for about 30 seconds (FUZZ_SECONDS overrides) over the seed corpus.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${FUZZ_BUILD:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-30}
# Every library the reader uses carries the fuzzer's coverage instrumentation and ASan.
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DRELP_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j3 --target fuzz_soap_reader
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here"/corpus/soap_reader/* "$work"/
"$build"/fuzz/fuzz_soap_reader -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 "$work"
