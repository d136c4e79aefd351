/*
 * Reports a run to its caller through small files, each replaced whole at every write: one holds
 * the progress, another the result code. Setting the progress first tests for the stop file, and
 * setting a result also moves the progress to 101, which marks the end of the run in the status
 * file. Messages go to the text window when a handle is given, else to standard output.
 * start_timing has to run before report_timing, which subtracts the stored start values.
 */
#include "plugins/dslib/KbxRunStatus.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/RealText.h"

namespace dslib {

double user_cpu_seconds() {
  rusage usage{};
  if (::getrusage(RUSAGE_SELF, &usage) == 0)
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6;
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

int32_t monotonic_millis() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch())
                .count();
  // The cut to 32 bits wraps and may give a negative number, so only the difference of two
  // readings has a meaning.
  return static_cast<int32_t>(static_cast<uint32_t>(ms));
}

namespace {
// Replaces the file with the text; a file that cannot be opened is not written.
void writeFile(const char* path, const char* text) {
  if (!path) return;
  if (FILE* f = std::fopen(path, "wb")) {
    std::fputs(text, f);
    std::fclose(f);
  }
}
}  // namespace

KbxRunStatus::KbxRunStatus(const char* name_, const char* statusFile_, const char* resultFile_,
                           const char* stopFile_, const char* pubAreaFile_, uint32_t windowLow_,
                           uint32_t windowHigh_, int32_t maxMemory_)
    : name(name_),
      statusFile(statusFile_),
      resultFile(resultFile_),
      stopFile(stopFile_),
      progress(0),
      result(0),
      maxMemory(maxMemory_),
      windowLow(windowLow_),
      windowHigh(windowHigh_),
      pubAreaFile(pubAreaFile_),
      startClock(0),
      startCpuSeconds(0),
      nested(0),
      timingOn(1) {}

KbxRunStatus::~KbxRunStatus() = default;

void KbxRunStatus::start_timing() {
  if (!timingOn) return;
  startCpuSeconds = user_cpu_seconds();
  startClock = monotonic_millis();
}

void KbxRunStatus::write_status() {
  const std::string line = platform::printfRealText(progress, 'f', 6) + "\n";
  writeFile(statusFile, line.c_str());
}

void KbxRunStatus::set_result(int32_t code) {
  if (nested && code == 0) return;
  std::string line = std::string(name ? name : "") + "," + std::to_string(code) + "\n";
  // The result file comes before the status file, so that a reader waiting for 101 finds the
  // result already written.
  writeFile(resultFile, line.c_str());
  progress = 101;
  write_status();
  result = code;
}

void KbxRunStatus::set_refused(int32_t error, const char* text) {
  std::string lines = std::string(name ? name : "") + "," + std::to_string(dslib::kResultOutputWrite) + "\n" +
                      std::to_string(error) + "\n" + (text ? text : "") + "\n";
  writeFile(resultFile, lines.c_str());
  progress = 101;
  write_status();
  result = dslib::kResultOutputWrite;
}

void KbxRunStatus::stop_test() {
  // No stop file named: the run cannot be stopped (and is not stopped).
  if (!stopFile) return;
  if (FILE* f = std::fopen(stopFile, "rb")) {
    std::fclose(f);
    return;
  }
  // set_result writes the status directly; going through set_progress would run this test again
  // without end.
  set_result(kResultStopped);
  std::fflush(nullptr);
  std::exit(1);
}

void KbxRunStatus::set_progress(double percent) {
  stop_test();
  progress = percent;
  write_status();
}

void KbxRunStatus::add_progress(double step) {
  // Progress 98.7 with step 2.5 gives 101.2, cut to 101 and stored as 1.
  set_progress(static_cast<double>(static_cast<int64_t>(progress + step) % 100));
}

void KbxRunStatus::put_message(const char* text) {
  if (has_window()) {
    // The window address arrives as two 32-bit halves: high 1 and low 0x20 make 0x100000020.
    auto handle = (static_cast<uint64_t>(windowHigh) << 32) | windowLow;
    auto* window = reinterpret_cast<KbxTextWindow*>(static_cast<uintptr_t>(handle));
    if (window->setText) window->setText(window, text);
    return;
  }
  std::printf("%s", text);
  std::fflush(stdout);
}

void KbxRunStatus::put_message_format(const char* format, const char* argument) {
  if (has_window()) stop_test();
  if (!format) return;
  size_t size = std::strlen(format) + (argument ? std::strlen(argument) : 0) + 10000;
  std::vector<char> buf(size);
  if (argument) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The limit of size - 1 keeps one byte free for the line feed appended below, even when the
    // output is cut.
    std::snprintf(buf.data(), size - 1, format, argument);
#pragma GCC diagnostic pop
  } else {
    std::snprintf(buf.data(), size - 1, "%s", format);
  }
  std::strcat(buf.data(), "\n");
  put_message(buf.data());
}

void KbxRunStatus::report_timing(const char* label) {
  if (!timingOn) return;
  double cpu = user_cpu_seconds() - startCpuSeconds;
  // Unsigned subtraction stays right across a wrap of the clock: start 0xFFFFFF00 and now 0x100
  // give 512 ms.
  uint32_t elapsedMs = static_cast<uint32_t>(monotonic_millis()) - static_cast<uint32_t>(startClock);
  double elapsed = elapsedMs / 1000.0;
  int elapsedWhole = static_cast<int>(elapsed);
  // Keeps the printed elapsed time from falling below the CPU time: CPU 2.4 s and elapsed 2.9 s,
  // cut to 2, print 3.
  if (cpu > elapsedWhole) elapsedWhole = static_cast<int>(cpu) + 1;
  if (!label) return;
  char text[2048];
  std::snprintf(text, sizeof text, "%s: CPU 時間=%10.6f 秒, 経過時間=%d 秒", label, cpu,
                elapsedWhole);
  // Passed as the argument, so that a percent sign in the label is not read as a format.
  put_message_format("%s", text);
}

}  // namespace dslib
