// The export `sampling` of the sampling plug-in library.
#include <cstdint>
#include <memory>

#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"
#include "plugins/sampling/Sampling.h"

using dslib::DataSheet;
using dslib::KbxRunStatus;

extern "C" __attribute__((visibility("default"))) void sampling(
    int16_t* intArgs, double* dblArgs, intptr_t* lngArgs, const char* strArg1,
    const char* strArg2, KbxRunStatus* status) {
  if (status) status->start_timing();
  auto* input = reinterpret_cast<DataSheet*>(lngArgs[0]);
  // The slot is emptied before any step can fail, because the run object owns the sheet from here
  // on. On each early return the caller therefore finds null, not a pointer to a sheet freed with
  // the run object.
  lngArgs[0] = 0;
  const bool usable = !input || input->reopen();
  auto run = std::make_unique<sampleplug::Sampling>(input, usable, status);

  const int code = run->read_parameters(strArg1 ? strArg1 : "");
  if (code != 0) {
    if (status) status->set_result(code);
    return;  // the run object frees the sheet it holds
  }
  if (status) status->set_progress(1);
  if (!run->run()) {
    if (status) status->set_result(dslib::kResultInputRead);
    return;
  }
  lngArgs[0] = reinterpret_cast<intptr_t>(run->take_output());
  if (status) status->set_progress(100);
  // The output has already left through take_output, so this frees only what the run object still
  // holds, before timing and success are reported.
  run.reset();
  if (status) {
    status->report_timing("サンプリング");
    status->set_result(dslib::kResultSuccess);
  }
}
