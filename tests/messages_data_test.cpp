// User messages in memory: acceptance, repeats, the per-type limit, the
// echo on standard output, item references, and the fixed tables.
#include "messages/messages_data.h"

#include <gtest/gtest.h>

#include <string>

#include "messages/message_types.h"
#include "messages/object_types.h"
#include "params/plan_params.h"

namespace tekro {
namespace {

const Uid ITEM_A = Uid::from_uid_str("aaaaaaaa-0000-0000-0000-000000000001");
const Uid ITEM_B = Uid::from_uid_str("bbbbbbbb-0000-0000-0000-000000000002");
const Uid ITEM_C = Uid::from_uid_str("cccccccc-0000-0000-0000-000000000003");

// The description of type 13, as the table check below confirms; used to build the expected echo.
constexpr std::string_view FK_DESCRIPTION =
    "Таблица ссылается на несуществующий объект. Строка таблицы, вызвавшая ошибку, была проигнорирована. "
    "Проверьте корректность данных.";

// A reference with a single TABLE object carrying the given name.
MessageRefData table_ref(std::string table) { return MessageRefData::new1(object_type::TABLE, std::move(table)); }

// The per-type limit is set only through update_with_plan_params.
MessagesData with_limit(int64_t limit) {
  MessagesData data;
  PlanParams params;
  params.log_max_messages_of_same_type = limit;
  data.update_with_plan_params(params);
  return data;
}

std::vector<int32_t> type_ids(const MessagesData& data) {
  std::vector<int32_t> ids;
  for (const Message& m : data.messages) ids.push_back(m.message_type_id);
  return ids;
}

TEST(MessagesDataTest, EchoesLabelDescriptionObjectsAndItems) {
  MessagesData data;
  ::testing::internal::CaptureStdout();
  data.log_to_db_with_item_references(
      message_type::INVALID_FOREIGN_KEY,
      MessageRefData::new3(object_type::TABLE, "builds", object_type::CONTINUATION, "product_id", object_type::ITEM,
                           ITEM_A.to_string()),
      {ITEM_B, ITEM_C});
  data.log_to_db(message_type::DEPENDENCY_CYCLE, MessageRefData::new0());
  data.log_to_db(message_type::INCORRECT_SCHEME_FOR_RESOURCE,
                 MessageRefData::new2(object_type::REQUIREMENT, "7", object_type::CHARACTERISTIC, "x"));
  // Each echo is "[LABEL]: description", then the objects as "Label (text)", where a CONTINUATION
  // object adds its text inside the previous object's parentheses, then the item ids in brackets.
  // A message with no objects and no items leaves an empty line; one with objects but no items has
  // no bracket line.
  std::string expected =
      "[WARNING]: " + std::string(FK_DESCRIPTION) + "\n" +
      "Таблица (builds, product_id), Номенклатура (aaaaaaaa-0000-0000-0000-000000000001)\n"
      "[bbbbbbbb-0000-0000-0000-000000000002, cccccccc-0000-0000-0000-000000000003]\n"
      "[WARNING]: " + std::string(get_message_type_by_id(12).description) + "\n\n" +
      "[ERROR]: " + std::string(get_message_type_by_id(1).description) + "\n" +
      "Потребность (7), Характеристика (x)\n";
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), expected);
}

TEST(MessagesDataTest, RecordsMessagesAndReferencesWithRunningIds) {
  MessagesData data;
  ::testing::internal::CaptureStdout();
  data.log_to_db_with_item_references(message_type::DEPENDENCY_CYCLE, table_ref("a"), {ITEM_A, ITEM_B, ITEM_C});
  data.log_to_db(message_type::INVALID_FOREIGN_KEY, table_ref("b"));
  // Both copies of ITEM_C become references, so item lists are not deduplicated.
  data.log_to_db_with_item_references(message_type::DEPENDENCY_CYCLE, table_ref("c"), {ITEM_C, ITEM_C});
  ::testing::internal::GetCapturedStdout();

  ASSERT_EQ(data.messages.size(), 3u);
  // Message ids run from 1 in the order messages are accepted.
  for (size_t i = 0; i < data.messages.size(); ++i) EXPECT_EQ(data.messages[i].message_id, int32_t(i + 1));
  EXPECT_EQ(data.messages[1].objects, (MessageObjects{{16, "b"}}));
  EXPECT_FALSE(data.messages[1].item_id.has_value());
  struct Ref {
    int32_t id, message_id;
    Uid item;
  };
  // Reference ids run across messages, each pointing at its own message; message 2 has no items,
  // so message 3's references take ids 4 and 5.
  const Ref expected[] = {{1, 1, ITEM_A}, {2, 1, ITEM_B}, {3, 1, ITEM_C}, {4, 3, ITEM_C}, {5, 3, ITEM_C}};
  ASSERT_EQ(data.message_references.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(data.message_references[i].message_reference_id, expected[i].id);
    EXPECT_EQ(data.message_references[i].message_id, expected[i].message_id);
    EXPECT_EQ(data.message_references[i].item_id, expected[i].item);
  }
  // Counts are kept per type id: two of type 12 and one of type 13.
  EXPECT_EQ(data.message_type_counter.at(12), 2);
  EXPECT_EQ(data.message_type_counter.at(13), 1);
}

