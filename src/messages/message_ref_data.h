// MessageRefData: what a user message points at, handed over by the raiser
// to MessagesData::log_to_db. Up to four objects (object-type code and
// text, codes in messages/object_types.h); item_id and bom_id are kept for
// the table columns of the same names, though the raisers of this system
// leave them absent and put the items a message concerns in its item list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/uid.h"
#include "tables/message.h"

namespace tekro {

struct MessageRefData {
  MessageObjects objects;
  std::optional<Uid> item_id;
  std::optional<Uid> bom_id;

  static MessageRefData new0() { return {}; }
  static MessageRefData new1(int32_t code1, std::string text1) {
    MessageRefData refs;
    refs.objects.emplace_back(code1, std::move(text1));
    return refs;
  }
  static MessageRefData new2(int32_t code1, std::string text1, int32_t code2, std::string text2) {
    MessageRefData refs = new1(code1, std::move(text1));
    refs.objects.emplace_back(code2, std::move(text2));
    return refs;
  }
  static MessageRefData new3(int32_t code1, std::string text1, int32_t code2, std::string text2, int32_t code3,
                             std::string text3) {
    MessageRefData refs = new2(code1, std::move(text1), code2, std::move(text2));
    refs.objects.emplace_back(code3, std::move(text3));
    return refs;
  }

  // The echo's object text: "Таблица (builds, product_id), Номенклатура (X)";
  // empty without objects. A first object with code 0, or a code outside
  // the object-type table, is a bug of the raiser and stops the process.
  std::string objects_text() const;
};

}  // namespace tekro
