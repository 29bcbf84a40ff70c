#!/bin/sh
# Users sharing one server database: sixteen erphost processes at once, each in a folder of its own,
# preview the demo year's sales statement (its first pages as PNG) and print it to PDF with the
# same clock. Every run ends well and every file it wrote equals the first run's byte for byte (a
# PDF apart from the creation time its writer stamps from the machine's clock).
#   host_many_test.sh ERPHOST LIBRELVENDAS ERPDB_SEED
# The demo's size: HOST_MANY_ITEMS and HOST_MANY_DAYS (the demo's own by default); HOST_MANY_RUNS.
set -u
erphost=$1
vendas=$2
seed=$3
here=$(cd "$(dirname "$0")" && pwd)
runs=${HOST_MANY_RUNS:-16}
items=${HOST_MANY_ITEMS:-20000}
days=${HOST_MANY_DAYS:-730}
bindir=${PG_BINDIR:-/usr/lib/postgresql/15/bin}
db=relp_varios_$$
work=$(mktemp -d)
admin() { "$bindir/psql" -X -q -v ON_ERROR_STOP=1 -d "$ERPDB_SERVER_ADMIN${on:+ dbname=$on}" "$@"; }
cleanup() {
  admin -c "DROP DATABASE IF EXISTS $db WITH (FORCE)" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
fail=0

admin -c "CREATE DATABASE $db OWNER \"$ERPHOST_USER\" TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'" || exit 1
echo "carregando a demonstração ($items itens, $days dias) em $db"
"$seed" --items "$items" --days "$days" --out "$ERPDB_SERVER dbname=$db" >"$work/seed.txt" 2>&1 ||
  { echo "FALHOU: a carga da demonstração"; cat "$work/seed.txt"; exit 1; }
# On a server the login is the ERP's user: it sees the companies the demo's user DRAVO sees.
on=$db admin -c "INSERT INTO dravo.usuario_empresa (usuario, codigo_empresa, padrao)
                   SELECT upper('$ERPHOST_USER'), codigo_empresa, padrao FROM dravo.usuario_empresa WHERE usuario = 'DRAVO'" || exit 1

i=1
while [ "$i" -le "$runs" ]; do
  mkdir -p "$work/run$i/out"
  (cd "$work/run$i" && "$erphost" --db "$ERPDB_SERVER dbname=$db" --lib "$vendas" \
      --entry Ex_F_RDemonstrativoResultadoVendaFaturamento --modal --clock "31/12/2025 18:00:00" \
      --script "$here/roteiros/vendas_ano_visualiza_imprime.txt" --out out --png 3 >log.txt 2>&1; echo $? >rc) &
  i=$((i + 1))
done
wait

# A PDF without the creation time its writer takes from the machine's clock.
strip_pdf() { LC_ALL=C sed -e 's#/CreationDate (D:[^)]*)##' "$1"; }
first=$work/run1/out
ls "$first" >"$work/files1.txt"
grep -q '\.pdf$' "$work/files1.txt" && grep -q '\.png$' "$work/files1.txt" ||
  { echo "FALHOU: a primeira execução não deixou PDF e PNG"; cat "$work/files1.txt" "$work/run1/log.txt"; fail=1; }
pages=$(pdfinfo "$first/vendas_ano.pdf" 2>/dev/null | sed -n 's/^Pages: *//p')
pdftotext -layout "$first/vendas_ano.pdf" "$work/ano1.txt" 2>/dev/null
grep -q "31/12/2025" "$work/ano1.txt" || { echo "FALHOU: a data do relógio dado não está nas páginas impressas"; fail=1; }
i=1
while [ "$i" -le "$runs" ]; do
  run=$work/run$i
  rc=$(cat "$run/rc" 2>/dev/null || echo ausente)
  if [ "$rc" != 0 ]; then
    echo "FALHOU: execução $i saiu com $rc"; tail -20 "$run/log.txt"; fail=1
  elif [ "$i" -gt 1 ]; then
    ls "$run/out" >"$work/files.txt"
    cmp -s "$work/files1.txt" "$work/files.txt" || { echo "FALHOU: execução $i escreveu outros arquivos"; diff "$work/files1.txt" "$work/files.txt"; fail=1; }
    for f in $(cat "$work/files1.txt"); do
      case "$f" in
        *.pdf) strip_pdf "$first/$f" >"$work/a.pdf"; strip_pdf "$run/out/$f" >"$work/b.pdf"; cmp -s "$work/a.pdf" "$work/b.pdf" ;;
        *) cmp -s "$first/$f" "$run/out/$f" ;;
      esac || { echo "FALHOU: execução $i: $f difere da primeira"; fail=1; }
    done
  fi
  i=$((i + 1))
done
[ "$fail" = 0 ] && echo "$runs execuções ao mesmo tempo em $db: $(wc -l <"$work/files1.txt") arquivos cada (o impresso com $pages páginas), todos iguais"
exit $fail
