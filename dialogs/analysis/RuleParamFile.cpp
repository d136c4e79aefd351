/*
 * Builds the opening lines of the rule dialogs' parameter files and reads saved ones back. Both
 * rest on one layout: a count followed by that many lines, first for the input columns and then
 * for the result columns, with the settings after them.
 */
#include "dialogs/analysis/RuleParamFile.h"

#include "dialogs/prep/NodeDialog.h"
#include "platform/TextConvert.h"

namespace rulefile {

std::vector<std::string> headLines(const std::vector<std::string>& names, const std::vector<int16_t>& types) {
  std::vector<std::string> lines{std::to_string(names.size())};
  for (size_t i = 0; i < names.size(); ++i)
    lines.push_back(names[i] + "," + std::to_string(i < types.size() ? types[i] : 0));
  lines.insert(lines.end(), {"6", "前提,1", "結論,1", "信頼度,3", "サポート,3", "Lift,3", "Conviction,3"});
  return lines;
}

std::optional<Listing> readListing(const std::string& path, int valueCount) {
  nodedlg::LineCursor in(path);
  auto columns = in.countedBlock();
  if (!columns || !in.countedBlock()) return std::nullopt;
  Listing out;
  for (const auto& l : *columns) out.names.push_back(platform::splitAt(l, ',')[0]);
  for (int i = 0; i < valueCount; ++i) {
    auto l = in.next();
    // Too few value lines fail the whole listing, whereas the end of the file merely ends the
    // items below.
    if (!l) return std::nullopt;
    out.values.push_back(*l);
  }
  while (auto l = in.next())
    if (!platform::splitAt(*l, ',')[0].empty()) out.items.push_back(*l);
  return out;
}

std::string flaggedNames(const std::string& flags, const std::vector<std::string>& names) {
  std::vector<std::string> out;
  const auto f = platform::splitAt(flags, ',');
  // Flags "1,0,1" over A, B, C give "A,C"; surplus flags or names are ignored.
  for (size_t i = 0; i < f.size() && i < names.size(); ++i)
    if (f[i] == "1") out.push_back(names[i]);
  return nodedlg::joinComma(out);
}

}  // namespace rulefile
