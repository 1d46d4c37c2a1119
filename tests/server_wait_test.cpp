// The silence limit of the waits for the server, as the environment gives
// it. How a wait ends on a frozen server is shown end to end
// (faults_e2e_test: FrozenServerTest).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "core/error.h"
#include "db/server_wait.h"

namespace tekro {
namespace {

using ::testing::HasSubstr;

TEST(ServerSilenceLimitTest, WholeSecondsFromOneToADayElseRefusedNamingTheVariable) {
  struct Case {
    const char* value;
    std::optional<long> seconds;  // none: refused
  };
  const Case cases[] = {
      {nullptr, 300}, {"1", 1},       {"2", 2},     {"86400", 86400}, {"0", {}},   {"-5", {}},    {"86401", {}},
      {"", {}},       {"10s", {}},    {" 10", {}},  {"1.5", {}},      {"abc", {}}, {"99999999999999999999", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(not set)");
    if (c.seconds) {
      EXPECT_EQ(parse_server_silence_limit(c.value), std::chrono::seconds(*c.seconds));
      continue;
    }
    try {
      parse_server_silence_limit(c.value);
      ADD_FAILURE() << "accepted";
    } catch (const Error& error) {
      EXPECT_THAT(error.what(), HasSubstr("TEKRO_SERVER_SILENCE_LIMIT"));
    }
  }
}

}  // namespace
}  // namespace tekro
