// Build trees on small fixtures: roots and their codes, quantities through
// bills of materials, transfers, shared components, cycles, worktimes, and a
// bill of materials deeper than any call stack.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/planning_fixture.h"

namespace tekro {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::bom_uid;
using testing::dept_uid;
using testing::item_uid;
using testing::PlanFixture;
using testing::route_uid;

int item_number(const std::optional<Uid>& id) {
  for (int k = 1; k <= 99; ++k)
    if (id == item_uid(k)) return k;
  return 0;
}

// "code item quantity" per node in table order, the item by its fixture number.
std::vector<std::string> tree(const TablesData& d) {
  std::vector<std::string> lines;
  for (const BuildTreeNode& n : d.build_tree_nodes)
    lines.push_back(fmt::format("{} {} {}", n.hierarchy_code, item_number(n.item_id), n.required_qty));
  return lines;
}

// Item `item` made at department 1 from BOM `item` with the given lines
// (material, norm, base), on route `item` when it has operations.
void make(PlanFixture& f, int item, std::vector<std::tuple<int, int64_t, int32_t>> lines,
          std::vector<std::pair<int64_t, int32_t>> operations = {}) {
  if (f.data.wcgs.empty()) f.add_wcg(1);
  f.add_bom(item);
  int line_number = 1;
  for (auto [material, norm, base] : lines) f.add_bom_line(item, line_number++, material, norm, base);
  std::optional<int> route;
  if (!operations.empty()) {
    route = item;
    f.add_route(item);
    int op_number = 1;
    for (auto [secs, base] : operations) f.add_route_op(item, op_number++, secs, base);
  }
  f.add_manufacturing(item, item, 1, item, route);
}

TEST(BuildTreesTest, RootsOfOrdinaryBuildsWithAProduct) {
  PlanFixture f;
  f.add_item(1);
  f.add_item(2);
  f.add_scheme(1, 1, 1, 1);  // item 1 is bought
  f.add_build(3, 1, 1, 5000);
  f.add_build(1, 1, 1, 2000);
  f.add_build(2, 2, 1, 3000).characteristic_id = testing::characteristic_uid(4);
  f.add_build(4, 77, 1, 1000);              // product missing: no tree
  f.add_build(5, std::nullopt, 1, 1000, 1);  // no product: no tree
  f.add_build(6, 1, 1, 1000, 5);             // not ordinary: no tree
  f.postprocess();
  const TablesData& d = f.data;
  EXPECT_THAT(tree(d), ElementsAre("004 1 2000", "005 2 3000", "006 1 5000"));
  const BuildTreeNode& root = d.build_tree_nodes[1];
  EXPECT_EQ(root.build_id, 2);
  EXPECT_EQ(root.node_id, 2);
  EXPECT_EQ(root.root_node_id, 2);
  EXPECT_EQ(root.parent_node_id, 0);
  EXPECT_EQ(root.level, 1);
  EXPECT_EQ(root.line_number, 5);
  EXPECT_EQ(root.norm, 1000);
  EXPECT_EQ(root.norm_base, 1);
  EXPECT_EQ(root.ordered_qty, 3000);
  EXPECT_EQ(root.characteristic_id, testing::characteristic_uid(4));
  EXPECT_EQ(root.dept_id, dept_uid(1));
  // A purchased product and a product without any scheme: incorrect roots.
  EXPECT_TRUE(d.build_tree_nodes[0].is_incorrect);
  EXPECT_EQ(d.build_tree_nodes[0].mrp_scheme_i_optional, std::nullopt);
  EXPECT_TRUE(root.is_incorrect);
  EXPECT_EQ(root.bom_id, std::nullopt);
}

TEST(BuildTreesTest, QuantitiesThroughABillOfMaterialsRoundHalfUp) {
  PlanFixture f;
  for (int item = 1; item <= 4; ++item) f.add_item(item);
  make(f, 1, {{2, 2000, 1}, {3, 1000, 4}, {4, 2500, 3}});
  f.add_build(1, 1, 1, 8000);
  f.postprocess();
  // 8 * 2 = 16; 8 / 4 = 2; 8 * 2.5 / 3 = 6.6667 -> 6.667
  EXPECT_THAT(tree(f.data), ElementsAre("004 1 8000", "004.001 2 16000", "004.002 3 2000", "004.003 4 6667"));
  const BuildTreeNode& b = f.data.build_tree_nodes[2];
  EXPECT_EQ(b.level, 2);
  EXPECT_EQ(b.line_number, 2);
  EXPECT_EQ(b.parent_node_id, 1);
  EXPECT_EQ(b.root_node_id, 1);
  EXPECT_EQ(b.norm, 1000);
  EXPECT_EQ(b.norm_base, 4);
  EXPECT_FALSE(b.is_incorrect);
  EXPECT_EQ(f.data.build_tree_nodes[0].bom_id, bom_uid(1));
  EXPECT_FALSE(f.data.build_tree_nodes[0].is_incorrect);
}

TEST(BuildTreesTest, NegativeBuildQuantityGivesComponentsZero) {
  PlanFixture f;
  f.add_item(1);
  f.add_item(2);
  make(f, 1, {{2, 2000, 1}});
  f.add_build(1, 1, 1, -3000);
  f.postprocess();
  EXPECT_THAT(tree(f.data), ElementsAre("004 1 -3000", "004.001 2 0"));
}

TEST(BuildTreesTest, TransferChildIsTheSameItemAtTheSourceDepartment) {
  PlanFixture f;
  f.add_item(1);
  f.add_item(2);
  f.add_transfer(1, 1, 1, 2);
  f.add_bom(1);
  f.add_bom_line(1, 1, 2, 3000);
  f.add_manufacturing(2, 1, 2, 1);  // item 1 is made at department 2
  f.add_build(1, 1, 1, 2000);
  f.postprocess();
  const TablesData& d = f.data;
  EXPECT_THAT(tree(d), ElementsAre("004 1 2000", "004.001 1 2000", "004.001.001 2 6000"));
  const BuildTreeNode& root = d.build_tree_nodes[0];
  const BuildTreeNode& child = d.build_tree_nodes[1];
  EXPECT_FALSE(root.is_incorrect) << "a transfer root is correct";
  EXPECT_EQ(root.bom_id, std::nullopt);
  EXPECT_EQ(child.dept_id, dept_uid(1));
  EXPECT_EQ(child.line_number, 1);
  EXPECT_EQ(child.norm, 1000);
  EXPECT_EQ(child.bom_id, bom_uid(1));
  EXPECT_EQ(d.item_key_depts[*child.item_key_dept_i_optional].dept_id, dept_uid(2));
}

TEST(BuildTreesTest, SharedComponentIsExpandedOnEveryBranch) {
  PlanFixture f;
  for (int item = 1; item <= 4; ++item) f.add_item(item);
  make(f, 1, {{2, 1000, 1}, {3, 1000, 1}});
  make(f, 2, {{4, 1000, 1}});
  make(f, 3, {{4, 2000, 1}});
  make(f, 4, {});
  f.add_build(1, 1, 1, 1000);
  f.postprocess();
  EXPECT_THAT(tree(f.data), ElementsAre("004 1 1000", "004.001 2 1000", "004.001.001 4 1000", "004.002 3 1000",
                                        "004.002.001 4 2000"));
  EXPECT_THAT(f.messages(), IsEmpty());
}

TEST(BuildTreesTest, CycleIsCutWithItsPathInTheMessage) {
  PlanFixture f;
  for (int item = 1; item <= 3; ++item) f.add_item(item);
  make(f, 1, {{2, 1000, 1}, {3, 1000, 1}}, {{100, 1}});
  make(f, 2, {{1, 1000, 1}}, {{50, 1}});
  f.add_build(1, 1, 1, 1000);
  f.postprocess();
  EXPECT_THAT(tree(f.data), ElementsAre("004 1 1000", "004.001 2 1000", "004.001.001 1 1000", "004.002 3 1000"));
  const std::string a = item_uid(1).to_string(), b = item_uid(2).to_string();
  EXPECT_THAT(f.messages(), ElementsAre("12 items:" + a + "," + b + "," + a));
  const BuildTreeNode& inner = f.data.build_tree_nodes[2];
  EXPECT_EQ(inner.current_norm_worktime_secs, 0);
  EXPECT_EQ(inner.accum_norm_worktime_secs, 0);
  // The cut node adds nothing: B has its own 50, A 100 plus B's 50.
  EXPECT_EQ(f.data.build_tree_nodes[1].accum_norm_worktime_secs, 50);
  EXPECT_EQ(f.data.build_tree_nodes[0].accum_norm_worktime_secs, 150);
}

TEST(BuildTreesTest, WorktimesPerUnitAndAccumulatedThroughNorms) {
  PlanFixture f;
  f.add_item(1);
  f.add_item(2);
  make(f, 1, {{2, 2000, 1}}, {{3600, 1}, {7200, 4}});
  make(f, 2, {}, {{100, 1}});
  f.add_build(1, 1, 1, 1000);
  f.postprocess();
  const TablesData& d = f.data;
  EXPECT_EQ(d.build_tree_nodes[0].current_norm_worktime_secs, 5400);
  EXPECT_EQ(d.build_tree_nodes[1].accum_norm_worktime_secs, 100);
  EXPECT_EQ(d.build_tree_nodes[0].accum_norm_worktime_secs, 5600);
  EXPECT_EQ(d.item_key_depts[*d.build_tree_nodes[0].item_key_dept_i_optional].norm_worktime, 5600);
  EXPECT_EQ(d.build_tree_nodes[0].route_id, route_uid(1));
}

TEST(BuildTreesTest, VertexMetAgainGetsItsOwnPathQuantitiesAndCycleCut) {
  // 3 and 4 make each other; 3 is reached through 2 and straight from 1,
  // and heads the second build's tree one level lower. Every visit of a
  // vertex gives the same children, each with the quantities and codes of
  // its own path, and a repeat is cut only on the path it repeats.
  PlanFixture f;
  for (int item = 1; item <= 4; ++item) f.add_item(item);
  make(f, 1, {{2, 1000, 1}, {3, 2000, 1}}, {{10, 1}});
  make(f, 2, {{3, 3000, 1}});
  make(f, 3, {{4, 1000, 2}}, {{60, 1}});
  make(f, 4, {{3, 1000, 1}});
  f.add_build(1, 1, 1, 1000);
  f.add_build(2, 4, 1, 4000);
  f.postprocess();
  EXPECT_THAT(tree(f.data),
              ElementsAre("004 1 1000", "004.001 2 1000", "004.001.001 3 3000", "004.001.001.001 4 1500",
                          "004.001.001.001.001 3 1500", "004.002 3 2000", "004.002.001 4 1000",
                          "004.002.001.001 3 1000", "005 4 4000", "005.001 3 4000", "005.001.001 4 2000"));
  // One message of the type without objects: the first cycle's path.
  const std::string i3 = item_uid(3).to_string(), i4 = item_uid(4).to_string();
  EXPECT_THAT(f.messages(), ElementsAre("12 items:" + item_uid(1).to_string() + "," + item_uid(2).to_string() + "," +
                                        i3 + "," + i4 + "," + i3));
  std::vector<int64_t> own, accumulated;
  for (const BuildTreeNode& n : f.data.build_tree_nodes) {
    own.push_back(n.current_norm_worktime_secs);
    accumulated.push_back(n.accum_norm_worktime_secs);
  }
  // 3 has its route (60) wherever it is expanded; a cut 3 has none.
  EXPECT_THAT(own, ElementsAre(10, 0, 60, 0, 0, 60, 0, 0, 0, 60, 0));
  EXPECT_THAT(accumulated, ElementsAre(10 + 3 * 60 + 2 * 60, 180, 60, 0, 0, 60, 0, 0, 60, 60, 0));
  EXPECT_EQ(f.data.build_tree_nodes[7].parent_node_id, 7);
  EXPECT_EQ(f.data.build_tree_nodes[7].root_node_id, 1);
  EXPECT_EQ(f.data.build_tree_nodes[10].root_node_id, 9);
}

// Runs `work` on a thread with a call stack of `stack_bytes`.
void run_with_stack(size_t stack_bytes, const std::function<void()>& work) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread;
  auto body = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&work)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST(BuildTreesTest, DeepBillOfMaterialsNeedsNoCallStack) {
  // A walk that recursed once per level would need far more than the
  // 128 KiB this runs with.
  constexpr int DEPTH = 3000;
  PlanFixture f;
  for (int item = 1; item <= DEPTH; ++item) {
    f.data.items.emplace_back(Item{.item_id = testing::characteristic_uid(item)});
    f.add_bom(item);
    if (item < DEPTH) f.data.bom_materials.emplace_back(BomMaterial{.bom_id = bom_uid(item), .line_number = 1,
                                                                    .material_id = testing::characteristic_uid(item + 1),
                                                                    .norm = 1000, .norm_base = 1});
    f.add_manufacturing(item, 0, 1, item).item_id = testing::characteristic_uid(item);
  }
  f.add_build(1, 0, 1, 1000).product_id = testing::characteristic_uid(1);
  run_with_stack(128 * 1024, [&] { f.postprocess(); });
  ASSERT_EQ(f.data.build_tree_nodes.size(), size_t(DEPTH));
  const BuildTreeNode& deepest = f.data.build_tree_nodes[DEPTH - 1];
  EXPECT_EQ(deepest.level, DEPTH);
  EXPECT_EQ(deepest.hierarchy_code.size(), 3 + 4 * size_t(DEPTH - 1));
}

TEST(BuildTreesTest, ThousandthPositionGetsFourDigits) {
  PlanFixture f;
  f.add_item(1);
  for (int32_t id = 1; id <= 997; ++id) f.add_build(id, 1, 1, 1000);
  f.postprocess();
  EXPECT_EQ(f.data.build_tree_nodes[995].hierarchy_code, "999");
  EXPECT_EQ(f.data.build_tree_nodes[996].hierarchy_code, "1000");
}

}  // namespace
}  // namespace tekro
