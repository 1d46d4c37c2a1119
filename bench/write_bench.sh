#!/usr/bin/env bash
# Writing one million requirement rows (55 columns): our batched table
# writer against psql's \copy loading the same COPY text from a file, in the
# same run, best of three each. Both load into an emptied table in one
# transaction.
#
#   bench/write_bench.sh                      (builds, starts a throwaway server)
#   ROWS=200000 BATCH=10000 bench/write_bench.sh
#   BUILD_DIR=build-other bench/write_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
ROWS=${ROWS:-1000000}
BATCH=${BATCH:-100000}
BUILD_DIR=${BUILD_DIR:-build}

source scripts/lib/build.sh
tekro_install_packages
if [[ $BUILD_DIR == build ]]; then
  tekro_build "$PWD" >/dev/null
else
  cmake --build "$BUILD_DIR" --target write_to_db_bench >/dev/null
fi
source scripts/lib/pg_cluster.sh
trap pg_cluster_stop EXIT
pg_cluster_start >/dev/null

DB=write_bench
BIN=$BUILD_DIR/bench/write_to_db_bench
DATA=$PG_CLUSTER_DIR/requirements.copy
psql -q -v ON_ERROR_STOP=1 -c "CREATE DATABASE $DB" postgres
# The requirements table of the external schema, under a name of its own.
psql -q -v ON_ERROR_STOP=1 -d "$DB" -f db/external.sql
psql -q -v ON_ERROR_STOP=1 "$DB" -c "CREATE TABLE bench_requirements (LIKE requirements)"

COLS=$("$BIN" "$DB" dump "$DATA" "$ROWS")
chmod a+r "$DATA"
DELIM=$'\x02'
best() { sort -g | head -n 1; }
psql_time() {
  local start end
  psql -q "$DB" -c "TRUNCATE bench_requirements"
  start=$(date +%s.%N)
  psql -q -v ON_ERROR_STOP=1 "$DB" \
    -c "\\copy bench_requirements ($COLS) from '$DATA' with (delimiter '$DELIM')"
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}
ours_time() { "$BIN" "$DB" write "$ROWS" "$BATCH" | awk '{ sub("s$", "", $2); print $2 }'; }

checksum() { psql -Atq "$DB" -c "SELECT count(*), sum(hashtext(t::text)::bigint) FROM bench_requirements t"; }

ours_time >/dev/null  # warm up the server
P=$(for i in 1 2 3; do psql_time; done | best)
P_ROWS=$(checksum)
O=$(for i in 1 2 3; do ours_time; done | best)
O_ROWS=$(checksum)
# Both loads must leave the same rows behind.
if [[ $P_ROWS != "$O_ROWS" ]]; then
  echo "the two loads differ: psql $P_ROWS, tekro $O_ROWS" >&2
  exit 1
fi
printf 'rows: %s, batch: %s, bytes of COPY text: %s, same rows loaded: %s\npsql \\copy from file: %.3f s\ntekro write_to_db: %.3f s\nratio: %.2f\n' \
  "$ROWS" "$BATCH" "$(stat -c %s "$DATA")" "${O_ROWS%%|*}" "$P" "$O" "$(awk -v o="$O" -v p="$P" 'BEGIN { print o / p }')"
