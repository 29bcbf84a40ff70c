#!/bin/sh
# erphost on a server's connection string: the database is the server's (never looked for or made
# as a file), a refused login and a server out of reach name the server and never the password, and
# a string that holds a password is refused before anything connects.
#   host_server_test.sh ERPHOST LIBRARY [LIBRELVENDAS ERPDB_SEED]
# With the sales library and the seeder, a connection lost mid-report too: the demo year is loaded
# into a database of the test's own, and its backend is ended from an administrator's session
# while erphost prints the year's statement; and erphost killed mid-statement, whose statement the
# server then ends within seconds.
set -u
erphost=$1
lib=$2
vendas=${3:-}
seed=${4:-}
bindir=${PG_BINDIR:-/usr/lib/postgresql/15/bin}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
lostdb=relp_perdida_$$
admin() { "$bindir/psql" -X -q -At -v ON_ERROR_STOP=1 -d "$ERPDB_SERVER_ADMIN${on:+ dbname=$on}" "$@"; }
trap 'admin -c "DROP DATABASE IF EXISTS $lostdb WITH (FORCE)" >/dev/null 2>&1; rm -rf "$work"' EXIT
fail=0
check() {  # what, file, pattern, present (1) or absent (0)
  if grep -q -- "$3" "$2"; then found=1; else found=0; fi
  if [ "$found" != "$4" ]; then
    echo "FALHOU: $1: \"$3\" $( [ "$4" = 1 ] && echo "ausente" || echo "presente" )"; cat "$2"; fail=1
  fi
}
secret=senha-errada-do-teste-987
ERPHOST_PASSWORD=$secret "$erphost" --db "$ERPDB_SERVER" --lib "$lib" --headless --out "$work/out" >"$work/a.txt" 2>&1
rc=$?
[ "$rc" = 1 ] || { echo "FALHOU: senha errada: saída $rc"; cat "$work/a.txt"; fail=1; }
check "senha errada" "$work/a.txt" "usuário ou senha inválidos" 1
check "senha errada" "$work/a.txt" "$secret" 0
check "senha errada" "$work/a.txt" "não existe" 0
[ ! -e "$work/out/demo.db" ] || { echo "FALHOU: um banco de demonstração foi criado"; fail=1; }
"$erphost" --db "$ERPDB_SERVER password=$secret" --lib "$lib" --headless --out "$work/out" >"$work/b.txt" 2>&1
rc=$?
[ "$rc" = 1 ] || { echo "FALHOU: senha na conexão: saída $rc"; cat "$work/b.txt"; fail=1; }
check "senha na conexão" "$work/b.txt" "traz uma senha" 1
check "senha na conexão" "$work/b.txt" "$secret" 0

