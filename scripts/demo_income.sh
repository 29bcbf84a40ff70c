#!/usr/bin/env bash
# The income statement demo: relcontabil's statement for the seeded year, previewed through the
# host's scripted user; its pages go to out/ as relcontabil_demonstrativo.pdf and _pN.png.
# Expects the build of scripts/demo.sh (build/ and out/demo.db, or DEMO_DB and DEMO_OUT as it
# reads them); builds what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/demo_paths.sh
build_missing "$build"/plugins/relcontabil/librelcontabil.so
mkdir -p "$out"
"$build"/host/erphost --db "$db" --lib "$build"/plugins/relcontabil/librelcontabil.so \
  --entry Ex_F_RDemonstrativoResultadoExercicio --modal --script "$(host_script scripts/relcontabil_demo.txt)" --out "$out" "$@"
ls "$out"/relcontabil_demonstrativo*
