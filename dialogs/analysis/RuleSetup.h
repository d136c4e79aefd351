#pragma once
// The association-rule and sequential-pattern dialogs without windows: the
// columns with their roles and parents, the thresholds as texts, the checks,
// the "##Association" and "##SequentialMining" parameter files, the restores
// of both layouts and the parameter listings.  The windows (asscForm.h,
// SequentialFrm.h) show this state and pass their events to it.
#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/prep/NodeDialog.h"

class clsInfoReader;
class qelNode;

namespace ruledlg {

// The mark of a role cell (compared character for character).
inline const std::string kMark = "      Ⅹ    ";
inline const std::string kNone = "なし";
inline const std::vector<std::string> kOutputOptions = {"なし", "列番号", "列名"};

// What both dialogs keep of their input: names, types, and per column its
// "親子関係" text ("なし" or a column name).
struct RuleColumns {
  nodedlg::TableInfo table;
  std::string infoPath;
  std::vector<std::string> parents;
  std::string outputOption;

  int columnCount() const { return static_cast<int>(table.names.size()); }
  bool isReal(int column) const { return table.types[column] == nodedlg::kTypeReal; }
  // Every column "なし"; the output option its default.
  void bindColumns(const nodedlg::TableInfo& t, const std::string& parameterFile, const std::string& option);
  // "column,parent" pairs of the columns with a parent, joined by ",".
  std::string parentPairs() const;
  std::vector<std::string> columnsWithParent() const;
  // The pairs of a saved entry: each named column takes its parent.
  void restoreParents(const std::vector<std::string>& pairs);
  void restoreOutputOption(const std::string& option);
};

// The parent check of both dialogs: every parent must be a ticked target (the
// first ticked column of that name) and no chain of parents may come back to
// a column on it.  "" or the message.
std::string checkParents(const RuleColumns& c, const std::vector<bool>& ticked);

struct AssocSetup : RuleColumns {
  std::string text1, text2, text3, text4, text5;  // support, confidence, lift, conviction, rule length
  std::vector<bool> target;  // List1's ticks
  std::vector<bool> key;     // "キー列" marks
  int anchor = 0;            // List1's item last clicked

  AssocSetup() { initEnvSet(); }
  void initEnvSet();
  void bindTable(const nodedlg::TableInfo& t, const std::string& parameterFile);

  // A mouse-up on List1's item: with Shift alone, the items from the anchor's
  // neighbour to the clicked one take the anchor's tick; the item becomes the
  // anchor.
  void listMouseUp(int index, bool shiftOnly);

  // run's checks before checkParameters: real targets and real keys lose
  // their tick or mark, and some target must be ticked.  "" or the message.
  std::string checkColumns();
  // The five numbers (written back in normal form), keys against targets,
  // parents and names holding ",".  "" or the message.
  std::string checkParameters();
  std::string checkKeyTargets() const;
  // Writes the "##" file at infoPath; throws std::runtime_error.
  void writeParameterFile(const qelNode* node) const;
  void restoreFromInfo(const clsInfoReader& reader);
  void restorePositional(const std::string& path);

  std::vector<std::string> targetNames() const;
  std::vector<std::string> keyNames() const;
};

// The roles of a sequential grid row: target, time series, key.
enum Role { kTarget = 0, kTime = 1, kKey = 2 };

struct SequentialSetup : RuleColumns {
  std::string text1, text2;  // support, rule length
  std::vector<std::vector<bool>> roles;  // per role, per column

  SequentialSetup() { initEnvSet(); }
  void initEnvSet();
  void bindTable(const nodedlg::TableInfo& t, const std::string& parameterFile);
  void toggle(Role role, int column);

  // run's checks before the parameters: real columns lose the role, some
  // target must be marked.  "" or the message.
  std::string checkColumns();
  // Support, rule length, the roles, the parents and names holding ",".
  std::string checkParameters();
  std::string checkRoles() const;
  void writeParameterFile(const qelNode* node) const;
  bool restoreParametersFromInfo(const clsInfoReader& reader);
  void restorePositional(const std::string& path);

  std::vector<std::string> roleNames(Role role) const;
};

// The parameter listings, read from the older positional layout; false when
// the file cannot be read so.
bool makeAssocScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName);
bool makeSequentialScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName);

}  // namespace ruledlg
