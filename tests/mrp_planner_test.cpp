// The MRP on small fixtures: dependency layers with a cycle cut, the
// netting arithmetic, consolidation and growth, the pass limit, unusable
// schemes, the explosion of new and current batches and of transfers,
// resource operations, dates at the ends of the calendar, quantities and ids
// at the ends of their range, and the same result on a second run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/fixed_point.h"
#include "params/plan_sections.h"
#include "planners/aps/aps_planner.h"
#include "planners/mrp/mrp_planner.h"
#include "support/captured_log.h"
#include "support/mrp_fixture.h"
#include "planning_data/resource_row.h"
#include "planning_data/mrp_records.h"

namespace tekro {

// Readable dates in failure output.
void PrintTo(const NaiveDateTime& value, std::ostream* out) { *out << value.to_string(); }

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::dept_uid;
using testing::external_rows_text;
using testing::item_uid;
using testing::DAY1;
using testing::day;
using testing::MrpRunFixture;
using testing::UNIT;

// ---- dependency layers ----------------------------------------------------

struct LayerCase {
  // The test suffix, used as the instantiated test's name.
  const char* name;
  // Fills the fixture with items, schemes, stock, resources and builds before the run.
  void (*setup)(MrpRunFixture&);
  // Expected `f.layers()`: item numbers by layer, from the top down.
  std::vector<std::vector<int>> layers;
  std::vector<int> cycle_items;  // message 12, empty: none
};

// Each setup is a captureless lambda, so it converts to the plain function pointer in LayerCase.
const LayerCase LAYER_CASES[] = {
    {"ComponentSitsBelowEveryUser",
     [](MrpRunFixture& f) {
       // Item 3 is used by both 1 and 2, so it goes below 2 and not beside it.
       for (int i : {1, 2, 3}) f.add_item(i);
       f.make(1, {{2, 1}, {3, 1}});
       f.make(2, {{3, 1}});
       f.purchase(3, 3);
       f.build(1, 1, 1, DAY1);
     },
     {{1}, {2}, {3}},
     {}},
    {"ShortChainEndsInTheLastLayerToo",
     [](MrpRunFixture& f) {
       // Item 4 sits directly above 5 but shares a layer with 3, and 5, the component of both
       // chains, is alone in the last layer.
       for (int i : {1, 2, 3, 4, 5}) f.add_item(i);
       f.make(1, {{2, 1}});
       f.make(2, {{3, 1}});
       f.make(3, {{5, 1}});
       f.make(4, {{5, 1}});
       f.purchase(5, 5);
       f.build(1, 1, 1, DAY1);
       f.build(2, 4, 1, DAY1);
     },
     {{1}, {2}, {3, 4}, {5}},
     {}},
    {"SelfListingBomIsCut",
     [](MrpRunFixture& f) {
       // A BOM that lists its own item yields message 12 with the item twice.
       f.add_item(1);
       f.make(1, {{1, 1}});
       f.build(1, 1, 1, DAY1);
     },
     {{1}},
     {1, 1}},
    // The build tree sees no cycle here: it closes through a current batch.
    {"TwoStepCycleDropsTheClosingEdge",
     [](MrpRunFixture& f) {
       // Resource 1 is a current batch of item 2 with a material line of item 1, so 2 depends on 1
       // while 1 is made of 2. The cycle is reported as 2, 1, 2 and the layers keep 1 above 2.
       f.add_item(1);
       f.add_item(2);
       f.make(1, {{2, 1}});
       f.purchase(2, 2);
       f.add_resource(1, 2, 1, 3, 1);
       f.add_batch_material(1, 1, 1);
       f.build(1, 1, 1, DAY1);
     },
     {{1}, {2}},
     {2, 1, 2}},
    {"SubstitutesShareALayer",
     [](MrpRunFixture& f) {
       // Item 3 can replace 2, so it is placed in 2's layer.
       for (int i : {1, 2, 3}) f.add_item(i);
       f.make(1, {{2, 1}});
       f.purchase(2, 2);
       f.purchase(3, 3);
       f.add_substitution(1, 2, 3);
       f.build(1, 1, 1, DAY1);
     },
     {{1}, {2, 3}},
     {}},
    {"UnreachedItemHasNoLayer",
     [](MrpRunFixture& f) {
       // Item 2 has a scheme and stock but no requirement reaches it, so it gets no layer.
       f.add_item(1);
       f.add_item(2);
       f.purchase(1, 1);
       f.purchase(2, 2);
       f.stock(1, 2, 5);
       f.build(1, 1, 1, DAY1);
     },
     {{1}},
     {}},
    {"CurrentTransferDependsOnItsSourceDepartment",
     [](MrpRunFixture& f) {
       // Item 1 appears in two layers, once for department 1 and once for department 2, the source
       // of its current transfer.
       f.add_item(1);
       f.add_transfer(1, 1, 1, 2);
       f.purchase(2, 1, 2);
       Resource& t = f.add_resource(1, 1, 1, 4);
       t.source_dept_id = dept_uid(2);
       t.before_qty = t.after_qty = 5 * UNIT;
       f.build(1, 1, 5, DAY1);
     },
     {{1}, {1}},
     {}},
    // A transfer with nowhere else to come from is no cycle, so the real
    // one (which only the graph sees) is reported, although the transfer's
    // vertex is searched first.
    {"TransferWithoutSourceLeavesTheRealCycleReported",
     [](MrpRunFixture& f) {
       // Build 2 puts item 2 on top, and items 1 and 3 share the layer below it; the reported
       // cycle is 3, 2, 3.
       for (int i : {1, 2, 3}) f.add_item(i);
       f.purchase(1, 1);
       f.make(2, {{3, 1}});
       f.purchase(3, 3);
       Resource& t = f.add_resource(1, 1, 1, 4);
       t.before_qty = t.after_qty = 5 * UNIT;
       f.add_resource(2, 3, 1, 3, 1);
       f.add_batch_material(1, 1, 2);
       f.build(1, 1, 5, DAY1);
       f.build(2, 2, 1, DAY1);
     },
     {{2}, {1, 3}},
     {3, 2, 3}},
};

class LayerTest : public ::testing::TestWithParam<LayerCase> {};

// Keeps only the messages with code 12, either bare or followed by a space.
TEST_P(LayerTest, LayersAndCycleMessage) {
  MrpRunFixture f;
  GetParam().setup(f);
  f.run();
  EXPECT_EQ(f.layers(), GetParam().layers);
  std::vector<std::string> cycles;
  for (const std::string& m : f.messages())
    if (m.rfind("12 ", 0) == 0 || m == "12") cycles.push_back(m);
  if (GetParam().cycle_items.empty()) {
    EXPECT_THAT(cycles, IsEmpty());
  } else {
    // The expected text is "12 items:" followed by the item uids, joined by commas and in the
    // case's order.
    std::string expected = "12 items:";
    for (size_t k = 0; k < GetParam().cycle_items.size(); ++k)
      expected += (k ? "," : "") + item_uid(GetParam().cycle_items[k]).to_string();
    EXPECT_THAT(cycles, ElementsAre(expected));
  }
}

// Names each instance after its case, so a failure shows which graph broke.
INSTANTIATE_TEST_SUITE_P(Graphs, LayerTest, ::testing::ValuesIn(LAYER_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- netting ----------------------------------------------------------------

struct EpsCase {
  // Tolerance in raw quantity units, within which a remainder or a leftover is snapped.
  int64_t eps;
  // Raw quantity of the single build's requirement.
  int64_t required;
  int64_t free;
  std::string reserve;  // requirement qty / resource qty of the stock reserve
  // The stock's `after_qty` after the run.
  int64_t left_on_stock;
  int64_t new_purchase;  // free quantity the new purchase got (0: none made)
};

class EpsTest : public ::testing::TestWithParam<EpsCase> {};

TEST_P(EpsTest, RemainderAndFreeQuantitySnapWithinEps) {
  const EpsCase& c = GetParam();
  MrpRunFixture f;
  f.params.eps_qty = c.eps;
  f.add_item(1);
  f.purchase(1, 1);
  // `stock_qty` takes a raw quantity, while `stock` takes whole units (compare the -5 * UNIT check
  // below).
  f.stock_qty(1, 1, c.free);
  f.add_build(1, 1, 1, c.required).due_date = DAY1;
  f.run();
  EXPECT_EQ(f.reserves().at(0), "1 1 " + c.reserve);
  EXPECT_EQ(f.data.resources_mrp[0].after_qty, c.left_on_stock);
  // The purchase, if one was made, is the second resource; with none, 0 is expected.
  const int64_t made = f.data.resources_mrp.size() > 1 ? f.data.resources_mrp[1].before_qty : 0;
  EXPECT_EQ(made, c.new_purchase);
  EXPECT_EQ(f.data.requirements_mrp[0].problem_qty, 0);
}

// Traces for 1003 required: with eps 5, a 3 shortfall against 1000 free is snapped and the stock
// covers it alone, and 2 left of 1005 is snapped to 0. A 10 shortfall is above eps, so 10 is
// bought. With eps 0, 3 is bought, and the 2 left of 1005 stays on stock.
INSTANTIATE_TEST_SUITE_P(Cases, EpsTest,
                         ::testing::Values(EpsCase{5, 1003, 1000, "1003/1000", 0, 0},
                                           EpsCase{5, 1003, 1005, "1003/1005", 0, 0},
                                           EpsCase{5, 1010, 1000, "1000/1000", 0, 10},
                                           EpsCase{0, 1003, 1000, "1000/1000", 0, 3},
                                           EpsCase{0, 1003, 1005, "1003/1003", 2, 0}));

TEST(MrpNettingTest, NegativeStockIsUsedUpAndTheNextStockServes) {
  MrpRunFixture f;
  f.add_item(1);
  f.purchase(1, 1);
  f.stock(1, 1, -5);
  f.stock(2, 1, 3);
  f.build(1, 1, 2, DAY1);
  f.run();
  // Stock 1 (at -5) takes nothing; stock 2 covers both units.
  EXPECT_THAT(f.reserves(), ElementsAre("1 2 2000/2000"));
  EXPECT_EQ(f.data.resources_mrp[0].after_qty, -5 * UNIT);  // the input stays as read
  EXPECT_EQ(f.data.requirements_mrp[0].problem_qty, 0);
}

// Requirement 1 is covered by the new batch of item 1. Item 2 needs 5: the 6 units of item 3 cover
// 3 of them at two for one, and a purchase of item 2 brings the other 2.
TEST(MrpNettingTest, SubstituteCoversWithItsCoefficientAndStopsAtACurrentPurchase) {
  MrpRunFixture f;
  for (int i : {1, 2, 3}) f.add_item(i);
  f.make(1, {{2, 1}});
  f.purchase(2, 2);
  f.purchase(3, 3);
  f.add_substitution(1, 2, 3, 2000);  // two of item 3 replace one of item 2
  f.stock(1, 3, 6);
  f.build(1, 1, 5, DAY1);
  f.run();
  // Item 2: 3 units from the substitute's 6, the rest from a new purchase.
  EXPECT_THAT(f.reserves(), ElementsAre("1 2 5000/5000", "2 1 3000/6000", "2 3 2000/2000"));
  EXPECT_EQ(f.data.resources_mrp[0].after_qty, 0);
}

// ---- substitutes bound to a parent -------------------------------------------

// Products 1, 2 and 3 are each made (by BOMs 1, 2, 3) of one unit of
// component 10, which may be replaced by items 11 to 14 from stock. The rows,
// in line order, are bound to a parent item, a parent BOM, no parent, and
// both; a requirement takes the first row that applies below its parent
// and has stock left.
void parent_bound_substitutes(MrpRunFixture& f) {
  for (int i : {1, 2, 3, 10, 11, 12, 13, 14}) f.add_item(i);
  for (int p : {1, 2, 3}) f.make(p, {{10, 1}});
  for (int i : {10, 11, 12, 13, 14}) f.purchase(i, i);
  f.add_substitution(1, 10, 11).parent_item_id = item_uid(2);
  f.add_substitution(2, 10, 12).parent_bom_id = testing::bom_uid(1);
  f.add_substitution(3, 10, 13);
  f.add_substitution(4, 10, 14).parent_item_id = item_uid(1);
  // This row names parent item 3 with BOM 2, but product 3 is made by BOM 3, so it never applies.
  Substitution& other_bom = f.add_substitution(5, 10, 11);  // product 3 is made by BOM 3
  other_bom.parent_item_id = item_uid(3);
  other_bom.parent_bom_id = testing::bom_uid(2);
  Substitution& both = f.add_substitution(6, 10, 14);
  both.parent_item_id = item_uid(3);
  both.parent_bom_id = testing::bom_uid(3);
  f.stock(1, 11, 5);
  f.stock(2, 12, 3);
  f.stock(3, 13, 6);
  f.stock(4, 14, 10);
  // A build of component 10 itself has no parent, so only the unbound row 3 can apply to it.
  f.build(1, 10, 1, day(1));  // no parent: only the unbound row
  f.build(2, 1, 9, day(2));
  f.build(3, 2, 4, day(3));
  f.build(4, 3, 5, day(4));
}

// "parent item -> covering item units" per reserve of component 10; parent
// 0 for the requirement without one.
std::vector<std::string> component_cover(const MrpRunFixture& f) {
  // Maps a uid back to its fixture number from 1 to 20, or to 0 when none matches.
  auto number = [](const Uid& id) {
    for (int k = 1; k <= 20; ++k)
      if (id == item_uid(k)) return k;
    return 0;
  };
  std::vector<std::string> lines;
  for (const Reserve& r : f.data.reserves_mrp) {
    // Requirement and resource ids are 1-based, so the index is id - 1.
    const Requirement& req = f.data.requirements_mrp[size_t(r.requirement_id - 1)];
    if (number(req.item_id) != 10) continue;
    // The parent is the item of the requirement's parent resource, or 0 when there is none.
    const int parent =
        req.parent_resource_i_optional ? number(f.data.resources_mrp[*req.parent_resource_i_optional].item_id) : 0;
    lines.push_back(fmt::format("{} -> {} {}", parent,
                                number(f.data.resources_mrp[size_t(r.resource_id - 1)].item_id),
                                r.resource_qty / UNIT));
  }
  return lines;
}

TEST(MrpSubstituteTest, FirstRowThatAppliesBelowTheParentWinsInLineOrder) {
  MrpRunFixture f;
  parent_bound_substitutes(f);
  f.run();
  // Stock trace: item 13 has 6, build 1 takes 1 and product 1 takes 5. Product 1 needs 9: row 2
  // (BOM 1) gives 3 of item 12, row 3 gives 5 of 13, and row 4 gives 1 of 14. Product 2 takes 4 of
  // item 11 through row 1. Product 3 needs 5: row 3 is empty, row 5 has the wrong BOM, and row 6
  // gives 5 of 14.
  EXPECT_THAT(component_cover(f), ElementsAre("0 -> 13 1",                           // line 3
                                              "1 -> 12 3", "1 -> 13 5", "1 -> 14 1",  // lines 2, 3, 4
                                              "2 -> 11 4",                           // line 1
                                              "3 -> 14 5"));                         // line 6, not 3 (empty) nor 5
  // Item 11 had 5 and row 1 took 4, so the 1 left shows that row 5 took nothing.
  EXPECT_EQ(f.data.resources_mrp[0].after_qty, 1 * UNIT);  // item 11: line 5 took nothing
}

// A substitute of an item by itself replaces nothing: the row is dropped
// before the netting, also when it is bound to another parent, and the
// material is supplied by its own scheme.
TEST(MrpSubstituteTest, RowOfAnItemByItselfIsDroppedWhateverItsParent) {
  MrpRunFixture f;
  for (int i : {1, 2, 10}) f.add_item(i);
  f.make(1, {{10, 1}});
  f.purchase(10, 10);
  f.add_substitution(1, 10, 10).parent_item_id = item_uid(2);
  f.build(1, 1, 1, day(1));
  f.run();
  // The substitution list itself is emptied, not only skipped at netting time.
  EXPECT_TRUE(f.data.substitutions.empty());
  for (const Requirement& req : f.data.requirements_mrp) EXPECT_EQ(req.problem_qty, 0);
}

// ---- consolidation and growth ----------------------------------------------

struct ConsolidationCase {
  const char* name;
  int32_t order_policy;
  int32_t period_days;
  // The second build's due day; the first build is always due on day 1.
  int second_due_day;
  // Expected `f.resources()`: each new resource's name, then before/reserved/after.
  std::vector<std::string> resources;
};

class ConsolidationTest : public ::testing::TestWithParam<ConsolidationCase> {};

TEST_P(ConsolidationTest, NewResourceGrowsInsideItsWindow) {
  const ConsolidationCase& c = GetParam();
  MrpRunFixture f;
  f.add_item(1);
  MrpSchemeRaw& s = f.purchase(1, 1);
  s.order_policy = c.order_policy;
  // The window length is given in days and stored in seconds.
  s.consolidation_period_secs = c.period_days * 86400;
  f.build(1, 1, 10, day(1));
  f.build(2, 1, 5, day(c.second_due_day));
  f.run();
  EXPECT_EQ(f.resources(), c.resources);
  // Both requirements are covered and the first resource ends at the window start.
  EXPECT_EQ(f.data.requirements_mrp[1].problem_qty, 0);
  EXPECT_EQ(f.data.resources_mrp[0].end_date, day(1));
}

// With a 7-day window from day 1, day 4 falls inside it and grows the first resource to 15 units.
// Day 8 is exactly 7 days later and gets its own resource. Policy 3 keeps the two apart even on
// the same day.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsolidationTest,
    ::testing::Values(ConsolidationCase{"InsideTheWindow", 1, 7, 4, {"нз00000001 15000/15000/0"}},
                      ConsolidationCase{"AtTheWindowEnd", 1, 7, 8,
                                        {"нз00000001 10000/10000/0", "нз00000002 5000/5000/0"}},
                      ConsolidationCase{"NoConsolidationPolicy", 3, 7, 1,
                                        {"нз00000001 10000/10000/0", "нз00000002 5000/5000/0"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds with a split id form their own consolidation group: the split
// build gets a resource of its own, and the builds around it still share one.
TEST(MrpConsolidationTest, SplitBuildKeepsItsOwnGroup) {
  MrpRunFixture f;
  f.add_item(1);
  f.purchase(1, 1).consolidation_period_secs = 7 * 86400;
  f.build(1, 1, 10, day(1));
  f.build(2, 1, 5, day(2)).consolidation_split_id = testing::batch_uid(9);
  f.build(3, 1, 3, day(3));
  f.build(4, 1, 2, day(4)).consolidation_split_id = testing::batch_uid(9);
  f.run();
  // Builds 1 and 3 (no split id) share 10 + 3 units, and builds 2 and 4 (split id 9) share 5 + 2.
  EXPECT_THAT(f.resources(), ElementsAre("нз00000001 13000/13000/0", "нз00000002 7000/7000/0"));
  for (const Requirement& req : f.data.requirements_mrp) EXPECT_EQ(req.problem_qty, 0);
}

TEST(MrpGrowthTest, MultiplicityRoundsUpAndTheRestServesTheNextRequirement) {
  MrpRunFixture f;
  f.add_item(1);
  MrpSchemeRaw& s = f.purchase(1, 1);
  s.size_constraints.multiplicity_qty = 4 * UNIT;
  f.build(1, 1, 3, day(1));
  f.build(2, 1, 1, day(2));
  f.run();
  // 3 units are rounded up to the multiple of 4, and the unit left over covers build 2 without a
  // second purchase.
  EXPECT_THAT(f.resources(), ElementsAre("нз00000001 4000/4000/0"));
  EXPECT_THAT(f.reserves(), ElementsAre("1 1 3000/3000", "2 1 1000/1000"));
}

TEST(MrpGrowthTest, TechnicalLossEqualToTheMaximumIsAnUnusableScheme) {
  MrpRunFixture f;
  f.add_item(1);
  MrpSchemeRaw& s = f.purchase(1, 1);
  s.size_constraints.max_qty = 5 * UNIT;
  s.size_constraints.tech_loss_qty = 5 * UNIT;
  f.build(1, 1, 2, day(1));
  f.run();
  EXPECT_THAT(f.resources(), IsEmpty());
  // Requirement strings are "item@department quantity problem-quantity": here all 2000 stay
  // uncovered.
  EXPECT_THAT(f.requirements(), ElementsAre("1@1 2000 2000"));
  EXPECT_TRUE(f.data.requirements_mrp[0].is_incorrect);
  EXPECT_THAT(f.messages(), ElementsAre(fmt::format("1 2:{} 19:{} 18:{}", item_uid(1).to_string(),
                                                    Uid{}.to_string(), dept_uid(1).to_string())));
}

struct GrowCase {
  const char* name;
  // Set directly on the scheme after postprocessing, so no cleaning touches them.
  NewResourceSizeConstraints constraints;  // as cleaned
  int64_t percent_multiplier;
  // Each value is passed to one `grow_resource_constrained` call, in order.
  std::vector<int64_t> desires;  // one growth call each
  std::string after;             // before/reserved/after/loss
  bool growth_allowed;
};

class GrowTest : public ::testing::TestWithParam<GrowCase> {};

TEST_P(GrowTest, BatchSizing) {
  const GrowCase& c = GetParam();
  MrpRunFixture f;
  f.params.tech_loss_percent_multiplier = c.percent_multiplier;
  f.add_item(1);
  f.purchase(1, 1);
  // The scheme data is prepared and the resource state created before a resource can be made; the
  // constraints are then overwritten on the prepared scheme.
  f.postprocess();
  create_resources_mrp_state(f.data);
  f.data.mrp_schemes[0].size_constraints = c.constraints;
  // Returns the new resource's index on success; any other alternative fails the test.
  auto made = create_empty_resource_mrp(f.data, 0, Uid{}, DAY1, ResourceBasis{});
  ASSERT_TRUE(std::holds_alternative<size_t>(made));
  const size_t res_i = std::get<size_t>(made);
  for (int64_t desire : c.desires) grow_resource_constrained(f.data, f.params, res_i, desire);
  const Resource& r = f.data.resources_mrp[res_i];
  EXPECT_EQ(fmt::format("{}/{}/{}/{}", r.before_qty, r.reserved_qty, r.after_qty, r.tech_loss_qty), c.after);
  EXPECT_EQ(f.data.resources_mrp_state[res_i].is_growth_allowed, c.growth_allowed);
  // The scheme's stock figure for minimax follows the resource's free quantity after every growth.
  EXPECT_EQ(f.data.mrp_schemes[0].qty_in_stock_for_minimax, r.after_qty);
}

// FivePercentLoss: a desire of 95 with a 5 % loss makes 100, and the 5 lost count as reserved.
// ByZeroAtAMultiple: 5 already meets the multiple, so a zero desire switches growth off.
// AtTheMaximum: 30 is capped at 20 and growth stops. MinimumAboveMaximum: the minimum of 30 wins
// over the maximum of 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, GrowTest,
    ::testing::Values(
        GrowCase{"FivePercentLoss", {0, 1000, 10, 0, 5}, 1, {95}, "100/5/95/5", true},
        GrowCase{"ByZeroToTheMultiplicity", {0, 1000, 5, 3, 0}, 1, {0}, "5/3/2/3", true},
        GrowCase{"ByZeroAtAMultipleSwitchesOff", {0, 1000, 5, 0, 0}, 1, {5, 0}, "5/0/5/0", false},
        GrowCase{"AtTheMaximumSwitchesOff", {0, 20, 5, 0, 0}, 1, {30, 10}, "20/0/20/0", false},
        GrowCase{"MinimumCoversTheDesire", {50, 1000, 1, 0, 0}, 1, {10}, "50/0/50/0", true},
        GrowCase{"MinimumAboveMaximumStopsAtTheMinimum", {30, 20, 10, 0, 0}, 1, {5, 5}, "30/0/30/0", false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- shortfalls -------------------------------------------------------------

TEST(MrpShortfallTest, PassLimitLeavesTheRestAsProblemQuantity) {
  MrpRunFixture f;
  f.params.temp_errors = true;
  f.add_item(1);
  f.purchase(1, 1);
  // 250 stocks of 1 raw unit each against one requirement of 300.
  for (int32_t id = 1; id <= 250; ++id) f.stock_qty(id, 1, 1);
  f.add_build(1, 1, 1, 300).due_date = DAY1;
  f.run();
  // Only 199 reserves are made before the pass limit, and the 101 left are recorded as the problem
  // quantity.
  EXPECT_EQ(f.data.reserves_mrp.size(), 199u);
  EXPECT_THAT(f.requirements(), ElementsAre("1@1 300 101"));
}

// At the pass limit the last pass of a piece makes a resource that nothing
// uses: 1,000 against lots of at most 5 make 100 resources, of which 99 are
// used. The last one is dated at the requirement and laid out like the
// others, while its quantity stays uncovered and surplus.
struct PassLimitCase {
  const char* name;
  bool manufactured;
  size_t operations;  // of the last resource
};

class PassLimitTest : public ::testing::TestWithParam<PassLimitCase> {};

TEST_P(PassLimitTest, TheUnusedLastResourceIsDatedAtItsRequirement) {
  const PassLimitCase& c = GetParam();
  MrpRunFixture f;
  f.params.use_routes = true;
  f.add_item(1);
  f.add_item(2);
  f.add_wcg(1);
  f.add_route(1);
  f.add_route_op(1, 1, 60, 1);
  // The same sizing either for a purchase or for a batch made of item 2.
  MrpSchemeRaw& s = c.manufactured ? f.make(1, {{2, 1}}) : f.purchase(1, 1);
  s.route_id = testing::route_uid(1);
  s.leadtime_secs = 86400;
  s.size_constraints.max_qty = 5 * UNIT;
  f.purchase(2, 2);
  f.build(1, 1, 1000, DAY1);
  f.run();
  // The product's resources come first, before the material's purchases.
  const size_t last = 99;
  ASSERT_GT(f.data.resources_mrp.size(), last);
  EXPECT_EQ(f.data.resources_mrp[last].item_id, testing::item_uid(1));
  // Whatever follows resource 99 is not item 1, so item 1 has exactly 100 resources.
  EXPECT_TRUE(f.data.resources_mrp.size() == last + 1 || f.data.resources_mrp[last + 1].item_id != testing::item_uid(1));
  // 99 used lots of 5 units cover 495000 of 1000000, which leaves 505000 as the problem quantity.
  EXPECT_EQ(f.requirements().front(), "1@1 1000000 505000");
  EXPECT_FALSE(f.data.resources_mrp_state[last].is_used_without_force_use);
  EXPECT_EQ(f.data.resources_mrp[last].end_date, DAY1);
  EXPECT_EQ(f.data.resources_mrp[last].begin_date, f.data.resources_mrp[0].begin_date);
  // A purchase gets no operations; a batch gets one per route line, and the route has one line.
  EXPECT_EQ(f.data.resources_mrp_state[last].resource_operation_indices.size(), c.operations);
  EXPECT_THAT(f.resources()[last], ::testing::EndsWith(" 5000/0/5000"));
}

INSTANTIATE_TEST_SUITE_P(Cases, PassLimitTest,
                         ::testing::Values(PassLimitCase{"Purchase", false, 0}, PassLimitCase{"Batch", true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MrpShortfallTest, QuantityAboveTheSupportedRangeIsAShortfall) {
  MrpRunFixture f;
  f.add_item(1);
  f.purchase(1, 1);
  // Two requirements above the supported range: one just past MAX_QTY and one at INT64_MAX.
  f.add_build(1, 1, 1, MAX_QTY + 5000).due_date = DAY1;
  f.add_build(2, 1, 1, INT64_MAX).due_date = DAY1;
  f.run();
  // Each piece carries MAX_QTY; the rest is no one's, and it shows.
  EXPECT_THAT(f.requirement_pieces(), ElementsAre(fmt::format("1 1 {}/{}", MAX_QTY + 5000, MAX_QTY),
                                                  fmt::format("2 2 {}/{}", INT64_MAX, MAX_QTY)));
  // The first requirement leaves 5000 uncovered, which is its quantity minus the MAX_QTY its piece
  // carries.
  EXPECT_THAT(f.requirements(),
              ElementsAre(fmt::format("1@1 {} 5000", MAX_QTY + 5000), fmt::format("1@1 {} {}", INT64_MAX, MAX_QTY)));
}

TEST(MrpShortfallTest, CurrentResourcesOnlySchemeLeavesTheRestSilently) {
  MrpRunFixture f;
  f.add_item(1);
  // Scheme type 6 adds no new resources, so only the 40 on stock cover the requirement.
  f.add_scheme(1, 1, 1, 6);
  f.stock_qty(1, 1, 40);
  f.add_build(1, 1, 1, 100).due_date = DAY1;
  f.run();
  // 60 stay uncovered, with no message and without marking the requirement incorrect.
  EXPECT_THAT(f.requirements(), ElementsAre("1@1 100 60"));
  EXPECT_FALSE(f.data.requirements_mrp[0].is_incorrect);
  EXPECT_THAT(f.messages(), IsEmpty());
}

TEST(MrpShortfallTest, RequirementWithoutSchemeIsIncorrect) {
  MrpRunFixture f;
  f.add_item(1);
  f.add_item(2);
  f.make(1, {{2, 1}});
  f.build(1, 1, 1, DAY1);
  f.run();
  // Item 2 has no scheme, so its whole requirement of 1000 stays uncovered.
  EXPECT_THAT(f.requirements(), ElementsAre("1@1 1000 0", "2@1 1000 1000"));
  EXPECT_TRUE(f.data.requirements_mrp[1].is_incorrect);
}

// ---- explosion --------------------------------------------------------------

TEST(MrpExplosionTest, SharesOfANewBatchAddUpExactly) {
  MrpRunFixture f;
  f.add_item(1);
  f.add_item(2);
  // A one-day window puts all three builds into one batch, and each unit of item 1 takes 2 of item
  // 2.
  f.make(1, {{2, 2}}).consolidation_period_secs = 86400;
  f.purchase(2, 2);
  f.add_build(1, 1, 1, 333).due_date = DAY1;
  f.add_build(2, 1, 1, 333).due_date = DAY1;
  f.add_build(3, 1, 1, 334).due_date = DAY1;
  f.run();
  EXPECT_THAT(f.requirements(), ElementsAre("1@1 333 0", "1@1 333 0", "1@1 334 0", "2@1 2000 0"));
  // The batch's 2000 of item 2 is split by the builds' shares: 666 + 666 + 668, and the last piece
  // takes the rest so the sum is exact.
  EXPECT_THAT(f.requirement_pieces(),
              ElementsAre("1 1 333/333", "2 2 333/333", "3 3 334/334", "4 1 666/666", "4 2 666/666", "4 3 668/668"));
  const RequirementPiece& p = f.data.requirement_pieces[3];
  EXPECT_EQ(p.basis_resource_id, 1);
  EXPECT_EQ(p.basis_resource_piece_id, 1);
  EXPECT_EQ(p.mrp_level, 2);
  // Shares written with the pieces, 100 % being 100 * piece_percent_multiplier.
  set_requirement_piece_percents(f.data, f.params);
  set_resource_piece_percents(f.data, f.params);
  std::vector<int64_t> percents;
  for (size_t k = 3; k < 6; ++k) percents.push_back(*f.data.requirement_pieces[k].piece_percent);
  for (size_t k = 0; k < 3; ++k) percents.push_back(*f.data.resource_pieces[k].piece_percent);
  // 10000 is 100 %, so 3330 + 3330 + 3340 adds up exactly, both for the component pieces and for
  // the resource's pieces.
  EXPECT_THAT(percents, ElementsAre(3330, 3330, 3340, 3330, 3330, 3340));
}

TEST(MrpExplosionTest, TechnicalLossGetsItsOwnPieceAndComponentShare) {
  MrpRunFixture f;
  f.add_item(1);
  f.add_item(2);
  f.make(1, {{2, 1}}).size_constraints.tech_loss_qty = 50;
  f.purchase(2, 2);
  f.add_build(1, 1, 1, 1000).due_date = DAY1;
  f.run();
  // A loss of 50 on the batch raises it to 1050 for a requirement of 1000.
  EXPECT_EQ(f.resources().at(0), "нп00000001 1050/1050/0");
  // The loss is carried by a resource piece of its own, marked -4, next to the piece of 1000.
  EXPECT_THAT(f.resource_pieces(), ::testing::IsSupersetOf({"1 1 1000", "1 -4 50"}));
  // The component's requirement repeats the split: 1000 for the product's piece and 50 under the
  // same -4 mark.
  EXPECT_THAT(f.requirement_pieces(), ElementsAre("1 1 1000/1000", "2 1 1000/1000", "2 -4 50/50"));
  EXPECT_EQ(f.data.reserves_mrp[0].tech_loss_qty, 50);
}

TEST(MrpExplosionTest, CurrentTransferExplodesToItsSourceDepartment) {
  MrpRunFixture f;
  f.add_item(1);
  f.add_transfer(1, 1, 1, 2);
  f.purchase(2, 1, 2);
  Resource& t = f.add_resource(7, 1, 1, 4);
  t.source_dept_id = dept_uid(2);
  t.before_qty = t.after_qty = 5 * UNIT;
  t.end_date = DAY1;
  f.build(1, 1, 5, day(3));
  f.run();
  // Transfer 7 at department 1 comes from department 2, so item 1 is required again at department
  // 2, where a purchase covers it.
  EXPECT_THAT(f.requirements(), ElementsAre("1@1 5000 0", "1@2 5000 0"));
  // The first string is the current transfer, which has an empty name; the second is the new
  // purchase at department 2.
  EXPECT_THAT(f.resources(), ElementsAre(" 5000/5000/0", "нз00000008 5000/5000/0"));
  EXPECT_EQ(f.data.resources_mrp[1].dept_id, dept_uid(2));
  // A transfer's reserve goes back to the requirement its piece came from.
  EXPECT_EQ(f.data.reserves_mrp[0].base_req_id, std::nullopt);
  // The reserve of the department-2 requirement points back to requirement 2, while the first
  // reserve has no base requirement.
  EXPECT_EQ(f.data.reserves_mrp[1].base_req_id, 2);
  EXPECT_THAT(f.messages(), IsEmpty());
}

// A current transfer that names no other department to come from is cut
// at its explosion (message 2), not reported as a cycle.
struct TransferToItselfCase {
  const char* name;
  std::optional<int> source_dept;
};

class TransferToItselfTest : public ::testing::TestWithParam<TransferToItselfCase> {};

TEST_P(TransferToItselfTest, IsCutAtItsExplosionOnly) {
  MrpRunFixture f;
  f.add_item(1);
  f.purchase(1, 1);
  Resource& t = f.add_resource(7, 1, 1, 4);
  if (GetParam().source_dept) t.source_dept_id = dept_uid(*GetParam().source_dept);
  t.before_qty = t.after_qty = 5 * UNIT;
  t.end_date = DAY1;
  f.build(1, 1, 5, day(3));
  f.run();
  // The transfer adds no second layer for item 1.
  EXPECT_EQ(f.layers(), (std::vector<std::vector<int>>{{1}}));
  EXPECT_THAT(f.requirements(), ElementsAre("1@1 5000 0"));
  // Message 2 names the transfer's id twice, and no message 12 is given.
  EXPECT_THAT(f.messages(), ElementsAre("2 7:7"));
}

INSTANTIATE_TEST_SUITE_P(Cases, TransferToItselfTest,
                         ::testing::Values(TransferToItselfCase{"NoSourceDepartment", std::nullopt},
                                           TransferToItselfCase{"SourceIsItsOwnDepartment", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Current resources whose materials come from a source department where
// nothing else names the material: the run goes on whether the resource
// is used, idle or switched off, and a used batch requires its materials
// at the source department (uncovered there: no scheme).
struct SourceDepartmentCase {
  const char* name;
  void (*setup)(MrpRunFixture&);
  std::vector<std::string> requirements;
};

// Item 1 made at department 1 from item 2, which is bought at department
// 1 only; resource 1 of item 1 at department 1, from department 2, with
// one line of 5 units of item 2.
Resource& resource_from_department_2(MrpRunFixture& f, int32_t type) {
  f.add_item(1);
  f.add_item(2);
  f.make(1, {{2, 1}});
  f.purchase(2, 2);
  Resource& r = f.add_resource(1, 1, 1, type, 1);
  r.source_dept_id = dept_uid(2);
  r.before_qty = r.after_qty = 5 * UNIT;
  r.end_date = DAY1;
  BatchMaterial& m = f.add_batch_material(1, 1, 2);
  m.ordered_qty = m.required_qty = 5 * UNIT;
  return r;
}

// Every case uses resource 1 of item 1 at department 1 from department 2, with a material line of
// 5 units of item 2.
const SourceDepartmentCase SOURCE_DEPARTMENT_CASES[] = {
    {"UsedBatchRequiresItsMaterialsAtTheSource",
     [](MrpRunFixture& f) {
       // Type 3 is a batch; the build uses it, so its 5 units of item 2 are required at department
       // 2, where no scheme exists.
       resource_from_department_2(f, 3);
       f.build(1, 1, 5, day(3));
     },
     {"1@1 5000 0", "2@2 5000 5000"}},
    {"IdleBatch", [](MrpRunFixture& f) { resource_from_department_2(f, 3); }, {}},
    {"SwitchedOffBatch",
     [](MrpRunFixture& f) {
       resource_from_department_2(f, 3);
       // With current lots off, the batch is not used: item 1 gets a new batch, and item 2 is
       // bought at department 1.
       f.params.use_current_lots = false;
       f.build(1, 1, 5, day(3));
     },
     {"1@1 5000 0", "2@1 5000 0"}},
    {"TransferWithMaterialLines",
     [](MrpRunFixture& f) {
       // Type 4 is a transfer: the material line is not turned into a requirement, and item 1
       // itself is required at department 2, where scheme 3 buys it.
       resource_from_department_2(f, 4);
       f.purchase(3, 1, 2);
       f.build(1, 1, 5, day(3));
     },
     {"1@1 5000 0", "1@2 5000 0"}},
};

class SourceDepartmentTest : public ::testing::TestWithParam<SourceDepartmentCase> {};

TEST_P(SourceDepartmentTest, MaterialsComeFromTheSourceDepartment) {
  MrpRunFixture f;
  GetParam().setup(f);
  f.run();
  EXPECT_EQ(f.requirements(), GetParam().requirements);
  EXPECT_THAT(f.messages(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SourceDepartmentTest, ::testing::ValuesIn(SOURCE_DEPARTMENT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MrpExplosionTest, CurrentBatchIssuedMaterialComesOffTheFirstPieces) {
  MrpRunFixture f;
  f.add_item(1);
  f.add_item(2);
  f.make(1, {{2, 1}});
  f.purchase(2, 2);
  Resource& batch = f.add_resource(1, 1, 1, 3, 1);
  batch.before_qty = batch.after_qty = 1000;
  batch.end_date = DAY1;
  BatchMaterial& m = f.add_batch_material(1, 1, 2);
  m.ordered_qty = 100;
  m.required_qty = 40;
  f.add_build(1, 1, 1, 500).due_date = day(2);
  f.add_build(2, 1, 1, 500).due_date = day(2);
  f.run();
  // The batch needs 100 of item 2, split 50 and 50 by the two builds. 60 were already issued (100
  // ordered, 40 still required), which takes all 50 off the first piece and 10 off the second,
  // leaving 0 and 40.
  EXPECT_THAT(f.requirement_pieces(), ElementsAre("1 1 500/500", "2 2 500/500", "3 1 50/0", "3 2 50/40"));
  EXPECT_EQ(f.data.requirements_mrp[2].norm, 100);
}

// ---- operations -------------------------------------------------------------

TEST(MrpOperationsTest, PurchaseBeginsOneLeadTimeBeforeItsEnd) {
  struct Case {
    int32_t leadtime;
    NaiveDateTime begin;
    int32_t duration;
  };
  // A negative lead time would end the purchase before it begins: it counts as 0.
  for (const Case& c : {Case{86400, day(0), 86400}, Case{0, DAY1, 0}, Case{-86400, DAY1, 0}}) {
    SCOPED_TRACE(c.leadtime);
    MrpRunFixture f;
    f.add_item(1);
    f.purchase(1, 1).leadtime_secs = c.leadtime;
    f.build(1, 1, 1, DAY1);
    f.run();
    EXPECT_EQ(f.data.resources_mrp[0].begin_date, c.begin);
    EXPECT_EQ(f.data.resources_mrp[0].end_date, DAY1);
    EXPECT_EQ(f.data.resources_mrp_state[0].duration_secs, c.duration);
    // A purchase gets no operations, whatever its lead time.
    EXPECT_THAT(f.data.resource_operations_mrp, IsEmpty());
  }
}

struct RouteCase {
  const char* name;
  bool use_routes;
  bool fit;
  int32_t leadtime;
  // Work seconds for one unit, so a line's work is secs × units.
  std::vector<int64_t> op_secs_per_unit;  // one route line each, per 1 unit
  int64_t units;
  // Expected operation durations, in route order.
  std::vector<int32_t> durations;
  // Expected `duration_secs` of the batch.
  int32_t total;
};

class RouteTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouteTest, OperationsBackToBackFromTheEndDate) {
  const RouteCase& c = GetParam();
  MrpRunFixture f;
  f.params.use_routes = c.use_routes;
  f.params.fit_resource_operations_to_leadtime = c.fit;
  f.add_item(1);
  f.add_item(2);
  f.add_wcg(1);
  f.add_route(1);
  int line = 1;
  for (int64_t secs : c.op_secs_per_unit) f.add_route_op(1, line++, secs, 1);
  MrpSchemeRaw& s = f.make(1, {{2, 1}});
  s.route_id = testing::route_uid(1);
  s.leadtime_secs = c.leadtime;
  f.purchase(2, 2);
  f.build(1, 1, c.units, DAY1);
  f.run();
  std::vector<int32_t> durations;
  NaiveDateTime end = DAY1;
  // Walks the operations from the last one back: each must end where the one after it begins,
  // starting from DAY1.
  for (size_t k = f.data.resource_operations_mrp.size(); k-- > 0;) {
    const ResourceOperation& op = f.data.resource_operations_mrp[k];
    EXPECT_EQ(op.end_date, end);
    end = op.begin_date;
    durations.insert(durations.begin(), op.duration_secs);
  }
  EXPECT_EQ(durations, c.durations);
  EXPECT_EQ(f.data.resources_mrp_state[0].duration_secs, c.total);
  EXPECT_EQ(f.data.resources_mrp[0].begin_date, DAY1.plus_secs(-c.total));
  // The components are needed when the batch begins.
  EXPECT_EQ(f.data.requirements_mrp[1].required_date, DAY1.plus_secs(-c.total));
}

// ThreeTimes: 60 s × 100 units is 6000, taken three times, which gives 18000 and overrides the 500
// lead time. Fitted: three lines of 1000 are stretched to the 10000 lead time as 3333, 3333 and
// 3334, the last taking the rest. With no work at all, the last line takes the whole 900. Lead
// time 1 with work 1, 1 and 0 gives 1, 0 and 0. Without routes there are no operations and only
// the 700 lead time.
INSTANTIATE_TEST_SUITE_P(
    Cases, RouteTest,
    ::testing::Values(RouteCase{"ThreeTimesTheWorkTime", true, false, 500, {60}, 100, {18000}, 18000},
                      RouteCase{"FittedToTheLeadTime", true, true, 10000, {10, 10, 10}, 100, {3333, 3333, 3334}, 10000},
                      RouteCase{"FittedWithNoWork", true, true, 900, {0, 0}, 1, {0, 900}, 900},
                      RouteCase{"FittingNeverGoesNegative", true, true, 1, {1, 1, 0}, 1, {1, 0, 0}, 1},
                      RouteCase{"WithoutRoutesOnlyTheLeadTime", false, false, 700, {60}, 1, {}, 700}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MrpOperationsTest, NegativeWorkOfABatchOperationCountsAsNone) {
  MrpRunFixture f;
  f.params.use_routes = true;
  f.add_item(1);
  f.add_item(2);
  f.add_wcg(1);
  f.make(1, {{2, 1}});
  f.purchase(2, 2);
  Resource& batch = f.add_resource(1, 1, 1, 3, 1);
  batch.before_qty = batch.after_qty = 1000;
  batch.end_date = DAY1;
  BatchOperation& planned = f.add_batch_operation(1, 1);
  planned.plan_worktime_secs = -3600;
  planned.fact_worktime_secs = -100;
  BatchOperation& done = f.add_batch_operation(1, 2);
  done.plan_worktime_secs = 100;
  done.fact_worktime_secs = -40;
  f.build(1, 1, 1, day(2));
  f.run();
  ASSERT_EQ(f.data.resource_operations_mrp.size(), 2u);
  const ResourceOperation& a = f.data.resource_operations_mrp[0];
  const ResourceOperation& b = f.data.resource_operations_mrp[1];
  // Negative work times are stored as 0: the first operation becomes 0/0, and the second's fact
  // time -40 becomes 0.
  EXPECT_EQ(std::vector<int64_t>({a.plan_worktime_secs, a.fact_worktime_secs, b.plan_worktime_secs,
                                  b.fact_worktime_secs}),
            std::vector<int64_t>({0, 0, 100, 0}));
  EXPECT_EQ(a.duration_secs, 0);
  // The second operation has 100 planned and nothing done, so it lasts three times 100, which is
  // 300.
  EXPECT_EQ(b.duration_secs, 300);
}

TEST(MrpOperationsTest, CurrentBatchWorksOnlyWhatIsLeft) {
  MrpRunFixture f;
  f.params.use_routes = true;
  f.add_item(1);
  f.add_item(2);
  f.add_wcg(1);
  f.make(1, {{2, 1}}).leadtime_secs = 100;
  f.purchase(2, 2);
  Resource& batch = f.add_resource(1, 1, 1, 3, 1);
  batch.before_qty = batch.after_qty = 1000;
  batch.end_date = DAY1;
  BatchOperation& done = f.add_batch_operation(1, 1);
  done.plan_worktime_secs = 100;
  done.fact_worktime_secs = 150;
  BatchOperation& open = f.add_batch_operation(1, 2);
  open.plan_worktime_secs = 100;
  open.fact_worktime_secs = 40;
  f.build(1, 1, 1, day(2));
  f.run();
  ASSERT_EQ(f.data.resource_operations_mrp.size(), 2u);
  EXPECT_EQ(f.data.resource_operations_mrp[0].duration_secs, 0);
  // The first operation did 150 of 100, so nothing is left; the second did 40 of 100, so 60 × 3 =
  // 180 remain.
  EXPECT_EQ(f.data.resource_operations_mrp[1].duration_secs, 180);
  EXPECT_EQ(f.data.resource_operations_mrp[1].resource_operation_id, 2);
  // The batch begins where its remaining work begins, and the scheme's lead time of 100 plays no
  // part.
  EXPECT_EQ(f.data.resources_mrp[0].begin_date, DAY1.plus_secs(-180));
}

// ---- switched-off resource types --------------------------------------------

// A current batch reserved in the plan's input, with an end date, one
// operation at a critical group and one material. With use_current_lots
// off it is not written, so nothing of the plan may point at it: no
// operation in either schedule, no workload, no requirement for its
// material.
struct SwitchedOffCase {
  const char* name;
  bool use_current_lots;
  size_t operations;
  int64_t mrp_workload;
  int64_t aps_workload;
  std::vector<std::string> requirements;
};

class SwitchedOffTest : public ::testing::TestWithParam<SwitchedOffCase> {};

TEST_P(SwitchedOffTest, ACurrentBatchOfASwitchedOffTypeIsNotPlanned) {
  const SwitchedOffCase& c = GetParam();
  MrpRunFixture f;
  f.params.use_routes = true;
  f.params.use_current_lots = c.use_current_lots;
  f.params.aps_end_date = DAY1.plus_secs(30 * 86400);
  f.params.wcg_matrix_aggregation_window_type = "day";
  f.add_item(1);
  f.add_item(2);
  Wcg& wcg = f.add_wcg(1);
  wcg.is_critical = true;
  wcg.capacity_secs = 28800;
  f.make(1, {{2, 1}});
  f.purchase(2, 2);
  Resource& batch = f.current_batch(1, 1, 1, 10);
  batch.reserved_qty = 4 * UNIT;
  batch.after_qty = 6 * UNIT;
  batch.end_date = DAY1;
  BatchMaterial& material = f.add_batch_material(1, 1, 2);
  material.ordered_qty = material.required_qty = 10 * UNIT;
  f.add_batch_operation(1, 1).plan_worktime_secs = 3600;
  f.run();
  // APS runs on the data the MRP run has just filled, so both schedules and their workloads are
  // compared in one test.
  run_aps(f.data, f.params);
  EXPECT_EQ(f.data.resource_operations_mrp.size(), c.operations);
  EXPECT_EQ(f.data.resource_operations_aps.size(), c.operations);
  int64_t mrp_workload = 0;
  int64_t aps_workload = 0;
  for (const WcgWorkload& row : f.data.wcg_workload) {
    mrp_workload += row.mrp_workload_secs;
    aps_workload += row.aps_workload_secs;
  }
  EXPECT_EQ(mrp_workload, c.mrp_workload);
  EXPECT_EQ(aps_workload, c.aps_workload);
  EXPECT_EQ(f.data.wcg_operation_workload.size(), c.operations);
  EXPECT_EQ(f.requirements(), c.requirements);
}

// In use: one operation of 3600 s in both schedules, and the 10000 of material are required.
// Switched off: nothing at all.
INSTANTIATE_TEST_SUITE_P(Cases, SwitchedOffTest,
                         ::testing::Values(SwitchedOffCase{"InUse", true, 1, 3600, 3600, {"2@1 10000 10000"}},
                                           SwitchedOffCase{"SwitchedOff", false, 0, 0, 0, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- dates at the ends of the calendar -------------------------------------

struct EarlyDueCase {
  const char* name;
  NaiveDateTime due;
  int32_t consolidation_period_secs;
  friend void PrintTo(const EarlyDueCase& c, std::ostream* os) { *os << c.name; }
};

class EarlyDueTest : public ::testing::TestWithParam<EarlyDueCase> {};

// No consolidation window is open before the key's first new resource, so
// stock serves a requirement at its own date, however early.
TEST_P(EarlyDueTest, StockServesTheRequirementAtItsOwnDate) {
  const EarlyDueCase& c = GetParam();
  MrpRunFixture f;
  f.add_item(1);
  f.purchase(1, 1).consolidation_period_secs = c.consolidation_period_secs;
  f.stock(1, 1, 10);
  f.build(1, 1, 4, c.due);
  f.build(2, 1, 4, c.due.plus_secs(3600));
  f.run();
  // Both requirements are reserved from stock 1, even at year one.
  EXPECT_THAT(f.reserves(), ElementsAre("1 1 4000/4000", "2 1 4000/4000"));
  // The stock's end date is set to the first requirement's date.
  EXPECT_EQ(f.data.resources_mrp[0].end_date, c.due);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EarlyDueTest,
    ::testing::Values(EarlyDueCase{"YearOne", NaiveDateTime::from_ymd_hms(1, 1, 1), 7 * 86400},
                      EarlyDueCase{"HalfAYearBefore1970", NaiveDateTime::from_ymd_hms(1969, 6, 1), 7 * 86400},
                      EarlyDueCase{"LessThanOnePeriodBefore1970", NaiveDateTime::from_ymd_hms(1969, 12, 25), 30 * 86400}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MrpDatesTest, LeadTimesStopAtTheFirstSecondOfYearOne) {
  MrpRunFixture f;
  f.add_item(1);
  f.add_item(2);
  f.make(1, {{2, 1}}).leadtime_secs = 2 * 86400;
  f.purchase(2, 2).leadtime_secs = 86400;
  // 36 hours after the first second of year one, while the lead times add up to 3 days.
  f.build(1, 1, 1, NaiveDateTime::from_ymd_hms(1, 1, 2, 12));
  testing::CapturedLog log;
  f.run();
  const NaiveDateTime first = NaiveDateTime::from_ymd_hms(1, 1, 1);
  EXPECT_EQ(f.data.resources_mrp[0].end_date, NaiveDateTime::from_ymd_hms(1, 1, 2, 12));
  // Both begin dates and the material's required date are clamped to the first second of year one,
  // instead of going earlier.
  EXPECT_EQ(f.data.resources_mrp[0].begin_date, first);
  EXPECT_EQ(f.data.requirements_mrp[1].required_date, first);
  EXPECT_EQ(f.data.resources_mrp[1].begin_date, first);
  for (const ResourceState& s : f.data.resources_mrp_state) EXPECT_EQ(s.early_start, first);
  // The clamping is logged at level 2 with the replacement date 0001-01-01 00:00:00.
  EXPECT_THAT(log.lines_of_level(2), Contains(HasSubstr("заменена на 0001-01-01 00:00:00")));
}

TEST(MrpDatesTest, AConsolidationWindowPastYear9999EndsThere) {
  MrpRunFixture f;
  f.add_item(1);
  f.purchase(1, 1).consolidation_period_secs = 30 * 86400;
  f.build(1, 1, 1, NaiveDateTime::from_ymd_hms(9999, 12, 15));
  f.build(2, 1, 2, NaiveDateTime::from_ymd_hms(9999, 12, 31, 23, 0, 0));
  f.run();
  // One window: the second requirement still grows the first resource.
  EXPECT_THAT(f.resources(), ElementsAre("нз00000001 3000/3000/0"));
  // A 30-day window from 9999-12-15 is cut at the last second of year 9999, and the requirement at
  // 23:00 on the last day still falls inside it.
  EXPECT_EQ(f.data.resources_mrp_state[0].consolidation_end, NaiveDateTime::from_ymd_hms(9999, 12, 31, 23, 59, 59));
}

// ---- quantities and ids at the ends of their range --------------------------

TEST(MrpLimitsTest, StockOfTheLargest64BitQuantityIsNetted) {
  MrpRunFixture f;
  f.add_item(1);
  f.purchase(1, 1);
  f.stock_qty(1, 1, INT64_MAX);
  f.stock_qty(2, 1, INT64_MAX);
  // A stock buffer with a minimum of 1000 and a maximum of 2000 raw units for the item.
  f.add_stock_buffer(1, 1, day(1)).min_qty = 1000;
  f.data.ddmrp_stock_buffers.back().max_qty = 2000;
  f.build(1, 1, 5, day(3));
  f.add_build(2, 1, 1, MAX_QTY).due_date = day(4);
  f.run();
  // Stock 1 covers both requirements, 5000 and MAX_QTY.
  EXPECT_THAT(f.reserves(), ElementsAre("1 1 5000/5000", fmt::format("2 1 {}/{}", MAX_QTY, MAX_QTY)));
  // Sums above the supported range stop at MAX_QTY.
  EXPECT_THAT(f.resources(), ElementsAre(fmt::format(" {}/{}/0", INT64_MAX, MAX_QTY),
                                         fmt::format(" {}/0/{}", INT64_MAX, INT64_MAX)));
  // The minimax figure is summed in 128 bits: two stocks of INT64_MAX minus 5000 and MAX_QTY.
  EXPECT_EQ(f.data.mrp_schemes[0].qty_in_stock_for_minimax,
            __int128{INT64_MAX} * 2 - 5000 - MAX_QTY);
}

TEST(MrpLimitsTest, ANewResourceIdPast32BitsStopsNamingItsTable) {
  MrpRunFixture f;
  f.add_item(1);
  f.purchase(1, 1);
  // The stock takes id INT32_MAX, so the id of the first new resource no longer fits in 32 bits.
  f.stock(INT32_MAX, 1, 1);
  f.build(1, 1, 5, day(3));
  // The run ends with code 101, and the message names the table `resources`, the column
  // `resource_id` and the last id, 2147483647.
  EXPECT_EXIT(f.run(), ::testing::ExitedWithCode(101),
              "Идентификатор новой строки не помещается в 32 бита\nCaused by: таблица `resources`, столбец `resource_id`, "
              "последний resource_id = 2147483647");
}

// ---- the same plan twice ----------------------------------------------------

void mixed_plan(MrpRunFixture& f) {
  for (int i : {1, 2, 3, 4}) f.add_item(i);
  // Uses consolidation, loss, multiplicity, a substitute, partial stock and six builds of growing
  // size and date, so many code paths produce rows.
  f.make(1, {{2, 3}, {3, 1}}).consolidation_period_secs = 3 * 86400;
  f.make(2, {{4, 2}}).size_constraints.tech_loss_qty = 7;
  f.purchase(3, 3).size_constraints.multiplicity_qty = 500;
  f.purchase(4, 4);
  f.add_substitution(1, 3, 4);
  f.stock_qty(1, 3, 900);
  f.stock_qty(2, 4, 1300);
  for (int k = 1; k <= 6; ++k) f.add_build(k, 1, 1, 250 * k).due_date = day(k);
  // Condensed reserves are switched on for both runs, so the pieces written next to the reserves
  // are compared in that form as well.
  f.params.reserves_condense_req_res_pieces = true;
}

std::string all_result_text(MrpRunFixture& f) {
  // The piece shares are set first, because the piece rows are written with them.
  set_requirement_piece_percents(f.data, f.params);
  set_resource_piece_percents(f.data, f.params);
  std::vector<ResourceRow> resources;
  for (size_t i = 0; i < f.data.resources_mrp.size(); ++i)
    resources.push_back(ResourceRow{&f.data.resources_mrp[i], &f.data.resources_mrp_state[i]});
  auto text = [&](const auto& rows) { return external_rows_text(rows, f.params, SECTION_MRP); };
  // All result tables are joined in one fixed order, so one string comparison covers every written
  // row.
  return text(f.data.requirements_mrp) + text(resources) + text(f.data.reserves_mrp) +
         text(f.data.requirement_pieces) + text(f.data.resource_pieces) + text(f.data.resource_operations_mrp);
}

TEST(MrpRunTest, SamePlanTwiceGivesTheSameRows) {
  MrpRunFixture a;
  MrpRunFixture b;
  mixed_plan(a);
  mixed_plan(b);
  // Both runs get the same nil uid for this section code, so the written rows can be compared.
  a.params.plan_section_type_to_uid[2] = b.params.plan_section_type_to_uid[2] = Uid{};
  a.run();
  b.run();
  // More than the six build requirements shows that the explosion produced component rows to
  // compare.
  EXPECT_GT(a.data.requirements_mrp.size(), 6u);
  EXPECT_EQ(all_result_text(a), all_result_text(b));
}

}  // namespace
}  // namespace tekro
