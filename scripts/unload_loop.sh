#!/usr/bin/env bash
# Runs each step of the demo many times through erphost, every run pinned to one core with taskset,
# and counts how the runs end: exit 0, another exit code, or a signal. An unload that leaves a thread
# of a drawing library behind shows up here as a signal after "biblioteca descarregada".
#   scripts/unload_loop.sh [RUNS]        # 1000 runs of each step (RUNS overrides), on core 0
# Environment: BUILD_DIR (build), CPUS (cores, "0"; with several, the steps share them out and run
# side by side, each run still on one core), STEPS (a subset of the step names below), DB (the demo
# database, made with erpdb-seed when missing), WORK (the folder the runs write into; a temporary one).
# The log of every run that did not end with exit 0 is kept in WORK/falhas/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${1:-1000}
build=$(cd "${BUILD_DIR:-build}" && pwd)
cpus=${CPUS:-0}
steps=${STEPS:-"visualiza sintetico imprime novo cliente exercicio"}
host=$build/host/erphost
vendas=$build/plugins/relvendas/librelvendas.so
contabil=$build/plugins/relcontabil/librelcontabil.so
for f in "$host" "$vendas" "$contabil"; do
  [ -e "$f" ] || { echo "unload_loop: falta $f (construa antes: cmake --build $build)" >&2; exit 2; }
done
command -v taskset >/dev/null || { echo "unload_loop: falta o taskset (pacote util-linux)" >&2; exit 2; }
work=${WORK:-$(mktemp -d)}
mkdir -p "$work/falhas"
db=${DB:-$root/out/demo.db}
if [ ! -f "$db" ]; then
  echo "unload_loop: criando o banco de demonstração $db" >&2
  mkdir -p "$(dirname "$db")"
  "$build/erpdb/erpdb-seed" --out "$db" >&2
fi
db=$(cd "$(dirname "$db")" && pwd)/$(basename "$db")

# The erphost arguments of one step, as scripts/demo.sh and its companions run it.
step_args() {
  local e=Ex_F_RDemonstrativoResultadoVendaFaturamento
  case $1 in
  visualiza) echo "--lib $vendas --entry $e --script $root/host/demo/vendas_visualiza.txt --png 3" ;;
  sintetico) echo "--lib $vendas --entry $e --script $root/host/demo/vendas_sintetico.txt --png 3" ;;
  imprime) echo "--lib $vendas --entry $e --script $root/host/demo/vendas_imprime.txt" ;;
  novo) echo "--lib $vendas --entry Ex_F_RDemonstrativoResultadoVendaNovo --script $root/scripts/demo_vendas_novo.txt --png 3" ;;
  cliente) echo "--lib $vendas --entry Ex_F_RDemonstrativoResultadoVendaFaturamentoDalvor --script $root/scripts/demo_vendas_cliente.txt --png 3" ;;
  exercicio) echo "--lib $contabil --entry Ex_F_RDemonstrativoResultadoExercicio --script $root/scripts/relcontabil_demo.txt" ;;
  *) echo "unload_loop: passo desconhecido: $1 (visualiza sintetico imprime novo cliente exercicio)" >&2; return 1 ;;
  esac
}

# One step's loop on one core; its counts go to WORK/STEP.counts as "code count" lines.
loop() {
  local step=$1 cpu=$2 args dir i rc
  args=$(step_args "$step")
  dir=$work/$step
  mkdir -p "$dir/out"
  : >"$dir/codes"
  for ((i = 1; i <= runs; i++)); do
    # The scripts write to out/ of the folder they run in.
    rc=0
    # shellcheck disable=SC2086
    (cd "$dir" && exec taskset -c "$cpu" "$host" --db "$db" $args --out out) >/dev/null 2>"$dir/log" || rc=$?
    echo "$rc" >>"$dir/codes"
    [ "$rc" -eq 0 ] || cp "$dir/log" "$work/falhas/$step.$i.log"
    if ((i % 50 == 0)); then echo "unload_loop: $step: $i/$runs" >&2; fi
  done
  sort -n "$dir/codes" | uniq -c | awk '{print $2, $1}' >"$work/$step.counts"
}

echo "unload_loop: $runs execuções de cada passo ($steps) nos núcleos $cpus; pasta $work" >&2
read -r -a cores <<<"$cpus"
pids=()
n=0
for step in $steps; do
  step_args "$step" >/dev/null
  loop "$step" "${cores[$((n % ${#cores[@]}))]}" &
  pids+=($!)
  n=$((n + 1))
  # One loop per core at a time.
  if ((${#pids[@]} >= ${#cores[@]})); then
    for p in "${pids[@]}"; do wait "$p"; done
    pids=()
  fi
done
for p in "${pids[@]}"; do wait "$p"; done

# The table: per step, the runs that ended with exit 0, with another code, with a signal (128 + N).
bad=0
printf '%-10s %6s %6s %6s %s\n' passo "exit 0" outro sinal "códigos"
for step in $steps; do
  ok=0 other=0 sig=0 codes=""
  while read -r code count; do
    codes="$codes $code:$count"
    if [ "$code" -eq 0 ]; then ok=$count
    elif [ "$code" -gt 128 ]; then sig=$((sig + count))
    else other=$((other + count)); fi
  done <"$work/$step.counts"
  printf '%-10s %6d %6d %6d %s\n' "$step" "$ok" "$other" "$sig" "${codes# }"
  [ "$ok" -eq "$runs" ] || bad=1
done
[ "$bad" -eq 0 ] || echo "unload_loop: logs das execuções que falharam em $work/falhas/" >&2
exit "$bad"
