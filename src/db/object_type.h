// ObjectType: a row of `object_types`, which gives the platform identifiers
// of the common plan ("plans"), the plan sections ("plan_sections"), the
// build types ("build_types") and the resource types ("resource_types").
// Only the metadata reading uses it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/row_reader.h"
#include "core/uid.h"

namespace tekro {

struct ObjectType {
  static bool selects_rows_by_text(std::string_view partition_name) {
    return partition_name == "plans" || partition_name == "plan_sections";
  }

  Uid object_type_id;
  int32_t object_type_code = 0;
  std::string partition_name;  // as read; compared exactly

  template <class Reader>
  static ObjectType read_from_row(Reader& reader, const NoData&) {
    ObjectType row;
    std::string_view id_text = reader.get("object_type_id");
    row.object_type_code = reader.template get_parsed<int32_t>("object_type_code");
    row.partition_name = reader.template get_parsed<std::string>("partition_name");
    // The common plan's and the sections' ids select rows by their text in
    // statements and are written into every result row; the other ids are
    // only compared by value.
    row.object_type_id = selects_rows_by_text(row.partition_name) ? Uid::from_matched_uid_str(id_text)
                                                                   : Uid::from_uid_str(id_text);
    return row;
  }
};

}  // namespace tekro
