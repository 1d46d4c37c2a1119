// CopyInStream: one "COPY ... FROM stdin" on an open transaction, fed piece
// by piece, so that the server parses one piece while the next one is being
// produced. It is still a single statement: the server takes all of its
// rows or, on any error, none.
//
//   CopyInStream stream(transaction, copy_sql);   // prepared through the cache
//   stream.put(piece1);
//   stream.put(piece2);
//   stream.finish();                              // checks the server's result
//
// A stream dropped before finish() is abandoned: the server discards its
// rows, the transaction fails, and the connection stays usable for the
// rollback.
#pragma once

#include <cstddef>
#include <string_view>

#include "db/transaction_ctx.h"

namespace tekro {

class CopyInStream {
 public:
  // Starts the statement; throws the database error value on failure.
  CopyInStream(TransactionCtx& transaction, std::string_view copy_sql);
  ~CopyInStream();
  CopyInStream(const CopyInStream&) = delete;
  CopyInStream& operator=(const CopyInStream&) = delete;

  // Sends `data`, which may end anywhere, even inside a line.
  void put(std::string_view data);
  // Ends the data and checks that the server took every row.
  void finish();

 private:
  void abandon();

  static constexpr size_t FLUSH_BYTES = size_t(1) << 20;

  PGconn* conn_;
  bool open_ = true;
  size_t unflushed_ = 0;  // bytes handed to libpq since it last sent all
};

}  // namespace tekro
