#!/usr/bin/env bash
# A whole generated plan, read, planned (MRP and APS) and written by tekro,
# against the I/O floor measured in the same run: psql sending the very
# COPY statements tekro read the plan with (to /dev/null), then psql loading
# the very rows tekro wrote (dumped after its run) into an empty database.
#
#   bench/plan_bench.sh e2e        the plan at SCALE (default 1), ROUNDS runs
#   bench/plan_bench.sh scaling    the plan at 1x and at 5x (BIG=5), ROUNDS runs each
#   bench/plan_bench.sh stages     post-processing and the MRP alone, at 1x and 5x, STAGE_ROUNDS
#                                  processes each (default 11)
#   bench/plan_bench.sh shapes     the pathological shapes, small, each under a time limit
#   PERF_OUT=/tmp/stages bench/plan_bench.sh stages
#       (each plan's first round under perf record: /tmp/stages.s1.txt, /tmp/stages.s5.txt)
#   bench/plan_bench.sh all        all three
#
#   SCALE=0.2 ROUNDS=1 bench/plan_bench.sh e2e
#   SEED=7 bench/plan_bench.sh e2e
#   SHAPE=realistic bench/plan_bench.sh e2e
#       (e2e and scaling plan the generator's case SHAPE, default base:
#       realistic loads the critical groups at 80-95% of their capacity,
#       base at many times it)
#   TEKRO_BIN=/path/to/other/build/tekro bench/plan_bench.sh e2e
#   RESULTS_OUT=/tmp/results bench/plan_bench.sh e2e
#       (keeps the warm-up run's result tables, to compare two builds:
#       diff -r /tmp/results-a /tmp/results-b)
#   PERF_OUT=/tmp/profile ROUNDS=0 bench/plan_bench.sh e2e
#       (the warm-up run under perf record; the flat profile goes to
#       /tmp/profile.txt, the recording to /tmp/profile.data)
#   PERF_CG="--call-graph dwarf,16384" PERF_OUT=/tmp/profile ROUNDS=0 bench/plan_bench.sh e2e
#       (whole call stacks: the build keeps no frame pointers, so the
#       default -g stops at the sampled function)
#
# Every run plans a fresh copy of the generated database, so all runs start
# alike. The first run of each plan is also a warm-up: it records tekro's
# statements in the server log (for the floor) and its result tables, which
# every later run must reproduce byte for byte. Each run prints tekro's
# wall time, the floor, their ratio, tekro's own stage durations and its
# peak RSS against the input's and the results' COPY text.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
MODE=${1:-e2e}
SCALE=${SCALE:-1}
BIG=${BIG:-5}
ROUNDS=${ROUNDS:-3}
SEED=${SEED:-1}
SHAPE=${SHAPE:-base}
SHAPE_SCALE=${SHAPE_SCALE:-0.05}
SHAPE_LIMIT_SECS=${SHAPE_LIMIT_SECS:-120}
STAGE_ROUNDS=${STAGE_ROUNDS:-11}
BUILD_DIR=${BUILD_DIR:-build}

PLAN=a0000000-0000-0000-0000-000000000010
INPUT_SECTION=a1000000-0000-0000-0000-000000000001
RESULT_TABLES=(requirements resources reserves requirement_pieces resource_pieces builds build_tree_nodes
  resource_operations wcg_workload_matrix wcg_workload wcg_operation_workload messages message_references
  message_types)

source scripts/lib/build.sh
tekro_install_packages
if [[ $BUILD_DIR == build ]]; then
  tekro_build "$ROOT" tekro plan_generator stages_bench >/dev/null
else
  cmake --build "$BUILD_DIR" --target tekro plan_generator stages_bench >/dev/null
fi
# TEKRO_BIN runs another build of tekro (another branch's, say) on the
# plans generated here.
TEKRO=${TEKRO_BIN:-$ROOT/$BUILD_DIR/tekro}
GENERATOR=$ROOT/$BUILD_DIR/bench/plan_generator

