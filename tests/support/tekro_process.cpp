/*
 * Runs the built program as a forked child, manages its lifetime, and backs the sample-plan
 * fixture. The constructor forks and execs at once and sends the child's standard output and error
 * to files in the working directory. has_ended polls without blocking, wait polls until a
 * deadline, and kill_now sends SIGKILL; every path that reaps the child goes through collect,
 * which reads both files and marks the process reaped, and the destructor kills a child still
 * running. SamplePlanTest writes the files the program reads and queries the external database for
 * what a run left behind.
 */
#include "support/tekro_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include <fmt/format.h>

#include "db/ctx.h"
#include "db/internal_schema.h"
#include "db/read_metadata.h"
#include "support/db_params.h"
#include "support/source_files.h"

namespace tekro::testing {

TekroProcess::TekroProcess(const TempDir& cwd, const std::vector<std::string>& args, std::string name)
    : cwd_(cwd), name_(std::move(name)) {
  std::string out_path = cwd.file(name_ + ".stdout");
  std::string err_path = cwd.file(name_ + ".stderr");
  // argv holds pointers into argv_text's strings; the child gets its own copy of that memory at
  // fork, so the pointers stay valid up to execv.
  std::vector<std::string> argv_text = {TEKRO_EXECUTABLE};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // The paths are built before fork, and the files are opened only in the child, so the parent's
    // own output is left alone.
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // If opening, redirecting or chdir fails, the child ends with 127 without running the program;
    // the _exit after execv is reached only when execv fails.
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::chdir(cwd.path().c_str()) != 0)
      ::_exit(127);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
}

TekroProcess::~TekroProcess() {
  if (pid_ > 0) kill_now();
}

void TekroProcess::collect(int status) {
  // With pid_ set to -1 first, later calls to has_ended, kill_now and the destructor do nothing.
  pid_ = -1;
  // A child ended by a signal, as after kill_now, gets exit code -1.
  result_.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result_.out = cwd_.read(name_ + ".stdout");
  result_.err = cwd_.read(name_ + ".stderr");
}

bool TekroProcess::has_ended() {
  if (pid_ <= 0) return true;
  int status = 0;
  // Any return other than the child's pid, including 0 from WNOHANG while the child runs, counts
  // as still running.
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
  collect(status);
  return true;
}

RunResult TekroProcess::wait(std::chrono::seconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!has_ended()) {
    if (std::chrono::steady_clock::now() > deadline) {
      // ADD_FAILURE is non-fatal, so the killed run's result is still returned to the caller.
      ADD_FAILURE() << "tekro did not end within " << timeout.count() << " s";
      return kill_now();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return result_;
}

RunResult TekroProcess::kill_now() {
  if (pid_ > 0) {
    int status = 0;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    collect(status);
  }
  return result_;
}

RunResult run_tekro(const TempDir& cwd, const std::vector<std::string>& args) {
  // The temporary is reaped by the time wait returns, so its destructor kills nothing.
  return TekroProcess(cwd, args).wait();
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

namespace {

// Quotes the value as a TOML basic string.
std::string toml_string(std::string_view text) { return fmt::format("\"{}\"", text); }

}  // namespace

std::string global_params_text(const GlobalParams& g, int text_log_level) {
  std::string text = fmt::format(
      "write_internal = {}\nwrite_external = true\nwrite_text_log_to_db = true\ntext_log_level = {}\n"
      "external_pg_host = {}\nexternal_pg_user = {}\nexternal_pg_dbname = {}\nexternal_pg_password = {}\n",
      g.write_internal, text_log_level, toml_string(g.external_pg_host), toml_string(g.external_pg_user),
      toml_string(g.external_pg_dbname), toml_string(TEST_PASSWORD));
  // The internal settings are written only when write_internal is set; the internal password uses
  // a TOML multi-line literal string, which takes its text as is.
  if (g.write_internal)
    text += fmt::format(
        "internal_pg_host = {}\ninternal_pg_user = {}\ninternal_pg_dbname = {}\n"
        "internal_pg_password = '''{}'''\n",
        toml_string(g.internal_pg_host), toml_string(g.internal_pg_user), toml_string(g.internal_pg_dbname),
        TEST_PASSWORD);
  return text;
}

void SamplePlanTest::SetUp() {
  // sample_args points default_plan_params_path at this copy, so each test runs with the source
  // tree's default parameters.
  dir.write("default_plan_params.toml", read_source_file("config/default_plan_params.toml"));
}

void SamplePlanTest::create_internal_db() {
  auto ctx = Ctx::connect_to_external_db(global_params_for(external));
  read_metadata_from_db(*ctx);
  auto internal_ctx =
      Ctx::connect_to_internal_db_if_needed(global_params_for(external, &internal()), ctx->meta_data.clone());
  create_internal_schema(internal_ctx->client(), ctx->meta_data);
}

void SamplePlanTest::write_global_params(bool with_internal, int text_log_level, std::string_view user) {
  GlobalParams g = global_params_for(external, with_internal ? &internal() : nullptr);
  // An empty user keeps the user that global_params_for chose.
  if (!user.empty()) g.external_pg_user = user;
  dir.write("global_params.toml", global_params_text(g, text_log_level));
}

PgTestDb& SamplePlanTest::internal() {
  // The database is made on the first call, and later calls return the same one.
  if (!internal_db) internal_db.emplace();
  return *internal_db;
}

std::vector<std::string> SamplePlanTest::sample_args() {
  return {"global_params_path=global_params.toml", "default_plan_params_path=default_plan_params.toml",
          "exit_when_all_plans_are_processed=true"};
}

std::string SamplePlanTest::plan_status(std::string_view plan_id) {
  // at throws std::out_of_range when no plan row matches.
  return *external.query_rows(fmt::format("SELECT status FROM plans WHERE plan_id = '{}'", plan_id)).at(0).at(0);
}

Rows SamplePlanTest::statistics(std::string_view plan_id) {
  return external.query_rows(
      fmt::format("SELECT queue_id::text, table_pg_name FROM plan_statistics WHERE plan_id = '{}' "
                  "ORDER BY plan_statistics.queue_id",
                  plan_id));
}

// The name is read from the external database's meta_tables, not from the internal database.
std::string SamplePlanTest::internal_table(std::string_view table_pg_name) {
  return *external
              .query_rows(
                  fmt::format("SELECT table_1c_name FROM meta_tables WHERE table_pg_name = '{}'", table_pg_name))
              .at(0)
              .at(0);
}

}  // namespace tekro::testing
