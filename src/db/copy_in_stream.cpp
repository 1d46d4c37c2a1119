#include "db/copy_in_stream.h"

#include <algorithm>
#include <climits>
#include <string>

#include "core/error.h"
#include "db/pg.h"

namespace tekro {

CopyInStream::CopyInStream(TransactionCtx& transaction, std::string_view copy_sql) : conn_(transaction.client()) {
  size_t index = transaction.prepare_statement(copy_sql);
  const std::string& name = transaction.ctx_helper().prepared_statements[index];
  PgResult started = await_command(conn_, PQsendQueryPrepared(conn_, name.c_str(), 0, nullptr, nullptr, nullptr, 0));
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
    // The connection is nonblocking: libpq sends what the socket takes and
    // keeps the rest. Waiting for the rest only every FLUSH_BYTES keeps its
    // buffer bounded without a wait, or a send, per piece.
    if (PQputCopyData(conn_, data.data() + offset, static_cast<int>(len)) != 1) {
      std::string error = PQerrorMessage(conn_);
      abandon();
      throw_pg_error(error);
    }
    unflushed_ += len;
    if (unflushed_ < FLUSH_BYTES) continue;
    unflushed_ = 0;
    try {
      flush_to_server(conn_);
    } catch (const Error&) {
      abandon();
      throw;
    }
  }
}

void CopyInStream::finish() {
  open_ = false;
  if (!put_copy_end(conn_, nullptr)) throw_pg_error(conn_);
  finish_copy(conn_);
}

void CopyInStream::abandon() {
  open_ = false;
  // A give-up while abandoning leaves the error on its way as it is.
  try {
    put_copy_end(conn_, "COPY abandoned by the client");
    while (PgResult rest = next_result(conn_)) {
    }
  } catch (const Error&) {
  }
}

}  // namespace tekro
