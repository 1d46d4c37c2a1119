#include "db/transaction_ctx.h"

#include <algorithm>

#include "core/error.h"
#include "core/fatal.h"
#include "db/copy_in_stream.h"
#include "messages/text_log.h"

namespace tekro {

namespace {

// Strict UTF-8 check with an ASCII fast path: COPY lines are almost all ASCII.
bool is_valid_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    if (end - p >= 8) {
      uint64_t word;
      __builtin_memcpy(&word, p, 8);
      if ((word & 0x8080808080808080ULL) == 0) {
        p += 8;
        continue;
      }
    }
    unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    size_t len;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (end - p < static_cast<ptrdiff_t>(len)) return false;
    for (size_t i = 1; i < len; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    static constexpr uint32_t MIN_CP[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < MIN_CP[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += len;
  }
  return true;
}

std::string join_columns(const std::vector<std::string_view>& columns) {
  std::string joined;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i) joined += ',';
    joined += columns[i];
  }
  return joined;
}

}  // namespace

TransactionCtx TransactionCtx::start(Ctx& ctx) {
  PgResult result(PQexec(ctx.client(), "BEGIN ISOLATION LEVEL READ COMMITTED"));
  check_pg_result(result, PGRES_COMMAND_OK, ctx.client());
  return TransactionCtx(ctx);
}

TransactionCtx::~TransactionCtx() {
  if (ctx_ == nullptr) return;
  // Dropped without a commit: undo. A failing rollback changes nothing for
  // the caller, whose error is already on its way.
  PgResult result(PQexec(conn(), "ROLLBACK"));
}

void TransactionCtx::commit() {
  if (ctx_ == nullptr) fatal("Это баг. Транзакция уже завершена.");
  Ctx* ctx = std::exchange(ctx_, nullptr);
  PgResult result(PQexec(ctx->client(), "COMMIT"));
  check_pg_result(result, PGRES_COMMAND_OK, ctx->client());
  // COMMIT of a failed transaction answers "ROLLBACK" without an error.
  if (std::string_view(PQcmdStatus(result.get())) != "COMMIT") throw_pg_error("the transaction was rolled back");
}

size_t TransactionCtx::prepare_statement(std::string_view sql) {
  CtxHelper& helper = ctx_->ctx_helper;
  if (auto it = helper.statement_indices.find(sql); it != helper.statement_indices.end()) return it->second;
  size_t index = helper.prepared_statements.size();
  std::string name = "tekro_s" + std::to_string(index);
  std::string sql_text(sql);
  PgResult result(PQprepare(conn(), name.c_str(), sql_text.c_str(), 0, nullptr));
  check_pg_result(result, PGRES_COMMAND_OK, conn());
  helper.statement_indices.emplace(std::move(sql_text), index);
  helper.prepared_statements.push_back(std::move(name));
  return index;
}

uint64_t TransactionCtx::execute(std::string_view sql, std::span<const PgParam> params) {
  size_t index = prepare_statement(sql);
  PgResult result = exec_prepared(conn(), statement_name(index), params);
  ExecStatusType status = PQresultStatus(result.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) throw_pg_result_error(result.get(), conn());
  return rows_affected(result);
}

void TransactionCtx::copy_in(std::string_view copy_sql, std::string_view data) {
  CopyInStream stream(*this, copy_sql);
  stream.put(data);
  stream.finish();
}

std::string TransactionCtx::copy_out_statement(std::string_view table, std::optional<std::string_view> condition,
                                               const std::vector<std::string_view>& columns) {
  std::string column_list = join_columns(columns);
  std::string source = condition ? fmt::format("(SELECT {} FROM {} WHERE {})", column_list, table, *condition)
                                 : fmt::format("{} ({})", table, column_list);
  return fmt::format("COPY {} TO stdin WITH (DELIMITER '{}')", source, COPY_DELIMITER);
}

void TransactionCtx::copy_out(std::string_view sql, LineSink& sink) {
  size_t index = prepare_statement(sql);
  PgResult started(PQexecPrepared(conn(), statement_name(index).c_str(), 0, nullptr, nullptr, nullptr, 0));
  check_pg_result(started, PGRES_COPY_OUT, conn());

  // Leaves the connection usable (for the rollback) when we stop early.
  auto abandon_stream = [this] {
    if (PGcancel* cancel = PQgetCancel(conn())) {
      char errbuf[256];
      PQcancel(cancel, errbuf, sizeof errbuf);
      PQfreeCancel(cancel);
    }
    char* buffer = nullptr;
    while (PQgetCopyData(conn(), &buffer, 0) > 0) PQfreemem(buffer);
    while (PgResult rest{PQgetResult(conn())}) {
    }
  };

  for (;;) {
    char* buffer = nullptr;
    int length = PQgetCopyData(conn(), &buffer, 0);
    if (length == -1) break;
    if (length < 0) {
      std::string error = PQerrorMessage(conn());
      abandon_stream();
      throw_pg_error(error);
    }
    std::string_view line(buffer, static_cast<size_t>(length));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    try {
      if (!is_valid_utf8(line)) throw_error("COPY line is not valid UTF-8");
      sink.on_line(line);
    } catch (...) {
      PQfreemem(buffer);
      abandon_stream();
      throw;
    }
    PQfreemem(buffer);
  }
  // A server error in the middle of the stream shows only in the final result.
  finish_copy(conn());
}

