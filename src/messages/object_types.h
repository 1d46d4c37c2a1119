// Object-type codes: what kind of ERP object a user message points at. Each
// object of a message is a pair (code, text); the code says how to read the
// text (an item's identifier, a table name, a parameter name, ...).
//
// The codes and their names are fixed data and live only here: the echo of
// a message names its objects by them, and the driver prints the list at
// start-up. Code 0 is not an object of its own: it marks a further text of
// the object before it ("Таблица (builds, product_id)").
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tekro {

namespace object_type {
inline constexpr int32_t CONTINUATION = 0;  // a further text of the previous object
inline constexpr int32_t BUILD = 1;
inline constexpr int32_t ITEM = 2;
inline constexpr int32_t BATCH = 3;
inline constexpr int32_t BOM = 4;
inline constexpr int32_t ROUTE = 5;
inline constexpr int32_t REQUIREMENT = 6;
inline constexpr int32_t RESOURCE = 7;
inline constexpr int32_t REQUIREMENT_PIECE = 8;
inline constexpr int32_t RESOURCE_PIECE = 9;
inline constexpr int32_t BATCH_MATERIAL = 10;
inline constexpr int32_t BOM_MATERIAL = 11;
inline constexpr int32_t DSI = 12;
inline constexpr int32_t SUBSTITUTION = 13;
inline constexpr int32_t RESERVE = 14;
inline constexpr int32_t WCG = 15;
inline constexpr int32_t TABLE = 16;
inline constexpr int32_t STRING = 17;
inline constexpr int32_t DEPT = 18;
inline constexpr int32_t CHARACTERISTIC = 19;
}  // namespace object_type

// Names by code; entry 0 is the continuation marker and has no name.
inline constexpr std::array<std::string_view, 20> OBJECT_TYPE_NAMES = {
    "",
    "ОбъектВыпуска",
    "Номенклатура",
    "Партия",
    "Спецификация",
    "Маршрут",
    "Потребность",
    "Ресурс",
    "ДоляПотребности",
    "ДоляРесурса",
    "МатериалПартии",
    "МатериалСпецификации",
    "Дси",
    "РазрешениеНаЗамену",
    "Резерв",
    "ВидРабочегоЦентра",
    "Таблица",
    "Строка",
    "Подразделение",
    "Характеристика",
};

// The name of an object-type code. A code outside 0..19 is a bug of the
// raiser and stops the process.
std::string_view object_type_name(int32_t code);

// The start-up list, one line "{name} = {code}" per code from 1 to 19.
std::string object_type_codes_text();

}  // namespace tekro
