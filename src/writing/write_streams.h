// The connections that queue rows are written through side by side, and
// what the result stage needs to watch them and to end their work from
// another thread.
//
// A write stream is one connection per database written. With room for
// more than one row at once, the stage opens streams of its own and leaves
// the driver's connections to watch the locks of the server; it falls back
// to the driver's connections, one row at a time, when fewer than two
// streams can be opened. A stream's own sessions keep no idle timeout: a
// row that has written waits, idle in its transaction, for the rows before
// it to commit, and writing one row at a time never leaves a transaction
// idle.
#pragma once

#include <libpq-fe.h>

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "db/ctx.h"

namespace tekro {

struct GlobalParams;

// One session of a stream as the other threads see it: its server process,
// its socket and the data to cancel its statement.
struct StreamSession {
  int pid = 0;
  int socket = -1;
  bool is_internal = false;
  std::shared_ptr<PGcancel> cancel;
};

struct WriteStream {
  // The connections written through: the stream's own, or the driver's.
  Ctx* external = nullptr;
  Ctx* internal = nullptr;
  std::unique_ptr<Ctx> own_external;
  std::unique_ptr<Ctx> own_internal;
  std::shared_ptr<PGcancel> external_cancel;
  std::shared_ptr<PGcancel> internal_cancel;
  // Its sessions were ended from outside: it opens new ones before its
  // next row.
  bool stale = false;
  bool busy = false;

  bool is_own() const { return own_external != nullptr || own_internal != nullptr; }
  // Replaces the stream's own connections by new ones, from the driver's.
  // Throws the connection's error value.
  void reconnect(const GlobalParams& global_params, Ctx* ctx_external, Ctx* ctx_internal);
  std::vector<StreamSession> sessions() const;
};

struct WriteStreams {
  std::vector<WriteStream> streams;
  size_t wanted = 0;
  // Why fewer than `wanted` were opened; empty when all were.
  std::string shortfall;

  bool side_by_side() const { return streams.size() > 1; }
};

// Up to `wanted` streams of their own (external connection when the
// external database is written, internal one when there is one); the
// driver's connections alone when `wanted` is 1 or fewer than two open.
WriteStreams open_write_streams(const GlobalParams& global_params, Ctx& ctx_external, Ctx* ctx_internal,
                                size_t wanted);

// Ends the sessions' work without waiting for the server: asks the server
// to cancel their statements (when `cancel` is set; the requests go out on
// a thread of their own, so that a server that does not answer holds
// nobody up) and shuts their sockets, so that every wait on them ends and
// the server rolls their transactions back. Safe from any thread while
// another one uses the connections.
void end_sessions(std::span<const StreamSession> sessions, bool cancel);

// The waits among the sessions `pids` of one database, found on the
// connection `watch` to it: each pair holds the positions in `pids` of a
// session that waits for a lock and of a session it waits for, directly
// or through sessions of other clients. Throws the error value of the
// query.
std::vector<std::pair<size_t, size_t>> lock_waits_among(Ctx& watch, std::span<const int> pids);

// For each of the tables (names as the statements of `ctx` write them),
// whether it has triggers or rules of its own: what they do on a write may
// read or change other tables. Throws the error value of the query.
std::vector<bool> tables_with_triggers(Ctx& ctx, std::span<const std::string> tables);

}  // namespace tekro
