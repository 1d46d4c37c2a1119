/*
 * Builds and reads chains of nested Error values. The throwing helpers wrap an Error around the
 * exception being handled through std::throw_with_nested. error_report and innermost_message walk
 * the chain back through std::rethrow_if_nested, outermost first.
 */
#include "core/error.h"

namespace tekro {

void throw_with_cause(std::string message) { std::throw_with_nested(Error(std::move(message))); }

void rethrow_with_location(std::string location) {
  std::string message;
  std::exception_ptr causes;
  try {
    // Rethrows the exception being handled so that its message and, when it is nested, its cause
    // pointer can be read.
    throw;
  } catch (const std::exception& error) {
    message = error.what();
    if (const auto* nested = dynamic_cast<const std::nested_exception*>(&error)) causes = nested->nested_ptr();
  }
  // Throwing and catching inside makes each throw_with_nested attach the previous level, so the
  // chain reads message, then location, then the old causes.
  try {
    if (!causes) throw Error(std::move(location));
    try {
      std::rethrow_exception(causes);
    } catch (...) {
      std::throw_with_nested(Error(std::move(location)));
    }
  } catch (...) {
    std::throw_with_nested(Error(std::move(message)));
  }
}

void throw_error_at(std::string message, std::string location) {
  try {
    throw Error(std::move(location));
  } catch (...) {
    std::throw_with_nested(Error(std::move(message)));
  }
}

namespace {

void append_causes(const std::exception& error, std::string& out) {
  try {
    std::rethrow_if_nested(error);
  } catch (const std::exception& cause) {
    out += "\nCaused by: ";
    out += cause.what();
    append_causes(cause, out);
  } catch (...) {
    out += "\nCaused by: unknown error";
  }
}

}  // namespace

std::string innermost_message(const std::exception& error) {
  try {
    std::rethrow_if_nested(error);
  } catch (const std::exception& cause) {
    return innermost_message(cause);
  } catch (...) {
  }
  return error.what();
}

std::string error_report(const std::exception& error) {
  std::string out = error.what();
  append_causes(error, out);
  return out;
}

}  // namespace tekro
