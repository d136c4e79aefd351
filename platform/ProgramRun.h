#pragma once
// A program run to its end, and what the user is told when it failed: one
// routine for every place that starts a program and waits for it, so that a
// program that cannot start, ends on an error, crashes or leaves no result is
// always named with what happened, never passed over in silence.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Process.h"

namespace platform::process {

// How a program run ended.
struct ProgramEnd {
  std::string program;        // argv[0] as given
  bool started = false;
  bool stopped = false;       // ended because a stop was asked for
  std::optional<int> code;    // exit code, 128 + signal when a signal ended it
  bool ok() const { return started && !stopped && code && *code == 0; }
};

// Starts argv and waits for its end.  With `stopRequested`, it is asked
// every `step` while the program runs; when it answers true, the program is
// stopped (terminated, then killed) and the run ends as stopped.
ProgramEnd runToEnd(const std::vector<std::string>& argv, const StartOptions& options = {},
                const std::function<bool()>& stopRequested = {},
                std::chrono::milliseconds step = std::chrono::milliseconds(100));

// How the program started as `pid` stands now, without waiting: not started
// for a pid <= 0, no code while it still runs.
ProgramEnd runSoFar(const std::string& program, long pid);

// The message for a run that did not end well, naming the program by its file
// name and what happened ("" for a run that ended with 0).
std::string failureText(const ProgramEnd& end);
// The message for a program that could not be started.
std::string notStartedText(const std::string& program);
// The message for a program that never answered the one that started it.
std::string noAnswerText(const std::string& program);
// The message for a program that ended without writing its result file.
std::string missingResultText(const std::string& program, const std::string& resultFile);

// An argument in double quotes that splitCommandLine gives back exactly:
// for runners that take a command line, so that a blank, quote or backslash
// in an argument cannot split or change it.
std::string quoteArgument(const std::string& arg);

// The file name of a program path ("/a/b/tar11" -> "tar11").
std::string programName(const std::string& program);

}  // namespace platform::process
