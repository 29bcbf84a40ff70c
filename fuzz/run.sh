#!/bin/sh
# Short fuzz runs of the parsers of outside input: builds with clang into its own folder and runs
# each target for about 30 seconds (FUZZ_SECONDS overrides) over its seed corpus.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${FUZZ_BUILD:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-30}
# Every library a target uses carries the fuzzer's coverage instrumentation and ASan.
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DRELP_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
# target:corpus folder
targets="fuzz_soap_reader:soap_reader fuzz_retorno_bruto:retorno_bruto fuzz_retorno_240_104:retorno_240
fuzz_retorno_400_341:retorno_400 fuzz_retorno_400_653:retorno_400 fuzz_retorno_400_104:retorno_400"
names=$(for t in $targets; do printf '%s ' "${t%%:*}"; done)
# shellcheck disable=SC2086
cmake --build "$build" -j3 --target $names
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for t in $targets; do
  name=${t%%:*}
  corpus=${t#*:}
  mkdir -p "$work/$name"
  cp "$here/corpus/$corpus"/* "$work/$name"/
  echo "fuzz: $name for ${seconds}s" >&2
  "$build/fuzz/$name" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 "$work/$name" 2>"$work/$name.log" ||
    { tail -50 "$work/$name.log" >&2; exit 1; }
  tail -1 "$work/$name.log" >&2
done
