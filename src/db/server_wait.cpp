/*
 * Bounds every wait for the database server by a silence limit read once from the environment.
 * wait_for_server polls the connection's socket through poll_until, which also watches the eventfd
 * of the thread's installed WaitInterrupt. When a wait for an answer runs out, a ProbeConnection
 * opened with the same settings asks pg_stat_activity about our backend, and the loop either
 * grants another full limit or gives up by shutting the socket and throwing an error value.
 * ScopedWaitInterrupt installs a WaitInterrupt in the thread-local pointer that is_interrupted and
 * poll_until read, and puts the previous one back when it ends.
 */
#include "db/server_wait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "core/error.h"
#include "db/pg.h"

namespace tekro {

namespace {

using Clock = std::chrono::steady_clock;

// The interrupt of the innermost live ScopedWaitInterrupt on this thread; null when there is none,
// and then a wait ends only by the deadline or the socket.
thread_local const WaitInterrupt* thread_interrupt = nullptr;

bool is_interrupted() { return thread_interrupt != nullptr && thread_interrupt->interrupted(); }

// Waits until `fd` is ready for `events` or `deadline` passes; the events
// that came, 0 on the deadline or when the thread's waits are interrupted.
// A poll error counts as every event: the caller's next call reports it.
short poll_until(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    if (is_interrupted()) return 0;
    // Rounded up so a poll never ends before the deadline: 1.2 ms left polls for 2 ms. With the
    // deadline passed, the poll only checks and returns.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // poll ignores a negative descriptor, so without an interrupt only the socket is watched. The
    // eventfd is never read, so once it is written it stays readable and every later poll wakes at
    // once.
    pollfd p[2] = {{fd, events, 0}, {thread_interrupt != nullptr ? thread_interrupt->fd() : -1, POLLIN, 0}};
    int ready = ::poll(p, 2, left > 0 ? static_cast<int>(left) : 0);
    if (ready > 0 && p[0].revents != 0) return p[0].revents;
    if (ready > 0) continue;  // the interrupt: seen at the loop's start
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return events;
    // A timeout returns only when the deadline has really passed; with time still left, the loop
    // polls again for the rest.
    if (left <= 0) return 0;
  }
}

// What the server says about our backend.
enum class BackendView { working, not_working, no_answer, refused };

struct Probe {
  BackendView view;
  std::string detail;  // for the error: what the server showed
};

// The second connection: `conn`'s own settings (host, port, user, password,
// database, timeouts), opened and asked within `deadline`.
class ProbeConnection {
 public:
  // Copies each option of `conn` that has a non-empty value into null-terminated keyword and value
  // arrays. These point into `options`, which is freed only after the connect has started. If
  // PQconninfo fails, conn_ stays empty and ask reports refused, so the wait goes on.
  ProbeConnection(PGconn* conn, Clock::time_point deadline) : deadline_(deadline) {
    PQconninfoOption* options = PQconninfo(conn);
    if (options == nullptr) return;
    std::vector<const char*> keys;
    std::vector<const char*> values;
    for (PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
      if (option->val == nullptr || *option->val == '\0') continue;
      keys.push_back(option->keyword);
      values.push_back(option->val);
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    conn_.reset(PQconnectStartParams(keys.data(), values.data(), 0));
    PQconninfoFree(options);
  }

  // The server's row of backend `pid`, or why there is none.
  Probe ask(int pid) {
    if (!conn_ || PQstatus(conn_.get()) == CONNECTION_BAD || PQsocket(conn_.get()) < 0)
      return {BackendView::refused, {}};
    // The handshake starts as if libpq had just asked to write; each later status says whether to
    // wait for reading or writing, and every wait is bounded by the deadline.
    for (PostgresPollingStatusType status = PGRES_POLLING_WRITING; status != PGRES_POLLING_OK;
         status = PQconnectPoll(conn_.get())) {
      if (status == PGRES_POLLING_FAILED) return {BackendView::refused, {}};
      if (!poll_until(PQsocket(conn_.get()), status == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline_))
        return {BackendView::no_answer, {}};
    }
    // Nonblocking, so that sending the query never waits inside the library; the flush and read
    // loops below wait through poll_until.
    if (PQsetnonblocking(conn_.get(), 1) != 0) return {BackendView::refused, {}};
    const std::string pid_text = std::to_string(pid);
    const char* params[] = {pid_text.c_str()};
    if (PQsendQueryParams(conn_.get(),
                          "SELECT state, wait_event_type, wait_event FROM pg_stat_activity WHERE pid = $1", 1,
                          nullptr, params, nullptr, nullptr, 0) != 1)
      return {BackendView::refused, {}};
    for (int flushed; (flushed = PQflush(conn_.get())) != 0;) {
      if (flushed < 0) return {BackendView::refused, {}};
      if (!poll_until(PQsocket(conn_.get()), POLLOUT, deadline_)) return {BackendView::no_answer, {}};
    }
    while (PQisBusy(conn_.get())) {
      if (!poll_until(PQsocket(conn_.get()), POLLIN, deadline_)) return {BackendView::no_answer, {}};
      if (PQconsumeInput(conn_.get()) == 0) return {BackendView::refused, {}};
    }
    PgResult result(PQgetResult(conn_.get()));
    if (!result || PQresultStatus(result.get()) != PGRES_TUPLES_OK) return {BackendView::refused, {}};
    if (PQntuples(result.get()) == 0)
      return {BackendView::not_working, fmt::format("процесса сервера {} больше нет", pid)};
    // Another role's backend shows no state: nothing can be told.
    if (PQgetisnull(result.get(), 0, 0)) return {BackendView::refused, {}};
    std::string_view state = PQgetvalue(result.get(), 0, 0);
    // PQgetvalue gives an empty string for a null, so a backend that is not waiting has an empty
    // wait type and wait event.
    std::string_view wait_type = PQgetvalue(result.get(), 0, 1);
    std::string_view wait_event = PQgetvalue(result.get(), 0, 2);
    // A backend that is active but waiting with the Client wait type is waiting to read from or
    // write to us, not working.
    if (state == "active" && wait_type != "Client") return {BackendView::working, {}};
    std::string detail = fmt::format("процесс сервера {}: состояние `{}`", pid, state);
    if (!wait_event.empty()) detail += fmt::format(", ожидание `{}`", wait_event);
    return {BackendView::not_working, std::move(detail)};
  }

 private:
  PgConn conn_;
  Clock::time_point deadline_;
};

// Shuts the socket in both directions without closing the descriptor, which the client library
// still owns.
void shut_connection(PGconn* conn) {
  ::shutdown(PQsocket(conn), SHUT_RDWR);
  PQconsumeInput(conn);  // the client library sees the end now
}

[[noreturn]] void give_up_interrupted(PGconn* conn) {
  shut_connection(conn);
  throw_error("Ожидание ответа сервера базы данных прервано: работа, которой оно служило, отменена");
}

[[noreturn]] void give_up(PGconn* conn, std::chrono::seconds limit, std::string_view why) {
  // Checked first, so a timeout that raced with an interrupt is reported as the interrupt.
  if (is_interrupted()) give_up_interrupted(conn);
  shut_connection(conn);
  throw_error("Сервер базы данных не отвечает: по соединению ничего не передано и не получено за {} с ({}): {}",
              limit.count(), SERVER_SILENCE_LIMIT_VARIABLE, why);
}

}  // namespace

std::chrono::seconds parse_server_silence_limit(const char* value) {
  if (value == nullptr) return DEFAULT_SERVER_SILENCE_LIMIT;
  std::string_view text(value);
  long long seconds = 0;
  // from_chars takes no spaces, plus sign or suffix, and all of the text must be used: "30" gives
  // 30 s, while "30s", "0" and "-5" are errors.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (error != std::errc() || end != text.data() + text.size() || seconds < 1 ||
      seconds > MAX_SERVER_SILENCE_LIMIT.count())
    throw_error("Недопустимое значение переменной окружения {}: `{}`. Нужно целое число секунд от 1 до {}",
                SERVER_SILENCE_LIMIT_VARIABLE, text, MAX_SERVER_SILENCE_LIMIT.count());
  return std::chrono::seconds(seconds);
}

