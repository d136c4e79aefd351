/*
 * Packs a request into a DllCallRec, lets the runDll service run it and unpacks the reply from the
 * same record. All three public calls go through runBinInfo, which puts handle, column, count and
 * 0 into the first four long slots. After the run slot 0 holds the result code and per-range
 * counts start at slot 4, while doubles go in and out from slot 0 of their own array. Output
 * vectors are written only after a successful run.
 */
#include "execution/modForDLL.h"

#include <algorithm>

#include "execution/RunServices.h"
#include "system/SystemPaths.h"

namespace execution::modForDLL {
namespace {

// Fills the call record for one export and runs it; true when the library
// answered success in lngArgs[0].
bool runBinInfo(DllCallRec& rec, const char* funName, int32_t handle, int32_t column, int32_t count,
                int16_t dblLen, int16_t lngLen, const std::vector<double>& dblIn) {
  rec = DllCallRec{};
  rec.funName = funName;
  rec.dllPath = initGS::systemCmd + "/BinInfo.dll";
  rec.intLen = 1;
  rec.dblLen = dblLen;
  rec.lngLen = lngLen;
  rec.intArgs.assign(std::max<int>(rec.intLen, 1), 0);
  rec.dblArgs.assign(std::max<int>(rec.dblLen, 1), 0.0);
  // At least four slots whatever lngLen says, because slots 0 to 3 are filled below.
  rec.lngArgs.assign(std::max<int>(rec.lngLen, 4), 0);
  std::copy_n(dblIn.begin(), std::min(dblIn.size(), rec.dblArgs.size()), rec.dblArgs.begin());
  rec.lngArgs[0] = handle;
  rec.lngArgs[1] = column;
  rec.lngArgs[2] = count;
  rec.lngArgs[3] = 0;
  auto& runDll = runServices().runDll;
  if (!runDll || !runDll(rec, "")) return false;  // the caption stays
  // Slot 0 carried the handle on the way in, so a library that leaves a nonzero handle there
  // counts as failed.
  return !rec.lngArgs.empty() && rec.lngArgs[0] == 0;
}

// A record that comes back shorter than expected reads as 0.
int32_t lngAt(const DllCallRec& rec, size_t i) { return i < rec.lngArgs.size() ? rec.lngArgs[i] : 0; }
double dblAt(const DllCallRec& rec, size_t i) { return i < rec.dblArgs.size() ? rec.dblArgs[i] : 0.0; }

}  // namespace

bool callNumberInfo(int32_t handle, int32_t column, std::vector<double>& doubles,
                    std::vector<int32_t>& integers, int32_t n, std::vector<int32_t>& counts) {
  DllCallRec rec;
  // For n = 3 the counts lie in slots 4 to 6, within the 8 asked for.
  if (!runBinInfo(rec, "numberInfo", handle, column, n, 2, static_cast<int16_t>(n + 5), {})) return false;
  // The vectors only grow here; longer ones keep their extra elements.
  doubles.resize(std::max<size_t>(doubles.size(), 2));
  integers.resize(std::max<size_t>(integers.size(), 1));
  counts.resize(std::max<size_t>(counts.size(), static_cast<size_t>(std::max(n, 0))));
  doubles[0] = dblAt(rec, 0);
  doubles[1] = dblAt(rec, 1);
  integers[0] = lngAt(rec, 3);
  for (int32_t i = 0; i < n; ++i) counts[i] = lngAt(rec, 4 + i);
  return true;
}

bool callCounterInfo(int32_t handle, int32_t column, int32_t r, const std::vector<double>& bounds,
                     std::vector<int32_t>& counts) {
  std::vector<double> in(bounds.begin(), bounds.begin() + std::min<size_t>(bounds.size(), 2 * std::max(r, 0)));
  DllCallRec rec;
  if (!runBinInfo(rec, "counterInfo", handle, column, r, static_cast<int16_t>(2 * r + 7), static_cast<int16_t>(r + 10), in))
    return false;
  counts.resize(std::max<size_t>(counts.size(), static_cast<size_t>(std::max(r, 0))));
  for (int32_t i = 0; i < r; ++i) counts[i] = lngAt(rec, 4 + i);
  return true;
}

bool callEqualBlockInfo(int32_t handle, int32_t column, int32_t n, std::vector<double>& bounds) {
  DllCallRec rec;
  if (!runBinInfo(rec, "equalBlockInfo", handle, column, n, static_cast<int16_t>(n + 7), static_cast<int16_t>(n + 10), {}))
    return false;
  // Replaced as a whole: n = 4 gives three boundaries, n of 1 or less none.
  bounds.assign(std::max(n - 1, 0), 0.0);
  for (int32_t i = 0; i + 1 < n; ++i) bounds[i] = dblAt(rec, i);
  return true;
}

}  // namespace execution::modForDLL
