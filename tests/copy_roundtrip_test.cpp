// Rows that a real PostgreSQL 15 server writes with COPY ... TO STDOUT and
// the 0x02 delimiter, read back through RowReader. The column list of the
// COPY statement comes from the row type's own reading function, as in the
// table readers.
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include "core/date_time.h"
#include "core/multi_type.h"
#include "core/row_reader.h"
#include "core/uid.h"
#include "support/pg_test_db.h"

namespace tekro {
// Readable values in failure output.
void PrintTo(const Uid& value, std::ostream* out) { *out << value.to_string(); }
void PrintTo(const NaiveDateTime& value, std::ostream* out) { *out << value.to_string(); }
void PrintTo(const MultiType& value, std::ostream* out) {
  auto [code, text] = value.as_parts();
  *out << (value.is_none() ? "None" : value.is_uid() ? "Uid " : "String ") << code << " `" << text << "`";
}
}  // namespace tekro

namespace {

using tekro::MultiType;
using tekro::NaiveDateTime;
using tekro::NoData;
using tekro::Uid;

// Has one member of each kind get_parsed handles, in required and optional forms, plus a
// multi-type pair, so the three server rows exercise every conversion.
struct CopyRow {
  int32_t id = 0;
  int64_t i64_low = 0;
  int64_t i64_high = 0;
  bool flag_a = false;
  bool flag_b = false;
  std::optional<int64_t> qty;
  NaiveDateTime stamp;
  std::optional<NaiveDateTime> stamp_opt;
  std::string name;
  std::optional<std::string> note;
  Uid item_id;
  std::optional<Uid> dept_id;
  MultiType basis;

  // column_names_of builds the COPY column list from this function, so the SELECT list and the
  // read order cannot drift apart.
  template <class Reader>
  static CopyRow read_from_row(Reader& reader, const NoData&) {
    CopyRow row;
    row.id = reader.template get_parsed<int32_t>("id");
    row.i64_low = reader.template get_parsed<int64_t>("i64_low");
    row.i64_high = reader.template get_parsed<int64_t>("i64_high");
    row.flag_a = reader.template get_parsed<bool>("flag_a");
    row.flag_b = reader.template get_parsed<bool>("flag_b");
    row.qty = reader.template get_parsed<std::optional<int64_t>>("qty");
    row.stamp = reader.template get_parsed<NaiveDateTime>("stamp");
    row.stamp_opt = reader.template get_parsed<std::optional<NaiveDateTime>>("stamp_opt");
    row.name = reader.template get_parsed<std::string>("name");
    row.note = reader.template get_parsed<std::optional<std::string>>("note");
    row.item_id = reader.template get_parsed<Uid>("item_id");
    row.dept_id = reader.template get_parsed<std::optional<Uid>>("dept_id");
    row.basis = reader.get_multi_type("erp_basis_1c_type", "erp_basis_id");
    return row;
  }

