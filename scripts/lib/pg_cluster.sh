# A throwaway PostgreSQL 15 server for the tests, the demo and the
# benchmarks. Sourced; defines functions only.
#
#   source scripts/lib/pg_cluster.sh
#   trap pg_cluster_stop EXIT     # set before starting, so a half-started
#   pg_cluster_start              # server is cleaned up too
#   ... PGHOST, PGPORT, PGUSER and PGDATABASE now point at it ...
#
# The server lives in a new temporary folder, listens only on a Unix socket
# in that folder (no TCP port, so runs never collide). It trusts its
# superuser `postgres`, the user the tests connect as, and asks every other
# role for its password; the folder is private to the server's user, so only
# that user and root can reach the socket at all. Durability is switched off
# for speed; everything is removed by pg_cluster_stop.

PG_CLUSTER_BIN=/usr/lib/postgresql/15/bin
PG_CLUSTER_DIR=
PG_CLUSTER_STARTED=

# Runs a command as the server's owner. initdb and postgres refuse to run as
# root, so under root the server belongs to the `postgres` system user.
_pg_cluster_as_owner() {
  if ((EUID == 0)); then
    (cd "$PG_CLUSTER_DIR" && runuser -u postgres -- "$@")
  else
    (cd "$PG_CLUSTER_DIR" && "$@")
  fi
}

pg_cluster_start() {
  if ((EUID == 0)) && ! id postgres >/dev/null 2>&1; then
    echo "pg_cluster: running as root needs the system user 'postgres' (package postgresql-15)" >&2
    return 1
  fi
  PG_CLUSTER_DIR=$(mktemp -d /tmp/tekro-pg.XXXXXX)
  if ((EUID == 0)); then chown postgres: "$PG_CLUSTER_DIR"; fi
  chmod 700 "$PG_CLUSTER_DIR"

  _pg_cluster_as_owner "$PG_CLUSTER_BIN/initdb" --pgdata="$PG_CLUSTER_DIR/data" \
    --username=postgres --auth-local=trust --auth-host=reject --encoding=UTF8 --locale=C --no-sync \
    >"$PG_CLUSTER_DIR/initdb.log" 2>&1 || {
    cat "$PG_CLUSTER_DIR/initdb.log" >&2
    return 1
  }
  # Only the test superuser is trusted; every other role logs in with its
  # password, so that tests can check how logins fail.
  cat >"$PG_CLUSTER_DIR/data/pg_hba.conf" <<HBA
local all postgres trust
local all all      scram-sha-256
HBA
  # The port only names the socket file; 5432 is libpq's default, so a
  # connection string without a port reaches this server too.
  cat >>"$PG_CLUSTER_DIR/data/postgresql.conf" <<CONF
listen_addresses = ''
unix_socket_directories = '$PG_CLUSTER_DIR'
port = 5432
max_connections = 200
fsync = off
synchronous_commit = off
full_page_writes = off
CONF
  PG_CLUSTER_STARTED=1
  _pg_cluster_as_owner "$PG_CLUSTER_BIN/pg_ctl" --pgdata="$PG_CLUSTER_DIR/data" \
    --log="$PG_CLUSTER_DIR/server.log" --wait --timeout=60 --silent start || {
    cat "$PG_CLUSTER_DIR/server.log" >&2
    return 1
  }

  export PGHOST=$PG_CLUSTER_DIR PGPORT=5432 PGUSER=postgres PGDATABASE=postgres
  echo "PostgreSQL 15 started: PGHOST=$PGHOST PGPORT=$PGPORT PGUSER=$PGUSER"
}

# Stops the server and removes its folder; safe to call at any stage and
# more than once.
pg_cluster_stop() {
  [[ -n $PG_CLUSTER_DIR && -d $PG_CLUSTER_DIR ]] || return 0
  if [[ -n $PG_CLUSTER_STARTED && -f $PG_CLUSTER_DIR/data/postmaster.pid ]]; then
    _pg_cluster_as_owner "$PG_CLUSTER_BIN/pg_ctl" --pgdata="$PG_CLUSTER_DIR/data" \
      --mode=immediate --wait --silent stop >/dev/null 2>&1 || {
      # pg_ctl could not stop it: end the server process we started, found
      # by its pid file, so that no server outlives the run.
      local pid
      pid=$(head -n 1 "$PG_CLUSTER_DIR/data/postmaster.pid" 2>/dev/null || true)
      echo "pg_cluster: pg_ctl could not stop the server; killing process $pid" >&2
      if [[ $pid =~ ^[0-9]+$ ]]; then kill -KILL "$pid" 2>/dev/null || true; fi
    }
  fi
  rm -rf -- "$PG_CLUSTER_DIR"
  PG_CLUSTER_DIR=
  PG_CLUSTER_STARTED=
}