source scripts/lib/pg_cluster.sh
WORK=$(mktemp -d /tmp/tekro-plan-bench.XXXXXX)
chmod 755 "$WORK"
trap 'pg_cluster_stop; [[ -n ${KEEP_WORK:-} ]] || rm -rf -- "$WORK"' EXIT
pg_cluster_start >/dev/null
# Every statement of the benchmark databases goes to the server log, with
# the database's name in front, so that tekro's COPY statements can be
# replayed through psql.
psql -X -q -v ON_ERROR_STOP=1 -d postgres >/dev/null <<SQL
ALTER SYSTEM SET log_line_prefix = '%d|';
ALTER SYSTEM SET log_statement = 'none';
ALTER SYSTEM SET max_wal_size = '16GB';
ALTER SYSTEM SET checkpoint_timeout = '1h';
SELECT pg_reload_conf();
SQL
# Every timed step starts after a checkpoint and a sync, so that none of
# them pays for the dirty pages of an earlier one (in the server or in the
# system's page cache); with a large WAL allowance no checkpoint falls
# inside a step.
checkpoint() {
  psql -X -q -v ON_ERROR_STOP=1 -d postgres -c CHECKPOINT
  sync
}
SERVER_LOG=$PG_CLUSTER_DIR/server.log

q() { psql -X -q -v ON_ERROR_STOP=1 "$@"; }
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
mb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1e6 }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
best() { printf '%s\n' "$@" | sort -g | head -n 1; }

cat >"$WORK/global_params.toml" <<TOML
write_internal = false
write_external = true
write_text_log_to_db = true
text_log_level = 1
external_pg_host = "$PGHOST"
external_pg_user = "postgres"
external_pg_dbname = "DBNAME"
external_pg_password = ""
TOML

# An empty external database with the sample's metadata (object types,
# platform table and column names) and nothing else of the sample.
q -c "CREATE DATABASE bench_empty" postgres
q -d bench_empty -f db/external.sql
q -d bench_empty -f db/sample/sample_plan.sql
q -d bench_empty <<SQL
TRUNCATE plans, plan_parameters, meta_tables_read_queue, meta_tables_write_queue, items, boms, bom_materials,
  routes, route_operations, mrp_schemes, allowed_substitutes_single, batch_materials, batch_operations,
  ddmrp_stock_buffers, wcgs, wcg_capacities, builds, resources;
SQL

# Generates the plan NAME (scale, case) into its own template database.
make_plan() {
  local name=$1 scale=$2 shape=$3
  mkdir -p "$WORK/$name"
  "$GENERATOR" "$WORK/$name" "scale=$scale" "seed=$SEED" "case=$shape" >"$WORK/$name/generator.txt"
  q -c "CREATE DATABASE tmpl_$name TEMPLATE bench_empty" postgres
  q -d "tmpl_$name" -f "$WORK/$name/load.sql"
  q -d "tmpl_$name" -c "VACUUM ANALYZE"
  echo "plan $name: scale $scale, case $shape, seed $SEED: $(tail -n 1 "$WORK/$name/generator.txt")"
}

# Runs tekro once on a fresh copy of the plan's database; prints
# "seconds peak_rss_bytes" and leaves tekro's output in $WORK/$db.out.
run_tekro() {
  local name=$1 db=$2 limit=${3:-0}
  q -c "CREATE DATABASE $db TEMPLATE tmpl_$name" postgres
  q -c "ALTER DATABASE $db SET log_statement = 'all'" postgres
  sed "s/DBNAME/$db/" "$WORK/global_params.toml" >"$WORK/$db.toml"
  local cmd=("$TEKRO" "global_params_path=$WORK/$db.toml"
    "default_plan_params_path=$ROOT/config/default_plan_params.toml" exit_when_all_plans_are_processed=true)
  ((limit == 0)) || cmd=(timeout "$limit" "${cmd[@]}")
  [[ -z ${PROFILE_THIS_RUN:-} ]] || cmd=(perf record -q -e cpu-clock -F ${PERF_FREQ:-999} ${PERF_CG:--g} -o "$PERF_OUT.data" -- "${cmd[@]}")
  local start status=0
  checkpoint
  start=$(now)
  /usr/bin/time -f '%M' -o "$WORK/$db.rss" "${cmd[@]}" >"$WORK/$db.out" 2>"$WORK/$db.err" || status=$?
  local secs
  secs=$(elapsed "$start")
  if ((status != 0)); then
    echo "tekro failed on $db with code $status:" >&2
    tail -n 20 "$WORK/$db.err" >&2
    return 1
  fi
  echo "$secs $(($(tail -n 1 "$WORK/$db.rss") * 1024))"
}

