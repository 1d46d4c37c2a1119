// Forced use of idle current manufacturing batches: which batches are
// forced and in what order, the artificial build and what hangs from it
// (requirement, pieces, reserve, the explosion of the batch's materials).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/mrp_fixture.h"

namespace tekro {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::day;
using testing::MrpRunFixture;
using testing::UNIT;

// Item 1 made from item 2, which is bought; forced use on.
struct ForcedUseFixture : MrpRunFixture {
  ForcedUseFixture() {
    params.force_use_current_manufacturing_batches = true;
    add_item(1);
    add_item(2);
    make(1, {{2, 1}});
    purchase(2, 2);
  }
};

struct ForcedCase {
  const char* name;
  void (*setup)(ForcedUseFixture&);
  std::vector<std::string> forced_builds;  // "id type name due-day qty"
  friend void PrintTo(const ForcedCase& c, std::ostream* os) { *os << c.name; }
};

class ForcedUseTest : public ::testing::TestWithParam<ForcedCase> {};

TEST_P(ForcedUseTest, IdleBatchesGetBuildsInDateOrder) {
  const ForcedCase& c = GetParam();
  ForcedUseFixture f;
  c.setup(f);
  f.run();
  EXPECT_EQ(f.forced_builds(), c.forced_builds);
}

// The plan begins on day -29.
INSTANTIATE_TEST_SUITE_P(
    Cases, ForcedUseTest,
    ::testing::Values(
        // Without input builds the first forced build is -1, the next 0; the
        // batch without a delivery date comes first, due at the plan's begin.
        ForcedCase{"NoDeliveryDateFirst",
                   [](ForcedUseFixture& f) {
                     f.current_batch(1, 1, 1, 3).delivery_date = day(5);
                     f.current_batch(2, 1, 2, 2);
                   },
                   {"-1 5 ЗНП Заказ 2 -29 2000", "0 5 ЗНП Заказ 1 5 3000"}},
        // Equal dates keep the order of the resources.
        ForcedCase{"EqualDatesKeepTheirOrder",
                   [](ForcedUseFixture& f) {
                     f.current_batch(1, 1, 1, 3).delivery_date = day(5);
                     f.current_batch(2, 1, 2, 2).delivery_date = day(5);
                   },
                   {"-1 5 ЗНП Заказ 1 5 3000", "0 5 ЗНП Заказ 2 5 2000"}},
        // After the input builds, numbering goes on from the last.
        ForcedCase{"AfterTheLastInputBuild",
                   [](ForcedUseFixture& f) {
                     f.build(7, 2, 1, day(9));
                     f.current_batch(1, 1, 1, 3);
                   },
                   {"8 5 ЗНП Заказ 1 -29 3000"}},
        // A batch a requirement used is never forced, free rest or not.
        ForcedCase{"PartlyUsedIsNotForced",
                   [](ForcedUseFixture& f) {
                     f.current_batch(1, 1, 1, 3);
                     f.current_batch(2, 1, 2, 2).delivery_date = day(5);
                     f.build(1, 1, 1, day(9));
                   },
                   {"2 5 ЗНП Заказ 2 5 2000"}},
        ForcedCase{"TransfersAreNotForced",
                   [](ForcedUseFixture& f) {
                     Resource& t = f.add_resource(1, 1, 1, 4, 1);
                     t.before_qty = t.after_qty = 3 * UNIT;
                     t.source_dept_id = testing::dept_uid(2);
                   },
                   {}},
        // Current batches left out of the plan are not forced either.
        ForcedCase{"CurrentLotsOff",
                   [](ForcedUseFixture& f) {
                     f.params.use_current_lots = false;
                     f.current_batch(1, 1, 1, 3);
                   },
                   {}},
        ForcedCase{"ParameterOff",
                   [](ForcedUseFixture& f) {
                     f.params.force_use_current_manufacturing_batches = false;
                     f.current_batch(1, 1, 1, 3);
                   },
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ForcedUseTest, BuildTakesTheWholeBatchAndItsMaterialsArePlanned) {
  ForcedUseFixture f;
  Resource& batch = f.current_batch(1, 1, 1, 3);
  batch.delivery_date = day(5);
  batch.end_date = day(3);  // earlier than the delivery: kept
  batch.purpose_id = testing::batch_uid(7);
  BatchMaterial& m = f.add_batch_material(1, 1, 2);
  m.ordered_qty = m.required_qty = 6 * UNIT;
  f.run();

  ASSERT_EQ(f.data.builds.size(), 4u);
  const Build& b = f.data.builds[3];
  EXPECT_EQ(b.build_id, -1);
  EXPECT_EQ(b.build_type_id, testing::build_type_uid(5));
  EXPECT_EQ(b.product_id, testing::item_uid(1));
  EXPECT_EQ(b.dept_id, testing::dept_uid(1));
  EXPECT_EQ(b.purpose_id, testing::batch_uid(7));
  EXPECT_EQ(b.serial_number_id, Uid{});
  EXPECT_EQ(b.dept_code.view(), "");
  EXPECT_EQ(b.erp_basis_id, MultiType{});

  const Resource& res = f.data.resources_mrp[0];
  EXPECT_EQ(res.end_date, day(3));
  EXPECT_EQ(f.resources().at(0), "Заказ 1 3000/3000/0");
  EXPECT_FALSE(f.data.resources_mrp_state[0].is_used_without_force_use);
  // The forced requirement is covered by its batch and never netted; the
  // material requirement hangs from the forced build.
  ASSERT_EQ(f.data.requirements_mrp.size(), 2u);
  const Requirement& forced = f.data.requirements_mrp[0];
  EXPECT_EQ(forced.required_date, day(5));
  EXPECT_EQ(forced.mrp_number, std::nullopt);
  EXPECT_EQ(forced.problem_qty, 0);
  EXPECT_EQ(f.data.requirements_mrp[1].item_id, testing::item_uid(2));
  EXPECT_EQ(f.data.requirements_mrp[1].required_qty, 6 * UNIT);
  EXPECT_THAT(f.reserves(), ElementsAre("1 1 3000/3000", "2 2 6000/6000"));
  EXPECT_FALSE(f.data.reserves_mrp[0].is_secondary);
  std::vector<int32_t> piece_builds;
  for (const RequirementPiece& p : f.data.requirement_pieces) piece_builds.push_back(p.build_id);
  EXPECT_THAT(piece_builds, ElementsAre(-1, -1));
  EXPECT_THAT(f.messages(), IsEmpty());
}

TEST(ForcedUseTest, ABuildIdPast32BitsStopsNamingItsTable) {
  ForcedUseFixture f;
  f.current_batch(1, 1, 1, 3).delivery_date = day(5);
  f.build(INT32_MAX, 2, 1, day(3));
  EXPECT_EXIT(f.run(), ::testing::ExitedWithCode(101),
              "Идентификатор новой строки не помещается в 32 бита\nCaused by: таблица `builds`, столбец `build_id`, "
              "последний build_id = 2147483647");
}

}  // namespace
}  // namespace tekro
