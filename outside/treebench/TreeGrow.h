#pragma once
// A CART decision tree: binary splits chosen by the largest fall of Gini
// impurity (a text target) or of the sum of squared deviations (a number
// target).  A number column splits at the midpoint between two neighbouring
// values ("<=" and ">"); a text column splits its values into two groups,
// found by ordering the values by their mean target (a number target) or by
// their share of the node's majority class and taking the best cut of that
// order.  Rows whose split value is missing (NaN, an empty text) stay at the
// node and are not passed to a child.  Rows without a target, or with an
// infinity in the target or an input, are left out of the growth, as the
// other learners leave out their rows with a missing value; a row with an
// infinity is answered "判定不能".
#include <cstdint>
#include <string>
#include <vector>

#include "outside/learnkit/LearnData.h"

namespace treebench {

struct GrowSpec {
  std::string target;
  std::vector<std::string> inputs;
  int maxDepth = 5;    // the root has depth 0
  int minLeaf = 5;     // fewest rows a child may hold
};

struct Node {
  int id = 0, parent = 0, depth = 0;
  std::string column;                // split column of the parent's test
  enum class Test { None, AtMost, Above, In } test = Test::None;
  double cut = 0;
  std::vector<std::string> values;   // In: sorted
  std::vector<double> counts;        // per class; a number target: count, mean
  double rows = 0;
  std::vector<int> children;         // indices
  // The class of the largest count (first of equal), -1 without rows; a
  // number target: 0.
  int majority() const;
};

struct Tree {
  learnkit::TargetInfo target;
  std::vector<std::string> inputs;   // in the given order
  std::vector<int> inputTypes;       // 1 text, 2 integer, 3 real
  std::vector<Node> nodes;           // nodes[0] the root; ids 1..n in this order
};

// Where each row ended: the node index, -1 never (every row is at least at
// the root).
struct Routing {
  std::vector<int> node;
  // Whether the row reached a leaf (false: it stopped at an inner node whose
  // split value it lacks, or it holds an infinity).
  std::vector<char> atLeaf;
  std::vector<char> infinite;  // the row holds an infinity (left out, "判定不能")
  int leftOut = 0;       // rows the growth left out
  int infiniteRows = 0;  // of those, the rows with an infinity
};

// What the run tells its user of the rows left out ("" for none): the
// learners' words.
std::string leftOutNote(const Routing& training);

// Grows the tree on the columns (the target among them, by name).  "" or
// why the data cannot be used, with its result code in *code when given
// (102 the settings or a number whose square does not fit a double, 131 no
// usable rows, 9900 a column missing).  The growth
// is reported as run steps from 10 to 90 percent.
std::string growTree(const std::vector<learnkit::RawColumn>& columns, const GrowSpec& spec, Tree& tree,
                     Routing& training, int* code = nullptr);

// The test text of a node as the model file writes it ("<= v", "> v",
// "in a,b").
std::string testText(const Node& n);
// A number with enough digits to read back the same value.
std::string numberText(double v);

}  // namespace treebench
