#include "db/copy_in_stream.h"

#include <algorithm>
#include <climits>
#include <string>

#include "db/pg.h"

namespace tekro {

CopyInStream::CopyInStream(TransactionCtx& transaction, std::string_view copy_sql) : conn_(transaction.client()) {
  size_t index = transaction.prepare_statement(copy_sql);
  const std::string& name = transaction.ctx_helper().prepared_statements[index];
  PgResult started(PQexecPrepared(conn_, name.c_str(), 0, nullptr, nullptr, nullptr, 0));
  if (!started || PQresultStatus(started.get()) != PGRES_COPY_IN) {
    open_ = false;
    throw_pg_result_error(started.get(), conn_);
  }
}

CopyInStream::~CopyInStream() {
  if (open_) abandon();
}

void CopyInStream::put(std::string_view data) {
  // libpq takes at most INT_MAX bytes per call.
  constexpr size_t CHUNK = size_t(1) << 30;
  for (size_t offset = 0; offset < data.size(); offset += CHUNK) {
    size_t len = std::min(CHUNK, data.size() - offset);
    if (PQputCopyData(conn_, data.data() + offset, static_cast<int>(len)) != 1) {
      std::string error = PQerrorMessage(conn_);
      abandon();
      throw_pg_error(error);
    }
  }
}

void CopyInStream::finish() {
  open_ = false;
  if (PQputCopyEnd(conn_, nullptr) != 1) throw_pg_error(conn_);
  finish_copy(conn_);
}

void CopyInStream::abandon() {
  open_ = false;
  PQputCopyEnd(conn_, "COPY abandoned by the client");
  while (PgResult rest{PQgetResult(conn_)}) {
  }
}

}  // namespace tekro
