#!/bin/sh
# erphost on a server's connection string: the database is the server's (never looked for or made
# as a file), a refused login and a server out of reach name the server and never the password, and
# a string that holds a password is refused before anything connects.
set -u
erphost=$1
lib=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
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
shown=$(echo "$ERPDB_SERVER" | sed -n 's/^host=\([^ ]*\) dbname=\([^ ]*\)$/\1\/\2/p')
check "senha errada" "$work/a.txt" "no servidor de banco de dados $shown" 1
exit $fail
