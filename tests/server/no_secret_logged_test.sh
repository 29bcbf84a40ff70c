#!/bin/sh
# Neither password reaches anyone who reads the server: on a cluster of the test's own that logs
# every statement with its bound values, erpdb-seed installs and loads the demo, erphost prints the
# four reports as a member of DRAVO_USER that does not inherit it (the role taken on the host's
# connection), a library opens connections of its own from the host's parameters and from its own
# settings (RELP_DB_*), and a wrong role password is tried on both. Meanwhile every process's
# arguments and environment and the server's pg_stat_activity are watched; afterwards the server's
# log and every file of the run are read.
# Neither the login's password nor the role's (right or wrong) may be found anywhere.
#   no_secret_logged_test.sh ERPHOST ERPDB_SEED RELVENDAS RELCONTABIL RELPROBE SOURCE_DIR
set -u
erphost=$1 seed=$2 relvendas=$3 relcontabil=$4 relprobe=$5 src=$6
bindir=${PG_BINDIR:-/usr/lib/postgresql/15/bin}
top=$(mktemp -d /tmp/relp_log.XXXXXX)
chmod 755 "$top"
work=$top/corrida  # everything the run writes: read for the passwords at the end
cluster=$work/pg
mkdir -p "$work"
stop=$top/parar
trap 'touch "$stop"; wait; sh "$src/scripts/pg_cluster.sh" stop "$cluster" >/dev/null 2>&1; rm -rf "$top"' EXIT
fail=0
falha() { echo "FALHOU: $*"; fail=1; }
admin() { "$bindir/psql" -X -q -At -v ON_ERROR_STOP=1 -h "$cluster" -U relp_admin "$@"; }

# Three secrets of this run, letters and digits (a role password is pasted into SET ROLE). They stay
# shell variables, handed to each command in its environment alone; the patterns the watchers look
# for are read from a file outside the run's folder, never from an argument.
secret() { head -c 256 /dev/urandom | LC_ALL=C tr -dc 'A-Za-z0-9' | head -c 24; }
login=L$(secret) role=R$(secret) wrong=W$(secret)
patterns=$top/padroes
(umask 077 && printf '%s\n%s\n%s\n' "$login" "$role" "$wrong" >"$patterns")
found=$top/achados
: >"$found"

ERPHOST_PASSWORD=$login PG_CLUSTER_OPTIONS="-c log_statement=all -c log_min_duration_statement=0 -c log_parameter_max_length=-1 -c log_parameter_max_length_on_error=-1 -c log_connections=on -c log_error_verbosity=verbose" \
  sh "$src/scripts/pg_cluster.sh" start "$cluster" relp_dono relp_log >/dev/null || { echo "FALHOU: o servidor não iniciou"; exit 1; }
conn="host=$cluster dbname=relp_log"

# The watchers: each process's arguments, its environment once it has run a second (a program given
# a password in its environment takes it out at start), and the statements the server runs.
hz=$(getconf CLK_TCK)
watch() {
  while [ ! -e "$stop" ]; do
    for f in $(grep -l -a -F -f "$patterns" /proc/[0-9]*/cmdline 2>/dev/null); do
      p=${f%/cmdline}
      echo "argumentos de ${p#/proc/} ($(cat "$p/comm" 2>/dev/null))" >>"$found"
    done
    up=$(cut -d' ' -f1 /proc/uptime)
    for f in $(grep -l -a -F -f "$patterns" /proc/[0-9]*/environ 2>/dev/null); do
      p=${f%/environ}
      start=$(awk '{print $22}' "$p/stat" 2>/dev/null)
      [ -n "$start" ] && awk -v u="$up" -v s="$start" -v hz="$hz" 'BEGIN { exit !(u - s / hz >= 1) }' &&
        echo "ambiente de ${p#/proc/} ($(cat "$p/comm" 2>/dev/null))" >>"$found"
    done
    admin -d postgres -c "SELECT query FROM pg_stat_activity" 2>/dev/null | grep -q -F -f "$patterns" &&
      echo "pg_stat_activity" >>"$found"
    sleep 0.05
  done
}
watch &

ERPHOST_USER=relp_dono ERPHOST_PASSWORD=$login ERPHOST_ROLE_PASSWORD=$role "$seed" --items 300 --days 30 --out "$conn" \
  >"$work/carga.txt" 2>&1 </dev/null || { falha "erpdb-seed"; cat "$work/carga.txt"; }
# the demo's ERP user, a login that reaches the objects only through the role
ERPHOST_PASSWORD=$login sh "$src/scripts/pg_cluster.sh" login "$cluster" dravo >/dev/null &&
  admin -d relp_log -c "GRANT dravo_user TO dravo" -c "ALTER ROLE dravo NOINHERIT" >/dev/null || falha "o login dravo"

