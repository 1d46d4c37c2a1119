// Error values: the failures that end the current work and travel up to
// main. Each carries a message and, through std::throw_with_nested, the chain
// of errors that caused it. Only main catches them (it prints the report and
// exits 1); broken invariants never take this road, they go through fatal().
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

namespace tekro {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws a new Error with `message` whose cause is the exception being
// handled. Call it only inside a catch block.
[[noreturn]] void throw_with_cause(std::string message);

// Keeps the message of the exception being handled and puts `location`
// (where the work failed: a table and row, a parameter and its source, a
// queue row and database) first in its chain of causes, before the causes
// it already had. The message's first words stay what they were. Call it
// only inside a catch block.
[[noreturn]] void rethrow_with_location(std::string location);

// Throws a new Error with `message` whose first cause is `location`.
[[noreturn]] void throw_error_at(std::string message, std::string location);

// The message of `error` followed by every cause, outermost first, one per
// line, as main prints it after "Error: ".
std::string error_report(const std::exception& error);

// The message of the innermost cause (for a database error, which has no
// cause, the library's own message).
std::string innermost_message(const std::exception& error);

template <class... Args>
[[noreturn]] void throw_error(fmt::format_string<Args...> format, Args&&... args) {
  throw Error(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace tekro