# tekro's durations per stage, from its own log lines.
stage_lines() {
  # Per-table lines ("Длительность: ...") are left out.
  sed -E 's/^\[INFO\]: //' "$WORK/$1.out" | grep -a -E 'Длительность|длительность' |
    grep -a -v -E '^Длительность: ' | sed 's/^/    /'
}

# The statements tekro sent to database DB, from the server log: its COPY
# reads become psql reads to standard output.
reads_of() {
  grep -a "^$1|LOG:  execute [^:]*: COPY .* TO stdin" "$SERVER_LOG" |
    sed -E 's/^[^|]*\|LOG:  execute [^:]*: //; s/ TO stdin / TO STDOUT /; s/$/;/'
}

# The result tables of the plan as COPY text, one file per table, in the
# order the rows were written (a fresh database keeps rows in insertion
# order). Message dates are the time of the run, so they are left out of
# the comparison files (not of the floor files).
dump_results() {
  local db=$1 dir=$2
  # A parallel scan hands rows back in whatever order its workers finish,
  # so the dump is read by one process to keep the physical order.
  local -x PGOPTIONS="-c max_parallel_workers_per_gather=0"
  mkdir -p "$dir"
  local table
  for table in "${RESULT_TABLES[@]}"; do
    # builds and resources also hold the plan's input rows, in section 1.
    local where="WHERE plan_id = '$PLAN'"
    [[ $table != builds && $table != resources ]] || where+=" AND section_id <> '$INPUT_SECTION'"
    [[ $table != message_types ]] || where=
    q -d "$db" -c "\\copy (SELECT * FROM $table $where) TO '$dir/$table.copy'"
  done
  q -d "$db" -c "\\copy (SELECT plan_id, section_id, message_id, message_type_id, object_type1, object_id1,
    object_type2, object_id2, object_type3, object_id3, object_type4, object_id4, item_id, bom_id
    FROM messages WHERE plan_id = '$PLAN') TO '$dir/messages.compare'"
}

