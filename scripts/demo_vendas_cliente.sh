#!/usr/bin/env bash
# The customer edition's sales-results statement demo: relvendas's customer edition for three days
# of the seeded calendar, previewed through the host's scripted user. Its layouts carry the
# standard edition's names, so its pages go to their own folder, out/cliente/. Expects the build
# of scripts/demo.sh (build/ and out/demo.db, or DEMO_DB and DEMO_OUT as it reads them); builds
# what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/demo_paths.sh
build_missing "$build"/plugins/relvendas/librelvendas.so
mkdir -p "$out/cliente"
seed_missing
"$build"/host/erphost --db "$db" --lib "$build"/plugins/relvendas/librelvendas.so \
  --entry Ex_F_RDemonstrativoResultadoVendaFaturamentoDalvor --modal --script "$(host_script scripts/demo_vendas_cliente.txt)" \
  --out "$out/cliente" --png 3 "$@"
ls "$out"/cliente/PPR_ResultadoVenda*
