// The plug-in the node-run server tests run: exports in the plug-in entry form
// that pass a sheet through, wait, stop, crash, end their process and report
// their environment.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

using dslib::DataSheet;
using dslib::KbxRunStatus;

namespace {

// A copy of the sheet with integers + 1 and reals * 2.
DataSheet* transformed(DataSheet& in, int32_t maxMemory) {
  auto* out = new DataSheet(DataSheet::budget_bytes(maxMemory));
  const int rows = in.row_count(), cols = in.column_count();
  out->create(cols, in.column_names(), in.column_types(), rows);
  out->begin_strings();
  for (int c = 0; c < cols; ++c) {
    if (in.column_type(c) == dslib::kStringColumn) {
      for (int r = 0; r < rows; ++r) out->set_string_cell(r, c, in.string_cell(r, c).c_str());
    } else if (in.column_type(c) == dslib::kIntegerColumn) {
      std::vector<int32_t> v(rows);
      for (int r = 0; r < rows; ++r) in.get_int_cell(r, c, &v[r]), ++v[r];
      if (rows) out->fill_column(c, v.data());
    } else {
      std::vector<double> v(rows);
      for (int r = 0; r < rows; ++r) in.get_real_cell(r, c, &v[r]), v[r] *= 2;
      if (rows) out->fill_column(c, v.data());
    }
  }
  out->end_strings();
  out->finish();
  return out;
}

void sleepShort() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

}  // namespace

// Slot 0: the input sheet, replaced by its transform.  strArg2, when given, is
// a file whose appearance lets the run go on.
PROBE_EXPORT void passThrough(int16_t* intArgs, double* dblArgs, intptr_t* lngArgs,
                              const char* strArg1, const char* strArg2, KbxRunStatus* status) {
  status->start_timing();
  status->set_progress(1);
  status->put_message_format("probe: %s", "start");
  if (strArg2 && *strArg2)
    while (!std::filesystem::exists(strArg2)) {
      status->set_progress(5);
      sleepShort();
    }
  auto* in = reinterpret_cast<DataSheet*>(lngArgs[0]);
  if (!in) {
    status->set_result(dslib::kResultInputRead);
    return;
  }
  lngArgs[0] = reinterpret_cast<intptr_t>(transformed(*in, status->maxMemory));
  delete in;
  intArgs[0] = 7;
  dblArgs[0] *= 2;
  status->put_message("probe: done\nsecond line\n");
  status->set_progress(100);
  status->set_result(0);
}

// Reports progress until the stop file disappears.
PROBE_EXPORT void slow(int16_t*, double*, intptr_t*, const char*, const char*,
                       KbxRunStatus* status) {
  for (;;) {
    status->set_progress(50);
    sleepShort();
  }
}

// Never looks at the stop file.
PROBE_EXPORT void deaf(int16_t*, double*, intptr_t*, const char*, const char*, KbxRunStatus*) {
  for (;;) sleepShort();
}

PROBE_EXPORT void crash(int16_t*, double*, intptr_t*, const char*, const char*,
                        KbxRunStatus* status) {
  status->set_progress(10);
  ::raise(SIGSEGV);
}

PROBE_EXPORT void exitEarly(int16_t*, double*, intptr_t*, const char*, const char*,
                            KbxRunStatus* status) {
  status->set_progress(10);
  std::exit(0);
}

// Writes ROOTDIR_CMD and the current folder into the file strArg1.
PROBE_EXPORT void environment(int16_t*, double*, intptr_t*, const char* strArg1, const char*,
                              KbxRunStatus* status) {
  const char* cmd = std::getenv("ROOTDIR_CMD");
  std::ofstream(strArg1) << (cmd ? cmd : "") << "\n"
                         << std::filesystem::current_path().string() << "\n";
  status->set_result(0);
}

// Writes the C library's tunables the run was started with into the file strArg1.
PROBE_EXPORT void libcTunables(int16_t*, double*, intptr_t*, const char* strArg1, const char*,
                               KbxRunStatus* status) {
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  std::ofstream(strArg1) << (tunables ? tunables : "") << "\n";
  status->set_result(0);
}

// Hands the input sheet back unchanged (the cost of a run around the routine).
PROBE_EXPORT void handBack(int16_t*, double*, intptr_t*, const char*, const char*,
                           KbxRunStatus* status) {
  status->set_progress(100);
  status->set_result(0);
}
