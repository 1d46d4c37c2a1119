// Table, the typed links and the texts of rows: rows never move while rows
// are appended, the chunk boundaries hold, erasing and sorting keep the
// rows whole, copies share their texts, and an unset link stops the process.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/index.h"
#include "core/table.h"
#include "core/text.h"

namespace tekro {
namespace {

struct Row {
  int64_t id = 0;
  Text name;
  std::vector<int32_t> list;  // a row that owns memory of its own
  char padding[200] = {};     // large enough for huge chunks at a few thousand rows
};

// Sizes that cross the doubling chunks, the first fixed-size chunk and
// several more.
TEST(TableTest, RowsStayWhereTheyAreWhileTheTableGrows) {
  for (size_t rows : {size_t(0), size_t(1), size_t(16), size_t(17), size_t(1000), size_t(100'000)}) {
    Table<Row> table;
    std::vector<const Row*> addresses;
    for (size_t i = 0; i < rows; ++i) {
      Row& row = table.emplace_back();
      row.id = int64_t(i);
      row.name = table.add_text("строка " + std::to_string(i));
      row.list.assign(i % 3, int32_t(i));
      addresses.push_back(&row);
    }
    ASSERT_EQ(table.size(), rows);
    for (size_t i = 0; i < rows; ++i) {
      ASSERT_EQ(&table[i], addresses[i]) << rows << " rows, row " << i;
      ASSERT_EQ(table[i].id, int64_t(i));
      ASSERT_EQ(table[i].name, "строка " + std::to_string(i));
      ASSERT_EQ(table[i].list.size(), i % 3);
    }
    size_t visited = 0;
    for (const Row& row : table) ASSERT_EQ(row.id, int64_t(visited++));
    EXPECT_EQ(visited, rows);
    EXPECT_EQ(size_t(table.end() - table.begin()), rows);
  }
}

TEST(TableTest, EraseSortAndTruncateKeepTheRowsWhole) {
  Table<Row> table;
  for (int64_t i = 0; i < 5000; ++i) {
    Row row;
    row.id = i;
    row.name = table.add_text(std::to_string(i));
    row.list = {int32_t(i)};
    EXPECT_EQ(table.append(std::move(row)).get("i"), size_t(i));
  }
  EXPECT_EQ(table.erase_if([](const Row& r) { return r.id % 3 == 0; }), 1667u);
  ASSERT_EQ(table.size(), 3333u);
  for (const Row& row : table) {
    EXPECT_NE(row.id % 3, 0);
    EXPECT_EQ(row.name, std::to_string(row.id));
    EXPECT_EQ(row.list, std::vector<int32_t>{int32_t(row.id)});
  }
  std::sort(table.begin(), table.end(), [](const Row& a, const Row& b) { return a.id > b.id; });
  EXPECT_EQ(table.front().id, 4999);
  EXPECT_EQ(table.back().id, 1);
  EXPECT_TRUE(std::is_sorted(table.begin(), table.end(), [](const Row& a, const Row& b) { return a.id > b.id; }));
  table.erase(table.begin() + 1, table.begin() + 3);
  EXPECT_EQ(table.size(), 3331u);
  EXPECT_EQ(table[1].id, 4994);
  table.truncate(2);
  EXPECT_EQ(table.size(), 2u);
  table.clear();
  EXPECT_TRUE(table.empty());
  table.push_back(Row{.id = 7});
  EXPECT_EQ(table.at(0).id, 7);
}

// The copy of a table (the APS copy of the MRP tables) shares the arena, so
// its texts stay valid after the original is gone; appending to either
// leaves the other alone.
TEST(TableTest, CopiesShareTheirTexts) {
  Table<Row> copy;
  {
    Table<Row> original;
    original.push_back(Row{.id = 1, .name = original.add_text("заказ\\t1")});
    copy = original;
    original.push_back(Row{.id = 2, .name = original.add_text("заказ 2")});
    EXPECT_EQ(copy.size(), 1u);
  }
  EXPECT_EQ(copy[0].name, "заказ\\t1");
  copy.push_back(Row{.id = 3, .name = copy.add_text("заказ 3")});
  EXPECT_EQ(copy[1].name, "заказ 3");
  Table<Row> moved = std::move(copy);
  EXPECT_EQ(moved[0].name, "заказ\\t1");
  EXPECT_TRUE(copy.empty());
}

TEST(TextTest, KeepsBytesAsGivenInAGrowingArena) {
  TextArena arena;
  std::vector<Text> texts;
  std::string big(3 << 20, 'x');  // larger than any chunk
  for (int i = 0; i < 20000; ++i) texts.push_back(arena.add(i % 5000 == 0 ? big : std::to_string(i) + "\\\\"));
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(texts[size_t(i)], i % 5000 == 0 ? big : std::to_string(i) + "\\\\");
  EXPECT_TRUE(arena.add("").empty());
  EXPECT_EQ(Text(), "");
  EXPECT_LT(Text("a"), Text("b"));
  EXPECT_EQ(fmt::format("{}", Text("Да")), "Да");
}

TEST(IdxTest, SetAbsentAndCompared) {
  Idx<Row> unset;
  EXPECT_FALSE(unset.is_set());
  Idx<Row> three(3);
  EXPECT_EQ(three.get("three"), 3u);
  EXPECT_EQ(three, Idx<Row>(3));
  EXPECT_LT(Idx<Row>(2), three);
  OptIdx<Row> none;
  EXPECT_FALSE(none.has_value());
  EXPECT_EQ(none, std::nullopt);
  OptIdx<Row> some = three;
  EXPECT_TRUE(some);
  EXPECT_EQ(*some, three);
  some.reset();
  EXPECT_EQ(some, std::nullopt);
  EXPECT_EQ(fmt::format("{} {} {}", three, unset, none), "3 unset absent");
  EXPECT_EQ(sizeof(Idx<Row>), 4u);
  EXPECT_EQ(sizeof(OptIdx<Row>), 4u);
}

TEST(IdxDeathTest, AnUnsetLinkStopsNamingIt) {
  struct Linked {
    Idx<Row> item_i;
  } row;
  Table<Row> items;
  items.push_back(Row{});
  EXPECT_EXIT((void)items[TEKRO_INDEX(row.item_i)], ::testing::ExitedWithCode(101),
              "Это баг. Не инициализирован индекс `row.item_i`.");
  EXPECT_EXIT((void)OptIdx<Row>().value(), ::testing::ExitedWithCode(101), "необязательному индексу");
  EXPECT_EXIT((void)items.at(1), ::testing::ExitedWithCode(101), "вне таблицы");
}

}  // namespace
}  // namespace tekro
