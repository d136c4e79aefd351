// ShellPlug: runs a command line as a hidden child with its standard streams
// in files while watching a stop file, and exports a binary data-sheet file to
// a text file through a two-line script.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Process.h"
#include "platform/ScriptText.h"
#include "plugins/matlab/RunScriptFile.h"

namespace process = platform::process;
using namespace std::chrono_literals;

#define SHELL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// A stopped child is terminated, and killed when it has not ended by then.
constexpr auto kStopGrace = 1000ms;
constexpr auto kWaitStep = 100ms;

// Opens (creating when missing) to see whether the child can have the file.
bool canOpen(const char* path, int flags) {
  if (!path) return false;
  int fd = ::open(path, flags | O_CREAT, 0644);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool stopFilePresent(const char* path) {
  FILE* f = path ? std::fopen(path, "r") : nullptr;
  if (!f) return false;
  std::fclose(f);
  return true;
}

// Waits for the child in steps, looking at the stop file after every step in
// which it still runs.  False when the stop file disappeared (the child is
// then stopped).
bool waitWatching(long pid, const char* stopFile) {
  while (!process::wait(pid, kWaitStep)) {
    if (!stopFilePresent(stopFile)) {
      process::stop(pid, kStopGrace);
      return false;
    }
  }
  return true;
}

}  // namespace

SHELL_EXPORT uint8_t dllShellRun(const char* commandLine, const char* outputFile, const char* stopFile) {
  if (!canOpen(outputFile, O_RDWR | O_TRUNC)) return 1;
  process::StartOptions options;
  options.stdoutFile = outputFile;
  options.stderrToStdout = true;
  options.stdinFile = "/dev/null";
  long pid = process::startCommandLine(commandLine ? commandLine : "", options);
  if (pid <= 0) return 2;
  if (!waitWatching(pid, stopFile)) std::exit(1);
  return 0;
}

SHELL_EXPORT uint8_t dllShellRunStdio(const char* commandLine, const char* errorFile, const char* stopFile,
                                      const char* inputFile, const char* outputFile) {
  if (!canOpen(errorFile, O_RDWR | O_TRUNC)) return 1;
  if (!canOpen(inputFile, O_RDONLY)) return 2;
  if (!canOpen(outputFile, O_WRONLY | O_TRUNC)) return 3;
  process::StartOptions options;
  options.stdinFile = inputFile;
  options.stdoutFile = outputFile;
  options.stderrFile = errorFile;
  long pid = process::startCommandLine(commandLine ? commandLine : "", options);
  if (pid <= 0) return 4;
  return waitWatching(pid, stopFile) ? 0 : 5;
}

SHELL_EXPORT void doExportFile(const char* sheetFile, const char* textFile, const char* rootDir,
                               const char* commandDir, int64_t memory) {
  ::setenv("ROOTDIR", rootDir ? rootDir : "", 1);
  ::setenv("ROOTDIR_CMD", commandDir ? commandDir : "", 1);
  const std::string sheet = sheetFile ? sheetFile : "", text = textFile ? textFile : "";
  const std::string script = sheet + ".spt";
  for (const std::string* path : {&sheet, &text})
    if (!platform::fitsScriptText(*path)) {
      std::printf("パス(%s)はスクリプトに書けません.\n", path->c_str());
      return;
    }
  if (!scriptfile::writeCopyScript(script, sheet, text)) return;
  scriptfile::runScriptFile(0, nullptr, "", 0, nullptr, "", script, memory, nullptr);
}