# Compares the rows of each result table, not their physical order: where
# a row lands in a table's pages also depends on the free space the server
# finds there (after autovacuum, say), which is no part of what tekro wrote.
same_results() {
  local a=$1 b=$2 table differ=()
  for table in "${RESULT_TABLES[@]}"; do
    local file=$table.copy
    [[ $table != messages ]] || file=messages.compare
    LC_ALL=C sort "$a/$file" >"$a/$file.sorted"
    LC_ALL=C sort "$b/$file" >"$b/$file.sorted"
    cmp -s "$a/$file.sorted" "$b/$file.sorted" || differ+=("$table")
  done
  if ((${#differ[@]} == 0)); then
    echo "identical"
    return
  fi
  echo "DIFFERENT: ${differ[*]}"
  for table in "${differ[@]}"; do
    local file=$table.copy
    [[ $table != messages ]] || file=messages.compare
    echo "    first differing rows of $table ($(diff "$a/$file.sorted" "$b/$file.sorted" | grep -c '^<') rows differ):"
    diff "$a/$file.sorted" "$b/$file.sorted" | head -n 6 | cut -c1-400 | sed 's/^/      /'
  done
}

# The floor: psql reading with tekro's statements, then psql loading the
# dumped result rows into an empty database, each in one psql process.
floor_read() {
  local db=$1 statements=$2 start
  checkpoint
  start=$(now)
  q -d "$db" -f "$statements" >/dev/null
  elapsed "$start"
}
floor_write() {
  local dir=$1 db=$2 table start
  q -c "CREATE DATABASE $db TEMPLATE bench_empty" postgres
  : >"$dir/load_floor.sql"
  for table in "${RESULT_TABLES[@]}"; do
    echo "\\copy $table FROM '$dir/$table.copy'" >>"$dir/load_floor.sql"
  done
  q -d "$db" -c "TRUNCATE message_types"
  checkpoint
  start=$(now)
  q -d "$db" -f "$dir/load_floor.sql"
  elapsed "$start"
}

row_counts() {
  local dir=$1 table total=0 line=""
  for table in "${RESULT_TABLES[@]}"; do
    local n
    n=$(wc -l <"$dir/$table.copy")
    total=$((total + n))
    ((n == 0)) || line+=" $table $n,"
  done
  echo "result rows: $total ($(mb "$(cat "$dir"/*.copy | wc -c)") MB of COPY text):${line%,}"
}

# The load of the critical groups: the MRP's work on each against its
# capacity from the plan's begin to its last week with MRP work, and
# against its capacity over the whole APS horizon.
critical_load() {
  local name=$1
  awk -F'\t' '
    FNR == NR { if ($6 == "t") { critical[$3] = 1; order[++n] = $3 }; next }
    ($4 in critical) {
      code[$4] = $5; cap[$4] += $8; work[$4] += $9
      if ($9 > 0) cap_to_last[$4] = cap[$4]
    }
    END {
      line = "critical groups, MRP work / capacity to its last week of work (over the horizon):"
      for (i = 1; i <= n; ++i) {
        g = order[i]
        line = line sprintf(" %s %.2f (%.2f)", code[g], cap_to_last[g] > 0 ? work[g] / cap_to_last[g] : 0,
          cap[g] > 0 ? work[g] / cap[g] : 0)
      }
      print line
    }' "$WORK/$name/wcgs.copy" "$WORK/$name/results_0/wcg_workload_matrix.copy"
}

# Plans NAME ROUNDS times after a warm-up run; sets BENCH_TIMES, BENCH_RSS
# and prints one line per run.
bench_plan() {
  local name=$1
  local warm=run_${name}_0
  read -r _ _ < <(PROFILE_THIS_RUN=${PERF_OUT:-} run_tekro "$name" "$warm")
  if [[ -n ${PERF_OUT:-} ]]; then
    perf report -i "$PERF_OUT.data" --no-children --sort symbol --stdio 2>/dev/null | grep -v '^$' >"$PERF_OUT.txt" || true
    echo "  profile of the warm-up run: $PERF_OUT.txt"
  fi
  reads_of "$warm" >"$WORK/$name/reads.sql"
  dump_results "$warm" "$WORK/$name/results_0"
  if [[ -n ${RESULTS_OUT:-} ]]; then
    mkdir -p "$RESULTS_OUT/$name"
    cp "$WORK/$name/results_0"/* "$RESULTS_OUT/$name/"
  fi
  local input_bytes result_bytes
  input_bytes=$(q -d "$warm" -f "$WORK/$name/reads.sql" | wc -c)
  result_bytes=$(cat "$WORK/$name/results_0"/*.copy | wc -c)
  INPUT_BYTES=$input_bytes
  RESULT_BYTES=$result_bytes
  echo "  input read by tekro: $(mb "$input_bytes") MB of COPY text in $(wc -l <"$WORK/$name/reads.sql") statements"
  echo "  $(row_counts "$WORK/$name/results_0")"
  echo "  $(critical_load "$name")"
  echo "  tekro's stages (warm-up run):"
  stage_lines "$warm"
  q -c "DROP DATABASE $warm" postgres
  BENCH_TIMES=() BENCH_RSS=() BENCH_RATIOS=() BENCH_FLOORS=()
  local round
  for round in $(seq 1 "$ROUNDS"); do
    local db=run_${name}_$round
    q -c "CREATE DATABASE read_$db TEMPLATE tmpl_$name" postgres
    local read_secs
    read_secs=$(floor_read "read_$db" "$WORK/$name/reads.sql")
    q -c "DROP DATABASE read_$db" postgres
    local secs rss
    read -r secs rss < <(run_tekro "$name" "$db")
    dump_results "$db" "$WORK/$name/results_$round"
    local write_secs
    write_secs=$(floor_write "$WORK/$name/results_$round" "floor_$db")
    q -c "DROP DATABASE floor_$db" postgres
    local floor
    floor=$(awk -v a="$read_secs" -v b="$write_secs" 'BEGIN { printf "%.3f", a + b }')
    BENCH_TIMES+=("$secs") BENCH_RSS+=("$rss") BENCH_RATIOS+=("$(ratio "$secs" "$floor")") BENCH_FLOORS+=("$floor")
    printf '  run %s: tekro %s s; floor %s s (read %s + write %s); tekro/floor %s; peak RSS %s MB = %s x (input + results COPY text); results vs warm-up: %s\n' \
      "$round" "$secs" "$floor" "$read_secs" "$write_secs" "$(ratio "$secs" "$floor")" "$(mb "$rss")" \
      "$(ratio "$rss" $((input_bytes + result_bytes)))" \
      "$(same_results "$WORK/$name/results_0" "$WORK/$name/results_$round")"
    stage_lines "$db"
    q -c "DROP DATABASE $db" postgres
  done
}

machine_line() {
  echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), $(date -u '+%Y-%m-%d %H:%M UTC')"
}

# The plan's name for a run of SHAPE: the base shape keeps the bare name,
# so that RESULTS_OUT folders of earlier runs still compare.
shape_name() {
  if [[ $SHAPE == base ]]; then echo "$1"; else echo "$1_$SHAPE"; fi
}

e2e() {
  echo "== End to end: plan at scale $SCALE, case $SHAPE, $ROUNDS runs"
  machine_line
  local name
  name=$(shape_name e2e)
  make_plan "$name" "$SCALE" "$SHAPE"
  bench_plan "$name"
  # On a shared machine the best of the runs is the least disturbed one.
  local t f
  t=$(best "${BENCH_TIMES[@]}") f=$(best "${BENCH_FLOORS[@]}")
  echo "  best tekro $t s, best floor $f s: tekro/floor $(ratio "$t" "$f"); median of the runs' ratios $(median "${BENCH_RATIOS[@]}") (target 1.2)"
  t=$(median "${BENCH_TIMES[@]}") f=$(median "${BENCH_FLOORS[@]}")
  echo "  median tekro $t s, median floor $f s: tekro/floor $(ratio "$t" "$f")"
}

scaling() {
  echo "== Scaling: plan at 1x and ${BIG}x, case $SHAPE, $ROUNDS runs each"
  machine_line
  local s1 sbig
  s1=$(shape_name s1) sbig=$(shape_name "s$BIG")
  make_plan "$s1" 1 "$SHAPE"
  bench_plan "$s1"
  local t1 rss1 bytes1
  t1=$(best "${BENCH_TIMES[@]}") rss1=$(median "${BENCH_RSS[@]}") bytes1=$((INPUT_BYTES + RESULT_BYTES))
  local in1=$INPUT_BYTES f1
  f1=$(best "${BENCH_FLOORS[@]}")
  make_plan "$sbig" "$BIG" "$SHAPE"
  bench_plan "$sbig"
  local t5 rss5 bytes5
  t5=$(best "${BENCH_TIMES[@]}") rss5=$(median "${BENCH_RSS[@]}") bytes5=$((INPUT_BYTES + RESULT_BYTES))
  local f5
  f5=$(best "${BENCH_FLOORS[@]}")
  printf '  t(%sx)/t(1x), best runs: %s / %s = %s (target %s); the floor grew %s times\n' "$BIG" "$t5" "$t1" \
    "$(ratio "$t5" "$t1")" "$BIG.0" "$(ratio "$f5" "$f1")"
  printf '  peak RSS 1x %s MB = %s x input COPY text, %s x (input + results)\n' "$(mb "$rss1")" \
    "$(ratio "$rss1" "$in1")" "$(ratio "$rss1" "$bytes1")"
  printf '  peak RSS %sx %s MB = %s x input COPY text, %s x (input + results) (target 1.5)\n' "$BIG" "$(mb "$rss5")" \
    "$(ratio "$rss5" "$INPUT_BYTES")" "$(ratio "$rss5" "$bytes5")"
}

# Post-processing and the MRP timed on their own (bench/stages_bench.cpp),
# STAGE_ROUNDS times on each plan: a single stage line is too short a time
# to tell the stage's growth from the machine's noise. Every round is a
# process of its own, as a plan in tekro is (a second round in the same
# process reuses the memory the first one freed, and runs faster), and the
# rounds of the two plans alternate, so that a slow spell of the machine
# falls on both.
stages() {
  echo "== Stages: post-processing and the MRP at 1x and ${BIG}x, case $SHAPE, $STAGE_ROUNDS rounds each"
  machine_line
  local s1 sbig name round
  s1=$(shape_name s1) sbig=$(shape_name "s$BIG")
  make_plan "$s1" 1 "$SHAPE"
  make_plan "$sbig" "$BIG" "$SHAPE"
  for name in "$s1" "$sbig"; do
    q -c "CREATE DATABASE stages_$name TEMPLATE tmpl_$name" postgres
    : >"$WORK/$name/stages.txt"
  done
  for round in $(seq 1 "$STAGE_ROUNDS"); do
    for name in "$s1" "$sbig"; do
      local cmd=("$ROOT/$BUILD_DIR/bench/stages_bench" "stages_$name" "$PLAN" "$ROOT/config/default_plan_params.toml")
      # Under PERF_OUT, the first round of each plan is profiled.
      if [[ -n ${PERF_OUT:-} ]] && ((round == 1)); then
        cmd=(perf record -q -e cpu-clock -F ${PERF_FREQ:-999} ${PERF_CG:--g} -o "$PERF_OUT.$name.data" -- "${cmd[@]}")
      fi
      "${cmd[@]}" | grep -E '^round' | sed -E "s/^round [0-9]+/  $name round $round/" | tee -a "$WORK/$name/stages.txt"
    done
  done
  for name in "$s1" "$sbig"; do
    q -c "DROP DATABASE stages_$name" postgres
    if [[ -n ${PERF_OUT:-} ]]; then
      perf report -i "$PERF_OUT.$name.data" --no-children --sort symbol --stdio 2>/dev/null | grep -v '^$' \
        >"$PERF_OUT.$name.txt" || true
      echo "  profile of $name: $PERF_OUT.$name.txt"
    fi
  done
  local pp=() mrp=() best_pp=() best_mrp=()
  for name in "$s1" "$sbig"; do
    local p m
    p=$(sed -E 's/.*post-processing ([0-9.]+) s.*/\1/' "$WORK/$name/stages.txt")
    m=$(sed -E 's/.*MRP ([0-9.]+) s.*/\1/' "$WORK/$name/stages.txt")
    # shellcheck disable=SC2086
    pp+=("$(median $p)") mrp+=("$(median $m)") best_pp+=("$(best $p)") best_mrp+=("$(best $m)")
  done
  printf '  %sx against 1x, medians: post-processing %s / %s = %s, MRP %s / %s = %s (target %s)\n' "$BIG" \
    "${pp[1]}" "${pp[0]}" "$(ratio "${pp[1]}" "${pp[0]}")" "${mrp[1]}" "${mrp[0]}" "$(ratio "${mrp[1]}" "${mrp[0]}")" \
    "$BIG.0"
  printf '  %sx against 1x, best rounds: post-processing %s / %s = %s, MRP %s / %s = %s\n' "$BIG" \
    "${best_pp[1]}" "${best_pp[0]}" "$(ratio "${best_pp[1]}" "${best_pp[0]}")" "${best_mrp[1]}" "${best_mrp[0]}" \
    "$(ratio "${best_mrp[1]}" "${best_mrp[0]}")"
}

shapes() {
  echo "== Pathological shapes at scale $SHAPE_SCALE, limit $SHAPE_LIMIT_SECS s each"
  machine_line
  local shape
  for shape in saturated zero_capacity far_capacity policy3 shared_raw; do
    make_plan "$shape" "$SHAPE_SCALE" "$shape" >/dev/null
    local secs rss
    if read -r secs rss < <(run_tekro "$shape" "run_$shape" "$SHAPE_LIMIT_SECS"); then
      dump_results "run_$shape" "$WORK/$shape/results" 2>/dev/null
      printf '  %-14s %s s, peak RSS %s MB, %s\n' "$shape" "$secs" "$(mb "$rss")" \
        "$(row_counts "$WORK/$shape/results")"
    else
      printf '  %-14s FAILED or over %s s\n' "$shape" "$SHAPE_LIMIT_SECS"
    fi
  done
}

case $MODE in
  e2e) e2e ;;
  scaling) scaling ;;
  stages) stages ;;
  shapes) shapes ;;
  all) e2e && scaling && stages && shapes ;;
  *)
    echo "usage: bench/plan_bench.sh e2e|scaling|stages|shapes|all" >&2
    exit 2
    ;;
esac
