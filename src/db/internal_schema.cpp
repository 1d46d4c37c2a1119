/*
 * Turns the metadata into CREATE TABLE statements for the platform tables and runs them.
 * internal_schema_statements walks meta_tables; table_statement collects each table's columns
 * through a TableBuilder that drops repeated names; column_type picks each column's type and
 * default from its MetaField. create_internal_schema joins every statement into one BEGIN … COMMIT
 * script and sends it as a single command.
 */
#include "db/internal_schema.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/error.h"
#include "core/hash.h"
#include "db/pg.h"

namespace tekro {

namespace {

constexpr std::string_view TYPE_SUFFIX = "_type";
constexpr std::string_view BYTEA = "bytea NOT NULL DEFAULT '\\x00000000000000000000000000000000'::bytea";

bool has_plan_multiplier(const std::string& ext_data_type) {
  static constexpr std::string_view SCALED[] = {"quantity",      "norm",          "worktime",
                                                "worktime_hrs",  "worktime_secs", "piece_percent",
                                                "complete_percent", "tech_losses_percent"};
  return std::find(std::begin(SCALED), std::end(SCALED), ext_data_type) != std::end(SCALED);
}

// The checks run in this order. A reference column is bytea whatever its other kinds. A field with
// ext_data_type "quantity" and data_type "integer" becomes numeric, not integer.
std::string column_type(const MetaField& field) {
  if (field.is_uid_1c) return std::string(BYTEA);
  if (has_plan_multiplier(field.ext_data_type)) return "numeric NOT NULL DEFAULT 0";
  const std::string& type = field.data_type;
  if (type == "text") return "text NOT NULL DEFAULT ''";
  if (type == "bigint" || type == "integer") return type + " NOT NULL DEFAULT 0";
  if (type == "boolean") return "boolean NOT NULL DEFAULT false";
  if (type == "timestamp") return "timestamp NOT NULL DEFAULT '1970-01-01 00:00:00'";
  throw_error("Unknown postgres datatype: {} (table {}, field {})", type, field.table_pg_name, field.field_pg_name);
}

class TableBuilder {
 public:
  void add(const std::string& name, const std::string& type) {
    // A repeated name is dropped and its first type stays. A field that is also generated as a
    // companion of some X_type column is therefore declared only once.
    if (!names_.insert(name).second) return;
    columns_.push_back(fmt::format("{} {}", quote_pg_identifier(name), type));
  }

  std::string create_statement(const std::string& table_name) const {
    return fmt::format("CREATE TABLE {} ({})", quote_pg_identifier(table_name), fmt::join(columns_, ", "));
  }

 private:
  HashSet<std::string> names_;
  std::vector<std::string> columns_;
};

std::string table_statement(const MetaData& meta_data, const MetaTable& table,
                            const std::string& table_name, bool is_extension) {
  TableBuilder builder;
  for (size_t field_i : table.meta_field_indices) {
    const MetaField& field = meta_data.meta_fields[field_i];
    if (!field.is_in_this_table_split(is_extension)) continue;
    // Without this check, get_1c_name would stop the process for a field that belongs to the
    // extension split but has no extension name.
    if (is_extension && !field.field_1c_ext_name) continue;
    const std::string& name = field.get_1c_name(is_extension);
    builder.add(name, column_type(field));
    // For a column "doc_type" the base is "doc", which gives doc_rrref, doc_rtref and doc_s after
    // it.
    if (name.ends_with(TYPE_SUFFIX)) {
      std::string base = name.substr(0, name.size() - TYPE_SUFFIX.size());
      builder.add(base + "_rrref", std::string(BYTEA));
      builder.add(base + "_rtref", "bytea NOT NULL DEFAULT '\\x00000000'::bytea");
      builder.add(base + "_s", "text NOT NULL DEFAULT ''");
    }
  }
  return builder.create_statement(table_name);
}

}  // namespace

std::vector<std::string> internal_schema_statements(const MetaData& meta_data) {
  std::vector<std::string> statements;
  HashSet<std::string> created;
  for (const MetaTable& table : meta_data.meta_tables) {
    // `created` spans all tables, so a platform name that two metadata rows share gets one
    // statement, with the columns of the first row that names it.
    if (!table.table_1c_name.empty() && created.insert(table.table_1c_name).second)
      statements.push_back(table_statement(meta_data, table, table.table_1c_name, false));
    if (!table.table_1c_ext_name.empty() && created.insert(table.table_1c_ext_name).second)
      statements.push_back(table_statement(meta_data, table, table.table_1c_ext_name, true));
  }
  return statements;
}

void create_internal_schema(PGconn* conn, const MetaData& meta_data) {
  std::string script = "BEGIN;\n";
  for (const std::string& statement : internal_schema_statements(meta_data)) script += statement + ";\n";
  script += "COMMIT;";
  PgResult result = exec_simple(conn, script.c_str());
  // An error inside the script leaves the explicit transaction aborted. The message is copied
  // first, because the ROLLBACK replaces the connection's error text. The ROLLBACK then makes the
  // connection usable again before the throw.
  if (!result || PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
    std::string message = result ? PQresultErrorMessage(result.get()) : PQerrorMessage(conn);
    PgResult rollback = exec_simple(conn, "ROLLBACK");
    throw_error("Cannot create the internal tables: {}", message);
  }
}

}  // namespace tekro
