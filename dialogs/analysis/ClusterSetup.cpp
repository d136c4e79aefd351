/*
 * Holds the clustering parameters as text together with one selection flag per column, and carries
 * them to and from the parameter file. The constructor sets defaults, bindTable attaches a table,
 * a restore may lay saved values over them, checkParameters validates and normalises, and
 * writeParameterFile stores the result. What text1 to text3 mean depends on the method, with their
 * labels kept in methodInfo. makeScriptOptions uses none of this state and turns a positional file
 * directly into listing lines.
 */
#include "dialogs/analysis/ClusterSetup.h"

#include <algorithm>

#include "dialogs/analysis/LearnSetup.h"
#include "dialogs/analysis/InfoEntries.h"
#include "dialogs/analysis/PositionalCursor.h"
#include "model/clsInfoReader.h"
#include "platform/TextConvert.h"

namespace clusterdlg {

using learndlg::isNumberText;
using learndlg::isWholeText;

namespace {

// A whole number of at least `min`, rewritten; false when it is not one.
bool takeWhole(std::string& text, int32_t min) {
  int32_t v = 0;
  // A refused text stays as typed, so the user can see and correct it.
  if (!isWholeText(text, v) || v < min) return false;
  text = std::to_string(v);
  return true;
}

// A number above zero, rewritten in its plain form.
bool takePositive(std::string& text, double& value) {
  // Written as a negation so that NaN is refused too. The parsed value goes back to the caller,
  // which OPTICS needs to compare two fields.
  if (!isNumberText(text, value) || !(value > 0)) return false;
  text = nodedlg::formatReal(value);
  return true;
}

// A positional value read as an integer or as a real, in the form the boxes show.
std::string integerText(const std::string& field) {
  double v = 0;
  // Text that is no number is returned unchanged, which leaves it to checkParameters to refuse.
  return isNumberText(field, v) ? std::to_string(nodedlg::toLong(field)) : field;
}
std::string realText(const std::string& field) {
  double v = 0;
  return isNumberText(field, v) ? nodedlg::formatReal(v) : field;
}

}  // namespace

// The tables are built on first use and live until the program ends, so callers may keep the
// reference.
const MethodInfo& methodInfo(Method method) {
  static const MethodInfo kmeans{"K-Means",
                                 "K-Means法",
                                 "##K-MEANS",
                                 "CentroidCluster.dll",
                                 "kmeans",
                                 "K-Means法",
                                 "距離計算方法",
                                 {"Euclid", "Manhattan", "Cosine", "Dynamic"},
                                 "Manhattan",
                                 {"クラスターの数", "繰り返し最大数", ""},
                                 {"クラスターの数", "繰り返し最大数", ""},
                                 "このデータではクラスタリングを行えません．"};
  // The order of the distances matters here: restorePositional reads a saved index into this list,
  // so 1 means Euclid.
  static const MethodInfo optics{"OPTICS",
                                 "OPTICS",
                                 "##OPTICS",
                                 "DensityOrder.dll",
                                 "optics",
                                 "OPTICS",
                                 "距離関数",
                                 {"Manhattan", "Euclid", "Cosine"},
                                 "Manhattan",
                                 {"近傍値", "最小データ数", "閾値"},
                                 {"近傍値", "最小データ数", "閾値"},
                                 "このデータには数値列が含まれていないので，クラスタリングを行えません．"};
  static const MethodInfo birch{"BIRCH",
                                "BIRCH",
                                "##BIRCH",
                                "CfTree.dll",
                                "birch",
                                "BIRCH",
                                "距離計算方法",
                                {"Euclid", "Manhattan", "Cosine", "Inter Cluster", "Intra Cluster", "Variance Increase"},
                                "Manhattan",
                                {"閾値", "クラスターの数", "繰り返し最大数"},
                                {"閾値", "クラスターの数", "繰り返し最大数"},
                                ""};
  switch (method) {
    case Method::KMeans: return kmeans;
    case Method::Optics: return optics;
    case Method::Birch: return birch;
  }
  return kmeans;
}

ClusterSetup::ClusterSetup(Method m) : method(m) {
  // The form's own texts; initEnvSet sets only some of them again.
  switch (method) {
    case Method::KMeans:
      text2 = "100";
      text3 = "0";
      break;
    case Method::Optics: break;
    case Method::Birch: text3 = "100"; break;
  }
  initEnvSet();
}

// Table and flags are cleared together to keep their sizes equal. The second and third texts of
// K-Means and BIRCH and the normalising option are left alone, so they outlive a reset.
void ClusterSetup::initEnvSet() {
  table = {};
  selected.clear();
  distance = methodInfo(method).defaultDistance;
  switch (method) {
    case Method::KMeans:
      text1 = "2";
      seedManual = false;
      break;
    case Method::Optics:
      text1 = "1";
      text2 = "5";
      text3 = "1";
      break;
    // checkParameters refuses 0, so a threshold has to be entered before a run.
    case Method::Birch: text1 = "0"; break;
  }
}

void ClusterSetup::bindTable(const nodedlg::TableInfo& t, const std::string& parameterFile) {
  table = t;
  // One flag per column in table order, all on, so that selected[i] always belongs to names[i].
  // Restoring relies on this size.
  selected.assign(t.names.size(), true);
  infoPath = parameterFile;
}

// Rows count from 1 as in the grid and are clamped to the columns: with 5 columns, rows 0 to 9
// become 1 to 5.
void ClusterSetup::setSelection(int first, int last, bool state) {
  for (int r = std::max(first, 1); r <= std::min(last, columnCount()); ++r) selected[r - 1] = state;
}

// With Shift, the whole range takes the present state of row: row 2 marked and rowSel 5 marks rows
// 2 to 5. The range may run upwards, hence the min and max. Without Shift only row is toggled,
// even if the selection spans more.
void ClusterSetup::markClick(int row, int rowSel, bool shift) {
  if (row < 1 || row > columnCount() || rowSel < 1) return;
  if (shift && row != rowSel)
    setSelection(std::min(row, rowSel), std::max(row, rowSel), selected[row - 1]);
  else
    selected[row - 1] = !selected[row - 1];
}

std::vector<std::string> ClusterSetup::selectedNames() const {
  std::vector<std::string> out;
  for (int i = 0; i < columnCount(); ++i)
    if (selected[i]) out.push_back(table.names[i]);
  return out;
}

// Stops at the first failure and returns its message; an empty result means all is accepted.
// Fields that passed before the failure are already rewritten in normal form.
std::string ClusterSetup::checkParameters() {
  if (selectedNames().empty()) return kNoSelection;
  double a = 0, b = 0;
  switch (method) {
    case Method::KMeans:
      if (!takeWhole(text1, 2)) return "クラスター数は2以上の整数を指定してください.";
      if (!takeWhole(text2, 1)) return "繰り返し最大数は0より大きい整数を指定してください.";
      // An automatic seed leaves the text unused, so it is not checked then.
      if (seedManual && !takeWhole(text3, 0)) return "乱数の初期値は0以上の整数を指定してください.";
      break;
    case Method::Optics:
      if (!takePositive(text1, a)) return "近傍値は0より大きい数値を指定してください.";
      // The limit is the table's row count: with 150 rows, 150 passes and 151 is refused.
      if (!nodedlg::isLongString(text2) || nodedlg::toLong(text2) < 1 || nodedlg::toLong(text2) > table.nRows)
        return "最小データ数は1～" + std::to_string(table.nRows) + "の整数を指定してください.";
      text2 = std::to_string(nodedlg::toLong(text2));
      if (!takePositive(text3, b)) return "閾値は0より大きい数値を指定してください.";
      // Comes after both numbers have been parsed. Equal values pass, as the defaults 1 and 1 do.
      if (b > a) return "閾値は近傍値以下にして下さい。";
      break;
    case Method::Birch:
      if (!takePositive(text1, a)) return "閾値は0より大きい数値を指定してください.";
      if (!takeWhole(text2, 2)) return "クラスタ数は2以上の整数を指定してください.";
      if (!takeWhole(text3, 1)) return "繰り返し最大数は0より大きい整数を指定してください.";
      break;
  }
  // The names are stored joined by commas, so a comma inside a name could not be told from a
  // separator.
  return nodedlg::commaNameMessage(selectedNames());
}

// Expects a bound table and accepted parameters. The order of the lines is a contract with
// restoreFromInfo, which reads by index: 0 to 3 are the method's values, 4 the column names, 5 the
// normalising option. A line inserted among them would shift everything after it.
void ClusterSetup::writeParameterFile(const qelNode* node) const {
  const MethodInfo& info = methodInfo(method);
  nodedlg::ParameterFileWriter w(infoPath, info.firstLine, node);
  if (method == Method::KMeans) {
    w.line("クラスターの数", text1);
    w.line("繰り返し最大数", text2);
    w.line("距離計算方法", distance);
    w.line("乱数の初期値", seedManual ? text3 : "自動");
  } else {
    w.line(info.fileKeys[0], text1);
    w.line(info.fileKeys[1], text2);
    w.line(info.fileKeys[2], text3);
    w.line("距離計算方法", distance);
  }
  const std::vector<std::string> names = selectedNames();
  w.line("対象列名", nodedlg::joinComma(names));
  w.line("規格化オプション", normalise ? "規格化" : "なし");
  w.inputQdtFile(table);
  w.maxMemory();
  w.line("input", nodedlg::columnList(table, names));
  w.close();
}

void ClusterSetup::restoreFromInfo(const clsInfoReader& reader) {
  auto parts = [&](int idx) { return learndlg::entryParts(reader, idx); };
  auto field = [&](int idx) { return learndlg::entryField(reader, idx); };
  // A distance the method does not offer is ignored and the current one stays.
  auto takeDistance = [&](const std::string& d) {
    const auto& list = methodInfo(method).distances;
    if (std::find(list.begin(), list.end(), d) != list.end()) distance = d;
  };
  text1 = field(0);
  text2 = field(1);
  if (method == Method::KMeans) {
    takeDistance(field(2));
    const std::string seed = field(3);
    // Any text other than the automatic word counts as a manual seed. For an automatic seed text3
    // keeps its earlier value.
    seedManual = seed != "自動";
    if (seedManual) text3 = seed;
  } else {
    text3 = field(2);
    takeDistance(field(3));
  }
  // bindTable switched all columns on, so they are cleared before the saved names are marked.
  // Saved names that the table lacks are passed over.
  std::fill(selected.begin(), selected.end(), false);
  for (const auto& name : parts(4))
    for (int i = 0; i < columnCount(); ++i)
      if (table.names[i] == name) selected[i] = true;
  normalise = field(5) == "規格化";
}

// Reads strictly in file order and stores each value as soon as it is read, so a file that ends
// early keeps what was restored so far and leaves the rest unchanged.
void ClusterSetup::restorePositional(const std::string& path) {
  learndlg::PositionalCursor in(path);
  if (!in.skipBlock() || !in.skipBlock()) return;
  auto next = [&](std::string& out, std::string (*form)(const std::string&)) {
    auto f = in.field();
    if (!f) return false;
    out = form ? form(*f) : *f;
    return true;
  };
  auto flagsAndCheck = [&] {
    auto flags = in.line();
    if (!flags) return false;
    // Columns without a flag count as not selected: "1,0,1" with four columns selects the first
    // and third.
    const auto f = platform::splitItems(*flags, ',');
    for (int i = 0; i < columnCount(); ++i)
      selected[i] = i < static_cast<int>(f.size()) && nodedlg::trimmed(f[i]) == "1";
    auto check = in.count();
    if (!check) return false;
    normalise = *check != 0;
    return true;
  };
  std::string combo;
  switch (method) {
    case Method::KMeans:
      // No seed is read in this layout, so seedManual and text3 stay as they are.
      if (!next(text1, integerText) || !next(text2, integerText) || !next(combo, nullptr)) return;
      distance = combo;
      flagsAndCheck();
      break;
    case Method::Optics: {
      if (!next(text1, nullptr) || !next(text2, nullptr) || !next(text3, nullptr) || !flagsAndCheck()) return;
      // OPTICS stores its distance as an index after the flags and the option: 2 gives Cosine, and
      // an index outside the list changes nothing.
      auto index = in.count();
      const auto& list = methodInfo(method).distances;
      if (index && *index >= 0 && *index < static_cast<int32_t>(list.size())) distance = list[*index];
      break;
    }
    case Method::Birch:
      if (!next(text1, realText) || !next(text2, integerText) || !next(text3, integerText) || !next(combo, nullptr))
        return;
      distance = combo;
      flagsAndCheck();
      break;
  }
}

// Prints while it reads, so a file that breaks off after the header returns false with part of the
// listing already printed.
bool makeScriptOptions(Method method, int16_t fn, const qelNode* nd, const std::string& infoFileName) {
  learndlg::PositionalCursor in(infoFileName);
  auto columnsBlock = in.block();
  if (!columnsBlock || !in.skipBlock()) return false;
  // The flags belong, in order, to the columns that are not strings.
  std::vector<std::string> flagged;
  for (const auto& l : *columnsBlock) {
    const auto parts = platform::splitAt(l, ',');
    // The line "age,0" puts age in the list and "name,1" is left out. A line without a second part
    // counts as not a string.
    if (parts.size() < 2 || nodedlg::trimmed(parts[1]) != "1") flagged.push_back(nodedlg::trimmed(parts[0]));
  }
  auto print = [fn](const std::string& line) { clsInfoReader::print_message(fn, line); };
  nodedlg::printScriptListHeader(fn, methodInfo(method).listing, nd);
  // (label, form) in the positional order: r real, i integer, v value, l line.
  std::vector<std::pair<std::string, char>> fields;
  switch (method) {
    case Method::KMeans: fields = {{"クラスタの数=", 'r'}, {"繰り返し最大数=", 'i'}, {"距離計算方法=", 'l'}}; break;
    case Method::Optics: fields = {{"近傍値=", 'v'}, {"最小データ数=", 'v'}, {"閾値=", 'l'}}; break;
    case Method::Birch:
      fields = {{"閾値=", 'r'}, {"クラスターの数=", 'i'}, {"繰り返し最大数=", 'i'}, {"距離計算方法=", 'l'}};
      break;
  }
  for (const auto& [label, kind] : fields) {
    auto f = kind == 'l' ? in.line() : in.field();
    if (!f) return false;
    print(label + (kind == 'r' ? realText(*f) : kind == 'i' ? integerText(*f) : *f));
  }
  auto flags = in.line();
  if (!flags) return false;
  const auto f = platform::splitItems(*flags, ',');
  std::vector<std::string> used;
  // Bounded by both lists, so surplus flags are ignored. With age, height and weight in the list,
  // "1,0,1" picks age and weight.
  for (size_t i = 0; i < f.size() && i < flagged.size(); ++i)
    if (nodedlg::trimmed(f[i]) == "1") used.push_back(flagged[i]);
  // Reading ends here; the normalising option and the OPTICS distance index that follow are not
  // listed.
  print("対象列選択=" + nodedlg::joinComma(used));
  return true;
}

}  // namespace clusterdlg
