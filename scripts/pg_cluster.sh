#!/bin/sh
# A throwaway database server for the server suites: `pg_cluster.sh start DIR ROLE DB [SEED]` makes
# a cluster in DIR (C locale, UTF-8), serves it on a socket in DIR only (no TCP port) and makes a
# login role and its database; with SEED (the erpdb-seed program) also the template
# relp_demo_300_30, the demo of the suites' size loaded once, that a suite clones a database of its
# own from. The login's password comes from ERPHOST_PASSWORD, never an argument (argv is public);
# the server gets only its salted verifier. `pg_cluster.sh login DIR ROLE` makes or alters one more
# login the same way. PG_CLUSTER_OPTIONS adds server settings ("-c log_statement=all").
# `pg_cluster.sh stop DIR` stops the cluster and removes DIR. As root the server runs as the
# unprivileged user `postgres`, which owns DIR. Only a folder that is new, empty or made by this
# script is taken: any other is left as it is (exit 2).
set -eu
bindir=${PG_BINDIR:-/usr/lib/postgresql/15/bin}
cmd=${1:?usage: pg_cluster.sh start|stop|login DIR [ROLE DB [SEED]]}
dir=${2:?usage: pg_cluster.sh start|stop|login DIR [ROLE DB [SEED]]}

# The server's processes never carry a password of the environment.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- env -u ERPHOST_PASSWORD -u ERPHOST_ROLE_PASSWORD -u PGPASSWORD -u RELP_DB_PASSWORD "$@"
  else
    env -u ERPHOST_PASSWORD -u ERPHOST_ROLE_PASSWORD -u PGPASSWORD -u RELP_DB_PASSWORD "$@"
  fi
}
psql_admin() { env -u ERPHOST_PASSWORD -u PGPASSWORD "$bindir/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir" -U relp_admin "$@"; }

# The login's SCRAM verifier, from ERPHOST_PASSWORD: the statement that sets the password then
# holds only what the server stores, whatever the server logs.
verifier() {
  python3 -c '
import base64, hashlib, hmac, os
p = os.environ["ERPHOST_PASSWORD"].encode()
salt, n = os.urandom(16), 4096
s = hashlib.pbkdf2_hmac("sha256", p, salt, n)
k = lambda key, m: hmac.new(key, m, hashlib.sha256).digest()
b = lambda x: base64.b64encode(x).decode()
print("SCRAM-SHA-256$%d:%s$%s:%s" % (n, b(salt), b(hashlib.sha256(k(s, b"Client Key")).digest()), b(k(s, b"Server Key"))))'
}

# Makes ROLE a login (CREATEDB CREATEROLE when asked) with the password of ERPHOST_PASSWORD.
login_role() {  # role [attributes]
  [ -n "${ERPHOST_PASSWORD:-}" ] || { echo "pg_cluster: dê a senha do login $1 em ERPHOST_PASSWORD" >&2; exit 2; }
  RELP_VERIFIER=$(verifier) psql_admin -d postgres -v role="$1" <<SQL
\getenv verificador RELP_VERIFIER
SELECT NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'role') AS novo \gset
\if :novo
CREATE ROLE :"role" LOGIN ${2:-};
\endif
ALTER ROLE :"role" LOGIN PASSWORD :'verificador';
SQL
}

# A folder this script made holds this mark; one without it is never stopped nor removed.
mark=.relp_pg_cluster
ours() {
  [ ! -e "$dir" ] || [ -f "$dir/$mark" ] || [ -z "$(ls -A "$dir" 2>/dev/null)" ]
}

stop_cluster() {
  if ! ours; then
    echo "pg_cluster: $dir não é uma pasta feita por pg_cluster.sh: nada foi parado nem removido" >&2
    exit 2
  fi
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null 2>&1 ||
      as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate -w -t 30 stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}

case "$cmd" in
  stop)
    stop_cluster
    ;;
  start)
    role=${3:?role}; db=${4:?database}
    [ -n "${ERPHOST_PASSWORD:-}" ] || { echo "pg_cluster: dê a senha do login $role em ERPHOST_PASSWORD" >&2; exit 2; }
    [ -x "$bindir/initdb" ] || { echo "pg_cluster: $bindir/initdb não existe: instale postgresql-15 (scripts/deps.sh)" >&2; exit 1; }
    # A cluster left by a run that was killed is stopped and made again.
    stop_cluster
    mkdir -p "$dir"
    : >"$dir/$mark"
    if [ "$(id -u)" -eq 0 ]; then chown postgres:postgres "$dir"; fi
    chmod 700 "$dir"
    as_owner "$bindir/initdb" -D "$dir/data" -U relp_admin --auth-local=trust --auth-host=reject \
      --locale=C -E UTF8 >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    # The administrator enters by the socket's owner alone; every other role gives its password.
    cat >"$dir/data/pg_hba.conf" <<HBA
local all relp_admin trust
local all all scram-sha-256
HBA
    as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-k $dir -c listen_addresses='' -c max_connections=200 -c fsync=off -c synchronous_commit=off -c full_page_writes=off ${PG_CLUSTER_OPTIONS:-}" \
      start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
    login_role "$role" "CREATEDB CREATEROLE"
    # DROP DATABASE ... WITH (FORCE) ends an autovacuum worker that is in the database too
    psql_admin -d postgres -c "GRANT pg_signal_backend TO \"$role\""
    psql_admin -d postgres -c "CREATE DATABASE \"$db\" OWNER \"$role\" TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'"
    seed=${6:-}
    if [ -n "$seed" ]; then
      demo=relp_demo_300_30
      psql_admin -d postgres -c "CREATE DATABASE $demo OWNER \"$role\" TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'"
      ERPHOST_USER=$role "$seed" --items 300 --days 30 --out "host=$dir dbname=$demo" \
        >"$dir/seed.log" 2>&1 || { cat "$dir/seed.log" >&2; exit 1; }
      # a template nobody connects to can be cloned at any time
      psql_admin -d postgres -c "ALTER DATABASE $demo IS_TEMPLATE true" -c "ALTER DATABASE $demo ALLOW_CONNECTIONS false"
    fi
    ;;
  login)
    login_role "${3:?role}"
    ;;
  *)
    echo "pg_cluster: comando desconhecido $cmd (start, stop ou login)" >&2; exit 2
    ;;
esac
