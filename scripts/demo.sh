#!/usr/bin/env bash
# Builds the host and the plug-ins, seeds the demo database and runs a report on it; pages go to out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build
mkdir -p out
exec build/host/erphost --db out/demo.db --out out "$@"