# The four reports on the host's connection, the role taken with the right password.
relogio="15/01/2027 10:30:00"
while IFS='|' read -r name lib entry script dir; do
  mkdir -p "$work/$name/$dir"
  (cd "$work/$name" && ERPHOST_USER=dravo ERPHOST_PASSWORD=$login ERPHOST_ROLE_PASSWORD=$role "$erphost" --db "$conn" --lib "$lib" \
     --entry "$entry" --modal --clock "$relogio" --script "$src/$script" --out "$dir" >"$work/$name.txt" 2>&1) ||
    { falha "$name: saída $?"; cat "$work/$name.txt"; }
  [ -n "$(find "$work/$name" -name '*.pdf')" ] || falha "$name: nenhum PDF"
done <<EOF
padrao|$relvendas|Ex_F_RDemonstrativoResultadoVendaFaturamento|host/demo/vendas_imprime.txt|out
novo|$relvendas|Ex_F_RDemonstrativoResultadoVendaNovo|scripts/demo_vendas_novo.txt|out
cliente|$relvendas|Ex_F_RDemonstrativoResultadoVendaFaturamentoDalvor|scripts/demo_vendas_cliente.txt|out/cliente
resultado|$relcontabil|Ex_F_RDemonstrativoResultadoExercicio|scripts/relcontabil_demo.txt|out
EOF

# A library's own connection, opened from the host's parameters (the login's password among them),
# the role taken there with the library's role password.
probe() {  # name, host's role password, library's role password
  ERPHOST_USER=dravo ERPHOST_PASSWORD=$login ERPHOST_ROLE_PASSWORD=$2 RELP_ROLE_PASSWORD=$3 "$erphost" --db "$conn" --lib "$relprobe" \
    --entry Ex_ProbeOwnConnection --modal --headless --out "$work/sonda" >"$work/$1.txt" 2>&1
}
probe sonda "$role" "$role" || { falha "conexão própria: saída $?"; cat "$work/sonda.txt"; }
grep -q "probe own_connection=yes" "$work/sonda.txt" || { falha "a biblioteca não abriu conexão própria"; cat "$work/sonda.txt"; }
grep -q "probe report=[1-9]" "$work/sonda.txt" || { falha "a conexão própria não leu o relatório"; cat "$work/sonda.txt"; }
# ... and one opened from the library's own settings (RELP_DB_*), the login's password among them.
ERPHOST_USER=dravo ERPHOST_PASSWORD=$login ERPHOST_ROLE_PASSWORD=$role RELP_ROLE_PASSWORD=$role RELP_DB_SERVER=$conn \
  RELP_DB_USER=dravo RELP_DB_PASSWORD=$login "$erphost" --db "$conn" --lib "$relprobe" --entry Ex_ProbeDesignConnection --modal \
  --headless --out "$work/sonda" >"$work/sonda_relp_db.txt" 2>&1 || { falha "conexão RELP_DB_*: saída $?"; cat "$work/sonda_relp_db.txt"; }
grep -q "probe own_connection=yes" "$work/sonda_relp_db.txt" && grep -q "probe report=[1-9]" "$work/sonda_relp_db.txt" ||
  { falha "a conexão RELP_DB_* não leu o relatório"; cat "$work/sonda_relp_db.txt"; }
# The wrong role password, on the host's connection and on the library's.
probe errada_host "$wrong" "$role" && falha "a senha errada do papel entrou no host"
grep -q "ORA-01979" "$work/errada_host.txt" || { falha "a senha errada do host não deu ORA-01979"; cat "$work/errada_host.txt"; }
probe errada_biblioteca "$role" "$wrong" && falha "a senha errada do papel entrou na biblioteca"
grep -q "ORA-01979" "$work/errada_biblioteca.txt" || { falha "a senha errada da biblioteca não deu ORA-01979"; cat "$work/errada_biblioteca.txt"; }
[ "$(admin -d relp_log -c "SELECT falhas FROM dravo.falha_papel WHERE login = 'dravo'")" = 2 ] ||
  falha "as duas provas erradas não foram contadas para dravo"

touch "$stop"
wait
# The log did log everything, so that finding nothing means something: statements with their
# bound values, the role's challenge and the session rows among them.
log=$cluster/server.log
for seen in "dravo.desafio_papel" "dravo.confere_papel" "parameters: \$1 = " "dravo_session"; do
  grep -q -F -- "$seen" "$log" || falha "o log do servidor não registrou $seen"
done
if [ -s "$found" ]; then
  falha "uma senha foi vista em:"
  sort -u "$found"
fi
lines=$(grep -a -n -F -f "$patterns" "$log" | cut -d: -f1 | head -20 | tr '\n' ' ')
[ -z "$lines" ] || falha "uma senha está no log do servidor, linhas $lines"
files=$(grep -r -a -l -F -f "$patterns" "$work" 2>/dev/null)
[ -z "$files" ] || { falha "uma senha está nos arquivos:"; echo "$files"; }
exit $fail
