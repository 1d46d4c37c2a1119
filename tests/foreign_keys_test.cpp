// Foreign-key resolution on small fixtures: links, reverse lists, the
// removal chain inside one pass, repeated keys, and the broken references
// of every kind of relation with the messages they raise.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/planning_fixture.h"

namespace tekro {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::batch_uid;
using testing::bom_uid;
using testing::item_uid;
using testing::obj;
using testing::PlanFixture;
using testing::route_uid;
using testing::wcg_uid;

// Two resources with batches, their lines and operations, a BOM, a route,
// a build, a scheme, a capacity, a stock buffer and a substitution, all
// consistent.
void add_consistent_plan(PlanFixture& f) {
  // Items 1 to 4 land at positions 0 to 3, and every position check in this file relies on that.
  for (int item = 1; item <= 4; ++item) f.add_item(item);
  f.add_wcg(1);
  f.add_bom(1);
  f.add_bom_line(1, 1, 2, 1000);
  f.add_bom_line(1, 2, 3, 1000);
  f.add_route(1);
  f.add_route_op(1, 1, 60, 1);
  f.add_resource(1, 1, 1, 3, 1);
  f.add_resource(2, 2, 1, 3, 2);
  // The lines of the two batches are added interleaved, so the second resource's reverse list must
  // gather rows 0 and 2 in table order.
  f.add_batch_material(2, 1, 3);
  f.add_batch_material(1, 1, 2);
  f.add_batch_material(2, 2, 4);
  f.add_batch_operation(1, 1);
  f.add_batch_operation(2, 1);
  f.add_build(1, 1, 1, 1000);
  f.add_manufacturing(1, 1, 1, 1, 1);
  f.add_capacity(1, 3);
  f.add_stock_buffer(3, 1, {});
  // Only the parent item is set, so the parent BOM link stays empty.
  f.add_substitution(1, 3, 4).parent_item_id = item_uid(1);
}

// On consistent data every forward link becomes a position, every reverse list is filled, and no
// message is raised.
TEST(ForeignKeysTest, ConsistentDataIsLinkedWithoutMessages) {
  PlanFixture f;
  add_consistent_plan(f);
  f.resolve_foreign_keys();
  const TablesData& d = f.data;
  EXPECT_THAT(f.messages(), IsEmpty());
  EXPECT_EQ(testing::pos(d.resources_mrp[1].item_i), 1u);
  EXPECT_THAT(testing::positions(d.resources_mrp[0].batch_material_indices), ElementsAre(1u));
  EXPECT_THAT(testing::positions(d.resources_mrp[1].batch_material_indices), ElementsAre(0u, 2u));
  EXPECT_THAT(testing::positions(d.resources_mrp[1].batch_operation_indices), ElementsAre(1u));
  EXPECT_THAT(testing::positions(d.boms[0].bom_material_indices), ElementsAre(0u, 1u));
  EXPECT_THAT(testing::positions(d.routes[0].route_operation_indices), ElementsAre(0u));
  EXPECT_EQ(testing::pos(d.batch_materials[2].material_i), 3u);
  EXPECT_EQ(testing::pos(d.builds[0].product_i_optional), 0u);
  EXPECT_FALSE(d.builds[0].is_incorrect);
  EXPECT_EQ(testing::pos(d.mrp_schemes_raw[0].bom_i_optional), 0u);
  EXPECT_EQ(testing::pos(d.mrp_schemes_raw[0].route_i_optional), 0u);
  EXPECT_EQ(testing::pos(d.wcg_capacities[0].wcg_i), 0u);
  EXPECT_EQ(testing::pos(d.ddmrp_stock_buffers[0].item_i), 2u);
  EXPECT_EQ(testing::pos(d.substitutions[0].parent_item_i_optional), 0u);
  EXPECT_EQ(testing::pos(d.substitutions[0].parent_bom_i_optional), std::nullopt);
  EXPECT_EQ(testing::pos(d.substitutions[0].item_i2), 3u);
}

// A missing item removes the resource that names it. In the same pass the batch operations and
// batch materials pointing at that resource go too, each table with its own message 13. A message
// names the child table, the referenced table and the missing key.
TEST(ForeignKeysTest, BatchLinesOfAResourceRemovedForItsItemGoInTheSamePass) {
  PlanFixture f;
  add_consistent_plan(f);
  f.data.resources_mrp[0].item_id = item_uid(99);  // resource of batch 1
  f.resolve_foreign_keys();
  const TablesData& d = f.data;
  EXPECT_THAT(f.messages(),
              ElementsAre("13 16:resources_mrp 16:items " + obj(2, item_uid(99)),
                          "13 16:batch_operations 16:resources_mrp " + obj(7, batch_uid(1)),
                          "13 16:batch_materials 16:resources_mrp " + obj(7, batch_uid(1))));
  // Two resources became one, three batch lines became two, and two batch operations became one.
  ASSERT_EQ(d.resources_mrp.size(), 1u);
  ASSERT_EQ(d.batch_materials.size(), 2u);
  ASSERT_EQ(d.batch_operations.size(), 1u);
  // The remaining resource's lists name the remaining rows at their new positions.
  EXPECT_THAT(testing::positions(d.resources_mrp[0].batch_material_indices), ElementsAre(0u, 1u));
  EXPECT_THAT(testing::positions(d.resources_mrp[0].batch_operation_indices), ElementsAre(0u));
  EXPECT_EQ(testing::pos(d.batch_materials[0].resource_i), 0u);
  // The former third batch line, now second, still points to item 4 at position 3.
  EXPECT_EQ(testing::pos(d.batch_materials[1].material_i), 3u);
}

// A second item 2 raises message 15 for each child table that refers to key 2. Every such link
// goes to the first row, position 1, not to the duplicate at position 4.
TEST(ForeignKeysTest, RepeatedKeyLinksToTheFirstRowWithOneMessagePerChildTable) {
  PlanFixture f;
  add_consistent_plan(f);
  f.add_item(2);  // a second item 2, at position 4
  f.resolve_foreign_keys();
  const std::string key = obj(2, item_uid(2));
  EXPECT_THAT(f.messages(), ElementsAre("15 16:resources_mrp 16:items " + key,
                                        "15 16:batch_materials 16:items " + key,
                                        "15 16:bom_materials 16:items " + key));
  EXPECT_EQ(testing::pos(f.data.resources_mrp[1].item_i), 1u);
  EXPECT_EQ(testing::pos(f.data.batch_materials[1].material_i), 1u);
  EXPECT_EQ(testing::pos(f.data.bom_materials[0].material_i), 1u);
}

// A third resource names batch 1 again. The batch lines link only to the first resource with that
// batch, the new one gets empty lists, and each line table raises message 15.
TEST(ForeignKeysTest, TwoResourcesWithOneBatchShareTheLinesOfTheFirst) {
  PlanFixture f;
  add_consistent_plan(f);
  f.add_resource(3, 3, 1, 3, 1);  // batch 1 again
  f.resolve_foreign_keys();
  const std::string key = obj(7, batch_uid(1));
  EXPECT_THAT(f.messages(), ElementsAre("15 16:batch_operations 16:resources_mrp " + key,
                                        "15 16:batch_materials 16:resources_mrp " + key));
  EXPECT_THAT(testing::positions(f.data.resources_mrp[0].batch_material_indices), ElementsAre(1u));
  EXPECT_THAT(testing::positions(f.data.resources_mrp[2].batch_material_indices), IsEmpty());
  EXPECT_THAT(testing::positions(f.data.resources_mrp[2].batch_operation_indices), IsEmpty());
}

// break_it spoils the consistent plan, messages lists in order what resolve_foreign_keys must
// raise, and check inspects the tables afterwards.
struct BrokenReferenceCase {
  std::string name;
  std::function<void(PlanFixture&)> break_it;
  std::vector<std::string> messages;
  std::function<void(const TablesData&)> check;
};

class BrokenReferenceTest : public ::testing::TestWithParam<BrokenReferenceCase> {};

// The plan is built first, then broken, and only then resolved, so each case's damage is the only
// inconsistency.
TEST_P(BrokenReferenceTest, RaisesItsMessagesAndKeepsOrRemovesTheRow) {
  PlanFixture f;
  add_consistent_plan(f);
  GetParam().break_it(f);
  f.resolve_foreign_keys();
  EXPECT_EQ(f.messages(), GetParam().messages);
  GetParam().check(f.data);
}

INSTANTIATE_TEST_SUITE_P(
    Relations, BrokenReferenceTest,
    ::testing::Values(
        BrokenReferenceCase{
            "TenBomLinesOfAMissingBomGiveOneMessage",
            [](PlanFixture& f) {
              // Ten lines naming the missing BOM 7 raise one message for that key, and all ten are
              // removed.
              for (int line = 3; line <= 12; ++line) f.add_bom_line(7, line, 2, 1000);
            },
            {"13 16:bom_materials 16:boms " + obj(4, bom_uid(7))},
            [](const TablesData& d) {
              EXPECT_EQ(d.bom_materials.size(), 2u);
              // The good BOM's reverse list still holds only its two original lines.
              EXPECT_THAT(testing::positions(d.boms[0].bom_material_indices), ElementsAre(0u, 1u));
            }},
        BrokenReferenceCase{
            "AllZeroBatchIdNeverMatchesAResourceWithoutBatch",
            [](PlanFixture& f) {
              f.add_resource(3, 3, 1, 1);  // stock, no batch
              // This line carries a default Uid as its batch key. The resource added without a
              // batch does not take it, so the line is reported and removed, leaving three.
              f.add_batch_material(0, 9, 2).batch_id = Uid{};
            },
            {"13 16:batch_materials 16:resources_mrp " + obj(7, Uid{})},
            [](const TablesData& d) {
              EXPECT_EQ(d.batch_materials.size(), 3u);
              EXPECT_THAT(testing::positions(d.resources_mrp[2].batch_material_indices), IsEmpty());
            }},
        BrokenReferenceCase{
            "BuildWithMissingProductStaysIncorrect",
            [](PlanFixture& f) {
              // Build 2 names the missing item 77, so it is kept but marked incorrect, with no
              // product link. Build 3 has no product at all and raises nothing.
              f.add_build(2, 77, 1, 5000);
              f.add_build(3, std::nullopt, 1, 0, 3);
            },
            {"13 16:builds 16:items " + obj(2, item_uid(77))},
            [](const TablesData& d) {
              ASSERT_EQ(d.builds.size(), 3u);
              EXPECT_TRUE(d.builds[1].is_incorrect);
              EXPECT_EQ(testing::pos(d.builds[1].product_i_optional), std::nullopt);
              EXPECT_FALSE(d.builds[2].is_incorrect) << "a build without a product is not incorrect";
            }},
        BrokenReferenceCase{
            "SchemeWithMissingBomAndRouteStaysSchemeWithMissingItemGoes",
            [](PlanFixture& f) {
              // The scheme with missing BOM 8 and route 8 is kept with both links empty. The
              // scheme naming missing item 88 is removed, leaving two rows.
              f.add_manufacturing(2, 2, 1, 8, 8);
              f.add_scheme(3, 88, 1, 1);
            },
            {"13 16:mrp_schemes_raw 16:boms " + obj(4, bom_uid(8)),
             "13 16:mrp_schemes_raw 16:routes " + obj(5, route_uid(8)),
             "13 16:mrp_schemes_raw 16:items " + obj(2, item_uid(88))},
            [](const TablesData& d) {
              ASSERT_EQ(d.mrp_schemes_raw.size(), 2u);
              EXPECT_EQ(testing::pos(d.mrp_schemes_raw[1].bom_i_optional), std::nullopt);
              EXPECT_EQ(testing::pos(d.mrp_schemes_raw[1].route_i_optional), std::nullopt);
            }},
        BrokenReferenceCase{
            "StockBufferWithMissingItemGoes",
            [](PlanFixture& f) { f.add_stock_buffer(66, 1, {}); },
            {"13 16:ddmrp_stock_buffers 16:items " + obj(2, item_uid(66))},
            [](const TablesData& d) { EXPECT_EQ(d.ddmrp_stock_buffers.size(), 1u); }},
        BrokenReferenceCase{
            "SubstitutionWithMissingParentAndFirstItem",
            [](PlanFixture& f) { f.add_substitution(2, 55, 3).parent_item_id = item_uid(44); },
            {"13 16:substitutions 16:items " + obj(2, item_uid(44)),
             "13 16:substitutions 16:items " + obj(2, item_uid(55))},
            [](const TablesData& d) { EXPECT_EQ(d.substitutions.size(), 1u); }},
        BrokenReferenceCase{
            "WithoutWorkCentreGroupsEveryOperationAndCapacityGoes",
            [](PlanFixture& f) { f.data.wcgs.clear(); },
            {"13 16:batch_operations 16:wcgs " + obj(15, wcg_uid(1)),
             "13 16:route_operations 16:wcgs " + obj(15, wcg_uid(1)),
             "13 16:wcg_capacities 16:wcgs " + obj(15, wcg_uid(1))},
            [](const TablesData& d) {
              // With the work-centre group table empty, every batch operation, route operation and
              // capacity is removed, and the reverse lists of resources and routes end up empty.
              EXPECT_THAT(d.batch_operations, IsEmpty());
              EXPECT_THAT(d.route_operations, IsEmpty());
              EXPECT_THAT(d.wcg_capacities, IsEmpty());
              EXPECT_THAT(testing::positions(d.resources_mrp[0].batch_operation_indices), IsEmpty());
              EXPECT_THAT(testing::positions(d.routes[0].route_operation_indices), IsEmpty());
            }}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tekro
