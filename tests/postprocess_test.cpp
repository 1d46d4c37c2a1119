// Post-processing on small fixtures: artificial builds, stable sorts, the
// numbering orders of item keys, departments and item-key-departments,
// permanent substitutions, substitution lists, stock-buffer stacks, current
// resources, and rows with quantities no computation can take.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "planning_data/postprocess.h"
#include "support/planning_fixture.h"

namespace tekro {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::build_type_uid;
using testing::dept_uid;
using testing::item_uid;
using testing::obj;
using testing::plan_uid;
using testing::PlanFixture;
using testing::resource_type_uid;

// Build ids in stored order, so sort results can be compared as one list.
std::vector<int32_t> build_ids(const TablesData& d) {
  std::vector<int32_t> ids;
  for (const Build& b : d.builds) ids.push_back(b.build_id);
  return ids;
}

// Item of each item key in key order, which is the numbering order checked below.
std::vector<Uid> item_key_items(const TablesData& d) {
  std::vector<Uid> ids;
  for (const ItemKey& k : d.item_keys) ids.push_back(k.item_id);
  return ids;
}

// Item and department of each item-key-department in numbering order.
std::vector<std::pair<Uid, Uid>> item_key_dept_pairs(const TablesData& d) {
  std::vector<std::pair<Uid, Uid>> pairs;
  for (const ItemKeyDept& k : d.item_key_depts) pairs.emplace_back(k.item_id, k.dept_id);
  return pairs;
}

TEST(PostprocessTest, ArtificialBuildsComeFirstAndEveryBuildGetsItsTypeId) {
  PlanFixture f;
  f.add_item(1);
  // Builds are added as 3, 1, 2, and only build 1 has a preset type id. The loop below shows that
  // post-processing overwrites it.
  f.add_build(3, 1, 1, 1000);
  f.add_build(1, 1, 1, 1000).build_type_id = Uid::from_uid_str("11111111-1111-1111-1111-111111111111");
  f.add_build(2, 1, 1, 1000);
  f.postprocess();
  const TablesData& d = f.data;
  // Post-processing puts three artificial builds with ids -4, -3, -2 first and orders the read
  // builds by id.
  EXPECT_THAT(build_ids(d), ElementsAre(-4, -3, -2, 1, 2, 3));
  // The tech-loss, surplus and restocking builds sit at positions 0, 1 and 2, matching ids -4, -3
  // and -2.
  EXPECT_EQ(testing::pos(d.tech_loss_build_i), 0u);
  EXPECT_EQ(testing::pos(d.surplus_build_i), 1u);
  EXPECT_EQ(testing::pos(d.restocking_build_i), 2u);
  // The artificial builds get types 4, 3 and 2, and every read build gets type 1. Each
  // build_type_id is then the uid of its type.
  const int32_t types[] = {4, 3, 2, 1, 1, 1};
  for (size_t i = 0; i < d.builds.size(); ++i) {
    EXPECT_EQ(d.builds[i].build_type, types[i]);
    EXPECT_EQ(d.builds[i].build_type_id, build_type_uid(types[i])) << i;
  }
  // The surplus build is a placeholder: no product, zero quantity, a default due date, no basis,
  // department 0, and not marked incorrect.
  const Build& surplus = d.builds[1];
  EXPECT_EQ(surplus.product_id, std::nullopt);
  EXPECT_EQ(surplus.required_qty, 0);
  EXPECT_EQ(surplus.due_date, NaiveDateTime{});
  EXPECT_TRUE(surplus.erp_basis_id.is_none());
  EXPECT_EQ(testing::pos(surplus.dept_i), 0u);
  EXPECT_FALSE(surplus.is_incorrect);
  // Department 0 is the all-zero one although no row names it.
  EXPECT_THAT(d.dept_ids, ElementsAre(Uid{}, dept_uid(1)));
}

TEST(PostprocessTest, SortsAreStableAndMutualSubstitutionsAreMirrored) {
  PlanFixture f;
  for (int item = 1; item <= 4; ++item) f.add_item(item);
  f.add_wcg(1);
  f.add_substitution(2, 3, 4);
  // The fourth argument is the coefficient. The mutual row keeps 2000, and its mirror gets 500.
  Substitution& mutual = f.add_substitution(1, 1, 2, 2000);
  mutual.is_mutual = true;
  f.add_substitution(1, 3, 1);
  // A mutual row with coefficient 0 is dropped entirely, with no mirror produced.
  Substitution& zero = f.add_substitution(1, 4, 2, 0);
  zero.is_mutual = true;
  f.add_substitution(1, 2, 2).is_mutual = true;  // an item by itself
  f.add_capacity(1, 3).capacity_secs = 1;  // the plan's own
  f.add_capacity(1, 1).capacity_secs = 2;
  f.add_capacity(1, 3).capacity_secs = 3;
  f.add_capacity(1, 2).capacity_secs = 4;
  f.postprocess();
  const TablesData& d = f.data;

  // Line 1: the mutual row, the next read row, then the mirrored row; the
  // mutual row with coefficient 0 and the row of item 2 by itself are
  // skipped whole.
  ASSERT_EQ(d.substitutions.size(), 4u);
  EXPECT_EQ(d.substitutions[0].item_id1, item_uid(1));
  EXPECT_EQ(d.substitutions[1].item_id1, item_uid(3));
  EXPECT_EQ(d.substitutions[2].item_id1, item_uid(2));
  EXPECT_EQ(d.substitutions[2].item_id2, item_uid(1));
  // The mirror swaps the two items and carries 500 for the original 2000, the reciprocal on a
  // scale of 1000 (1000 * 1000 / 2000).
  EXPECT_EQ(d.substitutions[2].coefficient, 500);
  EXPECT_TRUE(d.substitutions[2].is_mutual);
  // The line-2 row was added first but ends up last, because rows are ordered by line number.
  EXPECT_EQ(d.substitutions[3].line_number, 2);

  std::vector<int64_t> capacities;
  for (const WcgCapacity& c : d.wcg_capacities) capacities.push_back(c.capacity_secs);
  // Capacities order by their second argument: 1, 2, 3, 3. The two rows with 3 keep their
  // insertion order, capacity 1 before 3, which shows the sort is stable.
  EXPECT_THAT(capacities, ElementsAre(2, 4, 1, 3));
}

TEST(PostprocessTest, NumberingOrdersOfItemKeysDepartmentsAndVertices) {
  PlanFixture f;
  for (int item = 1; item <= 8; ++item) f.add_item(item);
  f.add_substitution(1, 7, 8).parent_item_id = item_uid(6);
  f.add_scheme(1, 5, 5, 1).source_dept_id = dept_uid(6);
  f.add_stock_buffer(4, 4, {});
  f.add_resource(1, 3, 7, 3, 1).source_dept_id = dept_uid(8);
  f.add_build(1, 2, 3, 1000);
  f.add_bom(1);
  f.add_bom_line(1, 1, 1, 1000);
  f.add_batch_material(1, 1, 8);
  f.postprocess();
  const TablesData& d = f.data;

  // Batch materials, BOM lines, builds, resources, buffers, schemes, then
  // substitutions (parent, side 1, side 2).
  EXPECT_THAT(item_key_items(d), ElementsAre(item_uid(8), item_uid(1), item_uid(2), item_uid(3), item_uid(4),
                                             item_uid(5), item_uid(6), item_uid(7)));
  // All-zero first, then schemes (department, source), builds, buffers,
  // resources (department, source).
  EXPECT_THAT(d.dept_ids, ElementsAre(Uid{}, dept_uid(5), dept_uid(6), dept_uid(3), dept_uid(4), dept_uid(7),
                                      dept_uid(8)));
  // Schemes, resources (own, source, batch materials at both), builds,
  // buffers. The resource's source pairs are numbered without being stored.
  EXPECT_THAT(item_key_dept_pairs(d),
              ElementsAre(std::pair{item_uid(5), dept_uid(5)}, std::pair{item_uid(3), dept_uid(7)},
                          std::pair{item_uid(3), dept_uid(8)}, std::pair{item_uid(8), dept_uid(7)},
                          std::pair{item_uid(8), dept_uid(8)}, std::pair{item_uid(2), dept_uid(3)},
                          std::pair{item_uid(4), dept_uid(4)}));
  // The resource's own pair, item 3 at department 7, is number 1 in the pair list above.
  EXPECT_EQ(testing::pos(d.resources_mrp[0].item_key_dept_i), 1u);
  // builds[3] is the only read build, after the three artificial ones. Its pair, item 2 at
  // department 3, is number 5.
  EXPECT_EQ(testing::pos(d.builds[3].item_key_dept_i_optional), 5u);
  // Item key 3 is item 3 (keys run 8, 1, 2, 3, …). It links its own pair 1 and the source pair 2.
  EXPECT_THAT(testing::positions(d.item_keys[3].item_key_dept_indices), ElementsAre(1u, 2u));
  // Department index 6 is department 8 in dept_ids, so the lookup key is item 3 at department 8,
  // which resolves to pair 2 even though only the resource's own pair is stored on it.
  EXPECT_EQ(testing::pos(d.item_key_depts_index_table.at({Idx<ItemKey>(3), Idx<Dept>(6)})), 2u);
}

TEST(PostprocessTest, TransferAndManufacturingSchemesNumberTheirSupplyingVertices) {
  PlanFixture f;
  for (int item = 1; item <= 3; ++item) f.add_item(item);
  f.add_transfer(1, 1, 1, 2);
  f.add_bom(1);
  f.add_bom_line(1, 1, 3, 1000);
  f.add_manufacturing(2, 2, 1, 1);
  f.postprocess();
  // The transfer gives item 1 a pair at each of departments 1 and 2. The manufacturing scheme of
  // item 2 also numbers its BOM material, item 3, at department 1.
  EXPECT_THAT(item_key_dept_pairs(f.data),
              ElementsAre(std::pair{item_uid(1), dept_uid(1)}, std::pair{item_uid(1), dept_uid(2)},
                          std::pair{item_uid(2), dept_uid(1)}, std::pair{item_uid(3), dept_uid(1)}));
}

TEST(PostprocessTest, DepartmentlessSubstitutionHoldsWhereBothItemsArePlanned) {
  PlanFixture f;
  for (int item = 1; item <= 2; ++item) f.add_item(item);
  f.add_resource(1, 1, 1, 1);
  f.add_resource(2, 1, 2, 1);
  f.add_resource(3, 2, 2, 1);
  f.add_substitution(1, 1, 2);
  f.postprocess();
  const TablesData& d = f.data;
  // The pairs are item 1 at department 1, item 1 at department 2, and item 2 at department 2.
  ASSERT_EQ(d.item_key_depts.size(), 3u);
  EXPECT_THAT(testing::positions(d.item_key_depts[0].substitution_indices1), IsEmpty());
  // A substitution without a department attaches only where both items have a pair: item 1 at
  // department 2, since item 2 is planned there too.
  EXPECT_THAT(testing::positions(d.item_key_depts[1].substitution_indices1), ElementsAre(0u));
  EXPECT_THAT(testing::positions(d.item_key_depts[2].substitution_indices1), IsEmpty());
}

struct PermanentCase {
  std::string name;
  // Adds the substitution rows of a case to the fixture before post-processing.
  std::function<void(PlanFixture&)> substitutions;
  std::vector<int> material_items;  // of the BOM lines of items 1, 2, 3, in order
  // Messages expected from the run, in order.
  std::vector<std::string> messages;
};

class PermanentSubstitutionTest : public ::testing::TestWithParam<PermanentCase> {};

TEST_P(PermanentSubstitutionTest, ReplacesMaterialsOnce) {
  PlanFixture f;
  for (int item = 1; item <= 5; ++item) f.add_item(item);
  f.add_bom(1);
  // BOM 1 gets three lines, line i consuming item i at quantity 1000.
  for (int item = 1; item <= 3; ++item) f.add_bom_line(1, item, item, 1000);
  GetParam().substitutions(f);
  f.postprocess();
  std::vector<int> materials;
  // A material is recorded only when its id, the item at material_i and the item of the key at
  // item_key_i all name the same item. A substitution must therefore update all three references
  // to count.
  for (const BomMaterial& line : f.data.bom_materials) {
    for (int item = 1; item <= 5; ++item)
      if (line.material_id == item_uid(item) && f.data.items[line.material_i].item_id == line.material_id &&
          f.data.item_keys[line.item_key_i].item_id == line.material_id)
        materials.push_back(item);
  }
  EXPECT_EQ(materials, GetParam().material_items);
  EXPECT_EQ(f.messages(), GetParam().messages);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PermanentSubstitutionTest,
    ::testing::Values(
        PermanentCase{"NotTransitive",
                      [](PlanFixture& f) {
                        f.add_substitution(1, 1, 2).is_permanent = true;
                        f.add_substitution(2, 2, 3).is_permanent = true;
                      },
                      {2, 3, 3},
                      {}},
        PermanentCase{"FirstByLineNumberWins",
                      [](PlanFixture& f) {
                        f.add_substitution(2, 1, 5).is_permanent = true;
                        f.add_substitution(1, 1, 4).is_permanent = true;
                      },
                      {4, 2, 3},
                      {"17 " + obj(2, item_uid(1))}},
        PermanentCase{"MutualSwapsBothWays",
                      [](PlanFixture& f) {
                        // A mutual permanent row swaps items 1 and 2 in both BOM lines.
                        Substitution& s = f.add_substitution(1, 1, 2);
                        s.is_permanent = true;
                        s.is_mutual = true;
                      },
                      {2, 1, 3},
                      {}},
        PermanentCase{"NotPermanentChangesNothing", [](PlanFixture& f) { f.add_substitution(1, 1, 2); },
                      {1, 2, 3},
                      {}}),
    [](const auto& info) { return info.param.name; });

TEST(PostprocessTest, StockBufferStackPopsTheEarliestFirst) {
  PlanFixture f;
  f.add_item(1);
  f.add_stock_buffer(1, 1, NaiveDateTime::from_ymd_hms(2024, 2, 1));
  f.add_stock_buffer(1, 1, NaiveDateTime::from_ymd_hms(2024, 3, 1));
  f.add_stock_buffer(1, 1, NaiveDateTime::from_ymd_hms(2024, 2, 1));
  f.postprocess();
  // The stack is popped from its end. Buffer 2 (February, added last) comes first, then buffer 0
  // (also February), and the March buffer 1 comes last.
  EXPECT_THAT(testing::positions(f.data.item_key_depts[0].minimax_buffer_indices_stack), ElementsAre(1u, 0u, 2u));
}

TEST(PostprocessTest, CurrentResourcesGetTheirTimesTypesAndSchemes) {
  PlanFixture f;
  f.params.use_stock = true;  // current purchases switched off
  f.add_item(1);
  f.add_scheme(1, 1, 1, 1);
  // The resources are added out of id order. Resource 2 is a purchase of 300, and resource 1 is a
  // stock of 500.
  f.add_resource(2, 1, 1, 2).after_qty = 300;
  f.add_resource(1, 1, 1, 1).after_qty = 500;
  f.postprocess();
  const TablesData& d = f.data;
  // Resources end up ordered by id, so resource 1, added second, is at index 0.
  const Resource& stock = d.resources_mrp[0];
  const Resource& purchase = d.resources_mrp[1];
  EXPECT_EQ(stock.resource_type_id, resource_type_uid(1));
  EXPECT_EQ(purchase.resource_type_id, resource_type_uid(2));
  // The purchase is linked to scheme 0, the only scheme of item 1 at department 1.
  EXPECT_EQ(testing::pos(purchase.mrp_scheme_i_optional), 0u);
  // Both resources share the one pair of item 1 at department 1, listed in id order.
  EXPECT_THAT(testing::positions(d.item_key_depts[0].resource_indices), ElementsAre(0u, 1u));
  // Only the stock counts in the projected stock of a buffer.
  EXPECT_EQ(d.mrp_schemes[0].qty_in_stock_for_minimax, 500);
}

TEST(PostprocessTest, NewResourceInTheInputStopsTheRun) {
  PlanFixture f;
  f.add_item(1);
  f.add_resource(42, 1, 1, 6);
  // A resource of type 6 makes post-processing exit with code 101 and a message naming its id.
  // EXPECT_EXIT runs it in a child process.
  EXPECT_EXIT(f.postprocess(), ::testing::ExitedWithCode(101), "resource_id = 42\\.");
}

TEST(PostprocessTest, LinesWithUnusableQuantitiesAreSkipped) {
  PlanFixture f;
  f.add_item(1);
  f.add_wcg(1);
  f.add_bom(1);
  f.add_bom_line(1, 1, 1, 1000, 0);
  f.add_bom_line(1, 2, 1, -1, 1);
  f.add_bom_line(1, 3, 1, 0, 1);
  f.add_route(1);
  f.add_route_op(1, 1, 60, 0);
  f.add_route_op(1, 2, -60, 1);
  f.add_route_op(1, 3, 60, 2);
  f.postprocess();
  ASSERT_EQ(f.data.bom_materials.size(), 1u);
  EXPECT_EQ(f.data.bom_materials[0].line_number, 3);
  ASSERT_EQ(f.data.route_operations.size(), 1u);
  EXPECT_EQ(f.data.route_operations[0].line_number, 3);
  // Skipped lines produce no message.
  EXPECT_THAT(f.messages(), IsEmpty());
}

}  // namespace
}  // namespace tekro
