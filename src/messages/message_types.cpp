/*
 * Holds the fixed message-type table and answers lookups into it. The table is a constexpr array
 * whose ids are checked at compile time to be strictly ascending, which lets
 * get_message_type_by_id use a binary search. message_types hands out the whole array, and
 * severity_label turns a row's severity into its console label.
 */
#include "messages/message_types.h"

#include <algorithm>
#include <array>

#include "core/fatal.h"

namespace tekro {

namespace {

// Nineteen rows, with ids 1 to 20 and no 11. The first nine are errors, the rest are warnings, and
// no row uses SEVERITY_CRITICAL. A new type needs its constant in the header and a row placed by
// its id, since a row out of order fails the build.
constexpr MessageType MESSAGE_TYPES[] = {
    {message_type::INCORRECT_SCHEME_FOR_RESOURCE, SEVERITY_ERROR,
     "Некорректная схема при создании ресурса",
     "Для создания ресурса была использована схема, которая помечена как некорректная или отсутствует. Ресурс не был создан. Потребность была помечена как некорректная и может быть обеспечана не полностью."},
    {message_type::MATERIAL_IGNORED_FOR_CYCLE, SEVERITY_ERROR,
     "Материал проигнорирован из-за цикла зависимостей",
     "При разузловке ресурса материал был проигнорирован из-за цикла зависимостей. См. предупреждение о цикле зависимостей ранее."},
    {message_type::BUILD_OF_OTHER_KIND, SEVERITY_ERROR,
     "Объект выпуска на вид \"прочее\"",
     "Обнаружен объект выпуска с видом изделия \"прочее\", он был проигнорирован. Проверьте корректность данных."},
    {message_type::CURRENT_BATCH_OF_OTHER_KIND, SEVERITY_ERROR,
     "Текущая партия на вид \"прочее\"",
     "Обнаружена текущая партия на номенклатуру с видом изделия \"прочее\", она не была разузлована. Проверьте корректность данных."},
    {message_type::BOM_MATERIAL_OF_OTHER_KIND, SEVERITY_ERROR,
     "Материал РС вида \"прочее\"",
     "При разузловке новой партии в ресурсной спецификации обнаружен материал с видом изделия \"прочее\", он был проигнорирован. Проверьте корректность данных."},
    {message_type::BATCH_MATERIAL_OF_OTHER_KIND, SEVERITY_ERROR,
     "Материал партии вида \"прочее\"",
     "При разузловке текущей партии обнаружен материал с видом изделия \"прочее\", он был проигнорирован. Проверьте корректность данных."},
    {message_type::REQUIREMENT_PIECE_WITH_INCOMPATIBLE_BOM, SEVERITY_ERROR,
     "Доля потребности с несовместимой РС",
     "Прогамма попыталась создать долю потребности с одной номенклатурой и ресурсной спецификацией на другую номенклатуру. Доля не была создана, потребность может быть ваполнена не полностью."},
    {message_type::NO_BOM_IN_MANUFACTURING_SCHEME, SEVERITY_ERROR,
     "Нет РС в схеме на производство",
     "Обнаружена схема на производство с некорректной или отсутствующей спецификацией."},
    {message_type::NO_DEPT_IN_TRANSFER_SCHEME, SEVERITY_ERROR,
     "Не указано подразделение в схеме на перемещение",
     "Обнаружена схема на перемещение с отсутствующим подразделением-источником."},
    {message_type::NO_SCHEME_FOR_MINMAX, SEVERITY_WARNING,
     "Не найдена схема при расчете минимакса",
     "Для указанных в минимаксе ключа изделия и подразделения не найдена схема. Данная строка была проигнорирована."},
    {message_type::DEPENDENCY_CYCLE, SEVERITY_WARNING,
     "Цикл зависимостей",
     "Обнаружен цикл зависимостей, MRP может работать некорректно. Скорее всего, это вызвано ошибкой в данных, например, более крупный объект входит в состав более мелкого. Проверьте корректность материалов партий, материалов спецификаций и замен для тех номенклатур, которые образуют цикл."},
    {message_type::INVALID_FOREIGN_KEY, SEVERITY_WARNING,
     "Некорректный внешний ключ",
     "Таблица ссылается на несуществующий объект. Строка таблицы, вызвавшая ошибку, была проигнорирована. Проверьте корректность данных."},
    {message_type::UNKNOWN_PLAN_PARAMETER, SEVERITY_WARNING,
     "Неизвестный параметр плана",
     "В программу передан неизвестный параметр плана, он был пропущен. Возможно, в названии параметра опечатка или используется старая версия модуля ТЕКРО."},
    {message_type::REPEATED_UNIQUE_KEY, SEVERITY_WARNING,
     "Повтор значений в уникальном ключе",
     "В отношении один-ко-многим у одной из таблиц повторяется уникальный ключ, на который ссылается внешний ключ другой таблицы. Будут проигнорированы все ключи первой таблицы кроме какого-то одного. Проверьте корректность данных."},
    {message_type::TECH_LOSS_ABOVE_BATCH_MAX, SEVERITY_WARNING,
     "Техпотери больше максимума партии",
     "Техпотери превышают максимум партии. Они будут установлены равными 0. Проверьте корректность ресурсной спецификации."},
    {message_type::SEVERAL_MANDATORY_SUBSTITUTIONS, SEVERITY_WARNING,
     "Несколько обязательных замен для ключа изделия",
     "В таблице с заменами есть как минимум 2 обязательные замены на одну и ту же пару (номенклатура, характеристика). Из них будет действовать только одна. Проверьте корректность заполнения таблицы и уберите из нее лишние записи."},
    {message_type::MAIN_BOM_INCOMPATIBLE_WITH_ITEM, SEVERITY_WARNING,
     "Основная РС несовместима с номенклатурой",
     "Номенклатура имеет основную спецификацию, в которой указана другая номенклатура. Эта РС будет проигнорирована. Проверьте корректность заполнения основной РС у данной номенклатуры."},
    {message_type::FOREIGN_KEY_ERRORS_TAKE_LONG, SEVERITY_WARNING,
     "Обработка ошибок во внешних ключах занимает много времени",
     "Алгоритм обработки ошибок во внешних ключах работает дольше, чем ожидалось. Скорее всего, один некорректный внешний ключ вызвал длинную цепь ошибок в других внешних ключах. Проверьте корректность внешних ключей."},
    {message_type::DUPLICATE_PRIMARY_KEY, SEVERITY_WARNING,
     "Дублируется первичный ключ",
     "В таблице дублируется первичный ключ. Проверьте корректность данных."},
};

// Compares each row with the one before using >=, so a duplicate id fails the check as well as a
// misplaced one. Rows 12 then 12, or 13 then 12, both return false.
constexpr bool ids_ascend() {
  for (size_t i = 1; i < std::size(MESSAGE_TYPES); ++i)
    if (MESSAGE_TYPES[i - 1].message_type_id >= MESSAGE_TYPES[i].message_type_id) return false;
  return true;
}
// Evaluated at compile time, so an unsorted table stops the build instead of making lookups miss
// at run time.
static_assert(ids_ascend(), "the message-type table is kept in ascending id order");

}  // namespace

// A view of the static array, which stays valid for the whole process.
std::span<const MessageType> message_types() { return MESSAGE_TYPES; }

// Returns a reference into the static table, so the row outlives every caller.
const MessageType& get_message_type_by_id(int32_t message_type_id) {
  // Binary search over the sorted ids, finding the first row whose id is not below the one asked
  // for.
  const MessageType* it = std::lower_bound(
      std::begin(MESSAGE_TYPES), std::end(MESSAGE_TYPES), message_type_id,
      [](const MessageType& row, int32_t id) { return row.message_type_id < id; });
  // Both tests are needed. Id 11 lands on the row of 12, which differs, and id 21 lands past the
  // end; each case goes to fatal_fmt.
  if (it == std::end(MESSAGE_TYPES) || it->message_type_id != message_type_id) [[unlikely]]
    fatal_fmt("Это баг. Неизвестный тип сообщения: {}", message_type_id);
  return *it;
}

// Maps the three severity constants to the labels printed in front of each message echo; any other
// value is a bug passed to fatal_fmt.
std::string_view severity_label(int32_t severity) {
  switch (severity) {
    case SEVERITY_WARNING:
      return "WARNING";
    case SEVERITY_ERROR:
      return "ERROR";
    case SEVERITY_CRITICAL:
      return "CRITICAL";
    default:
      fatal_fmt("Это баг. Неизвестная важность сообщения: {}", severity);
  }
}

}  // namespace tekro
