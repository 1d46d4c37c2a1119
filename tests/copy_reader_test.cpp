/*
 * Tests RowReader, which splits one text line on the byte 0x02 and hands out its fields in call
 * order, parsing each into the type that a row's reading function asks for. TestRow::read_from_row
 * is written once as a template. The same code therefore drives both
 * RowReaderColumnNamesInspector, which records column names and yields defaults, and RowReader,
 * which reads values by position, so column order is simply call order. The helpers build lines
 * with join_fields and read them through read_line into one shared TextArena. Parameterised cases
 * pin down which 0x02 bytes a backslash escapes, and further tests cover multi-type pairs, short
 * lines and parse errors.
 */
#include "core/row_reader.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/date_time.h"
#include "core/error.h"
#include "core/multi_type.h"
#include "core/uid.h"

namespace tekro {
// Readable values in failure output.
void PrintTo(const Uid& value, std::ostream* out) { *out << value.to_string(); }
void PrintTo(const MultiType& value, std::ostream* out) {
  // as_parts gives the type code and the text, and the prefix names which of the three kinds the
  // value holds.
  auto [code, text] = value.as_parts();
  *out << (value.is_none() ? "None" : value.is_uid() ? "Uid " : "String ") << code << " `" << text << "`";
}
}  // namespace tekro

namespace {

using tekro::MultiType;
using tekro::NaiveDateTime;
using tekro::NoData;
using tekro::RowReader;
using tekro::RowReaderColumnNamesInspector;
using tekro::Uid;

// A row type shaped like the real ones: one reading function serves both
// the column-name inspection and the positional reading.
struct TestRow {
  int64_t id = 0;
  std::string name;
  Uid item_id;
  std::optional<int64_t> qty;
  NaiveDateTime date;
  bool active = false;
  MultiType basis;
  int32_t priority = 0;

  // Works with any reader that offers get_parsed and get_multi_type. The `template` keyword is
  // required because reader has a dependent type. The order of these calls is the column order, so
  // reordering them changes both the inspected names and the positions read.
  template <class Reader>
  static TestRow read_from_row(Reader& reader, const NoData&) {
    TestRow row;
    row.id = reader.template get_parsed<int64_t>("id");
    row.name = reader.template get_parsed<std::string>("name");
    row.item_id = reader.template get_parsed<Uid>("item_id");
    row.qty = reader.template get_parsed<std::optional<int64_t>>("qty");
    row.date = reader.template get_parsed<NaiveDateTime>("date");
    row.active = reader.template get_parsed<bool>("active");
    // get_multi_type takes two columns, the type code first and then the value. That is why
    // TEST_ROW_COLUMNS lists erp_basis_1c_type before erp_basis_id.
    row.basis = reader.get_multi_type("erp_basis_1c_type", "erp_basis_id");
    row.priority = reader.template get_parsed<int32_t>("priority");
    return row;
  }

  // The defaulted equality compares every member, so EXPECT_EQ can compare whole rows.
  friend bool operator==(const TestRow&, const TestRow&) = default;
};

// Must list the names in the order read_from_row asks for them: nine names for eight members,
// because basis spans two columns.
const std::vector<std::string_view> TEST_ROW_COLUMNS = {"id",     "name",          "item_id",           "qty",
                                                        "date",   "active",        "erp_basis_1c_type", "erp_basis_id",
                                                        "priority"};

// Puts 0x02 between fields and none at the ends, so n fields give n-1 delimiters. An empty vector
// gives an empty line, which RowReader reads as one empty field.
std::string join_fields(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += '\x02';
    line += fields[i];
  }
  return line;
}

// One text per column of TEST_ROW_COLUMNS, in the same order; full_row gives the values they must
// parse to. "t" reads as true, type code "1" makes basis an identifier, and ".5" seconds become
// 500'000'000 nanoseconds.
const std::vector<std::string> FULL_FIELDS = {
    "42", "Гайка М8", "00112233-4455-6677-8899-aabbccddeeff", "150", "2024-03-05 07:08:09.5", "t", "1",
    "ffeeddcc-bbaa-9988-7766-554433221100", "-3"};

