#!/usr/bin/env bash
# Builds the host and the plug-ins, seeds the demo database and runs the host against each plug-in
# (extra arguments, such as --entry NAME --modal, go to both runs); pages go to out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build
mkdir -p out
for lib in build/plugins/relvendas/librelvendas.so build/plugins/relcontabil/librelcontabil.so; do
  build/host/erphost --db out/demo.db --lib "$lib" --out out "$@"
done
