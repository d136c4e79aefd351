#pragma once
// The feature-selection dialog without windows: the column grid's state (the
// flag of each column: 0 not selected, 1 a candidate, 2 the target; its
// discretisation count text; its required mark), the method lists as texts,
// the grid's mouse handling, the checks, the "##FeatureSelection" parameter
// file, the restore of saved files of both layouts and the parameter
// listing.  The window (FeatureSelection.h) shows this state.
#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/prep/NodeDialog.h"

class clsInfoReader;
class qelNode;

namespace featuredlg {

inline const std::string kCaption = "Feature Selection";
inline const std::string kMark = "      Ⅹ    ";
inline const std::vector<std::string> kDiscMethods = {"等間隔", "等数", "χ2乗", "Gini係数", "誤判別数"};
inline const std::vector<std::string> kCriteria = {"AIC", "BIC", "AllenのCV規準"};
inline const std::vector<std::string> kCombTypes = {"Forward", "Backward", "全件"};

enum Flag : int16_t { kOff = 0, kSelected = 1, kTarget = 2 };
// Grid columns.
enum { kNameCol = 0, kTypeCol = 1, kSelectCol = 2, kCountCol = 3, kRequiredCol = 4 };

struct FeatureSetup {
  FeatureSetup() { initEnvSet(); }

  std::string discMethod, infoCriteria, combType, maxCols;
  nodedlg::TableInfo table;
  std::string infoPath;
  // Per grid row 1..n (index 0 unused).
  std::vector<int16_t> flags;
  std::vector<std::string> counts;
  std::vector<bool> required;
  int targetRow = 0;

  void initEnvSet();
  // A new input: no column selected, the limit the column count, the first
  // string column the target (0 when there is none).
  void bindTable(const nodedlg::TableInfo& t, const std::string& parameterFile);
  int columnCount() const { return static_cast<int>(table.names.size()); }
  bool isCategory(int row) const { return table.types[row - 1] == nodedlg::kTypeString; }
  const std::string& name(int row) const { return table.names[row - 1]; }
  std::vector<std::string> categoryNames() const;
  // The row of that name becomes the target (0: none); the old target row is
  // left unselected.
  void chooseTarget(const std::string& name);

  // What a mouse-up over the grid asks of the window.
  enum class Action { None, OpenEditor, HideEditor };
  // Mouse-up with the current cell (row, col), the far end of the selection
  // (rowSel, colSel) and whether Shift was held.
  Action mouseUp(int row, int col, int rowSel, int colSel, bool shift);
  // The editor's text for a row's count: kept for a number row only.
  void commitCount(int row, const std::string& text);

  // The field checks; "" or the message.  `row` names the count cell to make
  // current after a count message.
  std::string checkParameters(int& row);
  void writeParameterFile(const qelNode* node) const;
  void restoreFromInfo(const clsInfoReader& reader);
  void restorePositional(const std::string& path);

  std::vector<int> selectedRows() const;
  std::string limitMessage() const;
};

bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName);

}  // namespace featuredlg