TEST(MessagesDataTest, RepeatsAreDroppedSilentlyWithTheirItems) {
  MessagesData data = with_limit(100);
  ::testing::internal::CaptureStdout();
  data.log_to_db(13, MessageRefData::new2(16, "builds", 2, "x"));
  std::string first_echo = ::testing::internal::GetCapturedStdout();

  ::testing::internal::CaptureStdout();
  // Same type and objects as the first: dropped without an echo, whether or not items come with
  // it, and the dropped message's items are not recorded.
  data.log_to_db(13, MessageRefData::new2(16, "builds", 2, "x"));
  data.log_to_db_with_item_references(13, MessageRefData::new2(16, "builds", 2, "x"), {ITEM_A});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(data.messages.size(), 1u);
  EXPECT_TRUE(data.message_references.empty());
  EXPECT_EQ(data.message_type_counter.at(13), 1) << "repeats do not use up the limit";
  EXPECT_FALSE(first_echo.empty());
}

TEST(MessagesDataTest, MessagesThatDifferInAnyPartAreAllKept) {
  MessagesData data;
  MessageRefData with_item = MessageRefData::new1(16, "t");
  with_item.item_id = ITEM_A;
  MessageRefData with_bom = MessageRefData::new1(16, "t");
  with_bom.bom_id = ITEM_A;
  MessageRefData with_other_item = MessageRefData::new1(16, "t");
  with_other_item.item_id = ITEM_B;
  MessageRefData cases[] = {
      MessageRefData::new2(16, "builds", 2, "x"),
      MessageRefData::new2(2, "x", 16, "builds"),  // the same objects in another order
      MessageRefData::new2(16, "builds", 2, "y"),  // another text of one object
      MessageRefData::new2(16, "builds", 12, "x"), // another code of one object
      MessageRefData::new2(16, "ab", 0, "c"),      // texts that concatenate alike
      MessageRefData::new2(16, "a", 0, "bc"),
      MessageRefData::new1(16, "t"),
      with_item,
      with_bom,
      with_other_item,
      MessageRefData::new0(),
  };
  ::testing::internal::CaptureStdout();
  for (MessageRefData& refs : cases) data.log_to_db(13, refs);
  data.log_to_db(15, MessageRefData::new2(16, "builds", 2, "x"));  // another type
  ::testing::internal::GetCapturedStdout();
  // Each case differs from the others in order, code, text, item or bom, and the last one differs
  // in type, so none counts as a repeat; "ab"+"c" and "a"+"bc" stay apart.
  EXPECT_EQ(data.messages.size(), std::size(cases) + 1);
  // Index 7 is with_item and index 8 is with_bom, each kept with its id.
  EXPECT_EQ(data.messages[7].item_id, ITEM_A);
  EXPECT_EQ(data.messages[8].bom_id, ITEM_A);
}

TEST(MessagesDataTest, TypeLimitCutsEachTypeSeparately) {
  MessagesData data = with_limit(2);
  ::testing::internal::CaptureStdout();
  // With a limit of 2, "a" and "b" of type 13 are kept and "c" and "d" are cut.
  for (std::string t : {"a", "b", "c", "d"}) data.log_to_db_with_item_references(13, table_ref(t), {ITEM_A});
  // Type 15 has its own count, so it is kept.
  data.log_to_db(15, table_ref("a"));
  data.log_to_db(13, table_ref("a"));  // a repeat of an accepted one, over the limit: still nothing
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(type_ids(data), (std::vector<int32_t>{13, 13, 15}));
  EXPECT_EQ(data.message_references.size(), 2u) << "dropped messages get no references";
  EXPECT_NE(out.find("Таблица (b)"), std::string::npos);
  EXPECT_EQ(out.find("Таблица (c)"), std::string::npos);
  // The three digests are of 13 "a", 13 "b" and 15 "a".
  EXPECT_EQ(data.message_hashes_set.size(), 3u) << "a message cut by the limit leaves no digest";
}

