#!/usr/bin/env bash
# Reading one million 20-column rows: our table reader against psql's \copy
# of the same rows to /dev/null, in the same run, best of three each.
#
#   bench/read_bench.sh            (builds, starts a throwaway server)
#   ROWS=200000 bench/read_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
ROWS=${ROWS:-1000000}

source scripts/lib/build.sh
tekro_install_packages
tekro_build "$PWD" >/dev/null
source scripts/lib/pg_cluster.sh
trap pg_cluster_stop EXIT
pg_cluster_start >/dev/null

DB=read_bench
psql -q -v ON_ERROR_STOP=1 -c "CREATE DATABASE $DB" postgres
psql -q -v ON_ERROR_STOP=1 "$DB" <<SQL
CREATE TABLE bench_rows (
  id text, item_id text, dept_id text, characteristic_id text,
  kind integer, priority integer, leadtime_secs integer,
  qty bigint, done_qty bigint, norm bigint, price bigint,
  due_date timestamp, begin_date timestamp, end_date timestamp,
  is_active boolean, is_phantom boolean, name text, comment text,
  batch_size bigint, parent_id text);
INSERT INTO bench_rows
SELECT md5(g::text)::uuid::text, md5((g % 5000)::text)::uuid::text, md5((g % 7)::text)::uuid::text,
       '00000000-0000-0000-0000-000000000000',
       g % 7, g % 100, 86400 * (g % 30),
       g * 1000, g * 10, 1000000, 123456789,
       timestamp '2024-01-01' + g * interval '1 minute',
       CASE WHEN g % 3 = 0 THEN NULL ELSE timestamp '2024-01-01 00:00:00.25' + g * interval '1 second' END,
       timestamp '2025-06-30 12:00:00',
       g % 2 = 0, false, 'Изделие ' || g, 'comment ' || (g % 97),
       CASE WHEN g % 4 = 0 THEN NULL ELSE g % 1000 END,
       CASE WHEN g % 5 = 0 THEN md5((g / 5)::text)::uuid::text ELSE NULL END
FROM generate_series(1, $ROWS) g;
VACUUM ANALYZE bench_rows;
SQL

COLS="id,item_id,dept_id,characteristic_id,kind,priority,leadtime_secs,qty,done_qty,norm,price,due_date,begin_date,end_date,is_active,is_phantom,name,comment,batch_size,parent_id"
best() { sort -g | head -n 1; }
psql_time() {
  local start end
  start=$(date +%s.%N)
  psql -q "$DB" -c "\\copy bench_rows ($COLS) to '/dev/null' with (delimiter E'\\x02')"
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}
ours_time() { build/bench/read_table_bench "$DB" | awk '{ sub("s$", "", $2); print $2 }'; }

ours_time >/dev/null  # warm the server's cache
P=$(for i in 1 2 3; do psql_time; done | best)
O=$(for i in 1 2 3; do ours_time; done | best)
printf 'rows: %s\npsql \\copy to /dev/null: %.3f s\ntekro read_table_from_db: %.3f s\nratio: %.2f\n' \
  "$ROWS" "$P" "$O" "$(awk -v o="$O" -v p="$P" 'BEGIN { print o / p }')"