void TransactionCtx::log_reading_start(std::string_view table) {
  TEKRO_LOG(1, "");
  TEKRO_LOG(1, "Чтение \"{}\" из базы данных...", table);
}

void TransactionCtx::log_reading_duration(TimerInstant started) { TEKRO_LOG(1, "Длительность: {}", stop_timer(started)); }

std::vector<Uid> TransactionCtx::plan_ids_to_read(std::string_view table, const PlanParams& params,
                                                  const ReadOptions& read_options) const {
  std::vector<Uid> plan_ids{meta_data().common_plan_id};
  if (auto it = read_options.find(table); it != read_options.end()) {
    const MetaTablesReadQueueRow& row = it->second;
    plan_ids.clear();
    [&] {
      if (row.read_current != 0) {
        plan_ids.push_back(params.plan_id);
        if (row.read_current == 1) return;
      }
      if (row.read_base != 0) {
        plan_ids.push_back(params.master_plan_id);
        if (row.read_base == 1) return;
      }
      if (row.read_common != 0) plan_ids.push_back(meta_data().common_plan_id);
    }();
  }
  // A plan that is its own master (or the common plan) would otherwise have
  // its rows read twice, doubling its demand.
  std::vector<Uid> unique;
  for (const Uid& id : plan_ids)
    if (std::find(unique.begin(), unique.end(), id) == unique.end()) unique.push_back(id);
  return unique;
}

std::string TransactionCtx::plan_section_condition(const Uid& plan_id) const {
  const Uid& section = section_id_or_stop(meta_data().plan_section_type_to_uid, SECTION_COMMON);
  return fmt::format("plan_id = '{}' AND section_id = '{}'", plan_id, section);
}

const MetaTable& TransactionCtx::meta_table_for(std::string_view table) const {
  auto it = ctx_->pg_table_name_to_meta_table_i.find(table);
  if (it == ctx_->pg_table_name_to_meta_table_i.end())
    fatal(MISSING_KEY_MESSAGE);
  return ctx_->meta_data.meta_tables[it->second];
}

std::string_view TransactionCtx::field_name_pg_to_1c(const MetaTable& table, std::string_view field_pg_name,
                                                     bool is_extension) const {
  auto it = table.pg_field_name_to_meta_field_i.find(field_pg_name);
  if (it == table.pg_field_name_to_meta_field_i.end())
    fatal_fmt("Это баг. В метаданных таблицы {} нет поля {}.", table.table_pg_name, field_pg_name);
  return ctx_->meta_data.meta_fields[it->second].get_1c_name(is_extension);
}

std::string TransactionCtx::resolve_table_name(std::string_view table, bool is_extension) const {
  if (!is_internal()) return std::string(table);
  const MetaTable& meta = meta_table_for(table);
  return quote_pg_identifier(is_extension ? meta.table_1c_ext_name : meta.table_1c_name);
}

void TransactionCtx::delete_rows(std::string_view table) {
  execute(fmt::format("DELETE FROM {}", resolve_table_name(table, false)));
}

void TransactionCtx::delete_rows_with_uid_conditions(std::string_view table, std::string_view column1,
                                                     const Uid& value1, std::string_view column2, const Uid& value2,
                                                     bool is_extension) {
  std::string table_name = resolve_table_name(table, is_extension);
  std::string name1(column1), name2(column2);
  if (is_internal()) {
    const MetaTable& meta = meta_table_for(table);
    name1 = quote_pg_identifier(field_name_pg_to_1c(meta, column1, is_extension));
    name2 = quote_pg_identifier(field_name_pg_to_1c(meta, column2, is_extension));
  }
  PgParam params[] = {PgParam::uid(value1, is_internal()), PgParam::uid(value2, is_internal())};
  execute(fmt::format("DELETE FROM {} WHERE {} = $1 AND {} = $2", table_name, name1, name2), params);
}

void TransactionCtx::delete_rows_with_plan_variant(std::string_view table, const Uid& plan_id, int32_t section_code,
                                                   bool is_extension) {
  // The section comes first: an unknown code stops before any name is resolved.
  const Uid section = section_id_or_stop(meta_data().plan_section_type_to_uid, section_code);
  delete_rows_with_uid_conditions(table, "plan_id", plan_id, "section_id", section, is_extension);
}

}  // namespace tekro
