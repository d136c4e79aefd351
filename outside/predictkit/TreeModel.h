#pragma once
// Decision-tree models as the decision-tree workbench writes them (B.mod,
// text, layout in README.md): one line per node with the test that takes a
// row from its parent into it and the node's class counts (a number target:
// count and mean).  A row runs from the root into the first child whose test
// it passes; a row that no child takes (a missing or unknown value) follows
// the missing-value rule.
#include <string>
#include <vector>

#include "outside/learnkit/LearnRun.h"
#include "outside/predictkit/PredictOptions.h"

namespace predictkit {

struct TreeNode {
  enum class Test { None, AtMost, Above, In };
  int id = 0, parent = 0;
  std::string column;               // the column of the test ("" at the root)
  Test test = Test::None;
  double cut = 0;                   // AtMost, Above
  std::vector<std::string> values;  // In: sorted
  std::vector<double> counts;       // class counts in class order; a number target: count, mean
  double cases = 0;                 // rows of the training data at the node
  std::vector<int> children;        // indices of the children in file order
};

struct TreeModel {
  learnkit::TargetInfo target;  // classes in the file's order
  std::vector<TreeNode> nodes;
  int root = 0;
};

// "" or why the file is not a tree model.
std::string readTreeModel(const std::string& path, TreeModel& model);
// Scores the sheet (a column the tests name missing from it, or of the other
// kind, is refused with 104); 0 or the result code.
int treeScore(const TreeModel& model, MissingRule rule, dslib::DataSheet& sheet, learnkit::ScoredRows& out,
              std::string& why);

}  // namespace predictkit
