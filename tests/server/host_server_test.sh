#!/bin/sh
# erphost on a server's connection string: the database is the server's (never looked for or made
# as a file), a refused login names the server and never the password, and a string that holds a
# password is refused before anything connects.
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
exit $fail
