/*
 * Opens the extra connections that queue rows are written through side by side, and gives other
 * threads what they need to watch and stop them. open_write_streams builds WriteStream objects
 * that reconnect from the driver's connections. sessions() exports each connection's server pid,
 * socket and cancel handle as StreamSession values, which end_sessions uses to cut the work short.
 * lock_waits_among and tables_with_triggers run catalog queries on a given connection.
 */
#include "writing/write_streams.h"

#include <sys/socket.h>

#include <charconv>
#include <string_view>
#include <thread>

#include "core/error.h"
#include "core/hash.h"
#include "db/pg.h"
#include "params/global_params.h"

namespace tekro {

namespace {

std::shared_ptr<PGcancel> cancel_of(const Ctx* ctx) {
  if (ctx == nullptr) return nullptr;
  // The handle is shared, so a StreamSession copy held by another thread keeps it alive;
  // PQgetCancel can return null, which the deleter skips.
  return std::shared_ptr<PGcancel>(PQgetCancel(ctx->client()), [](PGcancel* cancel) {
    if (cancel != nullptr) PQfreeCancel(cancel);
  });
}

// A stream's session waits for its turn idle in its transaction, and idle
// between rows; the server must not end it for that. Only the settings the
// server knows are touched.
void keep_session_while_idle(Ctx& ctx) {
  // set_config with false applies to the whole session, not just the current transaction; a server
  // lacking either setting yields no row for it, and no error.
  exec_params(ctx.client(),
              "SELECT set_config(name, '0', false) FROM pg_settings "
              "WHERE name IN ('idle_in_transaction_session_timeout', 'idle_session_timeout')",
              {}, PGRES_TUPLES_OK);
}

std::unique_ptr<Ctx> open_stream_connection(const GlobalParams& global_params, const Ctx& driver_ctx) {
  std::unique_ptr<Ctx> ctx = driver_ctx.connect_again(global_params);
  keep_session_while_idle(*ctx);
  return ctx;
}

// "{1,2,3}" as numbers.
std::vector<int> parse_int_array(std::string_view text) {
  std::vector<int> values;
  // "{12,34}" gives [12, 34]; text shorter than the two braces, or "{}", gives nothing, and an
  // item that does not parse is skipped.
  if (text.size() < 2) return values;
  text = text.substr(1, text.size() - 2);
  while (!text.empty()) {
    size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    int value = 0;
    if (std::from_chars(item.data(), item.data() + item.size(), value).ec == std::errc()) values.push_back(value);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return values;
}

// A text[] literal of `items`, each quoted.
std::string text_array_literal(std::span<const std::string> items) {
  std::string literal = "{";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) literal += ',';
    literal += '"';
    for (char c : items[i]) {
      // Each item is double-quoted with its quotes and backslashes escaped, so a name holding a
      // comma or brace stays one element: a"b becomes "a\"b".
      if (c == '"' || c == '\\') literal += '\\';
      literal += c;
    }
    literal += '"';
  }
  literal += '}';
  return literal;
}

}  // namespace

void WriteStream::reconnect(const GlobalParams& global_params, Ctx* ctx_external, Ctx* ctx_internal) {
  // The old sessions go first: a server at its connection limit has room
  // for the new ones.
  external = internal = nullptr;
  external_cancel = internal_cancel = nullptr;
  own_external.reset();
  own_internal.reset();
  if (ctx_external != nullptr) {
    own_external = open_stream_connection(global_params, *ctx_external);
    external = own_external.get();
    external_cancel = cancel_of(external);
  }
  if (ctx_internal != nullptr) {
    own_internal = open_stream_connection(global_params, *ctx_internal);
    internal = own_internal.get();
    internal_cancel = cancel_of(internal);
  }
  // If an open throws, the stream keeps what opened before it and stale keeps its old value.
  stale = false;
}

std::vector<StreamSession> WriteStream::sessions() const {
  std::vector<StreamSession> sessions;
  if (external != nullptr)
    sessions.push_back({PQbackendPID(external->client()), PQsocket(external->client()), false, external_cancel});
  if (internal != nullptr)
    sessions.push_back({PQbackendPID(internal->client()), PQsocket(internal->client()), true, internal_cancel});
  return sessions;
}