# A server that cannot be reached, by a socket folder with no server and by a loopback port where
# none listens: named by host, port and database, never the password, nothing written.
for conn in "host=$work/sem_servidor port=5499 dbname=relp_nenhum|$work/sem_servidor:5499/relp_nenhum" \
            "host=127.0.0.1 port=1 dbname=relp_nenhum connect_timeout=5|127.0.0.1:1/relp_nenhum"; do
  string=${conn%%|*}
  shown=${conn#*|}
  rm -rf "$work/out"
  ERPHOST_PASSWORD=$secret "$erphost" --db "$string" --lib "$lib" --headless --out "$work/out" >"$work/c.txt" 2>&1
  rc=$?
  [ "$rc" = 1 ] || { echo "FALHOU: servidor fora do ar ($shown): saída $rc"; cat "$work/c.txt"; fail=1; }
  check "servidor fora do ar" "$work/c.txt" "ORA-12541: não foi possível conectar ao servidor de banco de dados $shown" 1
  check "servidor fora do ar" "$work/c.txt" "$secret" 0
  [ -z "$(ls -A "$work/out" 2>/dev/null)" ] || { echo "FALHOU: servidor fora do ar: algo foi gravado em --out"; ls -A "$work/out"; fail=1; }
done
# The refused login names the server it was refused by.
shown_dir=$(echo "$ERPDB_SERVER" | sed -n 's/^host=\([^ ]*\) dbname=.*$/\1/p')
shown=$shown_dir/$(echo "$ERPDB_SERVER" | sed -n 's/^.* dbname=\([^ ]*\)$/\1/p')
check "senha errada" "$work/a.txt" "no servidor de banco de dados $shown" 1

[ -n "$vendas" ] || exit $fail
# The connection lost mid-report: the run shows the user the server it lost, fails, and leaves no
# file (the print reads its rows before it asks where to print, so none is begun).
admin -c "CREATE DATABASE $lostdb OWNER \"$ERPHOST_USER\" TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'" || exit 1
"$seed" --out "$ERPDB_SERVER dbname=$lostdb" >"$work/seed.txt" 2>&1 || { echo "FALHOU: a carga da demonstração"; cat "$work/seed.txt"; exit 1; }
on=$lostdb admin -c "INSERT INTO dravo.usuario_empresa (usuario, codigo_empresa, padrao)
                     SELECT upper('$ERPHOST_USER'), codigo_empresa, padrao FROM dravo.usuario_empresa WHERE usuario = 'DRAVO'" || exit 1
lost="ORA-03113: a conexão com o servidor de banco de dados $shown_dir/$lostdb foi perdida"
{
  sed -n '/^click B_Imprime/q;p' "$here/roteiros/vendas_ano_imprime.txt"
  echo "click B_Imprime"
  echo "expect form F_Erro"
  echo "expect text Memo1 \"$lost (terminating connection due to administrator command); nada da operação em curso foi gravado. Verifique o servidor e abra a conexão de novo.\""
  echo "click SpeedButton1"
  echo "expect form F_RDemonstrativoResultadoVendaFaturamento"
  echo "close"
} >"$work/perdida.txt"
mkdir -p "$work/perdida/out"
# The report's query is made to wait on a lock an administrator holds on the invoices, so that it
# is still running when its backend is ended, however fast the server answers it.
on=$lostdb PGAPPNAME=relp_trava admin -c "BEGIN" -c "LOCK TABLE dravo_ven.nota_saida IN ACCESS EXCLUSIVE MODE" \
  -c "SELECT pg_sleep(120)" >/dev/null 2>&1 &
k=0
until [ "$(admin -c "SELECT count(*) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid
                     WHERE a.application_name = 'relp_trava' AND l.mode = 'AccessExclusiveLock' AND l.granted")" != 0 ] ||
      [ $k -ge 200 ]; do
  sleep 0.05
  k=$((k + 1))
done
(cd "$work/perdida" && "$erphost" --db "$ERPDB_SERVER dbname=$lostdb" --lib "$vendas" --entry Ex_F_RDemonstrativoResultadoVendaFaturamento \
   --modal --script "$work/perdida.txt" --out out >"$work/d.txt" 2>&1; echo $? >"$work/d.rc") &
# the report's query is the statement that runs (waits) past a second; at most a minute is waited for it
ended=
k=0
while [ $k -lt 240 ] && [ -z "$ended" ]; do
  pid=$(admin -c "SELECT pid FROM pg_stat_activity WHERE datname = '$lostdb' AND usename = '$ERPHOST_USER'
                  AND state = 'active' AND query_start < now() - interval '1 second' LIMIT 1")
  [ -n "$pid" ] && ended=$(admin -c "SELECT pg_terminate_backend($pid)")
  k=$((k + 1))
  [ -n "$ended" ] || sleep 0.25
done
admin -c "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = 'relp_trava'" >/dev/null
wait
[ "$ended" = t ] || { echo "FALHOU: a consulta do relatório não foi vista no servidor"; fail=1; }
rc=$(cat "$work/d.rc")
[ "$rc" = 1 ] || { echo "FALHOU: conexão perdida: saída $rc"; cat "$work/d.txt"; fail=1; }
check "conexão perdida" "$work/d.txt" "erphost: $lost" 1
check "conexão perdida" "$work/d.txt" "roteiro .* incompleto" 0
check "conexão perdida" "$work/d.txt" "$ERPHOST_PASSWORD" 0
[ -z "$(ls -A "$work/perdida/out")" ] || { echo "FALHOU: conexão perdida: ficou em --out:"; ls -A "$work/perdida/out"; fail=1; }
[ -z "$(find "$work/perdida" -name '*.tmp')" ] || { echo "FALHOU: conexão perdida: temporários deixados"; fail=1; }

# A login that is neither a member of DRAVO_USER nor of the objects' owner is refused at the start,
# named with the role, before any library is called.
fora=relp_fora_$$
ERPHOST_PASSWORD=$secret sh "$here/../../scripts/pg_cluster.sh" login "$PG_CLUSTER_DIR" "$fora" >/dev/null || exit 1
ERPHOST_USER=$fora ERPHOST_PASSWORD=$secret "$erphost" --db "$ERPDB_SERVER dbname=$lostdb" --lib "$vendas" \
  --entry Ex_F_RDemonstrativoResultadoVendaFaturamento --modal --headless --out "$work/fora" >"$work/f.txt" 2>&1
rc=$?
[ "$rc" = 1 ] || { echo "FALHOU: login de fora: saída $rc"; cat "$work/f.txt"; fail=1; }
check "login de fora" "$work/f.txt" "ORA-01924: o usuário $(echo "$fora" | tr a-z A-Z) não é membro do papel DRAVO_USER" 1
check "login de fora" "$work/f.txt" "chamando" 0
check "login de fora" "$work/f.txt" "$secret" 0
admin -c "DROP ROLE $fora" >/dev/null 2>&1

# erphost killed while the server runs its statement: the statement (a company check made to take two
# minutes) ends on the server within seconds, not at its own end.
on=$lostdb admin -c "ALTER FUNCTION dravo.permissao_empresa(numeric) RENAME TO permissao_empresa_rapida" \
  -c "CREATE FUNCTION dravo.permissao_empresa(codigo numeric) RETURNS integer LANGUAGE sql AS
      'SELECT 1 FROM pg_sleep(120) UNION ALL SELECT dravo.permissao_empresa_rapida(codigo) LIMIT 1'" || exit 1
"$erphost" --db "$ERPDB_SERVER dbname=$lostdb" --lib "$vendas" --company 1 --headless --out "$work/morto" >"$work/e.txt" 2>&1 &
host=$!
pid=
k=0
while [ $k -lt 200 ] && [ -z "$pid" ]; do
  pid=$(admin -c "SELECT pid FROM pg_stat_activity WHERE datname = '$lostdb' AND state = 'active'
                  AND query ILIKE '%permissao_empresa%' AND query_start < now() - interval '1 second' LIMIT 1")
  [ -n "$pid" ] || sleep 0.1
  k=$((k + 1))
done
kill -9 $host
wait $host 2>/dev/null
if [ -z "$pid" ]; then
  echo "FALHOU: a consulta de erphost não foi vista no servidor"; cat "$work/e.txt"; fail=1
else
  k=0
  while [ $k -lt 150 ] && [ "$(admin -c "SELECT count(*) FROM pg_stat_activity WHERE pid = $pid")" != 0 ]; do
    sleep 0.1
    k=$((k + 1))
  done
  left=$(admin -c "SELECT count(*) FROM pg_stat_activity WHERE pid = $pid")
  [ "$left" = 0 ] || { echo "FALHOU: o comando de erphost morto seguiu no servidor 15 s depois"; fail=1; }
  [ "$left" = 0 ] && echo "o comando de erphost morto terminou no servidor em $((k / 10)),$((k % 10)) s"
  admin -c "SELECT pg_terminate_backend($pid)" >/dev/null 2>&1
fi
exit $fail
