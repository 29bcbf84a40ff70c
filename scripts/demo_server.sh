#!/usr/bin/env bash
# The demo on a database server: starts a local cluster in FOLDER (default ./demo-servidor; C
# locale, its socket in that folder, no TCP port), installs the ERP's objects into a database of it
# and loads the demo data there (erpdb-seed --out), runs the demo of scripts/demo.sh against it with
# the pages in out/servidor/ (DEMO_OUT for another folder), then stops the cluster and removes
# FOLDER, also when a step fails or on Ctrl+C. DEMO_ITEMS: the demo's invoice items (erpdb-seed's
# default when unset). BUILD_DIR: the build tree (build/); DEMO_BUILT=1 takes it as built.
#   scripts/demo_server.sh [FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
folder=${1:-demo-servidor}
case "$folder" in /*) ;; *) folder=$PWD/$folder ;; esac
pages=${DEMO_OUT:-out/servidor}

say() { echo "== Servidor: $*"; }
# The server's socket lives in the folder, and a socket's path has a length limit.
if [ ${#folder} -gt 90 ]; then
  echo "demo_server: o caminho $folder é longo demais para o soquete do servidor: dê uma pasta mais curta" >&2
  exit 2
fi
# The folder is removed at the end: it must be new, or a cluster an earlier run of this left (the
# mark of scripts/pg_cluster.sh), never a server or files of someone else's.
if [ -e "$folder" ] && [ ! -f "$folder/.relp_pg_cluster" ] && [ -n "$(ls -A "$folder" 2>/dev/null)" ]; then
  echo "demo_server: $folder já existe e não é um servidor deixado por esta demonstração: dê uma pasta nova" >&2
  exit 2
fi
if [ "$(id -u)" -eq 0 ] && ! runuser -u postgres -- test -x "$(dirname "$folder")"; then
  echo "demo_server: o usuário postgres não chega a $(dirname "$folder"): dê uma pasta que ele alcance (por exemplo /tmp/demo-servidor)" >&2
  exit 2
fi

if [ "${DEMO_BUILT:-}" != 1 ]; then
  scripts/deps.sh
  cmake -S . -B "$build" -G Ninja >/dev/null
  cmake --build "$build"
fi

# Each long step runs as a child the script waits for, so that a signal is taken at once: the
# step is ended, then the server stopped and its folder removed.
child=
step() {
  "$@" &
  child=$!
  wait "$child"
  child=
}
stop() {
  if [ -n "$child" ]; then kill "$child" 2>/dev/null || true; fi
  say "parando o servidor e removendo $folder"
  sh scripts/pg_cluster.sh stop "$folder"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# A login and a role password of this run's own (letters and digits: the role's password is one).
secret() {
  local s
  s=$(head -c 512 /dev/urandom | LC_ALL=C tr -dc 'A-Za-z0-9')
  echo "${s:0:24}"
}
# The login is the ERP user whose companies the demo data permits (the server compares the login).
export ERPHOST_USER=dravo
ERPHOST_PASSWORD=$(secret)
export ERPHOST_PASSWORD
ERPHOST_ROLE_PASSWORD=${ERPHOST_ROLE_PASSWORD:-$(secret)}
export ERPHOST_ROLE_PASSWORD
say "iniciando um servidor em $folder"
sh scripts/pg_cluster.sh start "$folder" "$ERPHOST_USER" relp_demo
conn="host=$folder dbname=relp_demo"
say "instalando os objetos do ERP e carregando os dados de demonstração em $conn"
step "$build/erpdb/erpdb-seed" ${DEMO_ITEMS:+--items "$DEMO_ITEMS"} --out "$conn"
say "a demonstração sobre o servidor (páginas em $pages/)"
mkdir -p "$pages"
DEMO_BUILT=1 BUILD_DIR="$build" DEMO_DB="$conn" DEMO_OUT="$pages" step scripts/demo.sh
say "páginas em $pages/"
