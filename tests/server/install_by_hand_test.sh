#!/bin/sh
# The install by hand, as an administrator meets it on a cluster of the test's own: the script of
# erpdb-seed --server-sql run by psql is whole or absent (a login that may not create the role
# leaves nothing behind), runs again over itself, takes the role's verifier from erpdb-seed
# --role-verifier; on the database with the objects and no rows every report form opens and answers
# its print with its own message; erpdb-seed then loads the demo into that database.
#   install_by_hand_test.sh ERPHOST ERPDB_SEED RELVENDAS RELCONTABIL SOURCE_DIR
set -u
erphost=$1 seed=$2 relvendas=$3 relcontabil=$4 src=$5
bindir=${PG_BINDIR:-/usr/lib/postgresql/15/bin}
work=$(mktemp -d /tmp/relp_mao.XXXXXX)
chmod 755 "$work"
cluster=$work/pg
trap 'sh "$src/scripts/pg_cluster.sh" stop "$cluster" >/dev/null 2>&1; rm -rf "$work"' EXIT
fail=0
falha() { echo "FALHOU: $*"; fail=1; }
admin() { "$bindir/psql" -X -q -At -v ON_ERROR_STOP=1 -h "$cluster" -U relp_admin "$@"; }
# psql as a login, its password from the environment (PGPASSWORD), never an argument
as() {  # login database [psql arguments]
  l=$1 d=$2
  shift 2
  PGPASSWORD=$ERPHOST_PASSWORD "$bindir/psql" -X -q -At -v ON_ERROR_STOP=1 -h "$cluster" -U "$l" -d "$d" "$@"
}

ERPHOST_PASSWORD=senha-do-dono-$$
export ERPHOST_PASSWORD
unset ERPHOST_ROLE_PASSWORD
sh "$src/scripts/pg_cluster.sh" start "$cluster" relp_dono relp_mao >/dev/null || { echo "FALHOU: o servidor não iniciou"; exit 1; }
"$seed" --server-sql "$work/erp.sql" || { echo "FALHOU: erpdb-seed --server-sql"; exit 1; }

# A login without CREATEROLE on a cluster that has no DRAVO_USER: the install fails, and leaves the
# database as it was.
sh "$src/scripts/pg_cluster.sh" login "$cluster" relp_fraco >/dev/null || exit 1
admin -d postgres -c "CREATE DATABASE relp_fraco OWNER relp_fraco TEMPLATE template0" || exit 1
as relp_fraco relp_fraco -f "$work/erp.sql" >"$work/fraco.txt" 2>&1 && falha "a instalação sem CREATEROLE terminou bem"
grep -q "permission denied to create role" "$work/fraco.txt" || { falha "a instalação sem CREATEROLE falhou por outra razão"; cat "$work/fraco.txt"; }
left=$(admin -d relp_fraco -c "SELECT (SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname LIKE 'dravo%')
                                   + (SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname LIKE 'dravo%')
                                   + (SELECT count(*) FROM pg_namespace WHERE nspname LIKE 'dravo%')")
[ "$left" = 0 ] || falha "a instalação que falhou deixou $left relações, funções e esquemas"

# The owner installs, twice (the script may run again over itself), and stores the verifier of a
# role password typed at erpdb-seed's prompt (here its stdin).
for vez in 1 2; do
  as relp_dono relp_mao -f "$work/erp.sql" >"$work/dono$vez.txt" 2>&1 || { falha "instalação $vez"; cat "$work/dono$vez.txt"; }
done
role=PAPEL$$SENHA
verifier=$(printf '%s\n' "$role" | "$seed" --role-verifier) || falha "erpdb-seed --role-verifier"
case "$verifier" in pbkdf2-sha256\$*) ;; *) falha "o verificador é \"$verifier\"" ;; esac
case "$verifier" in *"$role"*) falha "o verificador traz a senha" ;; esac
printf '%s\n' '\getenv v RELP_VERIFICADOR' "SELECT dravo.define_senha_papel(:'v');" |
  RELP_VERIFICADOR=$verifier as relp_dono relp_mao >/dev/null || falha "dravo.define_senha_papel com o verificador"
# what a careless administrator passes instead is refused
printf '%s\n' '\getenv v RELP_SENHA' "SELECT dravo.define_senha_papel(:'v');" |
  RELP_SENHA=$role as relp_dono relp_mao >"$work/plana.txt" 2>&1 && falha "uma senha foi aceita como verificador"
grep -q "ORA-28003" "$work/plana.txt" || { falha "a senha plana não foi recusada com ORA-28003"; cat "$work/plana.txt"; }
[ "$(admin -d relp_mao -c "SELECT count(*) FROM dravo_ven.nota_saida")" = 0 ] || falha "a instalação gravou notas"

# Every report form opens on the objects without rows, and its print button answers with its message.
conn="host=$cluster dbname=relp_mao"
mkdir -p "$work/vazio"
while IFS='|' read -r lib entry form button message; do
  printf 'expect form %s\nclick %s\nexpect message %s\nanswer ok\nexpect form %s\nclose\n' "$form" "$button" "$message" "$form" \
    >"$work/vazio/$entry.txt"
  (cd "$work/vazio" && ERPHOST_USER=relp_dono "$erphost" --db "$conn" --lib "$lib" --entry "$entry" --modal \
     --script "$work/vazio/$entry.txt" --out out >"$work/vazio/$entry.log" 2>&1) ||
    { falha "$entry no banco vazio"; cat "$work/vazio/$entry.log"; }
done <<EOF
$relvendas|Ex_F_RDemonstrativoResultadoVendaFaturamento|F_RDemonstrativoResultadoVendaFaturamento|B_Imprime|Almoxarifado de Custo Inválido!
$relvendas|Ex_F_RDemonstrativoResultadoVendaNovo|F_RDemonstrativoResultadoVendaNovo|B_Imprime|Almoxarifado de Custo Inválido!
$relvendas|Ex_F_RDemonstrativoResultadoVendaFaturamentoDalvor|F_RDemonstrativoResultadoVendaFaturamentoDalvor|B_Imprime|Almoxarifado de Custo Inválido!
$relcontabil|Ex_F_RDemonstrativoResultadoExercicio|F_RDemonstrativoResultadoExercicio|B_Visualiza|ATENÇÃO: É necessário informar a empresa.
EOF

# erpdb-seed loads the demo into the database installed by hand: the install's own rows are no data.
ERPHOST_USER=relp_dono "$seed" --items 300 --days 30 --out "$conn" >"$work/carga.txt" 2>&1 </dev/null ||
  { falha "erpdb-seed recusou o banco instalado à mão"; cat "$work/carga.txt"; }
[ "$(admin -d relp_mao -c "SELECT count(*) > 0 FROM dravo_ven.nota_saida")" = t ] || falha "a carga não gravou notas"
# ... and a second load is refused, the rows kept
ERPHOST_USER=relp_dono "$seed" --items 300 --days 30 --out "$conn" >"$work/carga2.txt" 2>&1 </dev/null &&
  falha "uma segunda carga foi aceita"
grep -q "já tem dados" "$work/carga2.txt" || { falha "a segunda carga não disse que o banco tem dados"; cat "$work/carga2.txt"; }
exit $fail