TestRow full_row() {
  TestRow row;
  row.id = 42;
  row.name = "Гайка М8";
  row.item_id = Uid::from_uid_str("00112233-4455-6677-8899-aabbccddeeff");
  row.qty = 150;
  row.date = NaiveDateTime::from_ymd_hms(2024, 3, 5, 7, 8, 9, 500'000'000);
  row.active = true;
  row.basis = MultiType::of_uid(Uid::from_uid_str("ffeeddcc-bbaa-9988-7766-554433221100"));
  row.priority = -3;
  return row;
}

// One arena is shared by read_line and MultiTypePairs for every read in this file.
tekro::TextArena texts;  // the texts of the rows read here

// Builds a positional reader over the line and reads one TestRow. The reader is then dropped, so
// fields left after the last column are never looked at.
TestRow read_line(std::string_view line) {
  RowReader reader(line, &texts);
  return TestRow::read_from_row(reader, NoData{});
}

TEST(CopyReaderTest, ReadsFieldsPositionally) {
  EXPECT_EQ(read_line(join_fields(FULL_FIELDS)), full_row());

  // Fields left over after the last column are ignored.
  std::vector<std::string> longer = FULL_FIELDS;
  longer.push_back("extra");
  longer.push_back("");
  EXPECT_EQ(read_line(join_fields(longer)), full_row());
}

TEST(CopyReaderTest, InspectorGivesColumnsInCallOrderAndDefaults) {
  // A multi-type pair gives its type column before its value column.
  EXPECT_EQ(tekro::column_names_of<TestRow>(), TEST_ROW_COLUMNS);

  // Every field reads as its kind's default, with no error.
  RowReaderColumnNamesInspector inspector;
  // The inspector reads no line, so every get_parsed returns its kind's default and the row equals
  // a value-initialised TestRow. The names it records in call order must match TEST_ROW_COLUMNS.
  EXPECT_EQ(TestRow::read_from_row(inspector, NoData{}), TestRow{});
  EXPECT_EQ(inspector.col_names, TEST_ROW_COLUMNS);
  // get on the inspector returns the text "\x03" for any name it is given.
  EXPECT_EQ(inspector.get("x"), "\x03");
}

TEST(CopyReaderTest, TooFewFieldsStopsNamingTheFirstMissingColumn) {
  // A line of k fields is short of the column k.
  for (size_t k = 1; k < TEST_ROW_COLUMNS.size(); ++k) {
    // k runs from 1 to 8. A line of the first k fields fails when column k (zero-based) is asked
    // for. For k = 6 the line stops after active, so the message names erp_basis_1c_type. The
    // ptrdiff_t cast keeps the iterator arithmetic signed.
    std::vector<std::string> fields(FULL_FIELDS.begin(), FULL_FIELDS.begin() + static_cast<std::ptrdiff_t>(k));
    std::string line = join_fields(fields);
    SCOPED_TRACE(k);
    // The regex escapes the final '.', so it matches only a literal full stop after the column
    // name.
    EXPECT_EXIT(read_line(line), testing::ExitedWithCode(101),
                "Index out of range in RowReader; row_name: " + std::string(TEST_ROW_COLUMNS[k]) + "\\.");
  }
}

struct SplitCase {
  std::string name;
  std::string line;
  std::vector<std::string> fields;
};

void PrintTo(const SplitCase& split, std::ostream* out) { *out << split.name; }

// Each SplitCase runs as its own named test.
class CopyReaderSplitTest : public testing::TestWithParam<SplitCase> {};

// Reads exactly the expected fields, each get taking the next one. One further get must then end
// the process, which proves the split made no extra field.
TEST_P(CopyReaderSplitTest, SplitsOnlyAtUnescapedDelimiters) {
  const SplitCase& c = GetParam();
  RowReader reader(c.line);
  for (size_t i = 0; i < c.fields.size(); ++i) EXPECT_EQ(reader.get("field"), c.fields[i]) << "field " << i;
  // And the line holds no field more.
  EXPECT_EXIT(reader.get("one_too_many"), testing::ExitedWithCode(101), "row_name: one_too_many\\.");
}

