#!/usr/bin/env bash
# Runs a command beside a throwaway PostgreSQL cluster:  scripts/postgres.sh COMMAND...
# The cluster listens only on a socket in a private temporary folder, stores texts as SQL_ASCII (any byte
# is accepted) and is stopped and removed when the command ends. The command finds it through:
#   VESSA_PG_HOST (the socket folder), VESSA_PG_PORT, VESSA_PG_DATABASE, VESSA_PG_USER, VESSA_PG_PASSWORD.
# The server refuses to run as root, so as root it runs as the postgres user.
set -euo pipefail

pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)
if [[ -z $pg_bin || ! -x $pg_bin/initdb ]]; then
  echo "postgres.sh: PostgreSQL server programs not found" >&2
  exit 1
fi

as_server() {
  if [[ $(id -u) -eq 0 ]]; then runuser -u postgres -- "$@"; else "$@"; fi
}

folder=$(mktemp -d)
chmod 755 "$folder"
[[ $(id -u) -eq 0 ]] && chown postgres: "$folder"
stop() {
  as_server "$pg_bin/pg_ctl" -D "$folder/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$folder"
}
trap stop EXIT

export VESSA_PG_HOST=$folder
export VESSA_PG_PORT=${VESSA_PG_PORT:-54329}  # another port lets two runs share a machine
export VESSA_PG_DATABASE=vessa
export VESSA_PG_USER=vessa
export VESSA_PG_PASSWORD=vessa-test-login

as_server "$pg_bin/initdb" -D "$folder/data" -U postgres -E SQL_ASCII --locale=C --auth-local=trust \
  --auth-host=reject >"$folder/initdb.log" 2>&1 || { cat "$folder/initdb.log" >&2; exit 1; }
# The administrator logs in over the socket without a password; every other login needs its password.
as_server sh -c "printf 'local all postgres trust\nlocal all all scram-sha-256\n' >'$folder/data/pg_hba.conf'"
as_server "$pg_bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w \
  -o "-c listen_addresses='' -c unix_socket_directories='$folder' -p $VESSA_PG_PORT -c fsync=off" \
  start >/dev/null || { cat "$folder/server.log" >&2; exit 1; }

as_server "$pg_bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$folder" -p "$VESSA_PG_PORT" -U postgres -d postgres \
  -c "CREATE ROLE $VESSA_PG_USER LOGIN CREATEROLE PASSWORD '$VESSA_PG_PASSWORD'" \
  -c "CREATE DATABASE $VESSA_PG_DATABASE OWNER $VESSA_PG_USER ENCODING 'SQL_ASCII' TEMPLATE template0"

set +e
"$@"
exit $?
