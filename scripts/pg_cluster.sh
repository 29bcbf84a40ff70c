#!/bin/sh
# A throwaway database server for the server suites: `pg_cluster.sh start DIR ROLE PASSWORD DB [SEED]`
# makes a cluster in DIR (C locale, UTF-8), serves it on a socket in DIR only (no TCP port) and
# makes a login role with a password and its database; with SEED (the erpdb-seed program) also the
# template relp_demo_300_30, the demo of the suites' size loaded once, that a suite clones a
# database of its own from. `pg_cluster.sh stop DIR` stops the cluster and removes DIR. As root the
# server runs as the unprivileged user `postgres`, which owns DIR. Only a folder that is new, empty
# or made by this script is taken: any other is left as it is (exit 2).
set -eu
bindir=${PG_BINDIR:-/usr/lib/postgresql/15/bin}
cmd=${1:?usage: pg_cluster.sh start|stop DIR [ROLE PASSWORD DB]}
dir=${2:?usage: pg_cluster.sh start|stop DIR [ROLE PASSWORD DB]}

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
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
    role=${3:?role}; password=${4:?password}; db=${5:?database}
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
      -o "-k $dir -c listen_addresses='' -c max_connections=200 -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
      start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
    psql() { "$bindir/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir" -U relp_admin "$@"; }
    psql -d postgres -v role="$role" -v password="$password" <<SQL
CREATE ROLE :"role" LOGIN CREATEDB CREATEROLE PASSWORD :'password';
-- DROP DATABASE ... WITH (FORCE) ends an autovacuum worker that is in the database too
GRANT pg_signal_backend TO :"role";
SQL
    psql -d postgres -c "CREATE DATABASE \"$db\" OWNER \"$role\" TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'"
    seed=${6:-}
    if [ -n "$seed" ]; then
      demo=relp_demo_300_30
      psql -d postgres -c "CREATE DATABASE $demo OWNER \"$role\" TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'"
      ERPHOST_USER=$role ERPHOST_PASSWORD=$password "$seed" --items 300 --days 30 --out "host=$dir dbname=$demo" \
        >"$dir/seed.log" 2>&1 || { cat "$dir/seed.log" >&2; exit 1; }
      # a template nobody connects to can be cloned at any time
      psql -d postgres -c "ALTER DATABASE $demo IS_TEMPLATE true" -c "ALTER DATABASE $demo ALLOW_CONNECTIONS false"
    fi
    ;;
  *)
    echo "pg_cluster: comando desconhecido $cmd (start ou stop)" >&2; exit 2
    ;;
esac
