// Connections, transactions, the statement cache and the deletes, against
// the real server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/error.h"
#include "db/ctx.h"
#include "db/transaction_ctx.h"
#include "params/plan_sections.h"
#include "support/db_params.h"
#include "support/pg_test_db.h"
#include "support/temp_dir.h"

namespace tekro {
namespace {

using testing::PgTestDb;
using testing::Rows;

const Uid PLAN = Uid::from_uid_str("11111111-2222-3333-4444-555555555555");
const Uid OTHER_PLAN = Uid::from_uid_str("99999999-2222-3333-4444-555555555555");
const Uid SECTION_MRP_ID = Uid::from_uid_str("00000000-0000-0000-0000-0000000000a2");
const Uid SECTION_APS_ID = Uid::from_uid_str("00000000-0000-0000-0000-0000000000a3");

// Maps the two plan section kinds to their identifiers. delete_rows_with_plan_variant looks
// sections up here, and a kind with no entry ends the process, as the death test shows.
MetaData section_meta_data() {
  MetaData meta;
  meta.plan_section_type_to_uid = {{SECTION_MRP, SECTION_MRP_ID}, {SECTION_APS, SECTION_APS_ID}};
  return meta;
}

// Metadata of one table `results` with main table _Reference1 and extension
// _Reference1X1; the second meta_tables row with the same name must be ignored.
MetaData platform_meta_data() {
  // Builds the metadata by hand. Each field is appended to meta_fields and indexed from table 0
  // both by its pg name and in meta_field_indices, so table 0 must be pushed before add_field is
  // first called.
  MetaData meta = section_meta_data();
  auto add_field = [&](std::string pg, std::string main, std::optional<std::string> ext) {
    MetaField field;
    field.table_pg_name = "results";
    field.field_pg_name = std::move(pg);
    field.field_1c_name = std::move(main);
    field.field_1c_ext_name = std::move(ext);
    field.load_to_1c_method = 12;
    field.meta_table_i = 0;
    // The index is taken before push_back, so size() is the position the new field will get.
    meta.meta_tables[0].pg_field_name_to_meta_field_i[field.field_pg_name] = meta.meta_fields.size();
    meta.meta_tables[0].meta_field_indices.push_back(meta.meta_fields.size());
    meta.meta_fields.push_back(std::move(field));
  };
  meta.meta_tables.push_back(MetaTable{"results", "_Reference1", "_Reference1X1"});
  // Second row with the same table name; the internal context must keep index 0 for "results".
  meta.meta_tables.push_back(MetaTable{"results", "_Wrong", "_WrongX1"});
  add_field("plan_id", "_fld10", "_fld20");
  add_field("section_id", "_fld11", "_fld21");
  return meta;
}

// Passes the statement text as a bound parameter, so quotes in it need no escaping; the count
// comes back as text and stoll converts it.
int64_t count_on_session(Ctx& ctx, std::string_view text) {
  // pg_prepared_statements is per session: ask the session under test.
  const std::string sql = "SELECT count(*) FROM pg_prepared_statements WHERE statement = $1";
  PgParam param = PgParam::text(std::string(text));
  PgResult result = exec_params(ctx.client(), sql, std::span(&param, 1), PGRES_TUPLES_OK);
  return std::stoll(PQgetvalue(result.get(), 0, 0));
}

// Only the internal context builds pg_table_name_to_meta_table_i from the metadata. With
// write_internal false, no internal connection is made and nullptr comes back, even for empty
// metadata.
TEST(CtxTest, ConnectsToBothDatabasesFromGlobalParams) {
  PgTestDb external, internal;
  GlobalParams params = testing::global_params_for(external, &internal);
  auto ext = Ctx::connect_to_external_db(params);
  auto in = Ctx::connect_to_internal_db_if_needed(params, platform_meta_data());
  ASSERT_TRUE(ext && in);
  EXPECT_FALSE(ext->is_internal);
  EXPECT_TRUE(in->is_internal);
  EXPECT_TRUE(ext->pg_table_name_to_meta_table_i.empty());
  // A repeated table name keeps its first row.
  EXPECT_EQ(in->pg_table_name_to_meta_table_i.at("results"), 0u);
  EXPECT_EQ(std::string(PQdb(ext->client())), external.name());
  EXPECT_EQ(std::string(PQdb(in->client())), internal.name());

  params.write_internal = false;
  EXPECT_EQ(Ctx::connect_to_internal_db_if_needed(params, MetaData{}), nullptr);
}

// Makes a non-ISO DateStyle the database default. Reading the cast back in ISO form shows the
// connection sets its own DateStyle, and the session's client_encoding is UTF8.
TEST(CtxTest, SessionReadsTimestampsInIsoWhateverTheServerDefault) {
  PgTestDb db;
  db.exec(fmt::format("ALTER DATABASE {} SET DateStyle = 'SQL, DMY'", db.name()));
  auto ctx = Ctx::connect_to_external_db(testing::global_params_for(db));
  PgResult result = exec_params(ctx->client(), "SELECT TIMESTAMP '2024-03-05 07:08:09'::text", {}, PGRES_TUPLES_OK);
  EXPECT_STREQ(PQgetvalue(result.get(), 0, 0), "2024-03-05 07:08:09");
  EXPECT_STREQ(PQparameterStatus(ctx->client(), "client_encoding"), "UTF8");
}

// The value of a connection keyword as libpq uses it on `conn`.
std::string conninfo_value(PGconn* conn, std::string_view keyword) {
  std::string value;
  PQconninfoOption* options = PQconninfo(conn);
  for (PQconninfoOption* option = options; option->keyword != nullptr; ++option)
    if (option->keyword == keyword && option->val != nullptr) value = option->val;
  PQconninfoFree(options);
  return value;
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  // Saves any previous value so the destructor can restore it, or unset the variable if there was
  // none.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object, as the string literals passed
  // here do.
  const char* name_;
  std::optional<std::string> old_;
};

// open_pg_connection sets a connect timeout and TCP keepalive limits. PGCONNECT_TIMEOUT replaces
// the built-in timeout. A service file named by PGSERVICEFILE and PGSERVICE replaces the keys it
// sets, while keepalives_count, absent from the file, keeps its built-in 3.
TEST(CtxTest, ConnectionsHaveNetworkLimitsThatLibpqsEnvironmentOverrides) {
  PgTestDb db;
  PgConn conn = open_pg_connection(db.host(), db.user(), db.name(), "");
  EXPECT_EQ(conninfo_value(conn.get(), "connect_timeout"), "10");
  EXPECT_EQ(conninfo_value(conn.get(), "keepalives"), "1");
  EXPECT_EQ(conninfo_value(conn.get(), "keepalives_idle"), "30");
  EXPECT_EQ(conninfo_value(conn.get(), "keepalives_interval"), "10");
  EXPECT_EQ(conninfo_value(conn.get(), "keepalives_count"), "3");
  EXPECT_EQ(conninfo_value(conn.get(), "tcp_user_timeout"), "60000");

  // Each ScopedEnv lasts to the end of the test, so the later connections here also see
  // PGCONNECT_TIMEOUT=25.
  ScopedEnv timeout("PGCONNECT_TIMEOUT", "25");
  PgConn overridden = open_pg_connection(db.host(), db.user(), db.name(), "");
  EXPECT_EQ(conninfo_value(overridden.get(), "connect_timeout"), "25");

  // The settings without a variable of their own come from a service file.
  testing::TempDir dir;
  std::string service_file = dir.write("pg_service.conf", "[tekro_test]\nkeepalives_idle=77\ntcp_user_timeout=5000\n");
  ScopedEnv file("PGSERVICEFILE", service_file.c_str());
  ScopedEnv service("PGSERVICE", "tekro_test");
  PgConn from_service = open_pg_connection(db.host(), db.user(), db.name(), "");
  EXPECT_EQ(conninfo_value(from_service.get(), "keepalives_idle"), "77");
  EXPECT_EQ(conninfo_value(from_service.get(), "tcp_user_timeout"), "5000");
  EXPECT_EQ(conninfo_value(from_service.get(), "keepalives_count"), "3");
}

TEST(CtxTest, AServerThatNeverAnswersEndsInAnErrorInsteadOfAWait) {
  // A socket that takes connections into its backlog and never answers:
  // the client's start-up message gets no reply.
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  // sin_port stays 0 from value-initialisation, so bind picks a free port, which getsockname then
  // reads back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // listen queues the connection without any accept, so the TCP connect completes but the start-up
  // message is never answered.
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  std::string port = std::to_string(ntohs(address.sin_port));

  // libpq takes the port from PGPORT. The 2-second connect timeout must end the attempt, and the
  // 10-second bound checks that it did.
  ScopedEnv port_env("PGPORT", port.c_str());
  ScopedEnv timeout("PGCONNECT_TIMEOUT", "2");
  auto started = std::chrono::steady_clock::now();
  try {
    open_pg_connection("127.0.0.1", "nobody", "nothing", "");
    ADD_FAILURE() << "connected to a server that never answers";
  } catch (const Error& error) {
    EXPECT_NE(error_report(error).find("timeout expired"), std::string::npos) << error_report(error);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  ::close(listener);
}

// duplicate_object is ignored because roles are shared across databases and the role may already
// exist. Both passwords contain "secret", so the report must not carry either one.
TEST(CtxTest, WrongPasswordReportsTheServerReasonWithoutThePassword) {
  PgTestDb db;
  db.exec("DO $$ BEGIN CREATE ROLE tekro_password_user LOGIN PASSWORD 'right-secret'; "
          "EXCEPTION WHEN duplicate_object THEN NULL; END $$");
  GlobalParams params = testing::global_params_for(db);
  params.external_pg_user = "tekro_password_user";
  params.external_pg_password = "wrong 'secret' value";
  try {
    Ctx::connect_to_external_db(params);
    FAIL() << "connecting with a wrong password succeeded";
  } catch (const Error& error) {
    std::string report = error_report(error);
    // The library's own message, with nothing wrapped around it.
    EXPECT_EQ(report, error.what());
    EXPECT_EQ(report.rfind("connection to server", 0), 0u) << report;
    EXPECT_NE(report.find("password authentication failed"), std::string::npos) << report;
    EXPECT_EQ(report.find("secret"), std::string::npos) << report;
  }
}

// Each case pairs a pointer to a GlobalParams member with the key that the error must name in
// backquotes. Empty user and database names are refused for a database that will be written; the
// internal ones count only when write_internal is set. Empty hosts and passwords are accepted and
// left to libpq.
TEST(CtxTest, EmptyUserOrDatabaseNameOfAWrittenDatabaseIsRefusedByKey) {
  PgTestDb external, internal;
  struct Case {
    std::string GlobalParams::*field;
    const char* key;
    bool write_internal;
    bool refused;
  };
  const Case cases[] = {
      {&GlobalParams::external_pg_user, "external_pg_user", false, true},
      {&GlobalParams::external_pg_dbname, "external_pg_dbname", false, true},
      {&GlobalParams::internal_pg_user, "internal_pg_user", true, true},
      {&GlobalParams::internal_pg_dbname, "internal_pg_dbname", true, true},
      // Not written, so never used.
      {&GlobalParams::internal_pg_user, "internal_pg_user", false, false},
      // libpq's own rules: the host from PGHOST, no password for a trusted login.
      {&GlobalParams::external_pg_host, "external_pg_host", true, false},
      {&GlobalParams::internal_pg_host, "internal_pg_host", true, false},
      {&GlobalParams::external_pg_password, "external_pg_password", true, false},
      {&GlobalParams::internal_pg_password, "internal_pg_password", true, false},
  };
  for (const Case& c : cases) {
    GlobalParams params = testing::global_params_for(external, &internal);
    params.write_internal = c.write_internal;
    // Every case starts from fresh valid params and empties only its own field.
    params.*c.field = "";
    const std::string label = fmt::format("{} empty, write_internal = {}", c.key, c.write_internal);
    if (!c.refused) {
      EXPECT_NO_THROW(check_login_settings(params)) << label;
      EXPECT_NE(Ctx::connect_to_external_db(params), nullptr) << label;
      EXPECT_EQ(Ctx::connect_to_internal_db_if_needed(params, MetaData{}) != nullptr, c.write_internal) << label;
      continue;
    }
    // Runs the given call, records a failure if it returns, and checks that the error text names
    // the key.
    auto expect_refused = [&](auto connect, const char* what) {
      try {
        connect();
        ADD_FAILURE() << label << ": " << what << " accepted the empty setting";
      } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find(fmt::format("`{}`", c.key)), std::string::npos)
            << label << ": " << error.what();
      }
    };
    expect_refused([&] { check_login_settings(params); }, "check_login_settings");
    // Only the connect for the side the key belongs to is expected to refuse.
    if (std::string_view(c.key).starts_with("internal"))
      expect_refused([&] { Ctx::connect_to_internal_db_if_needed(params, MetaData{}); }, "the internal connect");
    else
      expect_refused([&] { Ctx::connect_to_external_db(params); }, "the external connect");
  }
}

// prepare_statement returns one index per exact text, and repeats reuse it. The server-side
// statement outlives the rolled-back transaction, so the committed one does not prepare again. The
// cache ends with two entries, one for each spelling of the insert.
TEST(CtxTest, EachStatementTextIsPreparedOncePerConnectionAndSurvivesRollback) {
  PgTestDb db;
  db.exec("CREATE TABLE t (v integer)");
  auto ctx = Ctx::connect_to_external_db(testing::global_params_for(db));
  const std::string insert = "INSERT INTO t VALUES (1)";
  {
    TransactionCtx tx = ctx->start_transaction();
    size_t first = tx.prepare_statement(insert);
    EXPECT_EQ(tx.prepare_statement(insert), first);
    // Texts that differ in blanks or case are different statements.
    EXPECT_NE(tx.prepare_statement("insert into t values (1)"), first);
    tx.execute(insert);
  }  // dropped: rolled back
  EXPECT_EQ(db.query_rows("SELECT count(*) FROM t"), (Rows{{"0"}}));
  // The server still holds the statement although the transaction that prepared it rolled back.
  EXPECT_EQ(count_on_session(*ctx, insert), 1);
  {
    TransactionCtx tx = ctx->start_transaction();
    EXPECT_EQ(tx.execute(insert), 1u);
    tx.commit();
  }
  EXPECT_EQ(count_on_session(*ctx, insert), 1);
  EXPECT_EQ(ctx->ctx_helper.prepared_statements.size(), 2u);
  EXPECT_EQ(db.query_rows("SELECT count(*) FROM t"), (Rows{{"1"}}));
}

// A statement the server rejects at prepare time throws and leaves no entry in statement_indices.
TEST(CtxTest, FailedStatementIsAnErrorAndTheCacheKeepsNothing) {
  PgTestDb db;
  auto ctx = Ctx::connect_to_external_db(testing::global_params_for(db));
  TransactionCtx tx = ctx->start_transaction();
  EXPECT_THROW(tx.prepare_statement("SELECT * FROM no_such_table"), Error);
  EXPECT_TRUE(ctx->ctx_helper.statement_indices.empty());
}

// copy_in sends the data through a prepared COPY, and \N loads as NULL. The failing second COPY
// throws and its transaction is dropped without commit, so its good row goes too, leaving two
// rows. The same connection then runs another COPY.
TEST(CtxTest, CopyInRunsThroughAPreparedStatementAndReportsServerErrors) {
  PgTestDb db;
  db.exec("CREATE TABLE t (a integer, b text)");
  auto ctx = Ctx::connect_to_external_db(testing::global_params_for(db));
  const std::string copy = "COPY t (a,b) FROM stdin WITH (DELIMITER E'\\x02')";
  {
    TransactionCtx tx = ctx->start_transaction();
    tx.copy_in(copy, "1\x02one\n2\x02\\N\n");
    tx.commit();
  }
  EXPECT_EQ(count_on_session(*ctx, copy), 1);
  EXPECT_EQ(db.query_rows("SELECT a, b FROM t ORDER BY a"), (Rows{{"1", "one"}, {"2", std::nullopt}}));
  {
    TransactionCtx tx = ctx->start_transaction();
    // The bad row comes after a good one: the error is in the final result.
    EXPECT_THROW(tx.copy_in(copy, "3\x02three\nnot-a-number\x02x\n"), Error);
  }
  EXPECT_EQ(db.query_rows("SELECT count(*) FROM t"), (Rows{{"2"}}));
  // The connection is usable after the failed COPY.
  TransactionCtx tx = ctx->start_transaction();
  tx.copy_in(copy, "3\x02three\n");
  tx.commit();
  EXPECT_EQ(db.query_rows("SELECT count(*) FROM t"), (Rows{{"3"}}));
}

// On the external side, sections are matched by their identifier stored as text. Deleting PLAN's
// MRP rows removes only v = 1, leaving PLAN's APS row and the other plan's row; delete_rows then
// empties the table.
TEST(CtxTest, PlanScopedAndWholeTableDeletesOnTheExternalSide) {
  PgTestDb db;
  db.exec("CREATE TABLE results (plan_id text, section_id text, v integer)");
  db.exec(fmt::format("INSERT INTO results VALUES ('{0}', '{1}', 1), ('{0}', '{2}', 2), ('{3}', '{1}', 3)", PLAN,
                      SECTION_MRP_ID, SECTION_APS_ID, OTHER_PLAN));
  auto ctx = Ctx::connect_to_external_db(testing::global_params_for(db));
  ctx->meta_data = section_meta_data();
  {
    TransactionCtx tx = ctx->start_transaction();
    tx.delete_rows_with_plan_variant("results", PLAN, SECTION_MRP, false);
    tx.commit();
  }
  EXPECT_EQ(db.query_rows("SELECT v FROM results ORDER BY v"), (Rows{{"2"}, {"3"}}));
  TransactionCtx tx = ctx->start_transaction();
  tx.delete_rows("results");
  tx.commit();
  EXPECT_EQ(db.query_rows("SELECT count(*) FROM results"), (Rows{{"0"}}));
}

// On the internal side, "results" maps through meta_tables to _reference1, columns map to their
// platform names, and identifiers compare as bytea. With false, PLAN's MRP row (v = 1) goes from
// _reference1; with true, PLAN's APS row (v = 2) goes from _reference1x1.
TEST(CtxTest, PlanScopedDeletesOnTheInternalSideUsePlatformNamesAndBytes) {
  PgTestDb external, internal;
  internal.exec("CREATE TABLE _reference1 (_fld10 bytea, _fld11 bytea, v integer)");
  internal.exec("CREATE TABLE _reference1x1 (_fld20 bytea, _fld21 bytea, v integer)");
  auto bytes = [](const Uid& uid) {
    std::string hex;
    uid.write_hex_bytes(hex);
    return "'" + hex.substr(1) + "'::bytea";  // one backslash in SQL
  };
  for (const char* table : {"_reference1", "_reference1x1"})
    internal.exec(fmt::format("INSERT INTO {0} VALUES ({1}, {2}, 1), ({1}, {3}, 2), ({4}, {2}, 3)", table,
                              bytes(PLAN), bytes(SECTION_MRP_ID), bytes(SECTION_APS_ID), bytes(OTHER_PLAN)));
  GlobalParams params = testing::global_params_for(external, &internal);
  auto ctx = Ctx::connect_to_internal_db_if_needed(params, platform_meta_data());
  {
    TransactionCtx tx = ctx->start_transaction();
    tx.delete_rows_with_plan_variant("results", PLAN, SECTION_MRP, false);
    tx.delete_rows_with_plan_variant("results", PLAN, SECTION_APS, true);
    tx.commit();
  }
  EXPECT_EQ(internal.query_rows("SELECT v FROM _reference1 ORDER BY v"), (Rows{{"2"}, {"3"}}));
  EXPECT_EQ(internal.query_rows("SELECT v FROM _reference1x1 ORDER BY v"), (Rows{{"1"}, {"3"}}));
  // A whole-table delete always addresses the main table.
  TransactionCtx tx = ctx->start_transaction();
  tx.delete_rows("results");
  tx.commit();
  EXPECT_EQ(internal.query_rows("SELECT count(*) FROM _reference1"), (Rows{{"0"}}));
  // The extension table keeps its two rows, because the whole-table delete left it alone.
  EXPECT_EQ(internal.query_rows("SELECT count(*) FROM _reference1x1"), (Rows{{"2"}}));
}

// In each of these cases the result is wrapped in double quotes. Upper case is lowered, and an
// embedded quote is doubled, so a leading digit or a $ stays part of the name.
TEST(CtxTest, PlatformNamesAreQuotedSoNoNameCanChangeAStatement) {
  // "$1" passes the identifier sanitiser; unquoted it would compare the
  // parameter with itself and delete every plan's rows.
  EXPECT_EQ(quote_pg_identifier("$1"), "\"$1\"");
  EXPECT_EQ(quote_pg_identifier("_Fld12"), "\"_fld12\"");
  EXPECT_EQ(quote_pg_identifier("1abc"), "\"1abc\"");
  EXPECT_EQ(quote_pg_identifier("a\"b"), "\"a\"\"b\"");
}

// The context's metadata was never set, so a section code with no entry makes the lookup end the
// process with exit code 101.
TEST(CtxDeathTest, UnknownSectionStopsBeforeAnythingIsSent) {
  PgTestDb db;
  auto ctx = Ctx::connect_to_external_db(testing::global_params_for(db));
  EXPECT_EXIT(
      {
        TransactionCtx tx = ctx->start_transaction();
        tx.delete_rows_with_plan_variant("no_such_table", PLAN, 9, false);
      },
      ::testing::ExitedWithCode(101), "no entry found for key");
}

}  // namespace
}  // namespace tekro
