#pragma once
// The relation-diagram dialog without windows: the item check, the
// thresholds, the run parameter file of the diagram plug-in (one line per
// diagram node), the positional node parameter file and its restore, and the
// script listing.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class qelNode;

namespace webdlg {

inline const char* kCaption = "関連性ダイアグラム分析";

// One row of the node grid: column name, item and node number.
struct NodeRow {
  std::string column, item, node;
  bool empty() const { return column.empty() && item.empty() && node.empty(); }
  bool complete() const { return !column.empty() && !item.empty() && !node.empty(); }
};

// The 1-based number of the first column of that name as text; "" when none.
std::string columnNumberOf(const std::vector<std::string>& names, const std::string& name);

// True when the complete rows use a node number other than row 1's; false
// at once for a partly filled row.
bool itemsFormNodes(const std::vector<NodeRow>& rows);

// The first threshold that fails gives its message; accepted values are
// written back in their plain number form.  Order: support, confidence,
// lift, conviction.
std::string checkThresholds(std::vector<std::string>& values);

// The run parameter file: the eight leading lines, then per node number
// (ascending) its pairs "column number,item".  The rows come back sorted by
// node with the empty rows dropped.  nullopt for a partly filled row or
// fewer than two nodes.
struct RunFile {
  std::string inputFile, resultFile, keys;
  std::vector<std::string> thresholds;  // four
  int32_t workMemory = 0;
};
std::optional<std::vector<std::string>> runFileLines(const RunFile& head, const std::vector<std::string>& names,
                                                     std::vector<NodeRow>& rows);

// What the node parameter file keeps besides the column lists.
struct Saved {
  std::vector<std::string> thresholds;  // Text1, Text3, Text4, Text5
  std::vector<bool> keys;
  std::vector<NodeRow> rows;  // complete rows only when written
};
bool writeNodeParameterFile(const std::string& path, const std::vector<std::string>& names,
                            const std::vector<int16_t>& types, const Saved& saved);
// What stands before the first read error.
Saved readNodeParameterFile(const std::string& path);

bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName);

}  // namespace webdlg
