// The export `lift_chart` of the lift-chart plug-in library.
#include <cstdint>
#include <new>
#include <string>

#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/Fatal.h"
#include "plugins/dslib/KbxRunStatus.h"
#include "plugins/lift/LiftChart.h"

using dslib::DataSheet;
using dslib::KbxRunStatus;

// Slots on entry: [0] the scored sheet (null: strArg1 names its file), [1] the
// memory budget, [2] the layout flag, [3] the column position; strArg2: the
// sort parameter file, a comma and the merge-and-sort library.  After a
// success [0] still holds the scored sheet and [1] to [3] the lift, gain and
// ROC sheets; after a failure the scored sheet is gone and every slot is null.
extern "C" __attribute__((visibility("default"))) void lift_chart(int16_t*, double*, intptr_t* lngArgs,
                                                                  const char* strArg1, const char* strArg2,
                                                                  KbxRunStatus* status) {
  int code;
  DataSheet::WriteFailure refused;
  std::string why;
  try {
    lift::LiftChart chart(lngArgs, status);
    code = chart.run(strArg1 ? strArg1 : "", strArg2 ? strArg2 : "");
    if (code == dslib::kResultSuccess) {
      lngArgs[1] = reinterpret_cast<intptr_t>(chart.take_lift());
      lngArgs[2] = reinterpret_cast<intptr_t>(chart.take_gain());
      lngArgs[3] = reinterpret_cast<intptr_t>(chart.take_roc());
    } else if (const DataSheet* sheet = chart.refused_sheet()) {
      refused = sheet->last_write_failure();
      why = sheet->last_error();
    }
  } catch (const std::bad_alloc&) {
    dslib::fatalExit("メモリ確保に失敗しました.", 0);
  }
  if (code != dslib::kResultSuccess) {
    delete reinterpret_cast<DataSheet*>(lngArgs[0]);
    for (int i = 0; i < 4; ++i) lngArgs[i] = 0;
  } else if (status) {
    status->report_timing("モデル評価");
  }
  // A result sheet's row store the disk refused goes with the result, its
  // reason for the caller to tell with the node it ran for.
  if (status && code == dslib::kResultOutputWrite && refused.error != 0) status->set_refused(refused.error, why.c_str());
  else if (status) status->set_result(code);
}
