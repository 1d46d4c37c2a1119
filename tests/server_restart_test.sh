#!/usr/bin/env bash
# The server restarted, or frozen, while the program is in the middle of a
# COPY: the program ends with exit code 1 and an error that names the queue
# row (the client library's message first), and nothing of the interrupted
# queue row is written. With the text log in the database, the row's log
# lines meet the same server; they must not turn the row's error into
# another one. It needs a server of its own, so it starts one
# (scripts/lib/pg_cluster.sh) instead of the shared one.
#
#   tests/server_restart_test.sh build/tekro .
set -euo pipefail

tekro=$1
root=$2
source "$root/scripts/lib/pg_cluster.sh"
work=$(mktemp -d /tmp/tekro-restart.XXXXXX)
stopped=()
resume() {
  ((${#stopped[@]} == 0)) || kill -CONT "${stopped[@]}" 2>/dev/null || true
  stopped=()
}
trap 'resume; pg_cluster_stop; rm -rf -- "$work"' EXIT
pg_cluster_start >/dev/null

fail() {
  echo "FAIL ($case_name): $*" >&2
  echo "--- program's standard error:" >&2
  cat "$work/err" >&2 || true
  exit 1
}
sql() { psql -X -q -At -v ON_ERROR_STOP=1 -d tekro_restart "$@"; }
server_accepts() {
  for _ in $(seq 300); do
    psql -X -q -At -d postgres -c "SELECT 1" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

psql -X -q -v ON_ERROR_STOP=1 -d postgres -c "CREATE DATABASE tekro_restart"
sql -f "$root/db/external.sql"
for sample in "$root"/db/sample/*.sql; do sql -f "$sample"; done
# The third of five messages waits for an advisory lock that a session of
# the test holds: the program then sits in the middle of its COPY.
sql <<'SQL'
CREATE FUNCTION test_wait_for_lock() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN PERFORM pg_advisory_lock(4242); PERFORM pg_advisory_unlock(4242); RETURN NEW; END $$;
CREATE TRIGGER test_block BEFORE INSERT ON messages FOR EACH ROW WHEN (NEW.message_id = 3)
  EXECUTE FUNCTION test_wait_for_lock();
SQL
cp "$root/config/default_plan_params.toml" "$work/"

# run_case NAME TEXT_LOG_TO_DB ACTION: runs the plan until it sits in the
# COPY of messages (queue row 20), then does ACTION to the server.
run_case() {
  case_name=$1
  sql -c "UPDATE plans SET status = 2 WHERE plan_id = 'a0000000-0000-0000-0000-000000000003'"
  sql -c "DELETE FROM messages; DELETE FROM plan_text_log"
  sql -c "SELECT pg_advisory_lock(4242), pg_sleep(120)" >/dev/null 2>&1 &
  local locker=$!
  for _ in $(seq 200); do
    [[ $(sql -c "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND objid = 4242 AND granted") == 1 ]] &&
      break
    sleep 0.05
  done

  cat >"$work/global_params.toml" <<TOML
write_internal = false
write_external = true
write_text_log_to_db = $2
text_log_level = 1
external_pg_host = "$PGHOST"
external_pg_user = "$PGUSER"
external_pg_dbname = "tekro_restart"
external_pg_password = ""
TOML
  (cd "$work" && TEKRO_SERVER_SILENCE_LIMIT=2 exec "$tekro" global_params_path=global_params.toml \
    default_plan_params_path=default_plan_params.toml exit_when_all_plans_are_processed=true write_batch_size=1000 \
    unknown_a=1 unknown_b=1 unknown_c=1 unknown_d=1 unknown_e=1 >"$work/out" 2>"$work/err") &
  local program=$!

  local waiting=0
  for _ in $(seq 400); do
    if [[ $(sql -c "SELECT count(*) FROM pg_stat_activity WHERE wait_event = 'advisory'") != 0 ]]; then
      waiting=1
      break
    fi
    kill -0 "$program" 2>/dev/null || break
    sleep 0.05
  done
  ((waiting)) || fail "the program did not reach the blocked row"

  $3
  local status=0
  wait "$program" || status=$?
  resume
  kill "$locker" 2>/dev/null || true
  wait "$locker" 2>/dev/null || true
  server_accepts || fail "the server does not come back"

  ((status == 1)) || fail "exit code $status, expected 1"
  # The server's notices to other sessions of the program may come first.
  grep -q '^Error: ' "$work/err" || fail "standard error has no line 'Error: '"
  grep -q 'Caused by: запись строки 20 очереди записи (таблица `messages`) во внешней базе' "$work/err" ||
    fail "the error does not name the queue row"
  [[ $(sql -c "SELECT count(*) FROM messages") == 0 ]] || fail "messages of the interrupted COPY were written"
  [[ $(sql -c "SELECT status FROM plans WHERE plan_id = 'a0000000-0000-0000-0000-000000000003'") == 10 ]] ||
    fail "the plan is not left at status 10"
}

restart_server() {
  _pg_cluster_as_owner "$PG_CLUSTER_BIN/pg_ctl" --pgdata="$PG_CLUSTER_DIR/data" --mode=fast --wait --silent restart \
    --log="$PG_CLUSTER_DIR/server.log"
}
# A killed server process makes the server end every session and restart.
kill_row_backend() {
  kill -9 "$(sql -c "SELECT pid FROM pg_stat_activity WHERE wait_event = 'advisory'")"
}
# Every process of the server stopped: nothing answers until the test lets
# them go on, after the program has ended.
freeze_server() {
  local postmaster
  postmaster=$(head -n 1 "$PG_CLUSTER_DIR/data/postmaster.pid")
  stopped=("$postmaster" $(pgrep -P "$postmaster"))
  kill -STOP "${stopped[@]}"
}

run_case "restart" false restart_server
grep -Eq 'terminating connection due to administrator command|server closed the connection unexpectedly' \
  "$work/err" || fail "the client library's message is missing"
run_case "a killed server process, text log in the database" true kill_row_backend
grep -q 'Writing to log table failed' "$work/err" && fail "the text log's failure hides the row's error"
run_case "a frozen server, text log in the database" true freeze_server
grep -q 'Сервер базы данных не отвечает' "$work/err" || fail "the silence limit is not named"
echo "PASS"
