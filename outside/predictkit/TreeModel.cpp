#include "outside/predictkit/TreeModel.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>

#include "outside/learnkit/ModelText.h"
#include "outside/learnkit/RunSteps.h"
#include "outside/predictkit/TextFields.h"
#include "platform/FailureFrames.h"
#include "plugins/dslib/DataSheet.h"

namespace predictkit {

namespace {

using learnkit::RawColumn;

bool parseTest(const std::string& text, TreeNode& n) {
  auto operand = [&](size_t at) { return text.size() > at ? text.substr(at) : std::string(); };
  if (text.rfind("<= ", 0) == 0) {
    n.test = TreeNode::Test::AtMost;
    return parseNumber(operand(3), n.cut);
  }
  if (text.rfind("> ", 0) == 0) {
    n.test = TreeNode::Test::Above;
    return parseNumber(operand(2), n.cut);
  }
  if (text.rfind("in ", 0) == 0) {
    n.test = TreeNode::Test::In;
    n.values = splitText(operand(3), ',');
    std::sort(n.values.begin(), n.values.end());
    return true;
  }
  return false;
}

// Every node reached once from the root: the tree has no cycle and no
// stray node.
bool connected(const TreeModel& m) {
  std::vector<int> seen(m.nodes.size(), 0), stack{m.root};
  size_t reached = 0;
  while (!stack.empty()) {
    const int i = stack.back();
    stack.pop_back();
    if (seen[i]++) return false;
    ++reached;
    for (int c : m.nodes[i].children) stack.push_back(c);
  }
  return reached == m.nodes.size();
}

}  // namespace

std::string readTreeModel(const std::string& path, TreeModel& m) {
  std::ifstream in(path, std::ios::binary);
  const std::string bad = platform::frameText<platform::Frame::TreeModelNotRead>(path);
  std::string line;
  if (!in || !learnkit::readLine(in, line) || line != "DecisionTree") return bad;
  std::vector<std::string> f;
  if (!readFields(in, "target", f) || f.size() != 3 || (f[1] != "0" && f[1] != "1")) return bad;
  m.target = {};
  m.target.name = f[2];
  m.target.type = f[1] == "1" ? 1 : 3;
  if (!readFields(in, "classes", f)) return bad;
  m.target.classes.assign(f.begin() + 1, f.end());
  if (!m.target.isClass() && !m.target.classes.empty()) return bad;
  const size_t width = m.target.isClass() ? m.target.classes.size() : 2;
  if (width == 0) return bad;
  if (!readFields(in, "nodes", f) || f.size() != 2) return bad;
  double count = 0;
  if (!parseNumber(f[1], count) || count < 1 || count > 1e8 || count != std::floor(count)) return bad;
  // Node by node: a count the file has no lines for ends at its last line.
  m.nodes.clear();
  std::map<int, int> byId;
  for (size_t k = 0; k < static_cast<size_t>(count); ++k) {
    if (!learnkit::readLine(in, line)) return bad;
    TreeNode& n = m.nodes.emplace_back();
    f = splitText(line, '\t');
    double id = 0, parent = 0;
    if (f.size() != 5 || !parseNumber(f[0], id) || !parseNumber(f[1], parent) || id < 1 || parent < 0 ||
        id > 2e9 || parent > 2e9 || id != std::floor(id) || parent != std::floor(parent))
      return bad;
    n.id = static_cast<int>(id);
    n.parent = static_cast<int>(parent);
    n.column = f[2];
    if (n.parent == 0 ? !f[2].empty() || !f[3].empty() : f[2].empty() || !parseTest(f[3], n)) return bad;
    for (const auto& c : splitText(f[4], ',')) {
      double v = 0;
      if (!parseNumber(c, v) || v < 0) return bad;
      n.counts.push_back(v);
    }
    if (n.counts.size() != width) return bad;
    n.cases = 0;
    if (m.target.isClass())
      for (double v : n.counts) n.cases += v;
    else
      n.cases = n.counts[0];
    if (!byId.emplace(n.id, static_cast<int>(k)).second) return bad;
  }
  int roots = 0;
  for (size_t i = 0; i < m.nodes.size(); ++i) {
    TreeNode& n = m.nodes[i];
    if (n.parent == 0) {
      m.root = static_cast<int>(i);
      ++roots;
      continue;
    }
    auto p = byId.find(n.parent);
    if (p == byId.end()) return bad;
    m.nodes[p->second].children.push_back(static_cast<int>(i));
  }
  if (roots != 1 || !connected(m)) return bad;
  return "";
}

namespace {

// The columns the tests name, read once.
struct TreeColumns {
  std::map<std::string, RawColumn> byName;
};

bool passes(const TreeNode& n, const RawColumn& c, int row) {
  switch (n.test) {
    // A missing number (NaN, an infinity) passes no test.
    case TreeNode::Test::AtMost: return std::isfinite(c.numbers[row]) && c.numbers[row] <= n.cut;
    case TreeNode::Test::Above: return std::isfinite(c.numbers[row]) && c.numbers[row] > n.cut;
    case TreeNode::Test::In: return std::binary_search(n.values.begin(), n.values.end(), c.text(static_cast<size_t>(row)));
    case TreeNode::Test::None: return false;
  }
  return false;
}

struct Walk {
  const TreeModel& model;
  MissingRule rule;
  std::vector<const RawColumn*> columnOf;  // per node, the column of its test

