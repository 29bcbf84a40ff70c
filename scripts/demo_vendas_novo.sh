#!/usr/bin/env bash
# The new sales-results statement demo: relvendas's new edition for three days of the seeded
# calendar, previewed through the host's scripted user; its pages go to out/ as
# Novo_PPR_ResultadoVenda.pdf and its first three pages as _pN.png. Expects the build of scripts/demo.sh (build/ and
# out/demo.db, or DEMO_DB and DEMO_OUT as it reads them); builds what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/demo_paths.sh
build_missing "$build"/plugins/relvendas/librelvendas.so
mkdir -p "$out"
seed_missing
"$build"/host/erphost --db "$db" --lib "$build"/plugins/relvendas/librelvendas.so \
  --entry Ex_F_RDemonstrativoResultadoVendaNovo --modal --script "$(host_script scripts/demo_vendas_novo.txt)" --out "$out" --png 3 "$@"
ls "$out"/Novo_PPR_ResultadoVenda*
