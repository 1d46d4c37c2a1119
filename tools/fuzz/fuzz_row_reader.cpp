// The positional row reader over one COPY line. The first byte says how many
// of the next bytes choose the kinds of the fields to read; the rest is the
// line. Checks:
//   1. the fields, joined again by the delimiter, give the line back, and no
//      field holds a delimiter that no backslash escapes;
//   2. reading typed fields either succeeds, fails with an error value, or
//      stops (a field beyond the last, an identifier of the wrong shape);
//      what it reads prints and reads back to the same value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/multi_type.h"
#include "core/parse_field.h"
#include "core/row_reader.h"
#include "fuzz_support.h"

using namespace tekro;

namespace {

void check_split(std::string_view line) {
  RowReader reader(line);
  std::string joined;
  size_t fields = 0;
  try {
    for (;;) {
      std::string_view field = reader.get("column");
      FUZZ_CHECK(RowReader::find_unescaped_delimiter(field.data(), field.data() + field.size()) ==
                 field.data() + field.size());
      if (fields++ > 0) joined += COPY_DELIMITER;
      joined += field;
      FUZZ_CHECK(reader.fields_taken() == fields);
      FUZZ_CHECK(RowReader::field_of(line, fields - 1) == field);
      FUZZ_CHECK(fields <= line.size() + 1);
    }
  } catch (const fuzz::FuzzStop&) {
  }
  FUZZ_CHECK(fields >= 1);
  FUZZ_CHECK(joined == line);
}

template <class T>
void check_number(RowReader& reader) {
  T value = reader.get_parsed<T>("column");
  FUZZ_CHECK(parse_field<T>(std::to_string(value)) == value);
}

void read_field(RowReader& reader, uint8_t kind) {
  switch (kind % 11) {
    case 0:
      (void)reader.get_parsed<std::string>("column");
      break;
    case 1:
      check_number<int32_t>(reader);
      break;
    case 2:
      check_number<int64_t>(reader);
      break;
    case 3: {
      bool value = reader.get_parsed<bool>("column");
      FUZZ_CHECK(parse_field<bool>(value ? "t" : "f") == value);
      break;
    }
    case 4: {
      NaiveDateTime value = reader.get_parsed<NaiveDateTime>("column");
      FUZZ_CHECK(parse_field<NaiveDateTime>(value.to_string()) == value);
      break;
    }
    case 5: {
      Uid value = reader.get_parsed<Uid>("column");
      FUZZ_CHECK(parse_field<Uid>(value.to_string()) == value);
      break;
    }
    case 6:
      // "-0" and "00" are present zeros: only the text "0" is absent.
      (void)reader.get_parsed<std::optional<int64_t>>("column");
      break;
    case 7: {
      std::optional<Uid> value = reader.get_parsed<std::optional<Uid>>("column");
      if (value) FUZZ_CHECK(!value->is_zero());
      break;
    }
    case 8:
      (void)reader.get_parsed<std::optional<NaiveDateTime>>("column");
      break;
    case 9:
      (void)reader.get_parsed<std::optional<bool>>("column");
      break;
    default: {
      MultiType value = reader.get_multi_type("type_column", "value_column");
      auto [code, text] = value.as_parts();
      FUZZ_CHECK(code == MULTI_TYPE_CODE_UID || code == MULTI_TYPE_CODE_STRING);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t kinds = std::min<size_t>(data[0] % 24, size - 1);
  std::string_view kind_bytes(reinterpret_cast<const char*>(data + 1), kinds);
  std::string_view line(reinterpret_cast<const char*>(data + 1 + kinds), size - 1 - kinds);
  check_split(line);

  RowReader reader(line);
  for (char kind : kind_bytes) {
    try {
      read_field(reader, static_cast<uint8_t>(kind));
    } catch (const Error&) {
      // An error value: the row is refused; the next field is still read,
      // as a reader that goes on must not go wrong.
    } catch (const fuzz::FuzzStop&) {
      return 0;
    }
  }
  return 0;
}
