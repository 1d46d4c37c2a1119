// The fixed message-type table: every kind of user message with its
// severity, short name and the explanation shown to the user. It is the one
// place where message types are defined; raisers name a type by the
// constants below, and the table `message_types` is written from it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "tables/message_type.h"

namespace tekro {

namespace message_type {
inline constexpr int32_t INCORRECT_SCHEME_FOR_RESOURCE = 1;
inline constexpr int32_t MATERIAL_IGNORED_FOR_CYCLE = 2;
inline constexpr int32_t BUILD_OF_OTHER_KIND = 3;
inline constexpr int32_t CURRENT_BATCH_OF_OTHER_KIND = 4;
inline constexpr int32_t BOM_MATERIAL_OF_OTHER_KIND = 5;
inline constexpr int32_t BATCH_MATERIAL_OF_OTHER_KIND = 6;
inline constexpr int32_t REQUIREMENT_PIECE_WITH_INCOMPATIBLE_BOM = 7;
inline constexpr int32_t NO_BOM_IN_MANUFACTURING_SCHEME = 8;
inline constexpr int32_t NO_DEPT_IN_TRANSFER_SCHEME = 9;
inline constexpr int32_t NO_SCHEME_FOR_MINMAX = 10;
inline constexpr int32_t DEPENDENCY_CYCLE = 12;
inline constexpr int32_t INVALID_FOREIGN_KEY = 13;
inline constexpr int32_t UNKNOWN_PLAN_PARAMETER = 14;
inline constexpr int32_t REPEATED_UNIQUE_KEY = 15;
inline constexpr int32_t TECH_LOSS_ABOVE_BATCH_MAX = 16;
inline constexpr int32_t SEVERAL_MANDATORY_SUBSTITUTIONS = 17;
inline constexpr int32_t MAIN_BOM_INCOMPATIBLE_WITH_ITEM = 18;
inline constexpr int32_t FOREIGN_KEY_ERRORS_TAKE_LONG = 19;
inline constexpr int32_t DUPLICATE_PRIMARY_KEY = 20;
}  // namespace message_type

// The table in ascending id order (there is no type 11).
std::span<const MessageType> message_types();

// The row of a type id. An id outside the table is a bug of the raiser and
// stops the process.
const MessageType& get_message_type_by_id(int32_t message_type_id);

// "WARNING", "ERROR" or "CRITICAL".
std::string_view severity_label(int32_t severity);

}  // namespace tekro
