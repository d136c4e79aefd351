#include "platform/FailureLog.h"

#include <cstdio>
#include <exception>
#include <mutex>

namespace platform {
namespace {

std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}

std::function<void(const std::string&)>& sink() {
  static std::function<void(const std::string&)> s;
  return s;
}

void write(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  // A failure inside the sink itself goes to the standard error only, so that
  // a sink that logs does not wait on itself.
  thread_local bool inSink = false;
  if (inSink) return;
  std::lock_guard<std::mutex> lock(sinkMutex());
  if (!sink()) return;
  inSink = true;
  struct Leave {
    ~Leave() { inSink = false; }
  } leave;
  try {
    sink()(line);
  } catch (...) {
    // The sink itself failed (its file gone): the standard error has the line.
    std::fprintf(stderr, "%s\n", failureLine("the failure log's sink failed", caughtText(),
                                             SourcePlace::current()).c_str());
  }
}

}  // namespace

std::string caughtText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

std::string failureLine(std::string_view what, std::string_view text, const SourcePlace& at) {
  std::string_view file = at.file;
  if (const size_t slash = file.find_last_of('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  std::string line(file);
  line += ':' + std::to_string(at.line) + ' ' + at.function + ": ";
  if (!what.empty()) line.append(what).append(": ");
  line.append(text);
  return line;
}

void logCaught(std::string_view what, SourcePlace at) {
  write(failureLine(what, std::current_exception() ? caughtText() : "no exception", at));
}

void logFailure(std::string_view text, SourcePlace at) { write(failureLine({}, text, at)); }

void setFailureSink(std::function<void(const std::string&)> s) {
  std::lock_guard<std::mutex> lock(sinkMutex());
  sink() = std::move(s);
}

}  // namespace platform
