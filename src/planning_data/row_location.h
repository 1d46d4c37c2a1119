// Where a row of a plan's table is, for a stop on data that the planning
// cannot take, in the words of the table reader's locations: the table, the
// column at fault and the row's own identifier. The stop prints it as its
// cause line, so the operator knows which row to mend.
//
//   fatal_at(fmt::format("Неизвестный тип выпуска {}", build.build_type),
//            plan_row_location("builds", "build_type", "build_id", build.build_id));
#pragma once

#include <string>
#include <string_view>

#include <fmt/format.h>

namespace tekro {

template <class Id>
std::string plan_row_location(std::string_view table, std::string_view column, std::string_view id_column,
                              const Id& id) {
  return fmt::format("таблица `{}`, столбец `{}`, {} строки `{}`", table, column, id_column, id);
}

}  // namespace tekro
