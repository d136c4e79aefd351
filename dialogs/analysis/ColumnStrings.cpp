/*
 * Fetches a column's distinct values from the node-run server in two calls, the count first and
 * the values after it. A count over 1000 returns before the second call, so a huge list is not
 * transferred. A missing answer or a failed conversion ends as -1 or as an empty list.
 */
#include "dialogs/analysis/ColumnStrings.h"

#include "model/DataFormatLink.h"
#include "platform/automation/Automation.h"

namespace learndlg {

namespace {
constexpr int32_t kMaxStrings = 1000;
const char* kTooMany = "Error:列種類数多すぎます";
}  // namespace

int32_t columnStringCount(const std::string& qdtPath, int32_t handle, int32_t column) {
  auto answer = automation::tryCall(modTransDataFormat::dllRunNode(), "ds_getColStringsNum", {qdtPath, handle, column});
  try {
    return answer ? answer->toLong() : -1;
  } catch (...) {
    return -1;
  }
}

std::vector<std::string> columnStrings(const std::string& qdtPath, int32_t handle, int32_t column) {
  const int32_t n = columnStringCount(qdtPath, handle, column);
  if (n > kMaxStrings) return {kTooMany};
  if (n <= 0) return {};
  // The fourth argument is the slot the values come back in; the answer itself only shows that the
  // call went through.
  automation::Args args{qdtPath, handle, column, automation::Variant()};
  auto answer = automation::tryCall(modTransDataFormat::dllRunNode(), "ds_getColStrings", args);
  std::vector<std::string> out;
  try {
    if (!answer || args[3].isEmpty()) return {};
    for (const auto& v : args[3].array().items) out.push_back(v.toString());
  } catch (...) {
    return {};
  }
  return out;
}

}  // namespace learndlg
