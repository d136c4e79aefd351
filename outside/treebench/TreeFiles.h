#pragma once
// The files of the decision-tree workbench (layouts in FORMAT.md): the
// parameter file it runs from, and what a grown tree leaves: the model
// (B.mod), the tree file (.tr1), the rules as C++ (B.rul), the rule table
// (B.rtb), the summary (.smy) and the info file (the entries a model
// description reads).  Every text is UTF-8 with CR LF line ends.
#include <string>
#include <vector>

#include "outside/treebench/TreeGrow.h"

namespace treebench {

// "" or why the file cannot be read or grown from; the settings a file
// holds reach `spec` also when a target or the explanatory columns are
// missing.
std::string readParameters(const std::string& path, GrowSpec& spec);
bool writeParameters(const std::string& path, const GrowSpec& spec);

// What the node is called in the info file's header.
struct InfoHeader {
  std::string function = "TreeDesk", key, caption, memo;
};

bool writeModel(const std::string& path, const Tree& tree);
bool writeTreeFile(const std::string& path, const Tree& tree, const GrowSpec& spec);
bool writeRules(const std::string& path, const Tree& tree);
bool writeRuleTable(const std::string& path, const Tree& tree);
// Rows, nodes, leaves and the fit on the training rows (share of rows
// predicted right, or the root mean squared residual).
bool writeSummary(const std::string& path, const Tree& tree, const GrowSpec& spec, const Routing& routing,
                  const learnkit::RawColumn& targetColumn);
bool writeInfo(const std::string& path, const Tree& tree, const GrowSpec& spec, const InfoHeader& header);
// The errno of the first write of these routines that the disk refused
// since the last call (0 when none was); a refused file is removed, not
// left cut short.
int takeWriteRefusal();

}  // namespace treebench
