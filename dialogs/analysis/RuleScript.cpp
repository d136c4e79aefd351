// The parameter listings of the association-rule and sequential-pattern
// dialogs (makeScriptOptions), read from the older positional parameter file.
#include "dialogs/analysis/PositionalCursor.h"
#include "dialogs/analysis/RuleSetup.h"
#include "model/clsInfoReader.h"
#include "platform/TextConvert.h"

namespace ruledlg {

namespace {

// The column names of the positional file's first block.
std::optional<std::vector<std::string>> columnNames(learndlg::PositionalCursor& in) {
  // Passing over the second block as well leaves the cursor on the first settings line, where both
  // callers read on.
  auto block = in.block();
  if (!block || !in.skipBlock()) return std::nullopt;
  std::vector<std::string> names;
  // The first field of each line ("" for an empty line).
  for (const auto& l : *block) names.push_back(nodedlg::trimmed(platform::splitAt(l, ',')[0]));
  return names;
}

}  // namespace

// Reads the file strictly in order and prints as it goes, so a file that ends early gives false
// after the header and the lines read so far have already been printed.
bool makeAssocScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) {
  learndlg::PositionalCursor in(infoFileName);
  auto names = columnNames(in);
  if (!names) return false;
  auto print = [fn](const std::string& line) { clsInfoReader::print_message(fn, line); };
  nodedlg::printScriptListHeader(fn, "アソシエーション分析", nd);
  for (const char* label : {"最低サポート=", "最低信頼度="}) {
    auto f = in.field();
    if (!f) return false;
    print(label + *f);
  }
  for (const char* label : {"Lift=", "Conviction=", "ルールの長さ="}) {
    auto l = in.line();
    if (!l) return false;
    print(label + *l);
  }
  auto flags = in.line();
  if (!flags) return false;
  const auto f = platform::splitItems(*flags, ',');
  std::vector<std::string> targets, keys, parents;
  // Flags pair with the names by position, and the shorter of the two lists ends the loop.
  for (size_t i = 0; i < f.size() && i < names->size(); ++i)
    if (nodedlg::trimmed(f[i]) == "1") targets.push_back((*names)[i]);
  print("対象列名=" + nodedlg::joinComma(targets));
  for (const auto& name : *names) {
    auto l = in.line();
    if (!l) return false;
    const auto parts = platform::splitItems(*l, ',');
    // Each column has its own line with a key mark and a parent. For column B the line "1,A" makes
    // B a key and adds the pair "B,A".
    if (!parts.empty() && !parts[0].empty()) keys.push_back(name);
    if (parts.size() > 1 && !parts[1].empty() && parts[1] != kNone) parents.push_back(name + "," + parts[1]);
  }
  print("キー列名=" + nodedlg::joinComma(keys));
  print("親列指定=" + nodedlg::joinComma(parents));
  return true;
}

// The role marks stand on each column's own line here, so the lists are gathered over the whole
// loop and printed after it. Once the two leading values are read, the end of the lines is normal
// and the result is true.
bool makeSequentialScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) {
  learndlg::PositionalCursor in(infoFileName);
  auto names = columnNames(in);
  if (!names) return false;
  auto print = [fn](const std::string& line) { clsInfoReader::print_message(fn, line); };
  nodedlg::printScriptListHeader(fn, "時系列アソシエーション分析", nd);
  for (const char* label : {"最低サポート(%)=", "ルールの長さ="}) {
    auto f = in.field();
    if (!f) return false;
    print(label + *f);
  }
  std::vector<std::string> lists[3], parents;
  for (size_t i = 0;; ++i) {
    auto l = in.line();
    if (!l) break;
    // Lines beyond the last column are read but ignored.
    if (i >= names->size()) continue;
    const auto parts = platform::splitItems(*l, ',');
    // Field 0 is the column's name, so role r stands in field r + 1. For column B the line
    // "B,,1,,A" puts B in the time list, lists[1], and gives the pair "B,A".
    for (int r = 0; r < 3; ++r)
      if (static_cast<int>(parts.size()) > r + 1 && !parts[r + 1].empty()) lists[r].push_back((*names)[i]);
    if (parts.size() > 4 && parts[4] != kNone) parents.push_back((*names)[i] + "," + parts[4]);
  }
  print("対象列名=" + nodedlg::joinComma(lists[0]));
  print("時系列名=" + nodedlg::joinComma(lists[1]));
  print("キー列=" + nodedlg::joinComma(lists[2]));
  print("親指定=" + nodedlg::joinComma(parents));
  return true;
}

}  // namespace ruledlg
