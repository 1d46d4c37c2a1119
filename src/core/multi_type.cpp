/*
 * Splits a MultiType into its written type code and text; none gives the string code with an empty
 * text.
 */
#include "core/multi_type.h"

namespace tekro {

std::pair<int32_t, std::string> MultiType::as_parts() const {
  if (const Uid* uid = std::get_if<Uid>(&value)) return {MULTI_TYPE_CODE_UID, uid->to_string()};
  if (const Text* text = std::get_if<Text>(&value)) return {MULTI_TYPE_CODE_STRING, text->to_string()};
  return {MULTI_TYPE_CODE_STRING, std::string()};
}

}  // namespace tekro