WriteStreams open_write_streams(const GlobalParams& global_params, Ctx& ctx_external, Ctx* ctx_internal,
                                size_t wanted) {
  WriteStreams result;
  result.wanted = std::max<size_t>(wanted, 1);
  Ctx* external = global_params.write_external ? &ctx_external : nullptr;
  if (result.wanted > 1) {
    try {
      while (result.streams.size() < result.wanted) {
        WriteStream stream;
        stream.reconnect(global_params, external, ctx_internal);
        result.streams.push_back(std::move(stream));
      }
    } catch (const Error& error) {
      // The first failed open ends the loop and the streams opened before it are kept: with wanted
      // 4 and a failing third, two write side by side.
      result.shortfall = innermost_message(error);
    }
    if (result.streams.size() > 1) return result;
    // A single own stream is dropped, closing its connections, and the driver's are used instead;
    // shortfall keeps the reason.
    result.streams.clear();
  }
  WriteStream driver;
  driver.external = external;
  driver.internal = ctx_internal;
  result.streams.push_back(std::move(driver));
  return result;
}

void end_sessions(std::span<const StreamSession> sessions, bool cancel) {
  std::vector<std::shared_ptr<PGcancel>> cancels;
  for (const StreamSession& session : sessions) {
    if (cancel && session.cancel) cancels.push_back(session.cancel);
    // Sockets are shut at once on the caller's thread; only the cancel requests wait for the
    // server.
    if (session.socket >= 0) ::shutdown(session.socket, SHUT_RDWR);
  }
  if (cancels.empty()) return;
  // The thread owns copies of the handles, so they outlive the caller's sessions; a failed
  // request's error text is dropped.
  std::thread([cancels = std::move(cancels)] {
    for (const auto& request : cancels) {
      char error[256];
      PQcancel(request.get(), error, sizeof error);
    }
  }).detach();
}

std::vector<std::pair<size_t, size_t>> lock_waits_among(Ctx& watch, std::span<const int> pids) {
  // Only sessions that wait are asked for their blockers: nothing waits
  // most of the time, and then the query costs next to nothing.
  PgResult result = exec_params(watch.client(),
                                "SELECT w.pid, pg_blocking_pids(w.pid) FROM "
                                "(SELECT DISTINCT pid FROM pg_locks WHERE NOT granted AND pid IS NOT NULL) w",
                                {}, PGRES_TUPLES_OK);
  HashMap<int, std::vector<int>> blockers;
  for (int row = 0; row < PQntuples(result.get()); ++row) {
    int pid = 0;
    std::string_view pid_text = PQgetvalue(result.get(), row, 0);
    std::from_chars(pid_text.data(), pid_text.data() + pid_text.size(), pid);
    blockers[pid] = parse_int_array(PQgetvalue(result.get(), row, 1));
  }
  std::vector<std::pair<size_t, size_t>> waits;
  if (blockers.empty()) return waits;
  HashMap<int, size_t> position;
  for (size_t i = 0; i < pids.size(); ++i) position.emplace(pids[i], i);
  for (size_t i = 0; i < pids.size(); ++i) {
    // Everything the session waits for, through any chain of waits.
    HashSet<int> seen{pids[i]};
    std::vector<int> todo{pids[i]};
    while (!todo.empty()) {
      int pid = todo.back();
      todo.pop_back();
      auto found = blockers.find(pid);
      if (found == blockers.end()) continue;
      for (int blocker : found->second) {
        if (!seen.insert(blocker).second) continue;
        // Blockers of other clients are followed but not reported: pids [100, 200], with 100
        // waiting on 300 and 300 on 200, give the pair (0, 1).
        if (auto own = position.find(blocker); own != position.end()) waits.emplace_back(i, own->second);
        todo.push_back(blocker);
      }
    }
  }
  return waits;
}

std::vector<bool> tables_with_triggers(Ctx& ctx, std::span<const std::string> tables) {
  const PgParam params[] = {PgParam::text(text_array_literal(tables))};
  // to_regclass gives null for an unknown name, so the left join keeps its row and both EXISTS are
  // false; ORDER BY n.i returns rows in input order.
  PgResult result = exec_params(
      ctx.client(),
      "SELECT EXISTS (SELECT 1 FROM pg_trigger t WHERE t.tgrelid = c.oid AND NOT t.tgisinternal) "
      "OR EXISTS (SELECT 1 FROM pg_rewrite r WHERE r.ev_class = c.oid) "
      "FROM unnest($1::text[]) WITH ORDINALITY AS n(name, i) LEFT JOIN pg_class c ON c.oid = to_regclass(n.name) "
      "ORDER BY n.i",
      params, PGRES_TUPLES_OK);
  std::vector<bool> triggered(tables.size(), false);
  // Booleans come back as the text t or f; rows beyond the input are ignored.
  for (int row = 0; row < PQntuples(result.get()) && size_t(row) < tables.size(); ++row)
    triggered[size_t(row)] = std::string_view(PQgetvalue(result.get(), row, 0)) == "t";
  return triggered;
}

}  // namespace tekro
