// The steps several result tables share: the horizon filter at its edge
// and the developer warning about row ids.
#include "planning_data/result_filters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace tekro {
namespace {

// The row's date column is given to rows_before_horizon as a pointer to member, so any row type
// can be filtered this way.
struct Dated {
  int id = 0;
  NaiveDateTime date;
};

// A 2-day horizon from 2024-03-01 ends at 2024-03-03 00:00:00. Row 1, at the end itself, is
// dropped. Rows 2 and 3, one second and one fraction before it, are kept. Row 4, one fraction
// after, is dropped. Row 5, a day before the plan begins, is kept, so there is no lower bound. The
// kept rows stay in input order.
TEST(ResultFiltersTest, HorizonKeepsRowsStrictlyBeforeItsEnd) {
  PlanParams params;
  params.plan_begin_date = NaiveDateTime::from_ymd_hms(2024, 3, 1);
  const NaiveDateTime end = NaiveDateTime::from_ymd_hms(2024, 3, 3);
  std::vector<Dated> rows = {{1, end},
                             {2, end.plus_secs(-1)},
                             {3, NaiveDateTime{end.secs - 1, 999'999'999}},
                             {4, NaiveDateTime{end.secs, 1}},
                             {5, params.plan_begin_date.plus_secs(-86400)}};
  std::vector<int> kept;
  for (const Dated* row : rows_before_horizon(rows, &Dated::date, params, 2)) kept.push_back(row->id);
  EXPECT_THAT(kept, ::testing::ElementsAre(2, 3, 5));
  // A negative horizon ends before the plan begins.
  EXPECT_EQ(horizon_end(params, -1), NaiveDateTime::from_ymd_hms(2024, 2, 29));
}

// Only a maximum id unequal to the row count warns. 3 with 3 and 0 with 0 are silent, while 4 over
// 3 and 2 under 3 both warn, with wording that depends on the table.
TEST(ResultFiltersTest, IdWarningNamesTheLastIdAndTheRowCount) {
  EXPECT_EQ(id_check_warning(IdCheckedTable::Resources, 3, 3), std::nullopt);
  EXPECT_EQ(id_check_warning(IdCheckedTable::Resources, 0, 0), std::nullopt);
  EXPECT_EQ(id_check_warning(IdCheckedTable::Resources, 4, 3),
            "Предупреждение разработчику: при выгрузке ресурсов max id ресурса = 4, но количество строк в таблице "
            "ресурсов = 3. Скорее всего, в модуль были переданы непоследовательные ИД или они дублируются или они "
            "не начинаются с 1.");
  EXPECT_EQ(id_check_warning(IdCheckedTable::ResourceOperations, 2, 3),
            "Предупреждение разработчику: при выгрузке операций ресурсов max id = 2, но количество строк в таблице = "
            "3. Скорее всего, в модуль были переданы непоследовательные ИД или они дублируются или они не "
            "начинаются с 1.");
}

}  // namespace
}  // namespace tekro