  // The node's own distribution: class shares, or the mean.
  void own(const TreeNode& n, std::vector<double>& out) const {
    if (model.target.isClass()) {
      for (size_t k = 0; k < out.size(); ++k) out[k] = n.cases > 0 ? n.counts[k] / n.cases : 0.0;
    } else {
      out[0] = n.counts[1];
    }
  }

  // The node where the row stops going down from node i: a leaf, or the
  // first node none of whose children takes the row.
  int descend(int i, int row) const {
    for (;;) {
      const TreeNode& n = model.nodes[i];
      int next = -1;
      for (int c : n.children)
        if (passes(model.nodes[c], *columnOf[c], row)) {
          next = c;
          break;
        }
      if (next < 0) return i;
      i = next;
    }
  }

  // The distribution of the row below node i; false when undecided.  `stop`
  // is the node that answers: the leaf, or where the row was not taken on.
  bool below(int i, int row, std::vector<double>& out, int& stop) const {
    stop = descend(i, row);
    const TreeNode& n = model.nodes[stop];
    if (n.children.empty()) {
      own(n, out);
      return true;
    }
    switch (rule) {
      case MissingRule::Undecided: return false;
      case MissingRule::StopAtNode: own(n, out); return true;
      case MissingRule::Children: break;
    }
    // The children rule: every child's answer weighted by its share of the
    // cases, again below each child. Walked with a list of its own, so a
    // deep tree never runs out of call stack.
    std::fill(out.begin(), out.end(), 0.0);
    std::vector<double> part(out.size());
    std::vector<std::pair<int, double>> todo{{stop, 1.0}};
    while (!todo.empty()) {
      const auto [at, weight] = todo.back();
      todo.pop_back();
      const TreeNode& m = model.nodes[descend(at, row)];
      double total = 0;
      for (int c : m.children) total += model.nodes[c].cases;
      if (m.children.empty() || !(total > 0)) {
        own(m, part);
        for (size_t k = 0; k < out.size(); ++k) out[k] += weight * part[k];
        continue;
      }
      for (int c : m.children) todo.emplace_back(c, weight * (model.nodes[c].cases / total));
    }
    return true;
  }
};

}  // namespace

int treeScore(const TreeModel& m, MissingRule rule, dslib::DataSheet& sheet, learnkit::ScoredRows& out,
              std::string& why) {
  TreeColumns cols;
  Walk walk{m, rule, std::vector<const RawColumn*>(m.nodes.size(), nullptr)};
  for (size_t i = 0; i < m.nodes.size(); ++i) {
    const TreeNode& n = m.nodes[i];
    if (n.test == TreeNode::Test::None) continue;
    auto it = cols.byName.find(n.column);
    if (it == cols.byName.end()) {
      RawColumn c;
      if (!learnkit::readColumn(sheet, n.column, c, true)) {
        why = "説明変数(" + n.column + ")がデータにありません。";
        return dslib::kResultInputContent;
      }
      why = learnkit::tooLargeValue(c);
      if (!why.empty()) return dslib::kResultInputContent;
      it = cols.byName.emplace(n.column, std::move(c)).first;
    }
    if ((it->second.type == dslib::kStringColumn) != (n.test == TreeNode::Test::In)) {
      why = "説明変数(" + n.column + ")の型がモデルと異なります。";
      return dslib::kResultInputContent;
    }
    walk.columnOf[i] = &it->second;
  }
  const int rows = sheet.row_count();
  const bool classes = m.target.isClass();
  const int K = classes ? static_cast<int>(m.target.classes.size()) : 1;
  learnkit::Scores& s = out.scores;
  s = {};
  s.node.resize(rows);
  s.nodeCount.resize(rows);
  if (classes) {
    s.predicted.resize(rows);
    s.confidence.resize(rows);
    s.perClass.assign(static_cast<size_t>(rows) * K, 0.0);
  } else {
    s.value.resize(rows);
  }
  std::vector<double> dist(K);
  // A row with an infinity in a column the tests read is "判定不能" whatever
  // the missing-value rule, as the tree left such rows out of its growth; the
  // node is where the row stopped.
  std::vector<const RawColumn*> read;
  for (const auto& [name, column] : cols.byName) read.push_back(&column);
  int infinite = 0;
  for (int r = 0; r < rows; ++r) {
    if (r % 1024 == 0) learnkit::runStep(10, 95, r, rows);
    int stop = m.root;
    const bool hasInfinity = std::any_of(read.begin(), read.end(), [r](const RawColumn* c) { return c->infinite(r); });
    infinite += hasInfinity;
    bool decided = false;
    if (hasInfinity)
      stop = walk.descend(m.root, r);
    else
      decided = walk.below(m.root, r, dist, stop);
    s.node[r] = m.nodes[stop].id;
    s.nodeCount[r] = static_cast<int32_t>(std::llround(m.nodes[stop].cases));
    if (!classes) {
      s.value[r] = decided ? dist[0] : std::numeric_limits<double>::quiet_NaN();
      continue;
    }
    if (!decided) {
      s.predicted[r] = -1;
      s.confidence[r] = 0;
      continue;
    }
    const int best = firstLargest(dist.data(), K);
    s.predicted[r] = best;
    s.confidence[r] = dist[best];
    std::copy(dist.begin(), dist.end(), s.perClass.begin() + static_cast<size_t>(r) * K);
  }
  out.target = m.target;
  out.actual = learnkit::actualColumn(sheet, m.target, true);
  out.rows = rows;
  out.missingRows = out.infiniteRows = infinite;
  return 0;
}

}  // namespace predictkit
