#!/usr/bin/env bash
# Starts or stops the private PostgreSQL cluster of a test run.
#   test-postgres.sh start STATE_DIR   -> STATE_DIR/port holds the port on 127.0.0.1
#   test-postgres.sh stop STATE_DIR
# The cluster lives in a temporary folder; as root it runs as the unprivileged user
# "halverntest" (made by scripts/install-deps.sh), since the server refuses to run as root.
set -euo pipefail
action=${1:?start or stop}
state=${2:?state folder}
mkdir -p "$state"

bindir=""
for d in "$(pg_config --bindir 2>/dev/null || true)" $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
  if [ -n "$d" ] && [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ]; then bindir=$d; break; fi
done
if [ -z "$bindir" ]; then
  echo "PostgreSQL server programs (initdb, pg_ctl) not found; run scripts/install-deps.sh" >&2
  exit 1
fi

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u halverntest -- "$@"; else "$@"; fi
}

stop_cluster() {
  if [ -f "$state/datadir" ]; then
    local data; data=$(cat "$state/datadir")
    if [ -d "$data/pgdata" ]; then
      as_owner "$bindir/pg_ctl" -D "$data/pgdata" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$data"
    rm -f "$state/datadir" "$state/port"
  fi
}

case "$action" in
  start)
    stop_cluster
    data=$(mktemp -d /tmp/halvern-pg.XXXXXX)
    chmod 755 "$data"
    if [ "$(id -u)" -eq 0 ]; then chown halverntest: "$data"; fi
    echo "$data" > "$state/datadir"
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')
    as_owner "$bindir/initdb" -D "$data/pgdata" -U halvern --auth=trust -E UTF8 --locale=C >"$data/initdb.log" 2>&1 \
      || { cat "$data/initdb.log" >&2; exit 1; }
    # One role logs on with a password, so that tests can check how passwords reach the server.
    { echo "host all hv_pwuser 127.0.0.1/32 scram-sha-256"; cat "$data/pgdata/pg_hba.conf"; } > "$data/hba.tmp"
    as_owner cp "$data/hba.tmp" "$data/pgdata/pg_hba.conf"
    as_owner "$bindir/pg_ctl" -D "$data/pgdata" -l "$data/server.log" -w -t 60 \
      -o "-p $port -k $data -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300" \
      start >/dev/null || { cat "$data/server.log" >&2; exit 1; }
    # Every database made from template1 can use case-insensitive text.
    as_owner psql -q -h 127.0.0.1 -p "$port" -U halvern -d template1 -c "CREATE EXTENSION IF NOT EXISTS citext" >/dev/null
    echo "$port" > "$state/port"
    echo "PostgreSQL $("$bindir/postgres" --version | awk '{print $3}') running on 127.0.0.1:$port"
    ;;
  stop)
    stop_cluster
    echo "PostgreSQL test cluster stopped"
    ;;
  *) echo "usage: $0 start|stop STATE_DIR" >&2; exit 2 ;;
esac
