#!/bin/sh
# The registry of engines at run time: a database file opens with the runtime alone; a server's
# string loads the server engine from beside the runtime (here it then finds no server); and a
# runtime without the server engine beside it refuses a server's string in words, naming no part
# of the string, while files still open.
# usage: engine_registry_test.sh PROBE RUNTIME
set -u
probe=$1 runtime=$2
dir=$(mktemp -d "${TMPDIR:-/tmp}/relp_registry.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
status=0
expect() {  # what output must hold
    case "$2" in
        *"$1"*) ;;
        *) echo "expected \"$1\" in: $2"; status=1 ;;
    esac
}
server="host=$dir/sem-servidor dbname=erp"

out=$("$probe" "$dir/erp.db")
expect "aberto" "$out"
out=$("$probe" "$server")
expect "mostrada: $dir/sem-servidor/erp" "$out"
expect "não foi possível conectar ao servidor de banco de dados" "$out"

# the same runtime alone in a folder of its own, found before the build's by the loader
mkdir "$dir/lib" && cp "$runtime" "$dir/lib/" || exit 1
out=$(LD_LIBRARY_PATH="$dir/lib" "$probe" "$server")
expect "mostrada: (servidor de banco de dados)" "$out"
expect "O motor do servidor de banco de dados não pôde ser carregado" "$out"
case "$out" in *sem-servidor*) echo "the string reached the message: $out"; status=1 ;; esac
out=$(LD_LIBRARY_PATH="$dir/lib" "$probe" "$dir/outro.db")
expect "aberto" "$out"
exit $status
