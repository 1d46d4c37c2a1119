// Where a failure happened travels with it: first in an error value's
// causes, below a stop's message. The message's own first words stay.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/error.h"
#include "core/fatal.h"

namespace tekro {
namespace {

using ::testing::ExitedWithCode;

// The expectations pin the chain order: what() keeps the outer "database error", the location
// given on rethrow becomes the first cause, and the original connection error follows it and stays
// the innermost message.
TEST(ErrorLocationTest, LocationGoesFirstAmongTheCauses) {
  try {
    try {
      try {
        throw Error("server closed the connection");
      } catch (...) {
        throw_with_cause("database error");
      }
    } catch (const Error&) {
      rethrow_with_location("фиксация строки 20 очереди записи");
    }
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "database error");
    EXPECT_EQ(error_report(error),
              "database error\nCaused by: фиксация строки 20 очереди записи\nCaused by: server closed the connection");
    EXPECT_EQ(innermost_message(error), "server closed the connection");
  }

  // An error with no earlier cause gets the location as its only cause, below its unchanged
  // message.
  try {
    try {
      throw Error("Could not parse i64: `x`");
    } catch (const Error&) {
      rethrow_with_location("таблица `t`");
    }
  } catch (const Error& error) {
    EXPECT_EQ(error_report(error), "Could not parse i64: `x`\nCaused by: таблица `t`");
  }

  // throw_error_at gives the same two-line report directly from a message and a place.
  try {
    throw_error_at("Недопустимое значение", "параметр плана `x`");
  } catch (const Error& error) {
    EXPECT_EQ(error_report(error), "Недопустимое значение\nCaused by: параметр плана `x`");
  }
}

// Fixed text as the description lets each live scope report exactly the place the test expects.
struct Place final : StopLocation {
  std::string text;
  explicit Place(std::string t) : text(std::move(t)) {}
  std::string describe() const override { return text; }
};

TEST(ErrorLocationDeathTest, StopsNameEveryLiveLocationInnermostFirst) {
  Place outer("строка плана");
  Place inner("таблица `plans`, строка 3");
  // Scope a opens before b, yet b's place is expected first, so the newest live location is named
  // nearest the message.
  EXPECT_EXIT(
      {
        ScopedStopLocation a(outer);
        ScopedStopLocation b(inner);
        fatal("uid = junk");
      },
      ExitedWithCode(FATAL_EXIT_CODE), "^uid = junk\nCaused by: таблица `plans`, строка 3\nCaused by: строка плана\n$");
  // The scope has already closed, so only the place given to fatal_at follows the message.
  EXPECT_EXIT(
      {
        { ScopedStopLocation gone(outer); }
        fatal_at(MISSING_KEY_MESSAGE, "таблица `x` не найдена в meta_tables");
      },
      ExitedWithCode(FATAL_EXIT_CODE), "^no entry found for key\nCaused by: таблица `x` не найдена в meta_tables\n$");
}

}  // namespace
}  // namespace tekro
