// ObjectType: a row of `object_types`, which gives the platform identifiers
// of the common plan ("plans"), the plan sections ("plan_sections"), the
// build types ("build_types") and the resource types ("resource_types").
// Only the metadata reading uses it.
#pragma once

#include <cstdint>
#include <string>

#include "core/row_reader.h"
#include "core/uid.h"

namespace tekro {

struct ObjectType {
  Uid object_type_id;
  int32_t object_type_code = 0;
  std::string partition_name;  // as read; compared exactly

  template <class Reader>
  static ObjectType read_from_row(Reader& reader, const NoData&) {
    ObjectType row;
    // The common plan's and the sections' ids select rows by their text.
    row.object_type_id = Uid::from_matched_uid_str(reader.get("object_type_id"));
    row.object_type_code = reader.template get_parsed<int32_t>("object_type_code");
    row.partition_name = reader.template get_parsed<std::string>("partition_name");
    return row;
  }
};

}  // namespace tekro
