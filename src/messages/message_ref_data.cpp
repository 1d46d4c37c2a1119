/*
 * Renders a message's object list as one line of text for the console echo.
 */
#include "messages/message_ref_data.h"

#include "core/fatal.h"
#include "messages/object_types.h"

namespace tekro {

std::string MessageRefData::objects_text() const {
  std::string text;
  if (objects.empty()) return text;
  if (objects.front().first == object_type::CONTINUATION) [[unlikely]]
    fatal("assertion failed: `(left != right)`: the first object of a message has object type code 0 (left: 0, "
          "right: 0)");
  // Code 0 continues the previous object. For example, objects (A, "builds"), (0, "product_id"),
  // (B, "X") give "name of A (builds, product_id), name of B (X)".
  for (size_t i = 0; i < objects.size(); ++i) {
    const auto& [code, object_text] = objects[i];
    if (i == 0) {
      text.append(object_type_name(code)).append(" (");
    } else if (code == object_type::CONTINUATION) {
      text.append(", ");
    } else {
      text.append("), ").append(object_type_name(code)).append(" (");
    }
    text.append(object_text);
  }
  text.push_back(')');
  return text;
}

}  // namespace tekro
