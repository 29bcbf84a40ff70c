#!/bin/sh
# The three sales editions and the income statement through erphost and the demo's scripts, once on
# an embedded demo file and once on a server database seeded with the same data, with the run's
# clock held at one instant for both (--clock): the text of every PDF the runs write is the same.
# usage: reports_host_server_test.sh ERPHOST ERPDB_SEED RELVENDAS RELCONTABIL SOURCE_DIR
set -u
erphost=$1 seed=$2 relvendas=$3 relcontabil=$4 src=$5
bindir=${PG_BINDIR:-/usr/lib/postgresql/15/bin}
work=$(mktemp -d)
banco=relp_hostrel_$$
admin() { PGOPTIONS=--client-min-messages=warning "$bindir/psql" -X -q -v ON_ERROR_STOP=1 "$ERPDB_SERVER_ADMIN" "$@"; }
cleanup() {
  admin -c "DROP DATABASE IF EXISTS $banco WITH (FORCE)" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
fail=0
falha() { echo "FALHOU: $*"; fail=1; }

# after the seeded calendar and the income statement's year
relogio="15/01/2027 10:30:00"

admin -c "CREATE DATABASE $banco OWNER \"$ERPHOST_USER\" TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'" ||
  { echo "FALHOU: o banco $banco não pôde ser criado no servidor"; exit 1; }
servidor="$ERPDB_SERVER dbname=$banco"
# Both runs as the demo's user DRAVO, whose companies the seeded rows list: on the file the host's
# default user, on the server a login of that name that is a member of the objects' owner.
admin -c "CREATE ROLE dravo LOGIN" >/dev/null 2>&1  # made once per cluster
# the password from the environment, as its verifier: never an argument nor a statement's text
sh "$src/scripts/pg_cluster.sh" login "$PG_CLUSTER_DIR" dravo >/dev/null &&
  echo 'GRANT :"dono" TO dravo;' | admin -v dono="$ERPHOST_USER" >/dev/null ||
  { echo "FALHOU: o login dravo não pôde ser preparado"; exit 1; }

mkdir -p "$work/arquivo/out/cliente" "$work/servidor/out/cliente"
"$seed" --out "$work/arquivo/demo.db" >"$work/semeia_arquivo.txt" 2>&1 ||
  { echo "FALHOU: semeadura do arquivo"; cat "$work/semeia_arquivo.txt"; exit 1; }
"$seed" --out "$servidor" >"$work/semeia_servidor.txt" 2>&1 ||
  { echo "FALHOU: semeadura do servidor"; cat "$work/semeia_servidor.txt"; exit 1; }

# edition: name, library, entry, script, the folder --out gives, the PDFs it leaves there
roda() {  # where (arquivo|servidor), database, name, library, entry, script, out
  if [ "$1" = servidor ]; then usuario=dravo; else usuario=; fi
  (cd "$work/$1" && ERPHOST_USER=$usuario "$erphost" --db "$2" --lib "$4" --entry "$5" --modal --clock "$relogio" \
    --script "$src/$6" --out "$7") >"$work/$1/$3.txt" 2>&1 || { falha "$3 em $1: saída $?"; cat "$work/$1/$3.txt"; }
}
edicoes="padrao|$relvendas|Ex_F_RDemonstrativoResultadoVendaFaturamento|host/demo/vendas_imprime.txt|out
novo|$relvendas|Ex_F_RDemonstrativoResultadoVendaNovo|scripts/demo_vendas_novo.txt|out
cliente|$relvendas|Ex_F_RDemonstrativoResultadoVendaFaturamentoDalvor|scripts/demo_vendas_cliente.txt|out/cliente
resultado|$relcontabil|Ex_F_RDemonstrativoResultadoExercicio|scripts/relcontabil_demo.txt|out"
echo "$edicoes" | {
  while IFS='|' read -r nome lib entrada roteiro saida; do
    roda arquivo "$work/arquivo/demo.db" "$nome" "$lib" "$entrada" "$roteiro" "$saida"
    roda servidor "$servidor" "$nome" "$lib" "$entrada" "$roteiro" "$saida"
  done
  exit $fail
} || fail=1

# Every PDF of the embedded runs has its twin from the server's, with the same text.
pdfs=$(cd "$work/arquivo" && find out -name '*.pdf' | sort)
[ -n "$pdfs" ] || falha "nenhum PDF escrito"
for esperado in PPR_ResultadoVenda_impresso.pdf Novo_PPR_ResultadoVenda.pdf cliente/ relcontabil_demonstrativo.pdf; do
  echo "$pdfs" | grep -q "$esperado" || falha "nenhum PDF $esperado"
done
for pdf in $pdfs; do
  if [ ! -f "$work/servidor/$pdf" ]; then falha "$pdf: só no arquivo"; continue; fi
  pdftotext -layout "$work/arquivo/$pdf" "$work/a.txt" && pdftotext -layout "$work/servidor/$pdf" "$work/s.txt" ||
    { falha "$pdf: pdftotext"; continue; }
  linhas=$(grep -c . "$work/a.txt")
  paginas=$(pdfinfo "$work/arquivo/$pdf" | sed -n 's/^Pages: *//p')
  [ "$linhas" -gt 10 ] || falha "$pdf: só $linhas linhas de texto"
  grep -q "15/01/2027" "$work/s.txt" || falha "$pdf: a data do relógio da execução não está nas páginas"
  if cmp -s "$work/a.txt" "$work/s.txt"; then
    echo "igual: $pdf ($paginas páginas, $linhas linhas)"
  else
    falha "$pdf: o texto difere entre o arquivo e o servidor"
    diff "$work/a.txt" "$work/s.txt" | head -40
  fi
done
# The pages drawn as images (the previews' first pages, the filled forms) are the same pixels.
for png in $(cd "$work/arquivo" && find out -name '*.png' | sort); do
  cmp -s "$work/arquivo/$png" "$work/servidor/$png" || falha "$png: a imagem difere entre o arquivo e o servidor"
done
(cd "$work/servidor" && find out -name '*.pdf' | sort) | while read -r pdf; do
  [ -f "$work/arquivo/$pdf" ] || { echo "FALHOU: $pdf: só no servidor"; exit 1; }
done || fail=1
exit $fail
