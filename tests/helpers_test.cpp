#include "core/helpers.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "core/index.h"
#include "core/uid.h"

namespace {

using tekro::Uid;

TEST(HelpersTest, GetOrCreateIndexNumbersInFirstSeenOrder) {
  Uid k1 = Uid::from_uid_str("00000000-0000-0000-0000-000000000001");
  Uid k2 = Uid::from_uid_str("00000000-0000-0000-0000-000000000002");
  Uid k3 = Uid::from_uid_str("00000000-0000-0000-0000-000000000003");
  tekro::DenseIndex<Uid> by_uid;
  std::vector<size_t> got;
  for (const Uid& key : {k1, k2, k1, k3, k3, k2}) got.push_back(tekro::get_or_create_index(by_uid, key));
  EXPECT_EQ(got, (std::vector<size_t>{0, 1, 0, 2, 2, 1}));

  // The pair keys of item keys and item-key-departments.
  tekro::DenseIndex<std::pair<size_t, Uid>> by_pair;
  EXPECT_EQ(tekro::get_or_create_index(by_pair, {7, k1}), 0u);
  EXPECT_EQ(tekro::get_or_create_index(by_pair, {7, k2}), 1u);
  EXPECT_EQ(tekro::get_or_create_index(by_pair, {8, k1}), 2u);
  EXPECT_EQ(tekro::get_or_create_index(by_pair, {7, k1}), 0u);
  tekro::DenseIndex<std::pair<size_t, size_t>> by_indices;
  EXPECT_EQ(tekro::get_or_create_index(by_indices, {1, 2}), 0u);
  EXPECT_EQ(tekro::get_or_create_index(by_indices, {2, 1}), 1u);
  EXPECT_EQ(tekro::get_or_create_index(by_indices, {1, 2}), 0u);
}

TEST(HelpersTest, SanitizePgIdentifier) {
  for (const char* name : {"item_id", "_Fld123$", "_Reference42", "ABCxyz09", ""}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(tekro::sanitize_pg_identifier_string(name), name);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << name;
  }
  for (const char* name : {"item id", "item\"id", "item'id", "item-id", "public.items", "товар", "itemé",
                           "x; DROP TABLE plans; --", "tab\tle", "a\nb"}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(tekro::sanitize_pg_identifier_string(name), "invalid_identifier");
    // Printed once per call, with the name as given.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string("Некорректный идентификатор: ") + name + ". Возможно, это SQL-инъекция?\n");
  }
}

TEST(HelpersTest, DurationTexts) {
  EXPECT_EQ(tekro::format_duration_secs(1.23456), "1.2346s");
  EXPECT_EQ(tekro::format_duration_secs(0), "0.0000s");
  EXPECT_EQ(tekro::format_duration_secs(-0.5), "0.0000s");
  EXPECT_EQ(tekro::format_duration_secs(3725.00004), "3725.0000s");

  // An instant the clock reads as later than now gives zero.
  EXPECT_EQ(tekro::stop_timer(tekro::start_timer() + std::chrono::hours(1)), "0.0000s");

  auto earlier = tekro::start_timer() - std::chrono::microseconds(1'234'560);
  std::string text = tekro::stop_timer(earlier);
  ASSERT_EQ(text.size(), 7u) << text;
  EXPECT_EQ(text.back(), 's');
  double seconds = std::stod(text.substr(0, 6));
  EXPECT_GE(seconds, 1.2345);
  EXPECT_LT(seconds, 1.5);  // the test itself takes no longer than that
}

TEST(HelpersTest, CurrentDateTimeIsHostLocalTime) {
  // A host zone five hours east of UTC, given as a POSIX rule so that no
  // zone database is needed. "Now" must be local, not UTC.
  const char* saved = std::getenv("TZ");
  std::optional<std::string> saved_tz = saved ? std::optional<std::string>(saved) : std::nullopt;
  setenv("TZ", "XYZ-05:00", 1);
  tzset();
  // The clock the code reads: time() reads a coarser one, which can still
  // show the last second when the precise one has passed into the next.
  auto realtime_secs = [] {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec;
  };
  time_t before = realtime_secs();
  tekro::NaiveDateTime now = tekro::get_current_naive_datetime();
  time_t after = realtime_secs();
  if (saved_tz)
    setenv("TZ", saved_tz->c_str(), 1);
  else
    unsetenv("TZ");
  tzset();

  constexpr int64_t OFFSET = 5 * 3600;
  EXPECT_GE(now.secs, int64_t(before) + OFFSET);
  EXPECT_LE(now.secs, int64_t(after) + OFFSET);
  EXPECT_LT(now.nanos, 1'000'000'000u);
}

TEST(HelpersTest, OptionTupleToTupleOption) {
  auto none = tekro::option_tuple_to_tuple_option<int, std::string>(std::nullopt);
  EXPECT_EQ(none.first, std::nullopt);
  EXPECT_EQ(none.second, std::nullopt);
  auto both = tekro::option_tuple_to_tuple_option(std::optional<std::pair<int, std::string>>({3, "x"}));
  EXPECT_EQ(both.first, 3);
  EXPECT_EQ(both.second, "x");
}

}  // namespace