  friend bool operator==(const CopyRow&, const CopyRow&) = default;
};

// Prints only a few members, which keeps a failed comparison of the row vectors short.
void PrintTo(const CopyRow& row, std::ostream* out) {
  *out << "{id " << row.id << ", name `" << row.name << "`, note `" << row.note.value_or("<absent>") << "`, stamp "
       << row.stamp.to_string() << ", item " << row.item_id.to_string() << "}";
}

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;

// The lines of a COPY TO STDOUT, each without its line end.
std::vector<std::string> copy_out_lines(PGconn* conn, const std::string& sql) {
  // The query must put the connection into copy-out state. Any other status means it failed and no
  // lines follow.
  PGresult* started = PQexec(conn, sql.c_str());
  EXPECT_EQ(PQresultStatus(started), PGRES_COPY_OUT) << PQresultErrorMessage(started);
  PQclear(started);
  std::vector<std::string> lines;
  char* buffer = nullptr;
  int length = 0;
  // libpq hands out one row per call.
  while ((length = PQgetCopyData(conn, &buffer, 0)) > 0) {
    // PQgetCopyData allocates each row with its line end. The row is copied and the buffer freed
    // at once, then the trailing newline is checked and dropped.
    std::string line(buffer, size_t(length));
    PQfreemem(buffer);
    EXPECT_EQ(line.back(), '\n');
    line.pop_back();
    lines.push_back(std::move(line));
  }
  // -1 marks a normal end of the copy. The command's own result must then be fetched, and the last
  // PQgetResult takes the null that ends the results, so the connection is ready for another
  // query.
  EXPECT_EQ(length, -1) << PQerrorMessage(conn);
  PGresult* finished = PQgetResult(conn);
  EXPECT_EQ(PQresultStatus(finished), PGRES_COMMAND_OK) << PQresultErrorMessage(finished);
  PQclear(finished);
  PQclear(PQgetResult(conn));
  return lines;
}

// The three rows cover the bigint extremes, NULL in every nullable column, backslash, 0x02 and
// control characters in text, a zero uuid, and the multi-type codes 1, 5 and 0.
TEST(CopyRoundtripTest, ServerCopyLinesReadBackIntoValues) {
  tekro::testing::PgTestDb db;
  db.exec(R"sql(
    CREATE TABLE copy_source (
      id int, i64_low bigint, i64_high bigint, flag_a boolean, flag_b boolean, qty bigint,
      stamp timestamp, stamp_opt timestamp, name text, note text, item_id uuid, dept_id uuid,
      erp_basis_1c_type int, erp_basis_id text);
    INSERT INTO copy_source VALUES
      (1, -9223372036854775808, 9223372036854775807, true, false, 150,
       '2024-03-05 07:08:09.5', '2024-03-05 07:08:09.123456', E'a\\b', E'x\x02y',
       '00112233-4455-6677-8899-AABBCCDDEEFF', 'ffeeddcc-bbaa-9988-7766-554433221100',
       1, '00112233-4455-6677-8899-AABBCCDDEEFF'),
      (2, 0, -1, false, true, NULL,
       '1970-01-01 00:00:00', NULL, NULL, E'line1\nline2\ttab\\',
       NULL, NULL,
       5, '0'),
      (3, -2147483649, 2147483648, true, true, 0,
       '2000-02-29 23:59:59.000001', '1999-12-31 23:59:59', '', E'\x02',
       '00000000-0000-0000-0000-000000000000', '00000000-0000-0000-0000-000000000000',
       0, NULL);
  )sql");

  Connection conn(PQconnectdb(fmt::format("dbname={}", db.name()).c_str()), &PQfinish);
  ASSERT_EQ(PQstatus(conn.get()), CONNECTION_OK) << PQerrorMessage(conn.get());
  // Fixes DateStyle on this session so the server writes timestamps in the ISO form the parser
  // reads.
  PGresult* set = PQexec(conn.get(), "SET DateStyle = 'ISO, MDY'");
  ASSERT_EQ(PQresultStatus(set), PGRES_COMMAND_OK) << PQresultErrorMessage(set);
  PQclear(set);

  std::vector<std::string_view> columns = tekro::column_names_of<CopyRow>();
  // The 0x02 delimiter is the one RowReader splits on. ORDER BY id makes the lines follow ids 1,
  // 2, 3, matching the expected vector.
  std::string sql = fmt::format("COPY (SELECT {} FROM copy_source ORDER BY id) TO STDOUT WITH (DELIMITER E'\\x02')",
                                fmt::join(columns, ", "));
  std::vector<std::string> lines = copy_out_lines(conn.get(), sql);
  ASSERT_EQ(lines.size(), 3u);

  std::vector<CopyRow> rows;
  tekro::TextArena texts;
  for (const std::string& line : lines) {
    // All three readers share one arena, declared before them.
    tekro::RowReader reader(line, &texts);
    rows.push_back(CopyRow::read_from_row(reader, NoData{}));
  }

  Uid item = Uid::from_uid_str("00112233-4455-6677-8899-aabbccddeeff");
  CopyRow first;
  first.id = 1;
  first.i64_low = INT64_MIN;
  first.i64_high = INT64_MAX;
  first.flag_a = true;
  first.flag_b = false;
  first.qty = 150;
  first.stamp = NaiveDateTime::from_ymd_hms(2024, 3, 5, 7, 8, 9, 500'000'000);
  // The server keeps microseconds, so .123456 becomes 123'456'000 nanoseconds.
  first.stamp_opt = NaiveDateTime::from_ymd_hms(2024, 3, 5, 7, 8, 9, 123'456'000);
  // Texts stay as COPY wrote them: a backslash doubled, a 0x02 escaped by a
  // backslash and kept in its one field.
  first.name = "a\\\\b";
  first.note = "x\\\x02y";
  first.item_id = item;
  first.dept_id = Uid::from_uid_str("ffeeddcc-bbaa-9988-7766-554433221100");
  first.basis = MultiType::of_uid(item);

  CopyRow second;
  second.id = 2;
  second.i64_low = 0;
  second.i64_high = -1;
  second.flag_a = false;
  second.flag_b = true;
  second.qty = std::nullopt;  // NULL
  // The epoch timestamp is expected to read as the default NaiveDateTime.
  second.stamp = NaiveDateTime{};
  second.stamp_opt = std::nullopt;
  second.name = "";  // NULL as a required text
  // COPY writes newline, tab and backslash as backslash escapes, and RowReader keeps them as
  // written.
  second.note = "line1\\nline2\\ttab\\\\";
  second.item_id = Uid{};  // NULL as a required identifier
  second.dept_id = std::nullopt;
  // Code 5 with the text '0' gives a text value, not none.
  second.basis = MultiType::of_string("0");

  CopyRow third;
  third.id = 3;
  // These values lie just outside the 32-bit range, so reading the bigint columns through a
  // narrower type would fail.
  third.i64_low = -2147483649;
  third.i64_high = 2147483648;
  third.flag_a = true;
  third.flag_b = true;
  third.qty = std::nullopt;  // an optional 0 is absent
  third.stamp = NaiveDateTime::from_ymd_hms(2000, 2, 29, 23, 59, 59, 1'000);
  third.stamp_opt = NaiveDateTime::from_ymd_hms(1999, 12, 31, 23, 59, 59);
  third.name = "";
  third.note = "\\\x02";
  third.item_id = Uid{};
  third.dept_id = std::nullopt;
  // Code 0 with a NULL value gives none.
  third.basis = MultiType::none();

  EXPECT_EQ(rows, (std::vector<CopyRow>{first, second, third}));
  // The line of the first row as the server wrote it, for the escapes.
  EXPECT_NE(lines[0].find("\x02" "a\\\\b\x02" "x\\\x02y\x02"), std::string::npos) << lines[0];
}

}  // namespace
