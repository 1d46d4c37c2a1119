// Builds COPY lines for reader tests and reads them into a row type.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/row_reader.h"

namespace tekro::testing {

// The fields joined by the COPY delimiter 0x02.
inline std::string copy_line(const std::vector<std::string_view>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += COPY_DELIMITER;
    out += fields[i];
  }
  return out;
}

// The arena of the texts that read_copy_line keeps: it lives as long as
// the test process, so rows read in a test may outlive their line.
inline TextArena& test_texts() {
  static TextArena texts;
  return texts;
}

// Reads one line of `fields` through the positional reader.
template <class Row, class Data>
Row read_copy_line(const std::vector<std::string_view>& fields, const Data& data) {
  std::string text = copy_line(fields);
  RowReader reader(text, &test_texts());
  return Row::read_from_row(reader, data);
}

}  // namespace tekro::testing
