#include "writing/table_writer.h"

#include "core/error.h"
#include "core/fatal.h"
#include "messages/text_log.h"

namespace tekro {

WriteOptions WriteOptions::make(int32_t variant_id, bool is_extension, size_t write_batch_size) {
  check_write_batch_size(write_batch_size);
  return WriteOptions{.variant_id = variant_id,
                      .is_extension = is_extension,
                      .write_batch_size = write_batch_size,
                      .should_write_statistics = true};
}

void check_write_batch_size(size_t write_batch_size) {
  if (write_batch_size == 0)
    throw_error("Некорректный параметр write_batch_size = 0: в пакете записи должна быть хотя бы одна строка");
}

namespace table_writer_detail {

std::string copy_in_statement(std::string_view table, std::string_view column_list) {
  return fmt::format("COPY {} ({}) FROM stdin WITH (DELIMITER '{}')", table, column_list, COPY_DELIMITER);
}

std::string join_column_names(const std::vector<std::string_view>& names) {
  std::string joined;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) joined += ',';
    joined += names[i];
  }
  return joined;
}

std::string join_quoted_column_names(const std::vector<std::string>& names) {
  std::string joined;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) joined += ',';
    joined += quote_pg_identifier(names[i]);
  }
  return joined;
}

const MetaTable& meta_table_or_stop(const TransactionCtx& transaction, std::string_view table_name, size_t& index) {
  const auto& table_indices = transaction.pg_table_name_to_meta_table_i();
  auto it = table_indices.find(table_name);
  if (it == table_indices.end()) fatal(MISSING_KEY_MESSAGE);
  index = it->second;
  return transaction.meta_data().meta_tables[index];
}

void log_empty_table(std::string_view table_name) {
  TEKRO_LOG(1, "");
  TEKRO_LOG(1, "Таблица \"{}\" пустая", table_name);
}

void log_write_start(std::string_view table_name, bool is_internal) {
  TEKRO_LOG(1, "");
  if (is_internal)
    TEKRO_LOG(1, "Запись \"{}\" во внутреннюю базу...", table_name);
  else
    TEKRO_LOG(1, "Запись \"{}\" во внешнюю базу...", table_name);
}

void log_write_duration(TimerInstant started) { TEKRO_LOG(1, "Длительность: {}", stop_timer(started)); }

// Two logging sites, one per database, as each keeps its own line limit.
void log_progress(bool is_internal, size_t rows_sent, size_t rows_total) {
  if (is_internal)
    TEKRO_LOG(1, "Записано строк: {} / {}", rows_sent, rows_total);
  else
    TEKRO_LOG(1, "Записано строк: {} / {}", rows_sent, rows_total);
}

}  // namespace table_writer_detail

}  // namespace tekro
