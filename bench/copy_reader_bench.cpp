// Throughput of the positional COPY-line reader and of the share
// rebalancing.
//
// BM_RowReader parses 20-field lines into a record. BM_SplitFloor walks the
// same lines' fields with memchr and parses nothing: the floor that any
// reader of these lines pays. Their ratio is the cost of parsing.
//
// BM_FixQtyRoundingError rebalances n shares at three sizes; the fitted
// complexity shows whether it grows as n log n or worse.
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "core/date_time.h"
#include "core/fixed_point.h"
#include "core/multi_type.h"
#include "core/row_reader.h"
#include "core/uid.h"

namespace {

using tekro::MultiType;
using tekro::NaiveDateTime;
using tekro::NoData;
using tekro::Uid;

// 20 fields, like a resource row: ids, quantities, dates, texts, flags.
struct BenchRow {
  int32_t resource_id = 0;
  Uid plan_id;
  Uid section_id;
  Uid item_id;
  Uid characteristic_id;
  Uid dept_id;
  int32_t resource_type = 0;
  int64_t qty = 0;
  std::optional<int64_t> reserved_qty;
  int64_t price = 0;
  NaiveDateTime available_date;
  NaiveDateTime order_date;
  std::optional<NaiveDateTime> closed_date;
  bool is_fixed = false;
  bool is_firm = false;
  std::string name;
  std::string comment;
  MultiType basis;
  int32_t priority = 0;

  // Reads the columns by name in table order; the `NoData` argument is never used. The 17
  // `get_parsed` calls plus `get_multi_type`, which takes two columns, make the 20 that
  // `FIELDS_PER_LINE` expects.
  template <class Reader>
  static BenchRow read_from_row(Reader& reader, const NoData&) {
    BenchRow row;
    row.resource_id = reader.template get_parsed<int32_t>("resource_id");
    row.plan_id = reader.template get_parsed<Uid>("plan_id");
    row.section_id = reader.template get_parsed<Uid>("section_id");
    row.item_id = reader.template get_parsed<Uid>("item_id");
    row.characteristic_id = reader.template get_parsed<Uid>("characteristic_id");
    row.dept_id = reader.template get_parsed<Uid>("dept_id");
    row.resource_type = reader.template get_parsed<int32_t>("resource_type");
    row.qty = reader.template get_parsed<int64_t>("qty");
    row.reserved_qty = reader.template get_parsed<std::optional<int64_t>>("reserved_qty");
    row.price = reader.template get_parsed<int64_t>("price");
    row.available_date = reader.template get_parsed<NaiveDateTime>("available_date");
    row.order_date = reader.template get_parsed<NaiveDateTime>("order_date");
    row.closed_date = reader.template get_parsed<std::optional<NaiveDateTime>>("closed_date");
    row.is_fixed = reader.template get_parsed<bool>("is_fixed");
    row.is_firm = reader.template get_parsed<bool>("is_firm");
    row.name = reader.template get_parsed<std::string>("name");
    row.comment = reader.template get_parsed<std::string>("comment");
    row.basis = reader.get_multi_type("erp_basis_1c_type", "erp_basis_id");
    row.priority = reader.template get_parsed<int32_t>("priority");
    return row;
  }
};

// `BM_RowReader` checks this against `column_names_of<BenchRow>()`, and it matches the 20
// `\x02`-separated fields that `make_lines` writes.
constexpr size_t FIELDS_PER_LINE = 20;

// Distinct lines, so that the branches see varied lengths and values.
std::vector<std::string> make_lines(size_t count) {
  // A fixed seed, so every run and both benchmarks parse the same 4096 lines.
  std::mt19937_64 random(7);
  auto uid_text = [&] {
    Uid uid;
    for (auto& block : uid.blocks) block = static_cast<uint16_t>(random());
    return uid.to_string();
  };
  // Plan and section stay the same on every line, as in one plan's rows; the other ids are drawn
  // per line.
  std::string plan = uid_text();
  std::string section = uid_text();
  std::vector<std::string> lines;
  lines.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    bool closed = random() % 3 == 0;
    // Field order follows `BenchRow`. Every fifth characteristic is the zero uid, even lines have
    // `\N` for `reserved_qty`, and about a third of lines are closed. Every fourth comment is
    // `\N`, and the basis is type 1 with a uid or type 5 with text. Days go up to 28, so every
    // month gets a valid date.
    std::string line = fmt::format(
        "{}\x02{}\x02{}\x02{}\x02{}\x02{}\x02{}\x02{}\x02{}\x02{}\x02"
        "2024-{:02}-{:02} {:02}:{:02}:{:02}\x02"
        "2024-{:02}-{:02} {:02}:{:02}:{:02}.{:06}\x02{}\x02{}\x02{}\x02"
        "Ресурс {} склад {}\x02{}\x02{}\x02{}\x02{}",
        i + 1, plan, section, uid_text(), i % 5 == 0 ? uid_text() : std::string(Uid::ZERO_TEXT), uid_text(),
        1 + random() % 7, random() % 100'000'000'000, i % 2 == 0 ? "\\N" : std::to_string(random() % 1'000'000),
        random() % 10'000'000, 1 + random() % 12, 1 + random() % 28, random() % 24, random() % 60, random() % 60,
        1 + random() % 12, 1 + random() % 28, random() % 24, random() % 60, random() % 60, random() % 1'000'000,
        closed ? "2024-12-31 00:00:00" : "\\N", random() % 2 ? "t" : "f", random() % 2 ? "t" : "f", i,
        random() % 100, i % 4 == 0 ? std::string("\\N") : fmt::format("Комментарий к строке {}", i),
        i % 3 == 0 ? 1 : 5, i % 3 == 0 ? uid_text() : fmt::format("Заказ {}", random() % 100'000),
        random() % 1000);
    lines.push_back(std::move(line));
  }
  return lines;
}

// Sums only the line texts, so byte rates are comparable between the reader and the split floor.
size_t total_bytes(const std::vector<std::string>& lines) {
  size_t bytes = 0;
  for (const std::string& line : lines) bytes += line.size();
  return bytes;
}

void BM_RowReader(benchmark::State& state) {
  std::vector<std::string> lines = make_lines(4096);
  // With a different column count the two benchmarks would not cover the same fields, so the run
  // is marked as failed.
  if (tekro::column_names_of<BenchRow>().size() != FIELDS_PER_LINE) state.SkipWithError("not 20 columns");
  for (auto _ : state) {
    for (const std::string& line : lines) {
      tekro::RowReader reader(line);
      BenchRow row = BenchRow::read_from_row(reader, NoData{});
      // Keeps the parsed row alive, so the parsing cannot be optimised away.
      benchmark::DoNotOptimize(row);
    }
  }
  // Each iteration reads all lines once, so bytes and items scale with the iteration count.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(total_bytes(lines)));
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(lines.size()));
}
BENCHMARK(BM_RowReader);