std::chrono::seconds server_silence_limit() {
  // If parsing throws, the static stays uninitialized and the next call reads the variable again.
  static const std::chrono::seconds limit = parse_server_silence_limit(std::getenv(SERVER_SILENCE_LIMIT_VARIABLE));
  return limit;
}

bool wait_for_server(PGconn* conn, ServerWait what) {
  const int fd = PQsocket(conn);
  if (fd < 0) return true;
  const std::chrono::seconds limit = server_silence_limit();
  // A wait for room also watches for input, so bytes the server sends meanwhile end the wait and
  // can be taken in.
  const short events = what == ServerWait::room ? POLLIN | POLLOUT : POLLIN;
  // Anything but room to send means there is something to read (bytes, the
  // end, an error).
  auto readable = [](short revents) { return (revents & ~POLLOUT) != 0; };
  for (;;) {
    // Each turn grants a fresh full limit. Example: in a room wait, revents of POLLOUT alone
    // returns false, and POLLIN or POLLHUP among them returns true.
    if (short revents = poll_until(fd, events, Clock::now() + limit)) return readable(revents);
    if (is_interrupted()) give_up_interrupted(conn);
    if (what == ServerWait::room) give_up(conn, limit, "сервер не принимает отправляемые данные");
    Probe probe = ProbeConnection(conn, Clock::now() + limit).ask(PQbackendPID(conn));
    // A refused probe still shows the server answering, so the wait goes on as it does for a
    // working backend.
    if (probe.view == BackendView::working || probe.view == BackendView::refused) continue;
    // The answer may have come while the server was asked.
    if (poll_until(fd, events, Clock::now())) return true;
    give_up(conn, limit,
            probe.view == BackendView::no_answer
                ? fmt::format("второе соединение с сервером тоже не получило ответа за {} с", limit.count())
                : probe.detail);
  }
}

// On failure fd_ is -1, and only the flag then signals the interrupt.
WaitInterrupt::WaitInterrupt() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WaitInterrupt::~WaitInterrupt() {
  if (fd_ >= 0) ::close(fd_);
}

void WaitInterrupt::interrupt() {
  // The flag is set before the eventfd is written, so a waiter woken by the eventfd finds the flag
  // set when its loop starts again.
  interrupted_.store(true);
  if (fd_ >= 0) {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(fd_, &one, sizeof one);
  }
}

// The outer interrupt is remembered and restored by the destructor, so nested scopes on one thread
// must end in reverse order.
ScopedWaitInterrupt::ScopedWaitInterrupt(const WaitInterrupt& interrupt) : outer_(thread_interrupt) {
  thread_interrupt = &interrupt;
}

ScopedWaitInterrupt::~ScopedWaitInterrupt() { thread_interrupt = outer_; }

}  // namespace tekro
