/*
 * Grows the tree from the columns and then sends each row through it. growTree() checks the
 * settings, picks the usable rows and works through a stack of nodes; for each node the inputs
 * compete for one shared Split, bestNumeric() or bestText() replacing it when they find a larger
 * gain. The rows go to the children by passes(), the same test that routes the data at the end, so
 * growth and routing agree. Nodes refer to each other by index into tree.nodes, and a child is
 * appended after its parent.
 */
#include "outside/treebench/TreeGrow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numeric>
#include <set>

#include "outside/learnkit/RunSteps.h"
#include "platform/RealText.h"
#include "plugins/dslib/KbxRunStatus.h"

namespace treebench {
namespace {

// Impurity sums of a set of rows: class counts, or count, sum and sum of
// squares of a number target.
struct Stats {
  // Has one entry per class, and none for a number target, where the loops over it do nothing and
  // sum and sq carry the result.
  std::vector<double> counts;  // classes
  double n = 0, sum = 0, sq = 0;
  explicit Stats(size_t classes = 0) : counts(classes, 0.0) {}
  // Adds the other set, or takes it away with sign -1. Both sets need the same number of classes,
  // since the loop runs over this one's.
  void add(const Stats& o, double sign = 1) {
    for (size_t k = 0; k < counts.size(); ++k) counts[k] += sign * o.counts[k];
    n += sign * o.n;
    sum += sign * o.sum;
    sq += sign * o.sq;
  }
  // n times the Gini impurity, or the sum of squared deviations.
  double loss(bool isClass) const {
    if (n <= 0) return 0;
    if (isClass) {
      double s = 0;
      for (double c : counts) s += c * c;
      // Counts {3, 1} give 4 - 10 / 4 = 1.5, and a set of one class gives 0. Weighting by n lets
      // the losses of two children be added and compared with the parent's.
      return n - s / n;
    }
    // The values 1, 2, 3 give 14 - 36 / 3 = 2. Rounding can push the difference slightly below
    // zero for nearly equal values, hence the floor.
    return std::max(0.0, sq - sum * sum / n);
  }
  // loss() of this set less the rows of `part`, computed as the copy with
  // add(part, -1) would, without making one.
  double lossWithout(const Stats& part, bool isClass) const {
    const double rest = n + -1 * part.n;
    if (rest <= 0) return 0;
    if (isClass) {
      double s = 0;
      for (size_t k = 0; k < counts.size(); ++k) {
        const double c = counts[k] + -1 * part.counts[k];
        s += c * c;
      }
      return rest - s / rest;
    }
    const double restSum = sum + -1 * part.sum, restSq = sq + -1 * part.sq;
    return std::max(0.0, restSq - restSum * restSum / rest);
  }
};

// What the split search reads. The columns are borrowed from growTree()'s caller, and y is indexed
// by the data's row number, not by the position in a node.
struct Data {
  const std::vector<learnkit::RawColumn>* columns = nullptr;
  std::vector<int> inputColumn;  // index into columns per input
  bool isClass = false;
  size_t classes = 0;
  std::vector<double> y;         // class index or value
  std::vector<char> hasTarget;
};

void addValue(Stats& s, bool isClass, double y) {
  // For a class target y is the class index and must be below the size of counts. Its sum and sq
  // are added up as well but do not enter the class loss.
  if (isClass) s.counts[static_cast<size_t>(y)] += 1;
  s.n += 1;
  s.sum += y;
  s.sq += y * y;
}

void addRow(Stats& s, const Data& d, int r) { addValue(s, d.isClass, d.y[r]); }

Stats statsOf(const Data& d, const std::vector<int>& rows) {
  Stats s(d.classes);
  for (int r : rows) addRow(s, d, r);
  return s;
}

// The best split found so far, passed through all inputs of a node. An input of -1 means that none
// gained anything; `left` and `right` are filled for a text split, `cut` for a number split.
struct Split {
  double gain = 0;
  int input = -1;
  bool numeric = true;
  double cut = 0;
  std::vector<std::string> left, right;  // text values of the two children
};

// The best cut of a number column over the node's rows that have a value in
// it, given in the order of (value, row).
void bestNumeric(const Data& d, int input, const std::vector<int>& sorted, int minLeaf, Split& best) {
  const size_t count = sorted.size();
  // Two children of minLeaf rows each cannot be made from fewer; this also stops an empty list.
  if (count < 2 * static_cast<size_t>(minLeaf)) return;
  const std::vector<double>& xs = (*d.columns)[d.inputColumn[input]].numbers;
  Stats total(d.classes);
  // The parent's loss is taken over the rows with a value in this column only, because the others
  // would go to neither child.
  for (int r : sorted) addRow(total, d, r);
  const double parentLoss = total.loss(d.isClass);
  Stats left(d.classes);
  // One pass moves the rows to the left one by one, and the right side is the total less the left.
  // With values 1, 2, 3, 4, classes A, A, B, B and minLeaf 2, only the step after the second row
  // qualifies: gain 2 - 0 - 0 = 2, cut 2.5.
  for (size_t i = 0; i + 1 < count; ++i) {
    addRow(left, d, sorted[i]);
    const double x = xs[sorted[i]], next = xs[sorted[i + 1]];
    // Equal values cannot be separated by a cut, so the left side first has to take in the whole
    // run of them.
    if (x == next) continue;
    const size_t nl = i + 1, nr = count - nl;
    if (nl < static_cast<size_t>(minLeaf) || nr < static_cast<size_t>(minLeaf)) continue;
    const double gain = parentLoss - left.loss(d.isClass) - total.lossWithout(left, d.isClass);
    // The margin keeps rounding noise from counting as a gain; of equal gains the first found
    // stays, so the order of the inputs decides ties.
    if (gain > best.gain + 1e-12) {
      double cut = x + (next - x) / 2;
      // Between two neighbouring doubles the midpoint can round up to `next`, and "<=" would then
      // take that row to the left too. Falling back to x keeps the children at the counted nl and
      // nr rows.
      if (!(cut < next)) cut = x;
      best.gain = gain;
      best.input = input;
      best.numeric = true;
      best.cut = cut;
    }
  }
}

// Groups the rows by text, orders the groups by mean target or share of the majority class, and
// tries each cut of that order. Shares a 0.9, b 0.2, c 0.5 give the order b, c, a and two
// candidates: {b} against {c, a}, and {b, c} against {a}. This tries one candidate fewer than
// there are values instead of every grouping.
void bestText(const Data& d, int input, const std::vector<int>& rows, int minLeaf, int majority, Split& best) {
  const learnkit::RawColumn& c = (*d.columns)[d.inputColumn[input]];
  std::map<std::string, Stats> groups;
  for (int r : rows) {
    if (c.texts[r].empty()) continue;
    auto it = groups.try_emplace(c.texts[r], Stats(d.classes)).first;
    addRow(it->second, d, r);
  }
  // A single value leaves nothing to separate.
  if (groups.size() < 2) return;
  std::vector<std::pair<double, const std::string*>> order;
  Stats total(d.classes);
  for (const auto& [value, s] : groups) {
    const double key = d.isClass ? (majority >= 0 ? s.counts[majority] / s.n : 0) : s.sum / s.n;
    // The order points at the map's own keys, which stay in place because `groups` is not changed
    // after this loop.
    order.emplace_back(key, &value);
    total.add(s);
  }
  // Groups with equal keys keep the map's text order, so the same data gives the same tree.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  const double parentLoss = total.loss(d.isClass);
  Stats left(d.classes);
  for (size_t i = 0; i + 1 < order.size(); ++i) {
    left.add(groups.at(*order[i].second));
    // The smallest-leaf limit counts rows, not values, and may rule out one cut while a later one
    // still passes.
    if (left.n < minLeaf || total.n + -1 * left.n < minLeaf) continue;
    const double gain = parentLoss - left.loss(d.isClass) - total.lossWithout(left, d.isClass);
    if (gain > best.gain + 1e-12) {
      best.gain = gain;
      best.input = input;
      best.numeric = false;
      best.left.clear();
      best.right.clear();
      for (size_t j = 0; j < order.size(); ++j) (j <= i ? best.left : best.right).push_back(*order[j].second);
      // passes() looks the values up with binary_search, which needs them sorted; the order by
      // target share would break it.
      std::sort(best.left.begin(), best.left.end());
      std::sort(best.right.begin(), best.right.end());
    }
  }
}

// Fills the counts in the two layouts that the writers and the routing read: one per class, or
// {count, mean} for a number target.
void setCounts(Node& n, const Stats& s, bool isClass) {
  n.rows = s.n;
  if (isClass) n.counts = s.counts;
  else n.counts = {s.n, s.n > 0 ? s.sum / s.n : 0.0};
}

// Whether the row goes to this child; `c` must be the column the child's test names. A missing
// value fails for both children, and so does a text in neither list, which leaves the row at the
// parent.
bool passes(const Node& child, const learnkit::RawColumn& c, int r) {
  if (c.missing(r)) return false;
  switch (child.test) {
    case Node::Test::AtMost: return c.numbers[r] <= child.cut;
    case Node::Test::Above: return c.numbers[r] > child.cut;
    case Node::Test::In: return std::binary_search(child.values.begin(), child.values.end(), c.texts[r]);
    default: return true;
  }
}

}  // namespace

int Node::majority() const {
  if (counts.empty() || rows <= 0) return -1;
  return static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

std::string numberText(double v) {
  // Whole numbers below 1e15 are written without decimals, so 5.0 becomes "5". Fractions, NaN and
  // infinities go to realText().
  if (v == std::floor(v) && std::fabs(v) < 1e15) return platform::printfRealText(v, 'f', 0);
  return platform::realText(v);
}

std::string leftOutNote(const Routing& training) {
  if (training.leftOut <= 0) return "";
  return "欠損値のある" + std::to_string(training.leftOut) + "行を除いて学習しました。" +
         learnkit::infiniteNote(training.infiniteRows);
}

std::string testText(const Node& n) {
  switch (n.test) {
    case Node::Test::AtMost: return "<= " + numberText(n.cut);
    case Node::Test::Above: return "> " + numberText(n.cut);
    case Node::Test::In: {
      std::string s = "in ";
      for (size_t i = 0; i < n.values.size(); ++i) s += (i ? "," : "") + n.values[i];
      return s;
    }
    // The root has no test and gets an empty text.
    default: return "";
  }
}

std::string growTree(const std::vector<learnkit::RawColumn>& columns, const GrowSpec& spec, Tree& tree,
                     Routing& training, int* codeOut) {
  int unused = 0;
  int& code = codeOut ? *codeOut : unused;
  // `code` is set before each check to the result a refusal there would carry, so a new early
  // return must stand under the right assignment.
  code = dslib::kResultColumnMismatch;
  auto find = [&](const std::string& name) -> int {
    for (size_t i = 0; i < columns.size(); ++i)
      if (columns[i].name == name) return static_cast<int>(i);
    return -1;
  };
  const int t = find(spec.target);
  if (t < 0) return "目的変数(" + spec.target + ")がデータにありません。";
  code = dslib::kResultParameterContent;
  // A depth of 0 is allowed and gives the root alone. A smallest leaf of at least 1 keeps every
  // child from being empty.
  if (spec.maxDepth < 0 || spec.minLeaf < 1) return "木の深さまたは葉の最小件数が正しくありません。";
  Data d;
  d.columns = &columns;
  const learnkit::RawColumn& target = columns[t];
  for (const learnkit::RawColumn& c : columns)
    if (std::string why = learnkit::tooLargeValue(c); !why.empty()) return why;
  const size_t nRows = target.type == 1 ? target.texts.size() : target.numbers.size();
  // From here on the caller's tree is overwritten; the refusals above leave it as it was, while
  // later ones can leave it partly filled.
  tree = Tree{};
  tree.target.name = target.name;
  tree.target.type = target.type == 1 ? 1 : 0;
  d.isClass = target.type == 1;
  for (const std::string& name : spec.inputs) {
    const int c = find(name);
    if (c < 0) {
      code = dslib::kResultColumnMismatch;
      return "説明変数(" + name + ")がデータにありません。";
    }
    // A target that is also listed as an input is passed over, since it would predict itself. If
    // no other input is left, the check below refuses the run.
    if (c == t) continue;
    d.inputColumn.push_back(c);
    tree.inputs.push_back(name);
    tree.inputTypes.push_back(columns[c].type);
  }
  code = dslib::kResultParameterContent;
  if (d.inputColumn.empty()) return "説明変数がありません。";
  d.y.assign(nRows, 0);
  d.hasTarget.assign(nRows, 0);
  std::vector<const learnkit::RawColumn*> used{&target};
  for (int c : d.inputColumn) used.push_back(&columns[c]);
  // An infinity counts only in the target or a used input; one in another column does not cost the
  // row.
  training = Routing{};
  std::vector<char>& infinite = training.infinite;
  infinite.assign(nRows, 0);
  for (size_t r = 0; r < nRows; ++r)
    infinite[r] = std::any_of(used.begin(), used.end(), [r](const learnkit::RawColumn* c) { return c->infinite(r); });
  if (d.isClass) {
    // The distinct texts of the rows grown on, in order; a run of equal
    // texts costs one comparison.
    std::set<std::string> classes;
    const std::string* last = nullptr;
    for (size_t r = 0; r < nRows; ++r) {
      const std::string& s = target.texts[r];
      if (!infinite[r] && !s.empty() && !(last && *last == s)) last = &*classes.insert(s).first;
    }
    // The set's order makes the classes sorted, and a class's position here is the index used in y
    // and in the counts.
    tree.target.classes.assign(classes.begin(), classes.end());
    d.classes = tree.target.classes.size();
  }
  std::vector<int> rows;
  for (size_t r = 0; r < nRows; ++r) {
    // A missing target or an infinity drops the row, whereas a missing input value keeps it: it
    // takes part until a split needs that value.
    if (target.missing(r) || infinite[r]) {
      ++training.leftOut;
      training.infiniteRows += infinite[r];
      continue;
    }
    d.y[r] = d.isClass ? tree.target.classIndex(target.texts[r]) : target.numbers[r];
    d.hasTarget[r] = 1;
    rows.push_back(static_cast<int>(r));
  }
  code = dslib::kResultNoResult;
  if (rows.empty()) return "学習に使える行がありません。";
  code = dslib::kResultSuccess;

  // Each number input's rows with a value, ordered once by (value, row); a
  // split hands each child its part of every list in the same order.  The
  // lists hold row numbers only (values and targets are read from the
  // columns): their memory, one int a row and input, is what the growth
  // adds to the data.
  struct Work {
    int node;
    std::vector<int> rows;
    std::vector<std::vector<int>> sorted;  // per input; empty for a text input
  };
  std::vector<std::vector<int>> rootSorted(d.inputColumn.size());
  {
    std::vector<std::pair<double, int>> order;  // one input's (value, row) at a time
    for (size_t i = 0; i < d.inputColumn.size(); ++i) {
      const learnkit::RawColumn& c = columns[d.inputColumn[i]];
      if (c.type == 1) continue;
      order.clear();
      for (int r : rows)
        if (!c.missing(r)) order.emplace_back(c.numbers[r], r);
      // Sorting pairs puts equal values in row order, which fixes the order completely.
      std::sort(order.begin(), order.end());
      rootSorted[i].reserve(order.size());
      for (const auto& [x, r] : order) rootSorted[i].push_back(r);
    }
  }
  std::vector<char> side(nRows, 0);  // of the rows of the node being split: 1 left, 2 right, 0 neither
  tree.nodes.push_back(Node{});
  tree.nodes[0].id = 1;
  std::vector<Work> stack;
  const long long usable = static_cast<long long>(rows.size());
  long long settled = 0;  // rows whose node is not split further
  // The root work item takes over both lists; `rows` is empty after this, which is why its size
  // was read before.
  stack.push_back({0, std::move(rows), std::move(rootSorted)});
  // Each turn takes one node, fills its counts and either leaves it as a leaf or appends two
  // children and stacks them. Nodes are addressed by index throughout, because push_back may move
  // the vector and leave references dangling.
  while (!stack.empty()) {
    Work w = std::move(stack.back());
    stack.pop_back();
    learnkit::runStep(10, 90, settled, usable);
    const Stats s = statsOf(d, w.rows);
    setCounts(tree.nodes[w.node], s, d.isClass);
    const int depth = tree.nodes[w.node].depth;
    // A leaf results at the depth limit, when two children of minLeaf rows cannot be made (fewer
    // than 10 rows for a minLeaf of 5), or when the rows already agree in the target.
    if (depth >= spec.maxDepth || s.n < 2.0 * spec.minLeaf || s.loss(d.isClass) <= 1e-12) {
      settled += static_cast<long long>(w.rows.size());
      continue;
    }
    Split best;
    const int majority = tree.nodes[w.node].majority();
    for (size_t i = 0; i < d.inputColumn.size(); ++i) {
      if (columns[d.inputColumn[i]].type == 1) bestText(d, static_cast<int>(i), w.rows, spec.minLeaf, majority, best);
      else bestNumeric(d, static_cast<int>(i), w.sorted[i], spec.minLeaf, best);
    }
    // No input offered a cut with a gain and enough rows on both sides, so the node stays a leaf.
    if (best.input < 0) {
      settled += static_cast<long long>(w.rows.size());
      continue;
    }
    const learnkit::RawColumn& col = columns[d.inputColumn[best.input]];
    Node left, right;
    // The split is stored in the children, not in the parent: each names the column and the test a
    // row must pass to enter it.
    for (Node* n : {&left, &right}) {
      n->parent = tree.nodes[w.node].id;
      n->depth = depth + 1;
      n->column = col.name;
    }
    if (best.numeric) {
      left.test = Node::Test::AtMost;
      right.test = Node::Test::Above;
      left.cut = right.cut = best.cut;
    } else {
      left.test = right.test = Node::Test::In;
      left.values = best.left;
      right.values = best.right;
    }
    std::vector<int> lr, rr;
    // Rows that pass neither test join no child and are counted in this node alone. The marks are
    // rewritten for all of the node's rows, so those left by an earlier node do not matter.
    for (int r : w.rows) {
      side[r] = 0;
      if (passes(left, col, r)) lr.push_back(r), side[r] = 1;
      else if (passes(right, col, r)) rr.push_back(r), side[r] = 2;
    }
    std::vector<std::vector<int>> ls(w.sorted.size()), rs(w.sorted.size());
    for (size_t i = 0; i < w.sorted.size(); ++i) {
      if (w.sorted[i].empty()) continue;
      ls[i].reserve(lr.size());
      rs[i].reserve(rr.size());
      // Walking the sorted list and dealing out its rows keeps each part sorted, so no child has
      // to sort again.
      for (int r : w.sorted[i]) {
        if (side[r] == 1) ls[i].push_back(r);
        else if (side[r] == 2) rs[i].push_back(r);
      }
      // Swapping with an empty vector frees the memory now; clear() would keep it allocated while
      // the children are added.
      std::vector<int>().swap(w.sorted[i]);
    }
    // The children take the next two indices, and each id is its index plus 1: the first split has
    // li = 1 and makes ids 2 and 3.
    const int li = static_cast<int>(tree.nodes.size());
    left.id = li + 1;
    right.id = li + 2;
    tree.nodes.push_back(std::move(left));
    tree.nodes.push_back(std::move(right));
    tree.nodes[w.node].children = {li, li + 1};
    // The right child is stacked first so that the left one comes off first; this decides the
    // numbering of later nodes.
    stack.push_back({li + 1, std::move(rr), std::move(rs)});
    stack.push_back({li, std::move(lr), std::move(ls)});
  }

  // Every row of the data from the root to where its values take it.
  training.node.assign(nRows, 0);
  training.atLeaf.assign(nRows, 0);
  std::vector<const learnkit::RawColumn*> columnOf(tree.nodes.size(), nullptr);
  // The column behind each node's test, looked up once per node instead of once per row; the root
  // has no test and keeps null.
  for (size_t i = 1; i < tree.nodes.size(); ++i) columnOf[i] = &columns[find(tree.nodes[i].column)];
  // Rows left out of the growth are routed too, so every row of the data gets a node.
  for (size_t r = 0; r < nRows; ++r) {
    int at = 0;
    bool leaf = true;
    while (!tree.nodes[at].children.empty()) {
      int next = -1;
      for (int ci : tree.nodes[at].children) {
        if (passes(tree.nodes[ci], *columnOf[ci], static_cast<int>(r))) {
          next = ci;
          break;
        }
      }
      // Neither child accepts the row, so it ends at this inner node and does not count as having
      // reached a leaf.
      if (next < 0) {
        leaf = false;
        break;
      }
      at = next;
    }
    training.node[r] = at;
    // A row with an infinity may walk down to a leaf, yet it is marked as not there, so it gets no
    // prediction.
    training.atLeaf[r] = leaf && !infinite[r] ? 1 : 0;
  }
  return "";
}

}  // namespace treebench
