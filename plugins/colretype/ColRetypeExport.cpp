// The export `dsColRetype` of ColRetype: a sheet rebuilt with new column
// names and types, everything given in the call (slot 1 the column count,
// slot 2 the budget in bytes, strArg1 the names, strArg2 one type digit per
// column).  The caller keeps the input sheet.
#include <cstdint>
#include <string>
#include <vector>

#include "plugins/colretype/RetypeSheet.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"
#include "platform/SplitAt.h"

namespace {

dslib::KbxRunStatus* g_status = nullptr;

}  // namespace

extern "C" __attribute__((visibility("default"))) void dsColRetype(int16_t* intArgs, double*, intptr_t* lngArgs,
                                                                   const char* strArg1, const char* strArg2,
                                                                   dslib::KbxRunStatus* status) {
  g_status = status;
  auto fail = [&](int code) {
    if (status) status->set_result(code);
  };
  auto* input = reinterpret_cast<dslib::DataSheet*>(lngArgs[0]);
  const int64_t count = lngArgs[1];
  const std::vector<std::string> given = platform::splitAt(strArg1 ? strArg1 : "", ',');
  const std::string digits = strArg2 ? strArg2 : "";
  // Every column needs its name and its type digit.
  if (!input || count <= 0 || static_cast<int64_t>(given.size()) < count ||
      static_cast<int64_t>(digits.size()) < count)
    return fail(dslib::kResultParameterContent);
  std::vector<std::string> names(given.begin(), given.begin() + count);
  std::vector<int32_t> types;
  for (int64_t k = 0; k < count; ++k) {
    const int t = digits[k] - '0';
    if (t < dslib::kStringColumn || t > dslib::kRealColumn) return fail(dslib::kResultParameterContent);
    types.push_back(t);
  }
  if (!input->reopen() || count > input->column_count()) return fail(dslib::kResultParameterContent);
  std::vector<std::string> notes;
  auto out = colretype::retypeSheet(*input, names, types, lngArgs[2], g_status, true, &notes);
  // The notes of the values changed, or why a cell could not be read.
  if (status)
    for (const std::string& line : notes) status->put_message_format("%s", line.c_str());
  if (!out) return fail(dslib::kResultForcedEnd);
  intArgs[0] = 0;
  lngArgs[0] = reinterpret_cast<intptr_t>(out.release());
  if (status) status->set_result(dslib::kResultSuccess);
}