TEST(MessagesDataTest, ALimitOfZeroOrBelowStillKeepsTheFirstMessageOfEachType) {
  // Both limits keep the first message of each type and cut the second, as a limit of 1 would.
  for (int64_t limit : {0, -5}) {
    SCOPED_TRACE(limit);
    MessagesData data = with_limit(limit);
    ::testing::internal::CaptureStdout();
    data.log_to_db(13, table_ref("a"));
    data.log_to_db(13, table_ref("b"));
    data.log_to_db(14, MessageRefData::new1(17, "p"));
    data.log_to_db(14, MessageRefData::new1(17, "q"));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(type_ids(data), (std::vector<int32_t>{13, 14}));
  }
}

TEST(MessagesDataTest, MessagesBeforeThePlanParametersAreNotCutButCount) {
  MessagesData data;
  // Without plan parameters the limit is the largest int64, so nothing is cut.
  EXPECT_EQ(data.max_same_type_msgs, std::numeric_limits<int64_t>::max());
  ::testing::internal::CaptureStdout();
  for (std::string p : {"a", "b", "c"}) data.log_to_db(14, MessageRefData::new1(17, p));
  PlanParams params;
  params.log_max_messages_of_same_type = 2;
  data.update_with_plan_params(params);
  // Type 14 already counts three, above the new limit of 2, so "d" is cut; type 13, with no count
  // yet, is kept.
  data.log_to_db(14, MessageRefData::new1(17, "d"));
  data.log_to_db(13, table_ref("a"));
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(type_ids(data), (std::vector<int32_t>{14, 14, 14, 13}));
}

TEST(MessagesDataTest, BrokenObjectCodesStopTheProcess) {
  MessagesData data;
  // A CONTINUATION code as the first object fails an assertion, and the process exits with code
  // 101.
  EXPECT_EXIT(data.log_to_db(13, MessageRefData::new2(0, "a", 16, "b")), ::testing::ExitedWithCode(101),
              "assertion failed");
  // Codes 20 and -1 fall outside the object-type table.
  EXPECT_EXIT(data.log_to_db(13, MessageRefData::new1(20, "a")), ::testing::ExitedWithCode(101), "index out of bounds");
  EXPECT_EXIT(data.log_to_db(13, MessageRefData::new2(16, "a", -1, "b")), ::testing::ExitedWithCode(101),
              "index out of bounds");
  // Type id 11 is not accepted, and the exit message names the id.
  EXPECT_EXIT(data.log_to_db(11, MessageRefData::new0()), ::testing::ExitedWithCode(101), "11");
}

TEST(FixedMessageTablesTest, MessageTypesAndObjectTypeCodes) {
  auto types = message_types();
  ASSERT_EQ(types.size(), 19u);
  // 19 types, with ids running from 1 to 20.
  EXPECT_EQ(types.front().message_type_id, 1);
  EXPECT_EQ(types.back().message_type_id, 20);
  for (const MessageType& t : types) {
    SCOPED_TRACE(t.message_type_id);
    // Ids up to 9 have severity 3 and the others 2.
    EXPECT_EQ(t.severity, t.message_type_id <= 9 ? 3 : 2);
    // The lookup returns the table's own entry, not a copy.
    EXPECT_EQ(&get_message_type_by_id(t.message_type_id), &t);
  }
  EXPECT_EQ(get_message_type_by_id(3).name, "Объект выпуска на вид \"прочее\"");
  EXPECT_EQ(get_message_type_by_id(13).description, FK_DESCRIPTION);
  EXPECT_EQ(severity_label(4), "CRITICAL");

  // Expected to hold 19 lines of "Label = code", starting at code 1 and ending at code 19.
  std::string codes = object_type_codes_text();
  EXPECT_TRUE(codes.starts_with("ОбъектВыпуска = 1\nНоменклатура = 2\n"));
  EXPECT_TRUE(codes.ends_with("Строка = 17\nПодразделение = 18\nХарактеристика = 19\n"));
  EXPECT_EQ(std::count(codes.begin(), codes.end(), '\n'), 19);
}

}  // namespace
}  // namespace tekro