// A 0x02 is escaped only when an odd run of backslashes comes before it: three backslashes are an
// escaped backslash followed by an escaped delimiter, and four are two escaped backslashes. The
// name lambda turns each case name into the test-name suffix, so the names must be unique
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Lines, CopyReaderSplitTest,
    testing::Values(
        SplitCase{"Plain", "a\x02" "b\x02" "c", {"a", "b", "c"}},
        SplitCase{"EmptyLineIsOneEmptyField", "", {""}},
        SplitCase{"LoneDelimiterIsTwoEmptyFields", "\x02", {"", ""}},
        SplitCase{"EmptyFieldsKept", "\x02" "a\x02\x02", {"", "a", "", ""}},
        // PostgreSQL writes a 0x02 inside a text as backslash + 0x02: one
        // field, kept as stored with its escape.
        SplitCase{"EscapedDelimiterStays", "a\\\x02" "b\x02" "c", {"a\\\x02" "b", "c"}},
        SplitCase{"EscapedDelimiterFirst", "\\\x02", {"\\\x02"}},
        SplitCase{"EscapedDelimiterLast", "a\x02" "b\\\x02", {"a", "b\\\x02"}},
        // An escaped backslash ("\\\\" in the stream) before a delimiter
        // leaves the delimiter unescaped.
        SplitCase{"EscapedBackslashThenDelimiter", "a\\\\\x02" "b", {"a\\\\", "b"}},
        SplitCase{"EscapedBackslashThenEscapedDelimiter", "a\\\\\\\x02" "b", {"a\\\\\\\x02" "b"}},
        SplitCase{"FourBackslashesThenDelimiter", "\\\\\\\\\x02" "b", {"\\\\\\\\", "b"}},
        SplitCase{"NullsAndOtherEscapesKept", "\\N\x02" "a\\tb\x02\\N", {"\\N", "a\\tb", "\\N"}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

// An escaped delimiter inside name does not shift later columns: every other field still reads
// into its own member, and the escape stays in name as stored.
TEST(CopyReaderTest, EscapedDelimiterTextReadsIntoOneColumn) {
  std::vector<std::string> fields = FULL_FIELDS;
  fields[1] = "a\\\x02" "b";
  TestRow expected = full_row();
  expected.name = "a\\\x02" "b";
  EXPECT_EQ(read_line(join_fields(fields)), expected);
}

struct MultiTypeCase {
  std::string code;
  std::string value;
  std::optional<MultiType> expected;  // nullopt: an error
  std::string error = {};
};

// fields_taken counts the fields that get has consumed. field_of indexes a line's fields directly
// with the same escape rule. Index 3 is past the last of the three fields and gives empty text
// instead of stopping the process.
TEST(CopyReaderTest, FieldsTakenAndFieldTextsForMessages) {
  const std::string line = std::string("a\\\x02b") + '\x02' + "c" + '\x02' + "d";
  tekro::RowReader reader(line);
  EXPECT_EQ(reader.fields_taken(), 0u);
  EXPECT_EQ(reader.get("one"), "a\\\x02b");
  EXPECT_EQ(reader.fields_taken(), 1u);
  reader.get("two");
  reader.get("three");
  EXPECT_EQ(reader.fields_taken(), 3u);
  EXPECT_EQ(tekro::RowReader::field_of(line, 0), "a\\\x02b");
  EXPECT_EQ(tekro::RowReader::field_of(line, 2), "d");
  EXPECT_EQ(tekro::RowReader::field_of(line, 3), "");
}

// Each line is code, value and a trailing "next". Code 1 reads the value as an identifier,
// accepting upper-case hex, with empty or \N giving the empty Uid. Codes 5 and 0 read it as text,
// with empty or \N giving none, while "0" stays the text "0". Any other integer code is an error
// naming it, and a non-integer code fails the i32 parse.
TEST(CopyReaderTest, MultiTypePairs) {
  Uid uid = Uid::from_uid_str("00112233-4455-6677-8899-aabbccddeeff");
  const MultiTypeCase cases[] = {
      {"1", "00112233-4455-6677-8899-AABBCCDDEEFF", MultiType::of_uid(uid)},
      {"1", "", MultiType::of_uid(Uid{})},
      {"1", "\\N", MultiType::of_uid(Uid{})},
      {"5", "0", MultiType::of_string("0")},
      {"5", "Заказ 15", MultiType::of_string("Заказ 15")},
      {"0", "a\\\\b", MultiType::of_string("a\\\\b")},
      {"5", "", MultiType::none()},
      {"0", "", MultiType::none()},
      {"0", "\\N", MultiType::none()},
      {"5", "\\N", MultiType::none()},
      {"", "x", std::nullopt, "Could not parse i32: ``"},
      {"\\N", "x", std::nullopt, "Could not parse i32: `\\N`"},
      {"7", "x", std::nullopt, "Неизвестный код множественного типа: 7"},
      {"2", "", std::nullopt, "Неизвестный код множественного типа: 2"},
      {"-1", "x", std::nullopt, "Неизвестный код множественного типа: -1"},
  };
  for (const MultiTypeCase& c : cases) {
    SCOPED_TRACE("code `" + c.code + "`, value `" + c.value + "`");
    std::string line = c.code + '\x02' + c.value + '\x02' + "next";
    RowReader reader(line, &texts);
    // A case that expects an error but returns fails on ASSERT_TRUE. A case that expects a value
    // but throws fails on ASSERT_FALSE. Reading "after" as "next" proves exactly two fields were
    // taken.
    try {
      MultiType value = reader.get_multi_type("erp_basis_1c_type", "erp_basis_id");
      ASSERT_TRUE(c.expected.has_value()) << "no error";
      EXPECT_EQ(value, *c.expected);
      EXPECT_EQ(reader.get("after"), "next");
    } catch (const tekro::Error& error) {
      ASSERT_FALSE(c.expected.has_value()) << error.what();
      EXPECT_EQ(std::string(error.what()), c.error);
    }
  }
}

// A type code that fails to parse throws before the value field is taken, so the next get still
// returns that field.
TEST(CopyReaderTest, BadTypeCodeLeavesTheValueFieldUnread) {
  RowReader reader("x\x02value");
  EXPECT_THROW(reader.get_multi_type("erp_basis_1c_type", "erp_basis_id"), tekro::Error);
  EXPECT_EQ(reader.get("erp_basis_id"), "value");
}

// Both failures end the process with exit code 101 rather than throwing tekro::Error as the bad
// type codes above do.
TEST(CopyReaderTest, MultiTypeStops) {
  // A line that ends after the type code names the value column.
  EXPECT_EXIT(
      {
        RowReader reader("5");
        reader.get_multi_type("erp_basis_1c_type", "erp_basis_id");
      },
      testing::ExitedWithCode(101), "Index out of range in RowReader; row_name: erp_basis_id\\.");
  // An identifier value of the wrong shape stops the run as a required
  // identifier column does.
  EXPECT_EXIT(
      {
        RowReader reader("1\x02" "0");
        reader.get_multi_type("erp_basis_1c_type", "erp_basis_id");
      },
      testing::ExitedWithCode(101), "uid = 0");
}

// The inner catch checks the message and rethrows, so EXPECT_THROW still sees the exception. An
// empty id fails the i64 parse, and "yes" in active is not taken as a bool.
TEST(CopyReaderTest, FieldErrorsEndTheRead) {
  // The first field whose text its kind cannot take fails the read.
  std::vector<std::string> fields = FULL_FIELDS;
  fields[0] = "";
  EXPECT_THROW(
      {
        try {
          read_line(join_fields(fields));
        } catch (const tekro::Error& error) {
          EXPECT_STREQ(error.what(), "Could not parse i64: ``");
          throw;
        }
      },
      tekro::Error);
  fields = FULL_FIELDS;
  fields[5] = "yes";
  EXPECT_THROW(read_line(join_fields(fields)), tekro::Error);
}

}  // namespace
