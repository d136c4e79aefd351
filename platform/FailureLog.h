#pragma once
// Failures a program handles by going on (a clean-up that did not finish, an
// optional step that could not be done, a peer that went away) are written
// with their place and the exception's text, never dropped.  Each line goes to
// the standard error and, when the program set one, to its sink (the
// workbench: its debug log).
#include <functional>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// The text of the exception being handled: its what(), or "unknown exception"
// for one not derived from std::exception.  Called inside a catch block.
std::string caughtText();

// The line logCaught writes: "<file>:<line> <function>: <what>: <text>" (the
// file without its folders; <what> left out when empty).
std::string failureLine(std::string_view what, std::string_view text, const std::source_location& at);

// Writes the exception being handled with its place.  Called inside a catch
// block.
void logCaught(std::string_view what = {}, std::source_location at = std::source_location::current());

// Writes a failure that came as a text (a return code, a status) with its place.
void logFailure(std::string_view text, std::source_location at = std::source_location::current());

// Where the lines go besides the standard error; an empty function for none.
void setFailureSink(std::function<void(const std::string&)> sink);

// Runs f; an exception it throws is logged with the caller's place, and the
// answer is false.
template <class F>
bool attempt(F&& f, std::source_location at = std::source_location::current()) {
  try {
    std::forward<F>(f)();
    return true;
  } catch (...) {
    logCaught({}, at);
    return false;
  }
}

}  // namespace platform
