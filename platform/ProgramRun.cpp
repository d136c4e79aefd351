#include "platform/ProgramRun.h"

#include <csignal>
#include <optional>

#include "platform/CoreHold.h"

namespace platform::process {

ProgramEnd runToEnd(const std::vector<std::string>& argv, const StartOptions& options,
                const std::function<bool()>& stopRequested, std::chrono::milliseconds step) {
  ProgramEnd end;
  end.program = argv.empty() ? std::string() : argv[0];
  // A short run on this thread's core: the thread stays there until the
  // program ends, so that the end wakes it there too.
  std::optional<CoreHold> hold;
  if (options.onStartersCore) hold.emplace();
  const long pid = start(argv, options);
  if (pid <= 0) return end;
  end.started = true;
  if (!stopRequested) {
    end.code = wait(pid);
    return end;
  }
  while (!(end.code = wait(pid, step))) {
    if (stopRequested()) {
      stop(pid);
      end.stopped = true;
      end.code = wait(pid, std::chrono::milliseconds(0));
      break;
    }
  }
  return end;
}

ProgramEnd runSoFar(const std::string& program, long pid) {
  ProgramEnd end;
  end.program = program;
  end.started = pid > 0;
  if (end.started) end.code = wait(pid, std::chrono::milliseconds(0));
  return end;
}

std::string quoteArgument(const std::string& arg) {
  std::string quoted = "\"";
  size_t slashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    quoted.append(c == '"' ? 2 * slashes + 1 : slashes, '\\');
    quoted += c;
    slashes = 0;
  }
  quoted.append(2 * slashes, '\\');  // before the closing quote
  return quoted + '"';
}

std::string programName(const std::string& program) {
  const size_t slash = program.find_last_of('/');
  return slash == std::string::npos ? program : program.substr(slash + 1);
}

std::string notStartedText(const std::string& program) {
  return "プログラム「" + programName(program) + "」を起動できませんでした。";
}

std::string failureText(const ProgramEnd& end) {
  if (!end.started) return notStartedText(end.program);
  const std::string name = "プログラム「" + programName(end.program) + "」";
  if (end.stopped) return name + "を中止しました。";
  if (!end.code) return name + "の終了を確認できませんでした。";
  const int code = *end.code;
  if (code == 0) return "";
  // The waits give a program ended by a signal as 128 + the signal.
  if (code > 128 && code < 128 + NSIG)
    return name + "が異常終了しました（シグナル " + std::to_string(code - 128) + "）。";
  return name + "がエラーで終了しました（終了コード " + std::to_string(code) + "）。";
}

std::string noAnswerText(const std::string& program) {
  return "プログラム「" + programName(program) + "」は応答しませんでした。";
}

std::string missingResultText(const std::string& program, const std::string& resultFile) {
  return "プログラム「" + programName(program) + "」は結果（" + resultFile + "）を書きませんでした。";
}

}  // namespace platform::process
