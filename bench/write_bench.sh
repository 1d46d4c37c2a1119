#!/usr/bin/env bash
# Writing one million requirement-like rows (55 columns): our batched table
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
psql -q -v ON_ERROR_STOP=1 "$DB" <<SQL
CREATE TABLE bench_requirements (
  plan_id text, section_id text, requirement_id integer, item_id text, item_code text,
  characteristic_id text, required_date timestamp, early_start timestamp, early_manufacturing_start timestamp,
  total_duration_days integer, total_duration_manufacturing_days integer, total_time_buffer_days integer,
  total_time_manufacturing_buffer_days integer, early_start_proximity_indicator integer,
  early_manufacturing_start_proximity_indicator integer, required_date_proximity_indicator integer,
  ordered_qty bigint, required_qty bigint, reserved_qty_stock bigint, reserved_qty_in_work bigint,
  problem_qty bigint, deficit_qty bigint, shortage_qty bigint, norm bigint, norm_base integer,
  basis_type integer, basis_id integer, basis_build_id integer, basis_resource_id integer,
  mrp_level integer, mrp_number integer, is_incorrect boolean, consolidation_split_id text, scheme_id text,
  erp_basis_1c_type integer, erp_basis_id text, erp_basis2_1c_type integer, erp_basis2_id text,
  accum_plan_worktime bigint, accum_plan_order_worktime bigint, accum_stock_worktime bigint,
  accum_stock_order_worktime bigint, accum_complete_percent bigint, accum_with_stock_complete_percent bigint,
  accum_order_complete_percent bigint, accum_with_stock_order_complete_percent bigint, dept_id text,
  total_duration_secs integer, total_duration_manufacturing_secs integer, total_time_buffer_secs integer,
  total_time_manufacturing_buffer_secs integer, accum_fact_worktime bigint, accum_norm_worktime bigint,
  accum_fact_order_worktime bigint, norm_complete_percent bigint);
SQL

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
