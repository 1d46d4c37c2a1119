// Waiting for the server, with an end.
//
// Every wait for the server (a result, a commit, COPY data to read, room to
// send COPY data) is a poll() in wait_for_server, never a wait inside the
// client library: connections run in its nonblocking mode, and the calls of
// db/pg.h wait through here. A wait ends in an error when nothing has moved
// on the connection in either direction for the silence limit, with one
// exception, so that a long statement is never cut:
//
//   - Waiting for room to send: a server that has taken none of our data for
//     the whole limit is not working on it (a working COPY reads as it
//     parses). The wait gives up.
//   - Waiting for an answer: a long DELETE sends nothing until it ends, so
//     silence alone cannot tell a busy backend from a frozen one. The server
//     is asked, on a second short-lived connection with the same settings,
//     what our backend is doing (pg_stat_activity, by its pid). Active and
//     not waiting on us: it is working, and the wait goes on for another
//     limit, then asks again. No answer within the limit (a frozen or
//     unreachable server), or a backend that is gone, idle or waits to read
//     from or write to us: the wait gives up. A server that refuses the
//     second connection (too many connections, say) has answered; the wait
//     goes on.
//
// A backend stopped in the middle of a statement still shows as active, and
// nothing the server reports tells it from a busy one; it is waited for.
//
// Giving up shuts the connection's socket: every later call on it fails at
// once instead of waiting again (the rollback on the way out), and the
// server, when it wakes, sees the connection end and rolls back.
//
// Another thread can end a thread's waits at once (WaitInterrupt): the
// thread's current or next wait gives up the same way, whatever the server
// does. The result stage ends the writes beside a failed one so.
#pragma once

#include <libpq-fe.h>

#include <atomic>
#include <chrono>

namespace tekro {

inline constexpr const char* SERVER_SILENCE_LIMIT_VARIABLE = "TEKRO_SERVER_SILENCE_LIMIT";
inline constexpr std::chrono::seconds DEFAULT_SERVER_SILENCE_LIMIT{300};
inline constexpr std::chrono::seconds MAX_SERVER_SILENCE_LIMIT{86400};

// The limit given by the environment variable's value (whole seconds from 1
// to MAX_SERVER_SILENCE_LIMIT), the default when it is not set. Throws an
// error value naming the variable for any other value.
std::chrono::seconds parse_server_silence_limit(const char* value);

// The process's limit, read from the environment on the first call. Opening
// a connection asks for it, so a bad value stops the run before the first
// connection.
std::chrono::seconds server_silence_limit();

enum class ServerWait {
  answer,  // bytes from the server
  room,    // room to send what the client library holds
};

// Returns when the socket of `conn` is ready for `what`: true when bytes
// have arrived (waiting for room, the caller takes them in, so that the
// server is not held up sending them). Throws the error value that gives up,
// naming the limit and what the server said, when the wait ends as described
// above. A connection without a socket returns at once: the client library
// reports it at the next call.
bool wait_for_server(PGconn* conn, ServerWait what);

// Ends the waits of the threads it is installed on (ScopedWaitInterrupt)
// once `interrupt` is called, from any thread; every later wait of theirs
// gives up at once too.
class WaitInterrupt {
 public:
  WaitInterrupt();
  ~WaitInterrupt();
  WaitInterrupt(const WaitInterrupt&) = delete;
  WaitInterrupt& operator=(const WaitInterrupt&) = delete;

  void interrupt();
  bool interrupted() const { return interrupted_.load(); }
  // Readable once interrupted; -1 when none could be made (the flag alone
  // is then checked at each wait's start).
  int fd() const { return fd_; }

 private:
  std::atomic<bool> interrupted_{false};
  int fd_ = -1;
};

// While alive, the waits of this thread end when `interrupt` is called.
class ScopedWaitInterrupt {
 public:
  explicit ScopedWaitInterrupt(const WaitInterrupt& interrupt);
  ~ScopedWaitInterrupt();
  ScopedWaitInterrupt(const ScopedWaitInterrupt&) = delete;
  ScopedWaitInterrupt& operator=(const ScopedWaitInterrupt&) = delete;

 private:
  const WaitInterrupt* outer_;
};

}  // namespace tekro
