/*
 * Checks the settings of the relation diagram and turns them into text: the run parameter file,
 * the node parameter file and the script listing. Nothing is kept between calls; rows, names and
 * thresholds come in as arguments, and checkThresholds and runFileLines change the vectors they
 * are given. The node parameter file is positional, so its writer, its reader and
 * makeScriptOptions must agree on the order: the head lines, four thresholds, the key flags, then
 * the node rows.
 */
#include "dialogs/analysis/WebSetup.h"

#include <algorithm>

#include "dialogs/analysis/LearnSetup.h"
#include "dialogs/analysis/RuleParamFile.h"
#include "dialogs/prep/NodeDialog.h"
#include "model/clsInfoReader.h"
#include "platform/TextConvert.h"
#include "platform/Encoding.h"

namespace webdlg {

namespace {

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "," : "") + parts[i];
  return out;
}

// A node number as the grid compares it: a 16-bit integer, or none.
std::optional<int16_t> nodeNumber(const std::string& text) {
  if (!nodedlg::isLongString(text)) return std::nullopt;
  const int32_t v = nodedlg::toLong(text);
  // The range is tested before the cast, so 40000 gives no number instead of wrapping to a
  // negative one.
  if (v < INT16_MIN || v > INT16_MAX) return std::nullopt;
  return static_cast<int16_t>(v);
}

// Ascending on the node: numbers by value before other texts.
bool nodeBefore(const NodeRow& a, const NodeRow& b) {
  // Numbers compare by value, so 10 comes after 9, where a text comparison would put it first.
  double x = 0, y = 0;
  const bool nx = learndlg::isNumberText(a.node, x), ny = learndlg::isNumberText(b.node, y);
  if (nx && ny) return x < y;
  if (nx != ny) return nx;
  return a.node < b.node;
}

}  // namespace

std::string columnNumberOf(const std::vector<std::string>& names, const std::string& name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return std::to_string(i + 1);
  return "";
}

bool itemsFormNodes(const std::vector<NodeRow>& rows) {
  bool result = false;
  const std::optional<int16_t> first = rows.empty() ? std::nullopt : nodeNumber(rows[0].node);
  for (const auto& r : rows) {
    if (r.empty()) continue;
    if (!r.complete()) return false;
    const auto n = nodeNumber(r.node);
    // The loop goes on after a difference is found, because a later partly filled row must still
    // give false.
    if (!n || !first || *n != *first) result = true;
  }
  return result;
}

std::string checkThresholds(std::vector<std::string>& values) {
  struct Check {
    double high;
    const char* message;
  };
  // A negative high means no upper limit, as for Lift and Conviction.
  const Check checks[] = {
      {100, "最低サポートは0～100の範囲の数値を指定してください."},
      {100, "最低信頼度は0～100の範囲の数値を指定してください."},
      {-1, "Liftは0以上の数値を指定してください."},
      {-1, "Convictionは0以上の数値を指定してください."},
  };
  values.resize(4);
  for (size_t i = 0; i < 4; ++i) {
    double v = 0;
    if (!learndlg::isNumberText(values[i], v) || v < 0 || (checks[i].high >= 0 && v > checks[i].high))
      return checks[i].message;
    // Values before a failing one are already rewritten when its message is returned.
    values[i] = nodedlg::formatReal(v);
  }
  return "";
}

std::optional<std::vector<std::string>> runFileLines(const RunFile& head, const std::vector<std::string>& names,
                                                     std::vector<NodeRow>& rows) {
  std::vector<std::string> lines{head.inputFile, head.resultFile, head.keys};
  for (size_t i = 0; i < 4; ++i) {
    const std::string t = i < head.thresholds.size() ? head.thresholds[i] : "";
    double v = 0;
    // A threshold that is no number goes out as 0, so the lines after it keep their place.
    lines.push_back(learndlg::isNumberText(t, v) ? t : "0");
  }
  lines.push_back(std::to_string(head.workMemory));
  // Sorting puts the rows of one node side by side, which the grouping below relies on; being
  // stable, it keeps the entered order of the items within a node.
  std::stable_sort(rows.begin(), rows.end(), nodeBefore);
  rows.erase(std::remove_if(rows.begin(), rows.end(), [](const NodeRow& r) { return r.empty(); }), rows.end());
  int nodes = 0;
  std::vector<std::string> pairs;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].complete()) return std::nullopt;
    // A changed node text closes the line of the node before. With nodes 1, 1, 2 the third row
    // writes the line of node 1 and nodes becomes 1; node 2 stays in pairs until after the loop.
    if (i > 0 && rows[i].node != rows[i - 1].node) {
      lines.push_back(join(pairs));
      pairs.clear();
      ++nodes;
    }
    pairs.push_back(columnNumberOf(names, rows[i].column));
    pairs.push_back(rows[i].item);
  }
  // nodes counts the closed lines; the one still open in pairs is the + 1.
  if (pairs.empty() || nodes + 1 < 2) return std::nullopt;
  lines.push_back(join(pairs));
  return lines;
}

bool writeNodeParameterFile(const std::string& path, const std::vector<std::string>& names,
                            const std::vector<int16_t>& types, const Saved& saved) {
  std::vector<std::string> lines = rulefile::headLines(names, types);
  for (size_t i = 0; i < 4; ++i) lines.push_back(i < saved.thresholds.size() ? saved.thresholds[i] : "");
  std::vector<std::string> keys;
  for (bool k : saved.keys) keys.push_back(k ? "1" : "0");
  lines.push_back(join(keys));
  // Partly filled rows are left out of the file without an error.
  for (const auto& r : saved.rows)
    if (r.complete()) lines.push_back(r.column + "," + r.item + "," + r.node);
  return platform::writeTextLines(path, lines);
}

Saved readNodeParameterFile(const std::string& path) {
  Saved s;
  nodedlg::LineCursor in(path);
  // The two counted blocks are the head lines; they are read past, not returned.
  if (!in.countedBlock() || !in.countedBlock()) return s;
  for (int i = 0; i < 4; ++i) {
    auto l = in.next();
    if (!l) return s;
    s.thresholds.push_back(*l);
  }
  auto keys = in.next();
  if (!keys) return s;
  for (const auto& f : platform::splitAt(*keys, ',')) s.keys.push_back(f == "1");
  while (auto l = in.next()) {
    const auto f = platform::splitAt(*l, ',');
    s.rows.push_back({f[0], f.size() > 1 ? f[1] : "", f.size() > 2 ? f[2] : ""});
  }
  return s;
}

bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) {
  // Five single values stand before the rows: the four thresholds and the key flags.
  const auto saved = rulefile::readListing(infoFileName, 5);
  if (!saved) return false;
  auto print = [fn](const std::string& line) { clsInfoReader::print_message(fn, line); };
  nodedlg::printScriptListHeader(fn, kCaption, nd);
  const char* labels[] = {"最低サポート(%)=", "最低信頼度(%)=", "Lift=", "Conviction="};
  for (int i = 0; i < 4; ++i) print(labels[i] + saved->values[i]);
  print("キー列=" + rulefile::flaggedNames(saved->values[4], saved->names));
  print("節点指定数=" + std::to_string(saved->items.size()));
  for (const auto& r : saved->items) print("節点指定=" + r);
  return true;
}

}  // namespace webdlg