void BM_SplitFloor(benchmark::State& state) {
  std::vector<std::string> lines = make_lines(4096);
  for (auto _ : state) {
    for (const std::string& line : lines) {
      const char* pos = line.data();
      const char* end = pos + line.size();
      size_t fields = 0;
      size_t length_sum = 0;
      // A line with 20 fields has 19 separators, so the loop finds 19 hits, then a last field that
      // runs to the end of the line.
      while (true) {
        const void* hit = std::memchr(pos, '\x02', size_t(end - pos));
        const char* field_end = hit ? static_cast<const char*>(hit) : end;
        // The field lengths and count are summed and passed to `DoNotOptimize`, so the `memchr`
        // scan cannot be removed.
        length_sum += size_t(field_end - pos);
        ++fields;
        if (!hit) break;
        pos = field_end + 1;
      }
      benchmark::DoNotOptimize(fields);
      benchmark::DoNotOptimize(length_sum);
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(total_bytes(lines)));
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(lines.size()));
}
BENCHMARK(BM_SplitFloor);

void BM_FixQtyRoundingError(benchmark::State& state) {
  size_t n = size_t(state.range(0));
  std::mt19937_64 random(11);
  std::vector<int64_t> shares(n);
  int64_t sum = 0;
  for (int64_t& share : shares) {
    // Shares run from 1 to 1,000,000, so none is zero.
    share = 1 + int64_t(random() % 1'000'000);
    sum += share;
  }
  // Shrinking by an odd fraction leaves about half of the positions to get
  // their extra unit by remainder: the ordering step has work to do.
  int64_t target = sum / 7 * 5 + 3;
  // Declared outside the loop, so each untimed copy reuses the buffer from the last one.
  std::vector<int64_t> values;
  for (auto _ : state) {
    // The copy is untimed, and each timed call starts from the same shares and the same target
    // (for a sum of 7000, 7000 / 7 * 5 + 3 = 5003).
    state.PauseTiming();
    values = shares;
    state.ResumeTiming();
    tekro::fix_qty_rounding_error(target, values);
    benchmark::DoNotOptimize(values.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
  // Gives the complexity fit its n; with the `oNLogN` fit below, the report shows how far the time
  // departs from n log n.
  state.SetComplexityN(int64_t(n));
}
// Multiplier 10 over this range runs n = 10,000, 100,000 and 1,000,000.
BENCHMARK(BM_FixQtyRoundingError)
    ->RangeMultiplier(10)
    ->Range(10'000, 1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace

// Supplies `main`, which runs every benchmark registered above.
BENCHMARK_MAIN();
