/*
 * Reads one entry by its position; a missing entry gives no parts or an empty text, so callers
 * need no test beforehand.
 */
#include "dialogs/analysis/InfoEntries.h"

#include "model/clsInfoReader.h"

namespace learndlg {

std::vector<std::string> entryParts(const clsInfoReader& reader, int idx) {
  int32_t n = 0;
  std::vector<std::string> a;
  reader.get_contents(idx, n, a);
  return a;
}

std::string entryField(const clsInfoReader& reader, int idx) {
  auto a = entryParts(reader, idx);
  return a.empty() ? std::string() : a[0];
}

}  // namespace learndlg
