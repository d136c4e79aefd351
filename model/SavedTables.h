#pragma once
// The tables a node's results keep in its saved project: each data file of
// the node stands in the work folder as an empty placeholder for the
// project folder's file of that name.  A table the project folder lost, or
// holds empty, is named by that file: at the start that opens the project,
// at its first use (a child's run, the data view) and by a save, which keeps
// no result whose table it cannot save.
#include <functional>
#include <string>
#include <vector>

class qelNode;

namespace savedtables {

struct LostTable {
  std::string path;  // the project folder's file
  bool empty = false;  // there but of no bytes; otherwise gone
};

// The node's tables in the work folder: those its results name and its
// other placeholders (a tree file beside a table).
std::vector<std::string> tablesOf(const qelNode& node);
// Of the node's `tables`, those whose project file is gone or empty: the
// node's own files that the work folder holds as placeholders, or not at all
// while the project folder is there.  `storedName` gives a work file's name
// in the project folder (the name it had before the nodes were renumbered).
std::vector<LostTable> lostTables(const qelNode& node, const std::vector<std::string>& tables,
                                  const std::string& projectPath,
                                  const std::function<std::string(const std::string&)>& storedName);
// The lost tables of a node that has a result, as its project window knows
// them: also those the opening found, whose result no longer names them.
std::vector<LostTable> lostTablesOf(const qelNode& node);
// "「<file>」がありません" or "「<file>」のサイズが０です", joined by "、".
std::string lostText(const std::vector<LostTable>& lost);
// The line that tells them: "「<caption>」の結果を開けません：<lostText>。"
std::string lostLine(const qelNode& node, const std::vector<LostTable>& lost);

}  // namespace savedtables
