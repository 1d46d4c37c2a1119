// The built program as a child process against the sample plan: starting
// it, waiting for it or killing it, the global parameters file that points
// it at test databases, and a fixture that loads the sample plan into an
// external database (with an internal one beside it).
//
//   class MyTest : public tekro::testing::SamplePlanTest {};
//   TEST_F(MyTest, RunsThePlan) {
//     write_global_params(true);
//     create_internal_db();
//     RunResult run = run_tekro(dir, sample_args());
//     EXPECT_EQ(run.exit_code, 0);
//   }
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "params/global_params.h"
#include "support/pg_test_db.h"
#include "support/temp_dir.h"

namespace tekro::testing {

inline constexpr const char* SAMPLE_PLAN_ID = "a0000000-0000-0000-0000-000000000003";
inline constexpr const char* TEST_PASSWORD = "e2e-Pa55word";

struct RunResult {
  int exit_code = -1;  // -1 when killed by a signal
  std::string out;
  std::string err;
};

// A started program; its standard output and error go to files in `cwd`
// named after `name`.
class TekroProcess {
 public:
  TekroProcess(const TempDir& cwd, const std::vector<std::string>& args, std::string name = "run");
  ~TekroProcess();
  TekroProcess(const TekroProcess&) = delete;
  TekroProcess& operator=(const TekroProcess&) = delete;

  // Waits for the end; a run that outlives `timeout` is killed and fails
  // the test.
  RunResult wait(std::chrono::seconds timeout = std::chrono::seconds(60));
  // True once the process has ended (it is then reaped).
  bool has_ended();
  // SIGKILL unless it has ended, then its result.
  RunResult kill_now();

 private:
  void collect(int status);

  const TempDir& cwd_;
  std::string name_;
  pid_t pid_ = -1;  // -1 once reaped
  RunResult result_;
};

RunResult run_tekro(const TempDir& cwd, const std::vector<std::string>& args);

// Polls `condition` every 20 ms; false when `timeout` passes first.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// The global parameters file for the databases of `g`, with TEST_PASSWORD
// as both passwords.
std::string global_params_text(const GlobalParams& g, int text_log_level);

// The sample plan (a copy of the template of db/external.sql and db/sample)
// in `external`, an empty internal database made when a test first asks for
// it, and the default plan parameters file in `dir`.
class SamplePlanTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Creates the internal database's tables from the sample's metadata.
  void create_internal_db();
  void write_global_params(bool with_internal, int text_log_level = 1, std::string_view user = "");
  // The three path and exit arguments every full run takes.
  static std::vector<std::string> sample_args();

  std::string plan_status(std::string_view plan_id = SAMPLE_PLAN_ID);
  // queue_id and name of the plan's statistics rows, in queue order.
  Rows statistics(std::string_view plan_id = SAMPLE_PLAN_ID);
  // The platform name of a table in the internal database.
  std::string internal_table(std::string_view table_pg_name);

  // The internal database, made when a test first asks for it.
  PgTestDb& internal();

  PgTestDb external{SAMPLE_PLAN};
  std::optional<PgTestDb> internal_db;
  TempDir dir;
};

}  // namespace tekro::testing
