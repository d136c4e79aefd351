#pragma once
// Failures a program handles by going on (a clean-up that did not finish, an
// optional step that could not be done, a peer that went away) are written
// with their place and the exception's text, never dropped.  Each line goes to
// the standard error and, when the program set one, to its sink (the
// workbench: its debug log).
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// Where a call stands in the source: taken at the caller by the compiler's
// builtins, as a default argument (SourcePlace is missing from the
// clang that Debian 12 installs with its standard library).
struct SourcePlace {
  const char* file = "";
  unsigned line = 0;
  const char* function = "";

  static constexpr SourcePlace current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                       const char* function = __builtin_FUNCTION()) noexcept {
    return {file, line, function};
  }
};

// The text of the exception being handled: its what(), or "unknown exception"
// for one not derived from std::exception.  Called inside a catch block.
std::string caughtText();

// The line logCaught writes: "<file>:<line> <function>: <what>: <text>" (the
// file without its folders; <what> left out when empty).
std::string failureLine(std::string_view what, std::string_view text, const SourcePlace& at);

// Writes the exception being handled with its place.  Called inside a catch
// block.
void logCaught(std::string_view what = {}, SourcePlace at = SourcePlace::current());

// Writes a failure that came as a text (a return code, a status) with its place.
void logFailure(std::string_view text, SourcePlace at = SourcePlace::current());

// Where the lines go besides the standard error; an empty function for none.
void setFailureSink(std::function<void(const std::string&)> sink);

// Runs f; an exception it throws is logged with the caller's place, and the
// answer is false.
template <class F>
bool attempt(F&& f, SourcePlace at = SourcePlace::current()) {
  try {
    std::forward<F>(f)();
    return true;
  } catch (...) {
    logCaught({}, at);
    return false;
  }
}

}  // namespace platform
