#!/usr/bin/env bash
# Loading a plan of about one million input rows: tekro's load of the
# plan's input tables against psql sending the same COPY statements (the
# same columns of the same rows) to /dev/null, side by side in one run.
#
# The plan: 400,000 builds (25 columns), 400,000 resources (24 columns),
# 200,000 BOM lines, 20,000 BOMs and 2,000 items, on top of the sample
# plan's control rows and small tables.
#
#   bench/load_bench.sh              (builds, starts a throwaway server)
#   ROUNDS=5 SCALE=0.5 bench/load_bench.sh
#
# Each round runs psql, then tekro, on a warm server, and prints both
# times, their ratio and tekro's peak resident memory against the size of
# the plan's input as COPY text. The last line gives the medians.
set -euo pipefail
cd "$(dirname "$0")/.."
ROUNDS=${ROUNDS:-3}
SCALE=${SCALE:-1}

source scripts/lib/build.sh
tekro_install_packages
tekro_build "$PWD" >/dev/null
source scripts/lib/pg_cluster.sh
WORK=$(mktemp -d /tmp/tekro-load-bench.XXXXXX)
trap 'pg_cluster_stop; rm -rf -- "$WORK"' EXIT
pg_cluster_start >/dev/null

n() { awk -v s="$SCALE" -v n="$1" 'BEGIN { printf "%d", n * s }'; }
BUILDS=$(n 400000) RESOURCES=$(n 400000) BOM_LINES=$(n 200000) BOMS=$(n 20000) ITEMS=$(n 2000)

DB=load_bench
PLAN=a0000000-0000-0000-0000-000000000003
MASTER=a0000000-0000-0000-0000-000000000002
psql -q -v ON_ERROR_STOP=1 -c "CREATE DATABASE $DB" postgres
psql -q -v ON_ERROR_STOP=1 "$DB" -f db/external.sql
psql -q -v ON_ERROR_STOP=1 "$DB" -f db/sample/sample_plan.sql
# The sample reads builds and resources from the plan itself and items,
# BOMs and their lines from the common plan (its read queue).
psql -q -v ON_ERROR_STOP=1 "$DB" <<SQL
\set common '''a0000000-0000-0000-0000-000000000001'''
\set plan '''$PLAN'''
\set section '''a1000000-0000-0000-0000-000000000001'''
CREATE FUNCTION pg_temp.u(kind int, n bigint) RETURNS text LANGUAGE sql IMMUTABLE AS
  \$\$ SELECT md5(kind::text || '-' || n::text)::uuid::text \$\$;

INSERT INTO items (plan_id, section_id, item_id, item_code, item_name, is_integer)
SELECT :common, :section, pg_temp.u(1, g), 'ИЗД-' || lpad(g::text, 6, '0'), 'Изделие номер ' || g,
       CASE WHEN g % 3 = 0 THEN NULL ELSE g % 2 = 0 END
FROM generate_series(1, $ITEMS) g;

INSERT INTO boms (plan_id, section_id, bom_id)
SELECT :common, :section, pg_temp.u(2, g) FROM generate_series(1, $BOMS) g;

INSERT INTO bom_materials (plan_id, section_id, bom_id, line_number, material_id, characteristic_id, norm,
                           norm_base, bom_name, material_name)
SELECT :common, :section, pg_temp.u(2, g % $BOMS + 1), g / $BOMS + 1, pg_temp.u(1, g % $ITEMS + 1),
       CASE WHEN g % 4 = 0 THEN pg_temp.u(3, g % 50) ELSE '00000000-0000-0000-0000-000000000000' END,
       1000 * (g % 97 + 1), CASE WHEN g % 5 = 0 THEN 10 END, 'Спецификация ' || (g % $BOMS + 1),
       'Материал номер ' || (g % $ITEMS + 1)
FROM generate_series(1, $BOM_LINES) g;

INSERT INTO builds (plan_id, section_id, build_id, build_type, build_type_id, build_name, required_qty, due_date,
                    product_id, characteristic_id, consolidation_split_id, dept_id, dept_code, serial_number_id,
                    purpose_id, priority, erp_basis_1c_type, erp_basis_id, erp_basis2_1c_type, erp_basis2_id,
                    order_id, customer_id, source_id, source_line_number, plan_scenario_id, order_type,
                    source_type)
