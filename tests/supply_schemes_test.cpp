// Supply schemes on small fixtures: the batch-size cleaning rules, order
// policies, incorrect schemes, the copies of department-less schemes, and
// which scheme an item-key-department links.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/fixed_point.h"
#include "messages/messages_data.h"
#include "planning_data/supply_schemes.h"
#include "support/planning_fixture.h"

namespace tekro {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::dept_uid;
using testing::item_uid;
using testing::obj;
using testing::PlanFixture;
using testing::scheme_uid;

// One row of the cleaning table, in the order the test uses it: the constraints given, whether the
// item is integer, the two loss switches copied into the plan parameters, the constraints expected
// after cleaning, and how many messages cleaning must add.
struct CleaningCase {
  std::string name;
  NewResourceSizeConstraints given;
  bool is_integer;
  bool enable_absolute_tech_loss;
  bool enable_relative_tech_loss;
  NewResourceSizeConstraints expected;
  size_t messages_16;
};

class SizeConstraintsTest : public ::testing::TestWithParam<CleaningCase> {};

// The constraints are cleaned in place on a copy of the case's input. Standard output is captured
// and thrown away, so only the resulting constraints and the message count are checked.
TEST_P(SizeConstraintsTest, Cleaning) {
  const CleaningCase& c = GetParam();
  PlanFixture f;
  f.params.enable_absolute_tech_loss = c.enable_absolute_tech_loss;
  f.params.enable_relative_tech_loss = c.enable_relative_tech_loss;
  NewResourceSizeConstraints constraints = c.given;
  MessagesData messages;
  ::testing::internal::CaptureStdout();
  postprocess_and_fix_errors(constraints, f.params, messages, c.is_integer);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(constraints, c.expected);
  EXPECT_EQ(messages.messages.size(), c.messages_16);
}

// The cap as these cases expect it after rounding down to a multiplicity. It divides evenly by
// 1000 and by 3000, so both cases keep it. For a multiplicity of 2000 it is not a whole multiple,
// and the expected maximum is 1000 lower.
constexpr int64_t MAX_AT_1000 = 999'999'999'999'000;

// {min, max, multiplicity, tech loss, tech loss percent}
INSTANTIATE_TEST_SUITE_P(
    Rules, SizeConstraintsTest,
    ::testing::Values(
        CleaningCase{"NothingSetGivesOneUnitUpToTheCap", {0, 0, 0, 0, 0}, false, true, true, {1, MAX_QTY, 1, 0, 0}, 0},
        CleaningCase{"NegativeMultiplicityBecomesOne", {5, 10, -3, 0, 0}, false, true, true, {5, 10, 1, 0, 0}, 0},
        CleaningCase{"IntegerItemTakesTheLeastCommonMultiple", {0, 0, 300, 0, 0}, true, true, true,
                     {3000, MAX_AT_1000, 3000, 0, 0}, 0},
        CleaningCase{"IntegerItemWithWholeMultiplicityKeepsIt", {0, 0, 2000, 0, 0}, true, true, true,
                     {2000, 999'999'999'998'000, 2000, 0, 0}, 0},
        CleaningCase{"MaxBelowMinBecomesTheCapRoundedDown", {5000, 100, 1000, 0, 0}, false, true, true,
                     {5000, MAX_AT_1000, 1000, 0, 0}, 0},
        CleaningCase{"MaxRoundedDownMinRoundedUp", {1500, 7500, 1000, 0, 0}, false, true, true,
                     {2000, 7000, 1000, 0, 0}, 0},
        CleaningCase{"FixedQuantityOfAnIntegerItemEndsMinAboveMax", {2500, 2500, 1, 0, 0}, true, true, true,
                     {3000, 2000, 1000, 0, 0}, 0},
        CleaningCase{"TechLossEqualToMaxStays", {1000, 5000, 1000, 5000, 7}, false, true, true,
                     {1000, 5000, 1000, 5000, 7}, 0},
        CleaningCase{"TechLossAboveMaxBecomesZeroWithMessage", {1000, 5000, 1, 5001, 7}, false, true, true,
                     {1000, 5000, 1, 0, 7}, 1},
        CleaningCase{"DisabledLossesAreZeroBeforeTheCheck", {1000, 5000, 1, 9999, 7}, false, false, false,
                     {1000, 5000, 1, 0, 0}, 0}),
    [](const auto& info) { return info.param.name; });

// One item (integer), departments 1 and 2 known through builds.
struct SchemeFixture : PlanFixture {
  SchemeFixture() {
    add_item(1, true);
    add_build(1, 1, 1, 1000);
    add_build(2, 1, 2, 1000);
  }
  // Returns the scheme linked by the first item-key-department at that department. If there is
  // none, it records a non-fatal failure and hands back scheme 0, so the caller's checks still
  // run.
  const MrpScheme& scheme_at(int dept) {
    for (const ItemKeyDept& ikd : data.item_key_depts)
      if (ikd.dept_id == dept_uid(dept) && ikd.mrp_scheme_i_optional) return data.mrp_schemes[*ikd.mrp_scheme_i_optional];
    ADD_FAILURE() << "no scheme at department " << dept;
    return data.mrp_schemes[0];
  }
};

// Covers the order policies and fixed quantities that postprocess sets, and shows that none of
// these cases adds a message.
TEST(SupplySchemesTest, OrderPoliciesAndFixedQuantities) {
  SchemeFixture f;
  f.add_item(2);
  f.add_item(3);
  f.add_item(4);
  f.add_transfer(1, 2, 1, 2).consolidation_period_secs = 86400;
  f.add_scheme(2, 3, 1, 1).consolidation_period_secs = 86400;
  MrpSchemeRaw& fixed = f.add_scheme(3, 4, 1, 1);
  fixed.order_policy = 2;
  fixed.fixed_qty = 500;
  MrpSchemeRaw& no_fixed = f.add_scheme(4, 4, 2, 1);
  no_fixed.order_policy = 2;
  no_fixed.fixed_qty = 0;
  f.postprocess();
  const auto& raw = f.data.mrp_schemes_raw;
  // The transfer ends with policy 3 and period -1, whatever period it was given. The plain scheme
  // keeps policy 1 and its 86400 seconds.
  EXPECT_EQ(raw[0].order_policy, 3);
  EXPECT_EQ(raw[0].consolidation_period_secs, -1);
  EXPECT_EQ(raw[1].order_policy, 1);
  EXPECT_EQ(raw[1].consolidation_period_secs, 86400);
  // A fixed quantity of 500 becomes both minimum and maximum, with multiplicity 1.
  EXPECT_EQ(raw[2].size_constraints, (NewResourceSizeConstraints{500, 500, 1, 0, 0}));
  EXPECT_FALSE(raw[2].is_incorrect);
  // A fixed-quantity policy with quantity 0 is marked incorrect, and its built scheme carries
  // Incorrect data.
  EXPECT_TRUE(raw[3].is_incorrect);
  EXPECT_EQ(f.data.mrp_schemes[3].data, MrpSchemeData{MrpSchemeData::Incorrect{}});
  EXPECT_THAT(f.messages(), IsEmpty());
}

// Neither bad row stops postprocess. The integer item's fixed 2.5 units round to minimum 3000 and
// maximum 2000, as in the cleaning case, so that scheme is incorrect. The all-negative row is
// cleaned into a usable purchase.
TEST(SupplySchemesTest, BadQuantitiesNeverStopTheRun) {
  SchemeFixture f;
  MrpSchemeRaw& fixed = f.add_scheme(1, 1, 1, 1);  // integer item, 2.5 units
  fixed.order_policy = 2;
  fixed.fixed_qty = 2500;
  MrpSchemeRaw& negative = f.add_scheme(2, 1, 2, 1);
  // The order is min, max, multiplicity, tech loss, tech loss percent. The expected result is one
  // whole unit (1000) up to the capped maximum, with both losses zero.
  negative.size_constraints = {-5, -7, -1000, -300, -2};
  f.postprocess();
  EXPECT_TRUE(f.data.mrp_schemes_raw[0].is_incorrect) << "minimum 3000 above maximum 2000";
  EXPECT_EQ(f.scheme_at(1).data, MrpSchemeData{MrpSchemeData::Incorrect{}});
  EXPECT_EQ(f.scheme_at(2).size_constraints, (NewResourceSizeConstraints{1000, MAX_AT_1000, 1000, 0, 0}));
  EXPECT_EQ(f.scheme_at(2).data, MrpSchemeData{MrpSchemeData::Purchase{}});
}

// Values above the supported range are cut to MAX_QTY. The tech loss, once cut, equals the
// maximum, so it stays, as in the TechLossEqualToMaxStays case. A negative lead time becomes 0
// while a positive one is kept. A fixed quantity of INT64_MAX gives MAX_QTY for both bounds with
// multiplicity 1.
TEST(SupplySchemesTest, QuantitiesAboveTheSupportedRangeAndNegativeLeadTimesAreCut) {
  SchemeFixture f;
  f.add_item(2);
  MrpSchemeRaw& huge = f.add_scheme(1, 2, 1, 1);
  huge.size_constraints = {INT64_MAX, INT64_MAX - 1, 3, INT64_MAX, 0};
  huge.leadtime_secs = -86400;
  MrpSchemeRaw& fixed = f.add_scheme(2, 2, 2, 1);
  fixed.order_policy = 2;
  fixed.fixed_qty = INT64_MAX;
  fixed.leadtime_secs = 3600;
  f.postprocess();
  EXPECT_EQ(f.data.mrp_schemes[0].size_constraints, (NewResourceSizeConstraints{MAX_QTY, MAX_QTY, 3, MAX_QTY, 0}));
  EXPECT_EQ(f.data.mrp_schemes[0].leadtime_secs, 0);
  EXPECT_EQ(f.data.mrp_schemes[1].size_constraints, (NewResourceSizeConstraints{MAX_QTY, MAX_QTY, 1, 0, 0}));
  EXPECT_EQ(f.data.mrp_schemes[1].leadtime_secs, 3600);
}

// The department-less row for item 1 is copied to each department without its own row. Department
// 2 keeps its explicit scheme of providing type 6, which is built as CurrentResourcesOnly, so it
// gets no copy.
TEST(SupplySchemesTest, DepartmentlessSchemeIsCopiedToEveryUncoveredDepartment) {
  SchemeFixture f;
  f.add_scheme(1, 1, std::nullopt, 1);
  f.add_scheme(2, 1, 2, 6);
  f.postprocess();
  const TablesData& d = f.data;
  ASSERT_EQ(d.mrp_schemes_raw.size(), 4u);
  // Departments: 0 the all-zero one, then 1 and 2 of the builds.
  EXPECT_EQ(d.mrp_schemes_raw[2].dept_id, Uid{});
  // The copy for department 1 takes that department as its source and keeps the scheme id of the
  // row it came from.
  EXPECT_EQ(d.mrp_schemes_raw[3].dept_id, dept_uid(1));
  EXPECT_EQ(d.mrp_schemes_raw[3].source_dept_id, dept_uid(1));
  EXPECT_EQ(d.mrp_schemes_raw[3].mrp_scheme_id, scheme_uid(1));
  // The department-less row itself never becomes a scheme.
  ASSERT_EQ(d.mrp_schemes.size(), 3u);
  EXPECT_EQ(f.scheme_at(1).data, MrpSchemeData{MrpSchemeData::Purchase{}});
  EXPECT_EQ(f.scheme_at(2).data, MrpSchemeData{MrpSchemeData::CurrentResourcesOnly{}});
}

TEST(SupplySchemesTest, DepartmentlessTransferBecomesATransferFromTheSameDepartment) {
  SchemeFixture f;
  // Clearing the department after add_transfer makes the row department-less while its named
  // source stays.
  f.add_transfer(1, 1, 0, 2).dept_id.reset();  // named source 2, no department
  f.postprocess();
  const MrpScheme& at_1 = f.scheme_at(1);
  const MrpScheme& at_2 = f.scheme_at(2);
  // Each copy transfers from its own department, not from the named source.
  EXPECT_EQ(at_1.source_dept_i, at_1.dept_i);
  EXPECT_EQ(at_2.source_dept_i, at_2.dept_i);
  EXPECT_TRUE(at_1.data.batch() != nullptr && !at_1.data.batch()->is_manufacturing);
  // No message 9: the copies have a source department. The builds' trees
  // meet the same vertex below its own transfer: a cycle X, X.
  const std::string x = item_uid(1).to_string();
  EXPECT_THAT(f.messages(), ElementsAre("12 items:" + x + "," + x));
}

// With two explicit rows for the same item and department, both become schemes, but the
// item-key-department links the one added later.
TEST(SupplySchemesTest, TheLaterOfTwoExplicitRowsIsLinked) {
  SchemeFixture f;
  f.add_scheme(1, 1, 1, 1);
  f.add_scheme(2, 1, 1, 6);
  f.postprocess();
  ASSERT_EQ(f.data.mrp_schemes.size(), 2u);
  EXPECT_EQ(f.scheme_at(1).mrp_scheme_id, scheme_uid(2));
}

// Three incorrect kinds: a manufacturing row naming a missing BOM, a transfer with no source, and
// an unknown providing type. Only three messages appear, in this order: 13 for the BOM, then 8 for
// department 1 and 9 for department 2. The unknown type adds no message of its own.
TEST(SupplySchemesTest, ManufacturingWithoutBomAndTransferWithoutSourceAreIncorrect) {
  SchemeFixture f;
  f.add_manufacturing(1, 1, 1, 9);  // BOM 9 does not exist
  f.add_transfer(2, 1, 2, std::nullopt);
  f.add_item(2);
  f.add_scheme(3, 2, 1, 4);  // providing type 4: no such kind
  f.postprocess();
  EXPECT_EQ(f.scheme_at(1).data, MrpSchemeData{MrpSchemeData::Incorrect{}});
  EXPECT_EQ(f.scheme_at(2).data, MrpSchemeData{MrpSchemeData::Incorrect{}});
  EXPECT_EQ(f.data.mrp_schemes[2].data, MrpSchemeData{MrpSchemeData::Incorrect{}});
  EXPECT_THAT(f.messages(), ElementsAre("13 16:mrp_schemes_raw 16:boms " + obj(4, testing::bom_uid(9)),
                                        "8 " + obj(2, item_uid(1)) + " " + obj(18, dept_uid(1)),
                                        "9 " + obj(2, item_uid(1)) + " " + obj(18, dept_uid(2))));
}

}  // namespace
}  // namespace tekro
