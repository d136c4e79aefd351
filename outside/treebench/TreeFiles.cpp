/*
 * Turns the settings and a grown tree into the workbench's text files, and reads the settings
 * back. Each writer builds its whole text in memory from the tree's node list and passes it to
 * save(), so a file is written in one go or removed again. The writers share one piece of state,
 * the errno of the first refused write, which stays until takeWriteRefusal() hands it over and
 * clears it. They rely on what growTree() leaves: at least the root in nodes[0], ids one above the
 * index, and for a number target the mean in counts[1].
 */
#include "outside/treebench/TreeFiles.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/Encoding.h"
#include "platform/FailureFrames.h"
#include "platform/FileWrite.h"

namespace treebench {
namespace {

constexpr const char* kEol = "\r\n";

// The first refused write of a run (the program grows one tree at a time).
int g_refusal = 0;

// Writes the text and returns whether it got to the disk. On an error the partial file is removed
// and the errno kept only if none is held yet, so a later failure does not hide the first cause.
bool save(const std::string& path, const std::string& text) {
  const int error = platform::writeWholeFile(path, text);
  if (error == 0) return true;
  platform::removeFailedWrite(path);
  if (g_refusal == 0) g_refusal = error;
  return false;
}

std::string join(const std::vector<std::string>& v, const char* sep) {
  std::string s;
  // The separator goes before each item but the first, so an empty list gives "" and no trailing
  // separator appears.
  for (size_t i = 0; i < v.size(); ++i) s += (i ? sep : "") + v[i];
  return s;
}

std::string countsText(const Node& n) {
  std::vector<std::string> parts;
  for (double c : n.counts) parts.push_back(numberText(c));
  return join(parts, ",");
}

// The node block shared by the model and the tree file: a count line, then id, parent, split
// column, test and counts, separated by tabs, in index order. The root's line has parent 0 and an
// empty column and test, such as "1", "0", "", "", "30,20" for 50 rows of two classes.
std::string nodeLines(const Tree& tree) {
  std::string s = "nodes\t" + std::to_string(tree.nodes.size()) + kEol;
  for (const Node& n : tree.nodes)
    s += std::to_string(n.id) + "\t" + std::to_string(n.parent) + "\t" + n.column + "\t" + testText(n) + "\t" +
         countsText(n) + kEol;
  return s;
}

// The leaf's answer: a class name (or "判定不能" for no rows), or the mean.
std::string answerOf(const Tree& tree, const Node& n) {
  // A number target's counts are {count, mean}; the size check gives 0 for a node whose counts
  // were not filled.
  if (!tree.target.isClass()) return numberText(n.counts.size() > 1 ? n.counts[1] : 0);
  const int k = n.majority();
  return k < 0 ? std::string("判定不能") : tree.target.classes[k];
}

// The share of the leaf's rows that belong to the answered class: counts {18, 2} over 20 rows give
// 0.9. A number target, or a node without rows, gives 0, which also avoids the division by zero.
double confidenceOf(const Tree& tree, const Node& n) {
  if (!tree.target.isClass() || n.rows <= 0) return 0;
  const int k = n.majority();
  return k < 0 ? 0 : n.counts[k] / n.rows;
}

std::string quoted(const std::string& s) {
  std::string q = "\"";
  for (char c : s) {
    // Quotes and backslashes get a backslash, so a class or value such as a"b stays one C++
    // literal in the rules.
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

// The C++ condition of a node's test.
std::string condition(const Node& n) {
  switch (n.test) {
    case Node::Test::AtMost: return n.column + " <= " + numberText(n.cut);
    case Node::Test::Above: return n.column + " > " + numberText(n.cut);
    case Node::Test::In: {
      std::vector<std::string> parts;
      for (const std::string& v : n.values) parts.push_back(n.column + " == " + quoted(v));
      return join(parts, " || ");
    }
    // Reached for a node without a test, which is the root; rules() asks for the conditions of
    // children only.
    default: return "true";
  }
}

// Appends the subtree at index `at` depth first. A leaf becomes one assignment; an inner node
// becomes an if / else-if chain with one branch per child and a deeper indent for the child's own
// subtree.
void rules(const Tree& tree, int at, int indent, std::string& out) {
  const Node& n = tree.nodes[at];
  const std::string pad(indent * 2, ' ');
  if (n.children.empty()) {
    const std::string value = tree.target.isClass() ? quoted(answerOf(tree, n)) : answerOf(tree, n);
    out += pad + "predicted = " + value + ";  // node " + std::to_string(n.id) + ", " + numberText(n.rows) +
           " rows" + kEol;
    return;
  }
  for (size_t i = 0; i < n.children.size(); ++i) {
    const Node& c = tree.nodes[n.children[i]];
    out += pad + (i == 0 ? "if (" : "} else if (") + condition(c) + ") {" + kEol;
    rules(tree, n.children[i], indent + 1, out);
  }
  // The closing else takes the rows that fit no child. NaN is false for both "<=" and ">", and an
  // empty text or a value not seen in the growth equals none of the listed values, so such a row
  // gets no class or NAN.
  out += pad + "} else {" + kEol;
  out += pad + "  predicted = " + (tree.target.isClass() ? quoted("判定不能") : std::string("NAN")) +
         ";  // a missing value" + kEol;
  out += pad + "}" + kEol;
}

}  // namespace

std::string readParameters(const std::string& path, GrowSpec& spec) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return platform::frameText<platform::Frame::ParameterFileNotReadSentence>(path);
  std::stringstream buf;
  buf << in.rdbuf();
  // The bytes are decoded before the names are compared, since the names below are Japanese
  // literals.
  std::string text = platform::decodeText(buf.str());
  GrowSpec s;
  // Settings collect in a local `s`, so a value that cannot be parsed returns with the caller's
  // `spec` unchanged.
  bool hasTarget = false;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // getline cuts at LF and leaves the CR of a CR LF end, which would otherwise become part of
    // the value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only the first "=" separates, so a column name may hold one itself: "目的変数=a=b" gives the
    // target "a=b". Lines without "=", such as the "##決定木" heading, are passed over, and so are
    // unknown names.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = line.substr(0, eq), value = line.substr(eq + 1);
    try {
      if (name == "目的変数") {
        s.target = value;
        hasTarget = !value.empty();
      } else if (name == "説明変数") {
        s.inputs = learnkit::splitComma(value);
      } else if (name == "木の深さ") {
        // stoi throws on text without a leading number and on a number outside int; the catch
        // below names the setting. The range is checked later, in growTree().
        s.maxDepth = std::stoi(value);
      } else if (name == "葉の最小件数") {
        s.minLeaf = std::stoi(value);
      }
    } catch (...) {
      return "パラメータ(" + name + ")が正しくありません。";
    }
  }
  // What was chosen is kept even when it cannot be grown from: the window
  // shows it again.
  spec = s;
  if (!hasTarget) return "目的変数が指定されていません。";
  if (s.inputs.empty()) return "説明変数が指定されていません。";
  return "";
}

// Uses the same names that readParameters() looks for; change both together. The inputs are joined
// with commas because the reader splits them there.
bool writeParameters(const std::string& path, const GrowSpec& spec) {
  std::string s = std::string("##決定木") + kEol;
  s += "目的変数=" + spec.target + kEol;
  s += "説明変数=" + join(spec.inputs, ",") + kEol;
  s += "木の深さ=" + std::to_string(spec.maxDepth) + kEol;
  s += "葉の最小件数=" + std::to_string(spec.minLeaf) + kEol;
  return save(path, s);
}

bool writeModel(const std::string& path, const Tree& tree) {
  std::string s = std::string("DecisionTree") + kEol;
  s += "target\t" + std::to_string(tree.target.isClass() ? 1 : 0) + "\t" + tree.target.name + kEol;
  s += "classes";
  // The classes stand in index order, the order in which the counts of each node line are written.
  for (const std::string& c : tree.target.classes) s += "\t" + c;
  s += kEol;
  s += nodeLines(tree);
  return save(path, s);
}

bool writeTreeFile(const std::string& path, const Tree& tree, const GrowSpec& spec) {
  std::string s = std::string("TreeFile") + kEol;
  s += "target\t" + std::to_string(tree.target.isClass() ? 1 : 0) + "\t" + tree.target.name + kEol;
  s += "inputs\t" + join(tree.inputs, "\t") + kEol;
  // Besides the model's contents this file keeps the inputs and the two limits the tree was grown
  // with.
  s += "depth\t" + std::to_string(spec.maxDepth) + kEol;
  s += "leaf\t" + std::to_string(spec.minLeaf) + kEol;
  s += "classes";
  for (const std::string& c : tree.target.classes) s += "\t" + c;
  s += kEol;
  s += nodeLines(tree);
  return save(path, s);
}

bool writeRules(const std::string& path, const Tree& tree) {
  std::string s = "// decision tree for " + tree.target.name + kEol;
  // Starts at the root without indent; a tree of one node gives a single assignment and no if.
  rules(tree, 0, 0, s);
  return save(path, s);
}

// Writes one line per test on the way from the root to each leaf, so a leaf at depth 3 takes three
// lines that repeat its id, answer, row count and confidence. The tests of one leaf must all hold
// together.
bool writeRuleTable(const std::string& path, const Tree& tree) {
  std::string s = std::string("ルール番号,予測値,変数,下限,上限,値,件数,確信度,条件,深さ") + kEol;
  for (const Node& leaf : tree.nodes) {
    if (!leaf.children.empty()) continue;
    std::vector<const Node*> path_;
    // Climbs from the leaf by parent id; the node with id p sits at index p - 1. The root has
    // parent 0 and ends the climb, so it is not in the path. Inserting at the front puts the test
    // nearest the root first.
    for (const Node* n = &leaf; n->parent != 0; n = &tree.nodes[n->parent - 1]) path_.insert(path_.begin(), n);
    const std::string answer = answerOf(tree, leaf);
    const std::string conf = numberText(confidenceOf(tree, leaf));
    // The leaf is the root itself: no test leads to it, so one line with empty variable, limits
    // and condition and depth 0 stands for the whole tree.
    if (path_.empty()) {
      s += std::to_string(leaf.id) + "," + answer + ",,,,," + numberText(leaf.rows) + "," + conf + ",,0" + kEol;
      continue;
    }
    for (const Node* n : path_) {
      std::string low, high, values;
      // "<= 3.5" fills the upper limit and "> 3.5" the lower one; a text test leaves both empty
      // and lists its values separated by spaces.
      if (n->test == Node::Test::AtMost) high = numberText(n->cut);
      if (n->test == Node::Test::Above) low = numberText(n->cut);
      if (n->test == Node::Test::In) values = join(n->values, " ");
      std::string cond = testText(*n);
      // The condition is one field of a comma-separated line, so "in a,b" is written as "in a b".
      for (char& c : cond)
        if (c == ',') c = ' ';
      s += std::to_string(leaf.id) + "," + answer + "," + n->column + "," + low + "," + high + "," + values + "," +
           numberText(leaf.rows) + "," + conf + "," + cond + "," + std::to_string(n->depth) + kEol;
    }
  }
  return save(path, s);
}

bool writeSummary(const std::string& path, const Tree& tree, const GrowSpec& spec, const Routing& routing,
                  const learnkit::RawColumn& target) {
  int leaves = 0, depth = 0;
  for (const Node& n : tree.nodes) {
    if (n.children.empty()) ++leaves;
    depth = std::max(depth, n.depth);
  }
  std::string s = std::string("決定木サマリ") + kEol;
  s += "目的変数: " + tree.target.name + (tree.target.isClass() ? " (カテゴリ)" : " (数値)") + kEol;
  s += "説明変数: " + join(tree.inputs, ", ") + kEol;
  s += "木の深さの上限: " + std::to_string(spec.maxDepth) + "  葉の最小件数: " + std::to_string(spec.minLeaf) + kEol;
  s += "学習件数: " + numberText(tree.nodes[0].rows) + kEol;
  if (const std::string note = leftOutNote(routing); !note.empty()) s += note + kEol;
  s += "ノード数: " + std::to_string(tree.nodes.size()) + "  葉の数: " + std::to_string(leaves) +
       "  深さ: " + std::to_string(depth) + kEol;
  double right = 0, rows = 0, sq = 0;
  // `target` must hold the same rows in the same order as `routing`, since both are read with the
  // index r.
  for (size_t r = 0; r < routing.node.size(); ++r) {
    const Node& n = tree.nodes[routing.node[r]];
    if (r < routing.infinite.size() && routing.infinite[r]) continue;  // left out of the growth
    if (tree.target.isClass()) {
      if (target.texts[r].empty()) continue;
      rows += 1;
      // A row with a class that stopped at an inner node counts in `rows` but not as right, so it
      // lowers the share: 8 right, 1 wrong and 1 stopped give 0.8.
      if (routing.atLeaf[r] && n.majority() >= 0 && tree.target.classes[n.majority()] == target.texts[r]) right += 1;
    } else {
      // Here rows that stopped above the leaves are left out altogether, because they have no
      // prediction to take a residual from. Residuals of 3 and 4 give the root of 25 / 2, about
      // 3.54.
      if (target.missing(r) || !routing.atLeaf[r]) continue;
      rows += 1;
      const double e = target.numbers[r] - n.counts[1];
      sq += e * e;
    }
  }
  if (tree.target.isClass())
    s += "正解率: " + numberText(rows > 0 ? right / rows : 0) + kEol;
  else
    s += "残差の二乗平均平方根: " + numberText(rows > 0 ? std::sqrt(sq / rows) : 0) + kEol;
  s += std::string("葉:") + kEol;
  for (const Node& n : tree.nodes)
    if (n.children.empty())
      s += "  ノード" + std::to_string(n.id) + ": " + answerOf(tree, n) + " (" + numberText(n.rows) + "件)" + kEol;
  return save(path, s);
}

bool writeInfo(const std::string& path, const Tree& tree, const GrowSpec& spec, const InfoHeader& h) {
  std::string s = "function=" + h.function + kEol + "key=" + h.key + kEol + "icon_name=" + h.caption + kEol +
                  "memo=" + h.memo + kEol;
  s += "目的変数=" + tree.target.name + "," + (tree.target.isClass() ? "1" : "0") + kEol;
  std::string inputs;
  // Name and type code alternate in one comma-separated list, for example "age,3,city,1".
  // inputTypes runs parallel to inputs, which growTree() fills together.
  for (size_t i = 0; i < tree.inputs.size(); ++i)
    inputs += (i ? "," : "") + tree.inputs[i] + "," + std::to_string(tree.inputTypes[i]);
  s += "input=" + inputs + kEol;
  s += "木の深さ=" + std::to_string(spec.maxDepth) + kEol;
  s += "葉の最小件数=" + std::to_string(spec.minLeaf) + kEol;
  return save(path, s);
}

// Reading clears the value, so calling this before a series of writes makes the next call speak
// for that series alone.
int takeWriteRefusal() { return std::exchange(g_refusal, 0); }

}  // namespace treebench