SELECT :plan, :section, g, 1, 'a2000000-0000-0000-0000-000000000001', 'Заказ покупателя № ' || g,
       1000 * (g % 500 + 1), timestamp '2024-03-01' + (g % 2000) * interval '1 hour',
       pg_temp.u(1, g % $ITEMS + 1), '00000000-0000-0000-0000-000000000000', pg_temp.u(4, g % 100),
       pg_temp.u(5, g % 12), 'ЦЕХ-' || (g % 12), '00000000-0000-0000-0000-000000000000',
       '00000000-0000-0000-0000-000000000000', g % 10, 1, pg_temp.u(6, g / 3), 5, 'Договор ' || (g % 977) || '/24',
       pg_temp.u(7, g / 3), pg_temp.u(8, g % 5000), pg_temp.u(6, g / 3), g % 40 + 1,
       '00000000-0000-0000-0000-000000000000', 1, 2
FROM generate_series(1, $BUILDS) g;

INSERT INTO resources (plan_id, section_id, resource_id, resource_name, resource_type, item_code, batch_id,
                       item_name, before_qty, reserved_qty, after_qty, tech_losses_qty, item_id,
                       characteristic_id, serial_number_id, purpose_id, erp_basis_1c_type, erp_basis_id,
                       erp_basis2_1c_type, erp_basis2_id, delivery_date, begin_date, end_date, dept_id,
                       source_dept_id, scheme_id)
SELECT :plan, :section, g, 'Ресурс ' || g, g % 4 + 1, 'ИЗД-' || lpad((g % $ITEMS + 1)::text, 6, '0'),
       CASE WHEN g % 4 + 1 IN (3, 4) THEN pg_temp.u(9, g) END, 'Изделие номер ' || (g % $ITEMS + 1),
       5000 * (g % 100 + 1), 0, 5000 * (g % 100 + 1), 0, pg_temp.u(1, g % $ITEMS + 1),
       '00000000-0000-0000-0000-000000000000', CASE WHEN g % 7 = 0 THEN pg_temp.u(10, g) END, NULL,
       1, pg_temp.u(11, g / 2), 5, CASE WHEN g % 2 = 0 THEN 'Счёт ' || g END,
       CASE WHEN g % 4 <> 0 THEN timestamp '2024-03-02 08:00' + (g % 300) * interval '1 hour' END,
       CASE WHEN g % 4 = 2 THEN timestamp '2024-03-01 08:00' + (g % 300) * interval '1 hour' END,
       CASE WHEN g % 4 = 2 THEN timestamp '2024-03-05 17:30:15.5' + (g % 300) * interval '1 hour' END,
       pg_temp.u(5, g % 12), CASE WHEN g % 4 + 1 = 4 THEN pg_temp.u(5, (g + 1) % 12) END, NULL
FROM generate_series(1, $RESOURCES) g;
VACUUM ANALYZE;
SQL

# The statements of one load, and the size of what they send.
build/bench/load_tables_bench "$DB" "$PLAN" "$MASTER" "$WORK/statements.sql" >/dev/null
COPY_BYTES=$(psql -X -q "$DB" -f "$WORK/statements.sql" | wc -c)

now() { date +%s.%N; }
psql_time() {
  local start end
  start=$(now)
  psql -X -q "$DB" -f "$WORK/statements.sql" >/dev/null
  end=$(now)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }'
}

printf 'rows: builds %s, resources %s, BOM lines %s, BOMs %s, items %s\n' \
  "$BUILDS" "$RESOURCES" "$BOM_LINES" "$BOMS" "$ITEMS"
printf 'input as COPY text: %.1f MB\n' "$(awk -v b="$COPY_BYTES" 'BEGIN { print b / 1e6 }')"
RATIOS=() RSS_RATIOS=()
for round in $(seq 1 "$ROUNDS"); do
  P=$(psql_time)
  read -r T RSS ROWS CPU < <(build/bench/load_tables_bench "$DB" "$PLAN" "$MASTER" /dev/null)
  T=${T%s}
  R=$(awk -v t="$T" -v p="$P" 'BEGIN { printf "%.2f", t / p }')
  M=$(awk -v r="$RSS" -v b="$COPY_BYTES" 'BEGIN { printf "%.2f", r / b }')
  RATIOS+=("$R") RSS_RATIOS+=("$M")
  printf 'round %s: psql %.3f s, tekro %.3f s (%s rows, receiving thread %s s CPU), ratio %s; peak RSS %.1f MB = %s x the COPY text\n' \
    "$round" "$P" "$T" "$ROWS" "$CPU" "$R" "$(awk -v r="$RSS" 'BEGIN { print r / 1e6 }')" "$M"
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf 'median ratio %s (limit 1.25); median peak RSS %s x the COPY text (limit 2)\n' \
  "$(median "${RATIOS[@]}")" "$(median "${RSS_RATIOS[@]}")"
