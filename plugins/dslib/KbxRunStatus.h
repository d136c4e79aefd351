#pragma once
// KbxRunStatus: the run-status object through which a plug-in export reports
// progress, tests the stop request, prints messages, measures its time and
// writes its result code.  The caller of the export builds it; the field order
// and widths are a binary contract between that caller and every plug-in.
#include <cstdint>

namespace dslib {

// The target of run messages (the "window" of the status object): any object
// that accepts a text.  Its address is given as the window handle.
struct KbxTextWindow {
  void (*setText)(KbxTextWindow* self, const char* text);
};

class KbxRunStatus {
 public:
  KbxRunStatus(const char* name, const char* statusFile, const char* resultFile,
               const char* stopFile, const char* pubAreaFile, uint32_t windowLow,
               uint32_t windowHigh, int32_t maxMemory);
  virtual ~KbxRunStatus();

  void start_timing();
  // Writes "<name>,<code>\n" to the result file and "101.000000\n" to the
  // status file; a success code writes nothing while `nested` is set.
  void set_result(int32_t code);
  // A write the disk refused: set_result(kResultOutputWrite) with the errno
  // as the result file's second line and the text (the refused file and the
  // reason) as its third.
  void set_refused(int32_t error, const char* text);
  // Stop test first: a missing stop file writes result 9990 and ends the
  // process with exit status 1.  Then writes the status file.
  void set_progress(double percent);
  // set_progress of the integer part of (progress + step), modulo 100.
  void add_progress(double step);
  void put_message(const char* text);
  // The argument formatted into the format (or the format alone when the
  // argument is null), followed by a line feed.
  void put_message_format(const char* format, const char* argument);
  void report_timing(const char* label);

  bool has_window() const { return windowLow != 0 || windowHigh != 0; }

  // Fields in the order of the contract.
  const char* name;
  const char* statusFile;
  const char* resultFile;
  const char* stopFile;
  double progress;
  int32_t result;
  int32_t maxMemory;
  uint32_t windowLow;
  uint32_t windowHigh;
  const char* pubAreaFile;
  int32_t startClock;  // milliseconds of a monotonic clock (wrapping)
  double startCpuSeconds;
  int32_t nested;
  int32_t timingOn;

 private:
  void stop_test();
  void write_status();
};

// Result codes of the plug-ins and script runners.
enum RunResult : int32_t {
  kResultSuccess = 0,
  kResultForcedEnd = 1,
  kResultCancel = 2,
  kResultParameterRead = 101,
  kResultParameterContent = 102,
  kResultInputRead = 103,
  kResultInputContent = 104,
  kResultOutputWrite = 109,
  kResultNoResult = 131,
  kResultColumnMismatch = 9900,
  kResultStopped = 9990,
  kResultLibraryLoad = 9991,
};

// User-mode CPU seconds of the process.
double user_cpu_seconds();
// A monotonic clock in milliseconds, wrapping at 32 bits.
int32_t monotonic_millis();

}  // namespace dslib

// The common form of the data-node exports: intArgs (element 0 a result flag
// for the exports that report one), dblArgs, lngArgs (data sheets in and out:
// slot 0 the input sheet, output sheets left in slots 0, 1, ...), strArg1 (the
// parameter-file path), strArg2 (extra text), status (null when called from
// another program's code).
extern "C" {
typedef void PluginEntryFn(int16_t* intArgs, double* dblArgs, intptr_t* lngArgs,
                           const char* strArg1, const char* strArg2,
                           dslib::KbxRunStatus* status);
}
