#!/bin/sh
# Short fuzz runs of the parsers of outside input: builds with clang (into build-fuzz, or the
# folder FUZZ_BUILD names) and runs each target for about 30 seconds (FUZZ_SECONDS overrides)
# over its seed corpus, as many at a time as there are cores.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${FUZZ_BUILD:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-30}
# Every library a target uses carries the fuzzer's coverage hooks and the sanitizers. A folder
# already configured so (the CI's sanitizer build) is used as it is; its tests share the objects.
if ! grep -q '^RELP_FUZZ:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja $(sh "$here/flags.sh") >/dev/null
fi
# target:corpus folder
targets="fuzz_soap_reader:soap_reader fuzz_soap_writer:soap_writer fuzz_retorno_bruto:retorno_bruto fuzz_retorno_240_104:retorno_240
fuzz_retorno_400_341:retorno_400 fuzz_retorno_400_653:retorno_400 fuzz_retorno_400_104:retorno_400
fuzz_bmp:bmp fuzz_script:script"
names=$(for t in $targets; do printf '%s ' "${t%%:*}"; done)
# shellcheck disable=SC2086
cmake --build "$build" --target $names
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One target: its log and, on a finding, its tail; the exit status tells.
run_one() {
  name=$1
  corpus=$2
  mkdir -p "$work/$name"
  cp "$here/corpus/$corpus"/* "$work/$name"/
  # The scripts the demo plays seed the script player too.
  if [ "$name" = fuzz_script ]; then
    for s in "$root"/scripts/*.txt "$root"/host/demo/*.txt; do cp "$s" "$work/$name/demo_$(basename "$s")"; done
  fi
  # The contract reader also meets messages of several MB (its limits and its streaming).
  max_len=65536
  [ "$name" = fuzz_soap_reader ] && max_len=$((4 << 20))
  if "$build/fuzz/$name" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
      "$work/$name" 2>"$work/$name.log"; then
    echo "fuzz: $name: $(tail -1 "$work/$name.log")" >&2
  else
    echo "fuzz: $name found a fault:" >&2
    tail -50 "$work/$name.log" >&2
    return 1
  fi
}
slots=$(nproc)
running=0
pids=
failed=0
echo "fuzz: $(echo $names | wc -w) targets for ${seconds}s each, $slots at a time" >&2
for t in $targets; do
  run_one "${t%%:*}" "${t#*:}" &
  pids="$pids $!"
  running=$((running + 1))
  if [ "$running" -ge "$slots" ]; then
    for p in $pids; do wait "$p" || failed=1; done
    pids=
    running=0
  fi
done
for p in $pids; do wait "$p" || failed=1; done
exit "$failed"
