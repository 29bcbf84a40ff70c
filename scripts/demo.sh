#!/usr/bin/env bash
# Builds the host and the plug-ins, seeds the demo database, then runs the sales-results statement
# through the host: previewed in the analytic and the synthetic layouts (the first three pages as
# PNG and the statement as PDF) and printed to a file.
# The income-statement plug-in runs after them (extra arguments go to that run). Output in out/.
# DEMO_DB names a database already seeded (a file, or a server's connection string) to run on
# instead of out/demo.db, and DEMO_OUT another folder for the pages (scripts/demo_server.sh);
# BUILD_DIR another build tree than build/, which DEMO_BUILT=1 takes as built.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/demo_paths.sh
if [ "${DEMO_BUILT:-}" != 1 ]; then
  scripts/deps.sh
  cmake -S . -B "$build" -G Ninja >/dev/null
  cmake --build "$build"
fi
mkdir -p "$out"
seed_missing
vendas="$build"/plugins/relvendas/librelvendas.so
entrada=Ex_F_RDemonstrativoResultadoVendaFaturamento
echo "== Demonstrativo de Resultado de Vendas: visualização"
"$build"/host/erphost --db "$db" --lib "$vendas" --entry "$entrada" --modal --script "$(host_script host/demo/vendas_visualiza.txt)" --out "$out" --png 3
echo "== Demonstrativo de Resultado de Vendas: visualização do sintético com o resumo por linha"
"$build"/host/erphost --db "$db" --lib "$vendas" --entry "$entrada" --modal --script "$(host_script host/demo/vendas_sintetico.txt)" --out "$out" --png 3
echo "== Demonstrativo de Resultado de Vendas: impressão em arquivo"
"$build"/host/erphost --db "$db" --lib "$vendas" --entry "$entrada" --modal --script "$(host_script host/demo/vendas_imprime.txt)" --out "$out"
[ -f "$out/PPR_ResultadoVenda_impresso.pdf" ] && echo "$out/PPR_ResultadoVenda_impresso.pdf"
echo "== Demonstrativo de Resultado de Vendas, nova edição: visualização"
scripts/demo_vendas_novo.sh
echo "== Demonstrativo de Resultado de Vendas, edição do cliente: visualização (páginas em $out/cliente/)"
scripts/demo_vendas_cliente.sh
echo "== Demonstrativo do Resultado do Exercício: visualização"
scripts/demo_income.sh "$@"
echo "== Verificação das páginas: nenhum texto sobre outro nos PDFs escritos"
scripts/check_pages.py "$out"/*.pdf "$out"/cliente/*.pdf
