// The export `divide` of the data-division plug-in library.
#include <cstdint>
#include <memory>
#include <string>

#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"
#include "plugins/division/DataDiv.h"

using dslib::DataSheet;
using dslib::KbxRunStatus;

extern "C" __attribute__((visibility("default"))) void divide(
    int16_t* intArgs, double* dblArgs, intptr_t* lngArgs, const char* strArg1,
    const char* strArg2, KbxRunStatus* status) {
  if (status) status->start_timing();
  auto* input = reinterpret_cast<DataSheet*>(lngArgs[0]);
  lngArgs[0] = lngArgs[1] = 0;
  const bool usable = !input || input->reopen();
  auto div = std::make_unique<splitplug::DataDiv>(input, usable, status);

  const int code = div->read_parameters(strArg1 ? strArg1 : "");
  if (code != 0) {
    if (status) status->set_result(code);
    return;  // the division object frees the sheet it holds
  }
  if (status) status->set_progress(1);
  if (!div->divide()) {
    // A part the disk refused is a failed write: its reason goes with the
    // result, for the caller to tell with the node it ran for; the file is
    // the run's own row store.
    const std::string refused = div->write_failure();
    const int error = div->write_refusal();
    if (status && !refused.empty() && error != 0) {
      status->set_refused(error, refused.c_str());
      return;
    }
    if (status && !refused.empty()) status->put_message(refused.c_str());
    if (status) status->set_result(refused.empty() ? dslib::kResultParameterRead : dslib::kResultOutputWrite);
    return;
  }
  if (status) status->set_progress(100);
  lngArgs[0] = reinterpret_cast<intptr_t>(div->take_output(0));
  lngArgs[1] = reinterpret_cast<intptr_t>(div->take_output(1));
  if (status) {
    status->report_timing("データ分割");
    status->set_result(dslib::kResultSuccess);
  }
}
