/*
 * Keeps the settings of the association and sequential rule dialogs over the columns of one input
 * table, checks them, writes them to the parameter file and restores them from it. Binding a table
 * sizes the per-column lists that all later steps index by column, so it must come before
 * restoring, checking or writing. Checks return "" or the message to show. The parameter checks
 * also rewrite the number texts in place, and the writer puts out those texts, so they should run
 * before it.
 */
#include "dialogs/analysis/RuleSetup.h"

#include <cmath>

#include "dialogs/analysis/LearnSetup.h"
#include "dialogs/analysis/ParentLoop.h"
#include "model/clsInfoReader.h"
#include "platform/TextConvert.h"

namespace ruledlg {

namespace {

// A number within [low, high] rewritten in its shortest form.
bool takeNumberWithin(std::string& text, double low, double high) {
  double v = 0;
  if (!learndlg::isNumberText(text, v) || v < low || v > high) return false;
  // The text changes only after it has passed, so a refused entry stays as it was typed.
  text = nodedlg::formatReal(v);
  return true;
}

// Accepts whole numbers from 2 upwards and writes them back in plain digits; a refused text is
// left unchanged.
bool takeLength(std::string& text) {
  int32_t v = 0;
  if (!learndlg::isWholeText(text, v) || v < 2) return false;
  text = std::to_string(v);
  return true;
}

const std::string kLengthMessage = "ルールの長さは2以上の整数を指定してください.";

// The flags need one entry for each column. Names come out in table order, whatever the order in
// which they were ticked.
std::vector<std::string> namesWhere(const RuleColumns& c, const std::vector<bool>& flags) {
  std::vector<std::string> out;
  for (int i = 0; i < c.columnCount(); ++i)
    if (flags[i]) out.push_back(c.table.names[i]);
  return out;
}

// The names a comma-joined entry would carry: the given ones and every parent pair.
std::string commaCheck(const RuleColumns& c, std::vector<std::string> used) {
  // Both names of a pair are added because parentPairs joins both with commas, where a comma
  // inside a name could not be told from a separator.
  for (int i = 0; i < c.columnCount(); ++i)
    if (c.parents[i] != kNone) {
      used.push_back(c.table.names[i]);
      used.push_back(c.parents[i]);
    }
  return nodedlg::commaNameMessage(used);
}

// Reads info file entries by index. An entry without values gives "", so a missing setting leaves
// an empty text instead of failing. The reader is held by reference and must outlive this object.
struct Entries {
  const clsInfoReader& reader;
  std::vector<std::string> parts(int idx) const {
    int32_t n = 0;
    std::vector<std::string> a;
    reader.get_contents(idx, n, a);
    return a;
  }
  std::string first(int idx) const {
    auto a = parts(idx);
    return a.empty() ? std::string() : a[0];
  }
};

}  // namespace

// Every column starts again without a parent, so choices made for an earlier table are dropped.
void RuleColumns::bindColumns(const nodedlg::TableInfo& t, const std::string& parameterFile,
                              const std::string& option) {
  table = t;
  infoPath = parameterFile;
  parents.assign(t.names.size(), kNone);
  outputOption = option;
}

std::vector<std::string> RuleColumns::columnsWithParent() const {
  std::vector<std::string> out;
  for (int i = 0; i < columnCount(); ++i)
    if (parents[i] != kNone) out.push_back(table.names[i]);
  return out;
}

// Gives a flat list of child and parent in turn, the form restoreParents takes two at a time: B
// under A and C under B give "B,A,C,B".
std::string RuleColumns::parentPairs() const {
  std::vector<std::string> pairs;
  for (int i = 0; i < columnCount(); ++i)
    if (parents[i] != kNone) pairs.push_back(table.names[i] + "," + parents[i]);
  return nodedlg::joinComma(pairs);
}

void RuleColumns::restoreParents(const std::vector<std::string>& pairs) {
  // An odd last entry has no partner and is skipped. A pair whose child is not in the table has no
  // effect, and the parent's name is taken unchecked, as checkParents tests it later.
  for (size_t p = 0; p + 1 < pairs.size(); p += 2)
    for (int i = 0; i < columnCount(); ++i)
      if (table.names[i] == pairs[p]) parents[i] = pairs[p + 1];
}

// An unknown option leaves the one that binding has set.
void RuleColumns::restoreOutputOption(const std::string& option) {
  for (const auto& o : kOutputOptions)
    if (o == option) outputOption = option;
}

// Turns parent names into column indices, -1 meaning no parent, and then looks for a loop. The
// parent must be ticked, but the child need not be. With columns A, B, C, A ticked and B under A,
// parentOf is {-1, 0, -1}.
std::string checkParents(const RuleColumns& c, const std::vector<bool>& ticked) {
  const int n = c.columnCount();
  std::vector<int> parentOf(n, -1);
  for (int j = 0; j < n; ++j) {
    if (c.parents[j] == kNone) continue;
    // The search stops at the first ticked column of that name, so duplicate names resolve to the
    // leftmost one.
    for (int i = 0; i < n && parentOf[j] < 0; ++i)
      if (ticked[i] && c.table.names[i] == c.parents[j]) parentOf[j] = i;
    if (parentOf[j] < 0) return "対象列に選択されていない列が親子関係の指定に現れています.";
  }
  return parentsFormLoop(parentOf) ? "親子関係がLoopを形成しています." : "";
}

// ---------------------------------------------------------------- association

void AssocSetup::initEnvSet() {
  text1 = "1";
  text2 = "0";
  text3 = "1";
  text4 = "0";
  text5 = "2";
  table = {};
  parents.clear();
  target.clear();
  key.clear();
  outputOption.clear();
  anchor = 0;
}

void AssocSetup::bindTable(const nodedlg::TableInfo& t, const std::string& parameterFile) {
  bindColumns(t, parameterFile, "列名");
  target.assign(t.names.size(), false);
  key.assign(t.names.size(), false);
  anchor = 0;
}

// A shift click copies the anchor's tick to every row after it up to the clicked one, in either
// direction; any other valid click just moves the anchor. With a ticked anchor at 2, a shift click
// on 5 ticks 3, 4 and 5, and 5 becomes the anchor.
void AssocSetup::listMouseUp(int index, bool shiftOnly) {
  if (index < 0 || index >= columnCount()) return;
  if (index != anchor && shiftOnly && anchor < columnCount()) {
    const bool state = target[anchor];
    const int step = index > anchor ? 1 : -1;
    // Ending at index + step includes the clicked row: from anchor 5 to row 2 the loop sets 4, 3
    // and 2 and stops at 1.
    for (int i = anchor + step; i != index + step; i += step) target[i] = state;
  }
  anchor = index;
}

std::vector<std::string> AssocSetup::targetNames() const { return namesWhere(*this, target); }
std::vector<std::string> AssocSetup::keyNames() const { return namesWhere(*this, key); }

// Unticks real-number columns as well as reporting them. Targets come first, and if one was
// cleared the function returns before it looks at the keys.
std::string AssocSetup::checkColumns() {
  std::vector<std::string> real;
  for (int i = 0; i < columnCount(); ++i)
    if (target[i] && isReal(i)) {
      target[i] = false;
      real.push_back(table.names[i]);
    }
  if (!real.empty()) return "実数列(" + nodedlg::joinComma(real) + ")は対象列に出来ません。";
  // The list is empty again at this point, since a real-number target would already have returned,
  // so it can collect the keys.
  for (int i = 0; i < columnCount(); ++i)
    if (key[i] && isReal(i)) {
      key[i] = false;
      real.push_back(table.names[i]);
    }
  if (!real.empty()) return "実数列はキー列(" + nodedlg::joinComma(real) + ")に出来ません。";
  if (targetNames().empty()) return "対象列が選択されていません。";
  return "";
}

std::string AssocSetup::checkKeyTargets() const {
  for (int i = 0; i < columnCount(); ++i)
    if (key[i])
      for (int j = 0; j < columnCount(); ++j)
        if (target[j] && table.names[j] == table.names[i]) return "対象列はキー列に指定できません.";
  return "";
}

std::string AssocSetup::checkParameters() {
  if (!takeNumberWithin(text1, 0, 100)) return "最低サポートは0～100の間の数値を指定してください.";
  if (!takeNumberWithin(text2, 0, 100)) return "最低信頼度は0～100の間の数値を指定してください.";
  // HUGE_VAL leaves Lift, and Conviction below, without a practical upper limit.
  if (!takeNumberWithin(text3, 0, HUGE_VAL)) return "Liftは0以上の数値を指定してください.";
  if (!takeNumberWithin(text4, 0, HUGE_VAL)) return "Convictionは0以上の数値を指定してください.";
  if (!takeLength(text5)) return kLengthMessage;
  std::string m = checkKeyTargets();
  if (m.empty()) m = checkParents(*this, target);
  if (m.empty()) {
    auto used = targetNames();
    for (const auto& k : keyNames()) used.push_back(k);
    m = commaCheck(*this, used);
  }
  return m;
}

// The order of the lines matters, because restoreFromInfo reads by index: the five numbers are
// entries 0 to 4, targets 5, keys 6, parent pairs 7 and the output option 8. A line added among
// them would shift the later ones.
void AssocSetup::writeParameterFile(const qelNode* node) const {
  nodedlg::ParameterFileWriter w(infoPath, "##Association", node);
  w.line("最低サポート", text1);
  w.line("最低信頼度", text2);
  w.line("Lift", text3);
  w.line("Conviction", text4);
  w.line("ルールの長さ", text5);
  const auto targets = targetNames(), keys = keyNames();
  w.line("対象列名", nodedlg::joinComma(targets));
  w.line("キー列名", nodedlg::joinComma(keys));
  w.line("親子関係", parentPairs());
  w.line("出力オプション", outputOption);
  w.inputQdtFile(table);
  w.maxMemory();
  std::vector<std::string> input = targets;
  input.insert(input.end(), keys.begin(), keys.end());
  w.line("input", nodedlg::columnList(table, input));
  w.close();
}

// Flags are only set here and none is cleared, so the table must be freshly bound. Names that the
// table no longer has are skipped.
void AssocSetup::restoreFromInfo(const clsInfoReader& reader) {
  const Entries e{reader};
  text1 = e.first(0);
  text2 = e.first(1);
  text3 = e.first(2);
  text4 = e.first(3);
  text5 = e.first(4);
  for (const auto& n : e.parts(5))
    for (int i = 0; i < columnCount(); ++i)
      if (table.names[i] == n) target[i] = true;
  for (const auto& n : e.parts(6))
    for (int i = 0; i < columnCount(); ++i)
      if (table.names[i] == n) key[i] = true;
  restoreParents(e.parts(7));
  restoreOutputOption(e.first(8));
}

// Settings are stored as they are read, so a file that ends early keeps what was read and leaves
// the rest as it was.
void AssocSetup::restorePositional(const std::string& path) {
  nodedlg::LineCursor in(path);
  if (!in.countedBlock() || !in.countedBlock()) return;
  for (std::string* box : {&text1, &text2, &text3, &text4, &text5}) {
    auto l = in.next();
    if (!l) return;
    *box = *l;
  }
  auto flags = in.next();
  if (!flags) return;
  const auto f = platform::splitItems(*flags, ',');
  // Columns beyond the end of the flag line become unticked.
  for (int i = 0; i < columnCount(); ++i) target[i] = i < static_cast<int>(f.size()) && nodedlg::trimmed(f[i]) == "1";
  for (int i = 0; i < columnCount(); ++i) {
    auto l = in.next();
    if (!l) return;
    const auto parts = platform::splitItems(*l, ',');
    key[i] = !parts.empty() && !nodedlg::trimmed(parts[0]).empty();
    // A line without a second field leaves the column's parent unchanged.
    if (parts.size() > 1) parents[i] = parts[1];
  }
  // The option is saved as an index into kOutputOptions, and an index outside the list is ignored.
  auto option = in.count();
  if (option && *option >= 0 && *option < static_cast<int32_t>(kOutputOptions.size()))
    outputOption = kOutputOptions[*option];
}

// ---------------------------------------------------------------- sequential

void SequentialSetup::initEnvSet() {
  text1 = "0";
  text2 = "2";
  table = {};
  parents.clear();
  roles.assign(3, {});
  outputOption.clear();
}

void SequentialSetup::bindTable(const nodedlg::TableInfo& t, const std::string& parameterFile) {
  bindColumns(t, parameterFile, "列番号");
  roles.assign(3, std::vector<bool>(t.names.size(), false));
}

// Allows one column in several roles for the moment; checkRoles refuses that later.
void SequentialSetup::toggle(Role role, int column) {
  if (column >= 0 && column < columnCount()) roles[role][column] = !roles[role][column];
}

std::vector<std::string> SequentialSetup::roleNames(Role role) const { return namesWhere(*this, roles[role]); }

std::string SequentialSetup::checkColumns() {
  static const char* messages[3] = {"実数列は対象列に出来ません。", "実数列は時系列に出来ません。",
                                    "実数列はキー列に出来ません。"};
  // Roles are taken in turn, and the first one with real-number columns loses all of them before
  // its message is returned. Later roles are then left for another call.
  for (int r = kTarget; r <= kKey; ++r) {
    bool any = false;
    for (int i = 0; i < columnCount(); ++i)
      if (roles[r][i] && isReal(i)) {
        roles[r][i] = false;
        any = true;
      }
    if (any) return messages[r];
  }
  if (roleNames(kTarget).empty()) return "対象列が選択されていません。";
  return "";
}

std::string SequentialSetup::checkRoles() const {
  // The flags add up as 0 or 1, so a column that is both target and key gives 2 and is refused.
  for (int i = 0; i < columnCount(); ++i)
    if (roles[kTarget][i] + roles[kTime][i] + roles[kKey][i] > 1)
      return "同一の列を対象列・時系列・キー列に指定することはできません.";
  if (roleNames(kTarget).empty()) return "対象列が設定されていません.";
  if (roleNames(kTime).empty()) return "時系列が設定されていません.";
  if (roleNames(kKey).empty()) return "キー列が設定されていません.";
  return "";
}

std::string SequentialSetup::checkParameters() {
  if (!takeNumberWithin(text1, 0, 100)) return "最低サポートには0～100の範囲の数値を入力してください.";
  if (!takeLength(text2)) return kLengthMessage;
  std::string m = checkRoles();
  if (m.empty()) m = checkParents(*this, roles[kTarget]);
  if (m.empty()) {
    std::vector<std::string> used;
    for (int r = kTarget; r <= kKey; ++r)
      for (const auto& n : roleNames(static_cast<Role>(r))) used.push_back(n);
    m = commaCheck(*this, used);
  }
  return m;
}

// The line order must match restoreParametersFromInfo: the two numbers are entries 0 and 1, the
// three roles 2 to 4, the parent pairs 5 and the output option 6.
void SequentialSetup::writeParameterFile(const qelNode* node) const {
  nodedlg::ParameterFileWriter w(infoPath, "##SequentialMining", node);
  w.line("最低サポート", text1);
  w.line("ルールの長さ", text2);
  w.line("対象列名", nodedlg::joinComma(roleNames(kTarget)));
  w.line("時系列名", nodedlg::joinComma(roleNames(kTime)));
  w.line("キー列名", nodedlg::joinComma(roleNames(kKey)));
  w.line("親子関係", parentPairs());
  w.line("出力オプション", outputOption);
  w.inputQdtFile(table);
  w.maxMemory();
  std::vector<std::string> input;
  for (int r = kTarget; r <= kKey; ++r)
    for (const auto& n : roleNames(static_cast<Role>(r))) input.push_back(n);
  // A column with a parent may have no role of its own, so it is added here to be among the input
  // columns.
  for (const auto& n : columnsWithParent()) input.push_back(n);
  w.line("input", nodedlg::columnList(table, input));
  w.close();
}

bool SequentialSetup::restoreParametersFromInfo(const clsInfoReader& reader) {
  const Entries e{reader};
  text1 = e.first(0);
  text2 = e.first(1);
  for (int r = kTarget; r <= kKey; ++r)
    for (const auto& n : e.parts(2 + r))
      for (int i = 0; i < columnCount(); ++i)
        if (table.names[i] == n) roles[r][i] = true;
  restoreParents(e.parts(5));
  restoreOutputOption(e.first(6));
  return true;
}

// There is no common flag line as in the association layout; each column's line carries its own
// marks. For column B the line "B,1,,,A" makes it a target with parent A.
void SequentialSetup::restorePositional(const std::string& path) {
  nodedlg::LineCursor in(path);
  if (!in.countedBlock() || !in.countedBlock()) return;
  for (std::string* box : {&text1, &text2}) {
    auto l = in.next();
    if (!l) return;
    *box = *l;
  }
  for (int i = 0; i < columnCount(); ++i) {
    auto l = in.next();
    if (!l) return;
    const auto f = platform::splitItems(*l, ',');
    // Fields: name, target, time, key, parent; a non-empty role cell marks the role.
    for (int r = kTarget; r <= kKey; ++r)
      roles[r][i] = static_cast<int>(f.size()) > r + 1 && !nodedlg::trimmed(f[r + 1]).empty();
    if (f.size() > 4) parents[i] = f[4];
  }
  auto option = in.count();
  if (option && *option >= 0 && *option < static_cast<int32_t>(kOutputOptions.size()))
    outputOption = kOutputOptions[*option];
}

}  // namespace ruledlg
