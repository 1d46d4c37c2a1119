/*
 * Out-of-line helpers of the batched table writer: the COPY statement text and the log lines that
 * frame each table's write.
 */
#include "writing/table_writer.h"

#include "core/error.h"
#include "core/fatal.h"
#include "core/text_log.h"

namespace tekro {

namespace table_writer_detail {

std::string copy_in_statement(std::string_view table, std::string_view columns) {
  // Table and column text go in as given; the internal path quotes its table name before calling,
  // the external path passes it unquoted.
  return fmt::format("COPY {} ({}) FROM stdin WITH (DELIMITER '{}')", table, columns, COPY_DELIMITER);
}

void log_empty_table(std::string_view table_name) {
  // The empty line sets each table's block apart in the log.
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
