#pragma once
// The tables a node's results keep in its saved project: each data file of
// the node stands in the work folder as an empty placeholder for the
// project folder's file of that name.  A table the project folder lost, or
// holds empty, is named by that file: at the start that opens the project,
// and by a save, which keeps no result whose table it cannot save.
#include <functional>
#include <string>
#include <vector>

class qelNode;

namespace savedtables {

struct LostTable {
  std::string path;  // the project folder's file
  bool empty = false;  // there but of no bytes; otherwise gone
};

// The node's tables whose project file is gone or empty: those its results
// name that the work folder holds as placeholders or not at all, and its
// other placeholders.  `storedName`
// gives a work file's name in the project folder (the name it had before
// the nodes were renumbered).
std::vector<LostTable> lostTables(const qelNode& node, const std::string& projectPath,
                                  const std::function<std::string(const std::string&)>& storedName);
// "「<file>」がありません" or "「<file>」のサイズが０です", joined by "、".
std::string lostText(const std::vector<LostTable>& lost);

}  // namespace savedtables
