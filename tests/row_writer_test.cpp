// Value texts and row writers: the COPY text of every value kind on both
// sides, fixed-point numbers and their stops, line framing, multi-type
// values, default-filled lines and the composition of column groups.
#include "core/row_writer.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value_text.h"

namespace tekro {
namespace {

using ::testing::ExitedWithCode;
using ::testing::HasSubstr;

// A nil identifier as the internal side writes it: a COPY-escaped backslash, then x, then 32 zero
// hex digits.
const std::string ZERO_HEX = "\\\\x" + std::string(32, '0');
// The external side, and an internal column with force_write_uid_as_text, write this identifier in
// its text form; SOME_UID_HEX below is its internal form.
const Uid SOME_UID = Uid::from_uid_str("01234567-89ab-cdef-0123-456789abcdef");
// Blocks in platform order: G4, G5, G3, G2, G1.
const std::string SOME_UID_HEX = "\\\\x0123456789abcdefcdef89ab01234567";

// One COPY line of the given fields.
std::string line(std::initializer_list<std::string_view> fields) {
  std::string out;
  bool first = true;
  for (std::string_view field : fields) {
    // The separator goes before every field but the first, so one field yields no separator and an
    // empty list yields a bare newline.
    if (!first) out.push_back('\x02');
    out.append(field);
    first = false;
  }
  out.push_back('\n');
  return out;
}

// Options for one internal column. With no multiplier a number is written as a plain integer with
// no clamp, as the 120000000000000000 case below shows.
FieldWriteOpts internal(std::optional<int64_t> multiplier = std::nullopt,
                        std::optional<int64_t> base = std::nullopt) {
  return FieldWriteOpts{.is_internal = true, .multiplier = multiplier, .base_multiplier = base};
}

// Renders one value through append_str into a fresh string, so a test sees a single field's text
// without separators or the newline.
template <class T>
std::string text_of(const T& value, const FieldWriteOpts& opts) {
  std::string out;
  append_str(out, value, opts);
  return out;
}

TEST(RowWriterTest, AbsentValuesOnEachSide) {
  RowWriterExternal ext;
  ext.put("count", std::optional<int64_t>());
  ext.put("date", std::optional<NaiveDateTime>());
  ext.put("id", std::optional<Uid>());
  ext.put("note", std::optional<std::string>());
  ext.new_line();
  // On the external side absent numbers and dates become the COPY null \N, an absent identifier
  // becomes Uid::ZERO_TEXT, and an absent string becomes empty.
  EXPECT_EQ(ext.buf, line({"\\N", "\\N", Uid::ZERO_TEXT, ""}));

  // The internal writer takes one option set per column, matched to the puts by position.
  RowWriterInternal in({internal(), internal(), internal(), internal()});
  in.put("count", std::optional<int64_t>());
  in.put("date", std::optional<NaiveDateTime>());
  in.put("id", std::optional<Uid>());
  in.put("note", std::optional<std::string>());
  in.new_line();
  // The internal side writes typed zeros instead of nulls: 0, the epoch date-time, the zero hex
  // and an empty string.
  EXPECT_EQ(in.buf, line({"0", "1970-01-01 00:00:00", ZERO_HEX, ""}));

  // An absent number takes the column's scale.
  EXPECT_EQ(text_of(std::optional<int64_t>(), internal(100)), "0.00");
  // With multiplier 1000 and base 1000, an absent value is zero with three decimals.
  EXPECT_EQ(text_of(std::optional<int32_t>(), internal(1000, 1000)), "0.000");
  EXPECT_EQ(text_of(std::optional<int32_t>(), EXTERNAL_FIELD_WRITE_OPTS), "\\N");
  EXPECT_EQ(text_of(std::optional<int32_t>(-7), EXTERNAL_FIELD_WRITE_OPTS), "-7");
}

TEST(RowWriterTest, NumbersUnderTheColumnScale) {
  struct Case {
    int64_t value;
    FieldWriteOpts opts;
    std::string expected;
  };
  // Worked examples: 12345 under multiplier 1000 splits into 12 and 345, giving 12.345. For work
  // times 10^13 times the base 1000 is 10^16; that saturates to 999999999999999, which reads as
  // 999999999999.999 and is then clamped to fourteen nines, 99999999999.999.
  const Case cases[] = {
      {12345, internal(1000), "12.345"},
      {-5, internal(1000), "-0.005"},
      {0, internal(1000), "0.000"},
      {7, internal(1), "7"},
      {1, internal(1'000'000'000'000), "0.000000000001"},
      // Clamped to fourteen nines inside; unlimited outside.
      {120'000'000'000'000'000, internal(1), "99999999999999"},
      {-120'000'000'000'000'000, internal(1000), "-99999999999.999"},
      {120'000'000'000'000'000, internal(), "120000000000000000"},
      {120'000'000'000'000'000, EXTERNAL_FIELD_WRITE_OPTS, "120000000000000000"},
      // Work times: multiplied by the base, so the held integer with zero decimals.
      {3600, internal(1000, 1000), "3600.000"},
      {-3600, internal(1000, 1000), "-3600.000"},
      // The product saturates at 10^15 - 1, then the clamp applies.
      {10'000'000'000'000, internal(1000, 1000), "99999999999.999"},
      {-10'000'000'000'000, internal(1000, 1000), "-99999999999.999"},
      {INT64_MIN, internal(1000, 1000), "-99999999999.999"},
      // Without a multiplier the base has no effect.
      {3600, internal(std::nullopt, 1000), "3600"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_of(c.value, c.opts), c.expected) << c.value;
    // Each case that fits 32 bits is also checked as int32_t, so both widths must format alike.
    if (c.value >= INT32_MIN && c.value <= INT32_MAX) {
      EXPECT_EQ(text_of(int32_t(c.value), c.opts), c.expected) << "i32 " << c.value;
    }
  }
}

TEST(RowWriterDeathTest, BadScalesStop) {
  // A multiplier of 10^13 is above the allowed 10^12.
  EXPECT_EXIT(text_of(int64_t(1), internal(10'000'000'000'000)), ExitedWithCode(101),
              HasSubstr("Множитель = 10^13 но должен быть <= 10^12"));
  // A multiplier of 250 fails an equality assertion whose other side is 100.
  EXPECT_EXIT(text_of(int64_t(1), internal(250)), ExitedWithCode(101), HasSubstr("left: 100\n right: 250"));
  EXPECT_EXIT(text_of(int64_t(1), internal(0)), ExitedWithCode(101), HasSubstr("Множитель"));
  // A negative base stops in the rounded product check; the message shows the value 5, the base
  // -10 and c = 1.
  EXPECT_EXIT(text_of(int64_t(5), internal(-10, -10)), ExitedWithCode(101),
              HasSubstr("Все числа должны быть неотрицательными при расчете round(a * b / c). a = 5, b = -10, c = 1."));
}

TEST(RowWriterTest, DateTimeTexts) {
  NaiveDateTime base = NaiveDateTime::from_ymd_hms(2024, 1, 2, 3, 4, 5);
  struct Case {
    uint32_t nanos;
    std::string expected;
  };
  // The fraction takes 3, 6 or 9 digits, the shortest that holds the nanoseconds exactly; zero
  // nanoseconds write no fraction.
  const Case cases[] = {
      {0, "2024-01-02 03:04:05"},
      {500'000'000, "2024-01-02 03:04:05.500"},
      {1'000, "2024-01-02 03:04:05.000001"},
      {1, "2024-01-02 03:04:05.000000001"},
  };
  // Each value must give the same text on both sides, and the same text again when wrapped in an
  // optional.
  for (const Case& c : cases) {
    NaiveDateTime value{base.secs, c.nanos};
    EXPECT_EQ(text_of(value, EXTERNAL_FIELD_WRITE_OPTS), c.expected);
    EXPECT_EQ(text_of(value, internal()), c.expected);
    EXPECT_EQ(text_of(std::optional<NaiveDateTime>(value), internal()), c.expected);
  }
}

// The text of a date-time as the standard library's calendar gives it
// (valid for years within +-32767).
std::string reference_text(const NaiveDateTime& value) {
  using namespace std::chrono;
  // Flooring to days puts a negative time on the earlier day, so the time of day below is never
  // negative.
  sys_seconds point{seconds{value.secs}};
  sys_days day = floor<days>(point);
  year_month_day date{day};
  hh_mm_ss<seconds> time{point - day};
  int year = int(date.year());
  // Years outside 0..9999 take a sign and at least four digits: -1 gives -0001 and 10000 gives
  // +10000.
  std::string text = year >= 0 && year <= 9999 ? fmt::format("{:04}", year) : fmt::format("{:+05}", year);
  text += fmt::format("-{:02}-{:02} {:02}:{:02}:{:02}", unsigned(date.month()), unsigned(date.day()),
                      time.hours().count(), time.minutes().count(), time.seconds().count());
  if (value.nanos % 1'000'000'000 == 0) return text;
  // For example 250000000 gives .250, 123456000 gives .123456, and 7 gives .000000007.
  if (value.nanos % 1'000'000 == 0) return text + fmt::format(".{:03}", value.nanos / 1'000'000);
  if (value.nanos % 1'000 == 0) return text + fmt::format(".{:06}", value.nanos / 1'000);
  return text + fmt::format(".{:09}", value.nanos);
}

TEST(RowWriterTest, DateTimeTextAgreesWithTheStandardCalendar) {
  // Every 37 days from about 3900 BC to 11500 AD, with fractions of each
  // length, and the ends of the four-digit years.
  std::vector<NaiveDateTime> values = {NaiveDateTime::from_ymd_hms(0, 1, 1), NaiveDateTime::from_ymd_hms(9999, 12, 31, 23, 59, 59),
                                       NaiveDateTime::from_ymd_hms(-1, 12, 31, 23, 59, 59), NaiveDateTime::from_ymd_hms(10000, 1, 1),
                                       NaiveDateTime::from_ymd_hms(2000, 2, 29, 12), NaiveDateTime::from_ymd_hms(1900, 3, 1)};
  const uint32_t nanos[] = {0, 250'000'000, 123'456'000, 7};
  // The step of 3196807 seconds is about 37 days. Casting to uint64_t keeps the index in 0..3 for
  // negative seconds too, because 2^64 is a multiple of 4.
  for (int64_t secs = -62'000'000'000 * 3; secs < 10'000'000'000 * 30; secs += 3'196'807)
    values.push_back(NaiveDateTime{secs, nanos[uint64_t(secs) % 4]});
  for (const NaiveDateTime& value : values) {
    // ASSERT stops at the first mismatch instead of reporting thousands of them.
    ASSERT_EQ(value.to_string(), reference_text(value)) << value.secs << " " << value.nanos;
    ASSERT_EQ(text_of(value, EXTERNAL_FIELD_WRITE_OPTS), reference_text(value));
  }
}

TEST(RowWriterTest, IdentifierForms) {
  EXPECT_EQ(text_of(SOME_UID, EXTERNAL_FIELD_WRITE_OPTS), "01234567-89ab-cdef-0123-456789abcdef");
  EXPECT_EQ(text_of(SOME_UID, internal()), SOME_UID_HEX);
  FieldWriteOpts as_text = internal();
  as_text.force_write_uid_as_text = true;
  EXPECT_EQ(text_of(SOME_UID, as_text), "01234567-89ab-cdef-0123-456789abcdef");
  // With text forced, an absent identifier writes the zero text, not the zero hex.
  EXPECT_EQ(text_of(std::optional<Uid>(), as_text), Uid::ZERO_TEXT);
  // Booleans are t and f on both sides.
  EXPECT_EQ(text_of(true, internal()), "t");
  EXPECT_EQ(text_of(false, EXTERNAL_FIELD_WRITE_OPTS), "f");
}

TEST(RowWriterTest, MultiTypeValues) {
  struct Case {
    MultiType value;
    std::string external;
    std::string internal;
  };
  // The external side writes two fields, a type number and the value's text. The internal side
  // writes four: the type number, the identifier hex, a four-byte zero hex and the string.
  const Case cases[] = {
      {MultiType::none(), line({"5", ""}), line({"5", ZERO_HEX, "\\\\x00000000", ""})},
      {MultiType::of_uid(SOME_UID), line({"1", "01234567-89ab-cdef-0123-456789abcdef"}),
       line({"1", SOME_UID_HEX, "\\\\x00000000", ""})},
      {MultiType::of_string("заказ 7"), line({"5", "заказ 7"}), line({"5", ZERO_HEX, "\\\\x00000000", "заказ 7"})},
  };
  for (const Case& c : cases) {
    RowWriterExternal ext;
    ext.put_multi_type("erp_basis_1c_type", "erp_basis_id", c.value);
    ext.new_line();
    EXPECT_EQ(ext.buf, c.external);
    // Four option sets, one for each field that put_multi_type writes internally.
    RowWriterInternal in({internal(), internal(), internal(), internal()});
    in.put_multi_type("erp_basis_1c_type", "erp_basis_id", c.value);
    in.new_line();
    EXPECT_EQ(in.buf, c.internal);
  }
}

TEST(RowWriterTest, StoredTextsGoAsTheyAreMadeTextsAreEscaped) {
  // A stored text still carries the escapes it was read with.
  const std::string stored = "a\\\\b\\nc";
  // A stored std::string goes out unchanged: its backslashes are not doubled again, and internally
  // not even the separator or a newline is escaped.
  EXPECT_EQ(text_of(stored, EXTERNAL_FIELD_WRITE_OPTS), stored);
  EXPECT_EQ(text_of(std::string("x\x02y\nz"), internal()), "x\x02y\nz");

  const std::string made = "C:\\dir\x02tab\nline\rend";
  // A MadeText is escaped: the backslash is doubled, the separator is preceded by a backslash, and
  // newline and carriage return become \n and \r.
  EXPECT_EQ(text_of(MadeText{made}, EXTERNAL_FIELD_WRITE_OPTS), "C:\\\\dir\\\x02tab\\nline\\rend");
  // Every escape that COPY itself writes, so that a made text equals the
  // same text read back from a table.
  EXPECT_EQ(text_of(MadeText{"t\tb\bf\fv\v\x01"}, EXTERNAL_FIELD_WRITE_OPTS), "t\\tb\\bf\\fv\\v\x01");
  EXPECT_EQ(text_of(MadeText{"plain"}, internal()), "plain");
  EXPECT_EQ(text_of(MadeText{""}, internal()), "");

  // The escaped text stays one field of one line.
  RowWriterExternal ext;
  ext.put("a", MadeText{made});
  ext.put("b", int32_t(1));
  ext.new_line();
  EXPECT_EQ(std::count(ext.buf.begin(), ext.buf.end(), '\n'), 1);
  // The trailing newline is cut off so the reader sees one line; the field read back keeps its
  // escapes.
  RowReader reader(std::string_view(ext.buf).substr(0, ext.buf.size() - 1));
  EXPECT_EQ(reader.get("a"), "C:\\\\dir\\\x02tab\\nline\\rend");
  EXPECT_EQ(reader.get("b"), "1");
}

TEST(RowWriterTest, LinesAndBatches) {
  RowWriterExternal ext;
  ext.put("a", int32_t(1));
  ext.put("b", std::string_view("x"));
  ext.new_line();
  ext.put("a", int32_t(2));
  ext.put("b", std::string_view("y"));
  ext.new_line();
  EXPECT_EQ(ext.buf, line({"1", "x"}) + line({"2", "y"}));
  ext.put("a", int32_t(3));
  // clear also drops a half-put line, so the next put starts a fresh line at the first column.
  ext.clear();
  EXPECT_TRUE(ext.buf.empty());
  ext.put("a", int32_t(4));
  ext.new_line();
  EXPECT_EQ(ext.buf, line({"4"}));

  // Columns after the row's own are filled with their defaults.
  FieldWriteOpts unused = internal();
  unused.default_value = "f";
  // Only the first column is put; it has multiplier 100, so 250 becomes 2.50, and the other two
  // columns take default_value.
  RowWriterInternal in({internal(100), unused, unused});
  in.put("q", int64_t(250));
  in.new_line();
  EXPECT_EQ(in.buf, line({"2.50", "f", "f"}));
  in.clear();
  // clear resets the column index as well as the buffer.
  EXPECT_EQ(in.col_i, 0u);
  // A pass that puts no field at all: a line of defaults only.
  RowWriterInternal defaults_only({unused, unused});
  // Each new_line with no puts writes a full line of defaults.
  defaults_only.new_line();
  defaults_only.new_line();
  EXPECT_EQ(defaults_only.buf, line({"f", "f"}) + line({"f", "f"}));
}

TEST(RowWriterDeathTest, InternalColumnFaultsStop) {
  // With one column, the second put asks for index 1 and stops.
  EXPECT_EXIT(
      {
        RowWriterInternal in({internal()});
        in.put("a", int32_t(1));
        in.put("b", int32_t(2));
      },
      ExitedWithCode(101), HasSubstr("the len is 1 but the index is 1"));
  // new_line must fill the second column, which has no default_value, so it stops.
  EXPECT_EXIT(
      {
        RowWriterInternal in({internal(), internal()});
        in.put("a", int32_t(1));
        in.new_line();
      },
      ExitedWithCode(101), HasSubstr("нет значения по умолчанию"));
}

// Records which groups write_row runs, in order.
struct GroupsRow {
  template <class W>
  void write_row_common(W& w, const NoData&, bool, int32_t) const {
    w.put("common", int32_t(1));
  }
  template <class W>
  void write_row_main(W& w, const NoData&, bool, int32_t) const {
    w.put("main", int32_t(2));
  }
  template <class W>
  void write_row_ext(W& w, const NoData&, bool, int32_t) const {
    w.put("ext", int32_t(3));
  }
};
// A row with only a main group. On the internal extension pass write_row writes nothing for it.
struct MainOnlyRow {
  template <class W>
  void write_row_main(W& w, const NoData&, bool, int32_t) const {
    w.put("main", int32_t(2));
  }
};

// The inspector records column names instead of values, so the result lists the groups write_row
// called, in order.
template <class Row>
std::vector<std::string_view> groups(bool is_internal, bool is_extension) {
  ColumnNameInspectorExternal inspector;
  write_row(Row{}, inspector, NoData{}, is_internal, 1, is_extension);
  return inspector.col_names;
}

TEST(RowWriterTest, ColumnGroupsPerSideAndPass) {
  using Names = std::vector<std::string_view>;
  // The external side writes every group whatever is_extension says; the internal side writes
  // common plus main on the main pass and common plus ext on the extension pass.
  EXPECT_EQ(groups<GroupsRow>(false, false), (Names{"common", "main", "ext"}));
  EXPECT_EQ(groups<GroupsRow>(false, true), (Names{"common", "main", "ext"}));
  EXPECT_EQ(groups<GroupsRow>(true, false), (Names{"common", "main"}));
  EXPECT_EQ(groups<GroupsRow>(true, true), (Names{"common", "ext"}));
  EXPECT_EQ(groups<MainOnlyRow>(false, false), (Names{"main"}));
  EXPECT_EQ(groups<MainOnlyRow>(true, true), (Names{}));

  ColumnNameInspectorExternal inspector;
  inspector.put_multi_type("erp_basis_1c_type", "erp_basis_id", MultiType::none());
  // On the external inspector a multi-type pair records just the two column names it is given.
  EXPECT_EQ(inspector.col_names, (Names{"erp_basis_1c_type", "erp_basis_id"}));
}

}  // namespace
}  // namespace tekro
