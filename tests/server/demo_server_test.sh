#!/bin/sh
# The server demo's one command at a small size: the demo's pages written into the folder given,
# the cluster's folder gone and none of its server processes left at the end; the same when the
# load fails halfway and when the run is stopped by SIGTERM. The printers and openers the demo
# could meet are stand-ins of this test's own.
#   demo_server_test.sh BUILD_DIR
set -u
build=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d /tmp/relp_demo_server.XXXXXX)
chmod 755 "$work"
# a failed run may leave a cluster: it is stopped before its folder goes
trap 'for d in servidor falha sinal; do sh "$root/scripts/pg_cluster.sh" stop "$work/$d" >/dev/null 2>&1; done; rm -rf "$work"' EXIT
fail=0
failed() { echo "FALHOU: $*"; fail=1; }

mkdir -p "$work/bin"
cat >"$work/bin/lpstat" <<'SH'
#!/bin/sh
echo 'lpstat: sem impressoras' >&2
exit 1
SH
cat >"$work/bin/lp" <<'SH'
#!/bin/sh
cat >/dev/null
exit 1
SH
for opener in xdg-open soffice; do printf '#!/bin/sh\nexit 0\n' >"$work/bin/$opener"; done
chmod 755 "$work/bin"/*
PATH=$work/bin:$PATH
export PATH
unset DISPLAY WAYLAND_DISPLAY

# No server process of the folder's cluster, nor the folder itself, may outlive a run.
left_behind() {  # what, cluster folder
  [ ! -e "$2" ] || failed "$1: $2 ficou"
  if pgrep -f -- "$2/data" >/dev/null; then
    failed "$1: um processo do servidor ficou:"
    pgrep -a -f -- "$2/data"
  fi
}

run_demo() {  # cluster folder, pages folder, log, items
  DEMO_BUILT=1 BUILD_DIR="$build" DEMO_ITEMS="$4" DEMO_OUT="$2" bash "$root/scripts/demo_server.sh" "$1" >"$3" 2>&1
}

# The whole demo on the server.
run_demo "$work/servidor" "$work/paginas" "$work/demo.log" 4000
rc=$?
[ "$rc" = 0 ] || { failed "a demonstração saiu com $rc"; tail -40 "$work/demo.log"; }
for page in PPR_ResultadoVenda.pdf PPR_ResultadoVenda_p1.png PPR_ResultadoVenda_impresso.pdf PPR_ResultadoVendaSintetico.pdf \
            Novo_PPR_ResultadoVenda.pdf cliente/PPR_ResultadoVenda.pdf relcontabil_demonstrativo.pdf; do
  [ -s "$work/paginas/$page" ] || failed "a página $page não foi escrita"
done
# The printed statement holds the server's rows: the company read there heads it.
pdftotext "$work/paginas/PPR_ResultadoVenda_impresso.pdf" - 2>/dev/null | grep -q "(01) Dravo Alimentos Ltda" ||
  failed "o demonstrativo impresso não traz a empresa lida no servidor"
grep -q "== Servidor: iniciando um servidor em $work/servidor" "$work/demo.log" || failed "sem a linha de início do servidor"
grep -q "== Servidor: parando o servidor" "$work/demo.log" || failed "sem a linha de parada do servidor"
left_behind "demonstração completa" "$work/servidor"

# A load that fails: the run fails, and still leaves nothing running.
run_demo "$work/falha" "$work/paginas_falha" "$work/falha.log" x
rc=$?
[ "$rc" != 0 ] || failed "uma carga que falha saiu com 0"
left_behind "carga que falha" "$work/falha"

# SIGTERM while the demo runs on the server.
DEMO_BUILT=1 BUILD_DIR="$build" DEMO_ITEMS=400 DEMO_OUT="$work/paginas_sinal" \
  bash "$root/scripts/demo_server.sh" "$work/sinal" >"$work/sinal.log" 2>&1 &
pid=$!
i=0
while [ $i -lt 600 ] && ! grep -q "a demonstração sobre o servidor" "$work/sinal.log"; do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
  i=$((i + 1))
done
[ -f "$work/sinal/data/postmaster.pid" ] || failed "SIGTERM: o servidor não estava de pé quando o sinal veio"
kill -TERM "$pid"
wait "$pid"
rc=$?
[ "$rc" != 0 ] || failed "SIGTERM: saiu com 0"
left_behind "SIGTERM" "$work/sinal"

# The folder is removed at the end, so a folder that holds something else is refused untouched.
mkdir -p "$work/alheia"
echo guardado >"$work/alheia/arquivo"
run_demo "$work/alheia" "$work/paginas_alheia" "$work/alheia.log" 400
rc=$?
[ "$rc" = 2 ] || failed "pasta alheia: saiu com $rc"
grep -q "não é um servidor deixado por esta demonstração" "$work/alheia.log" || failed "pasta alheia: sem a mensagem"
[ "$(cat "$work/alheia/arquivo" 2>/dev/null)" = guardado ] || failed "pasta alheia: o arquivo foi alterado"
# Nor is a server's folder that this demo did not make, even one laid out as its own is.
mkdir -p "$work/outro/data"
echo 15 >"$work/outro/data/PG_VERSION"
run_demo "$work/outro" "$work/paginas_outro" "$work/outro.log" 400
rc=$?
[ "$rc" = 2 ] || failed "servidor alheio: saiu com $rc"
[ "$(cat "$work/outro/data/PG_VERSION" 2>/dev/null)" = 15 ] || failed "servidor alheio: a pasta foi alterada"
sh "$root/scripts/pg_cluster.sh" stop "$work/outro" 2>/dev/null && failed "pg_cluster.sh stop removeu uma pasta que não fez"
[ -f "$work/outro/data/PG_VERSION" ] || failed "pg_cluster.sh stop: a pasta alheia foi removida"

exit $fail
