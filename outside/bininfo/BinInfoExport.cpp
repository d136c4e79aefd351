// The exports of the histogram library (BinInfo.so in the command folder):
// numberInfo, equalBlockInfo and counterInfo, called with the record that
// the grouping dialog fills.  lngArgs(0) holds the input sheet on entry and
// 0 (success) or 1 (failure) afterwards; lngArgs(1) is the 0-based column,
// lngArgs(2) the bin, group or interval count.  The sheet is taken over.
#include <cstdint>
#include <memory>
#include <vector>

#include "outside/bininfo/BinInfo.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"

using dslib::DataSheet;
using dslib::KbxRunStatus;

namespace {

// The column's values from the sheet of slot 0; the slot is set to the
// failure mark until the call succeeds.
bool readColumn(intptr_t* lngArgs, std::vector<double>& values) {
  std::unique_ptr<DataSheet> sheet(reinterpret_cast<DataSheet*>(lngArgs[0]));
  lngArgs[0] = 1;
  if (!sheet || !sheet->reopen()) return false;
  return bininfo::columnValues(*sheet, static_cast<int32_t>(lngArgs[1]), values);
}

void finish(KbxRunStatus* status, intptr_t* lngArgs, bool ok) {
  if (ok) lngArgs[0] = 0;
  if (!status) return;
  if (!ok) status->put_message("数値列の値を取得できませんでした。");
  status->set_result(ok ? dslib::kResultSuccess : dslib::kResultInputContent);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void numberInfo(int16_t*, double* dblArgs, intptr_t* lngArgs,
                                                                  const char*, const char*, KbxRunStatus* status) {
  std::vector<double> values;
  const int32_t k = static_cast<int32_t>(lngArgs[2]);
  auto h = readColumn(lngArgs, values) ? bininfo::numberInfo(values, k) : std::nullopt;
  if (h) {
    dblArgs[0] = h->maximum;
    dblArgs[1] = h->minimum;
    lngArgs[3] = h->largest;
    for (int32_t i = 0; i < k; ++i) lngArgs[4 + i] = h->counts[i];
  }
  finish(status, lngArgs, h.has_value());
}

extern "C" __attribute__((visibility("default"))) void equalBlockInfo(int16_t*, double* dblArgs, intptr_t* lngArgs,
                                                                      const char*, const char*,
                                                                      KbxRunStatus* status) {
  std::vector<double> values;
  const int32_t g = static_cast<int32_t>(lngArgs[2]);
  auto points = readColumn(lngArgs, values) ? bininfo::equalBlockInfo(std::move(values), g) : std::nullopt;
  if (points)
    for (size_t i = 0; i < points->size(); ++i) dblArgs[i] = (*points)[i];
  finish(status, lngArgs, points.has_value());
}

extern "C" __attribute__((visibility("default"))) void counterInfo(int16_t*, double* dblArgs, intptr_t* lngArgs,
                                                                   const char*, const char*, KbxRunStatus* status) {
  std::vector<double> values;
  const int32_t r = static_cast<int32_t>(lngArgs[2]);
  const bool ok = r >= 1 && readColumn(lngArgs, values);
  if (ok) {
    const std::vector<int32_t> counts = bininfo::counterInfo(values, std::vector<double>(dblArgs, dblArgs + 2 * r));
    for (int32_t i = 0; i < r; ++i) lngArgs[4 + i] = counts[i];
  }
  finish(status, lngArgs, ok);
}
