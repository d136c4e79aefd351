#pragma once
// The clustering dialogs (k-means, OPTICS, BIRCH) without windows: the
// selected columns, the method's three boxes, the distance, the seed and the
// normalising option as texts, their checks, the "##" parameter file, the
// restore of saved files of both layouts and the parameter listing.  The
// windows (ClusterForm.h) show this state and pass their events to it.
#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/prep/NodeDialog.h"

class clsInfoReader;
class qelNode;

namespace clusterdlg {

enum class Method { KMeans, Optics, Birch };

// What differs between the three dialogs.
struct MethodInfo {
  std::string caption;    // window and progress caption
  std::string helpTopic;
  std::string firstLine;  // of the parameter file
  std::string library;    // in the command folder
  std::string exportName;
  std::string listing;    // "function=" of the parameter listing
  std::string comboLabel;
  std::vector<std::string> distances;
  std::string defaultDistance;
  std::vector<std::string> boxLabels;  // Text1..Text3
  std::vector<std::string> fileKeys;   // the keys of Text1..Text3 in the file
  std::string noColumnMessage;         // loadObject without columns; "" = goes on
};
const MethodInfo& methodInfo(Method method);

// The selection mark of the grid (compared character for character).
inline const std::string kMark = "      Ⅹ    ";
inline const std::string kNoSelection = "対象列が選択されていません。";

struct ClusterSetup {
  explicit ClusterSetup(Method m = Method::KMeans);
  Method method;

  std::string text1, text2, text3;
  std::string distance;     // Combo1
  bool seedManual = false;  // k-means "手動"
  bool normalise = false;   // Check1 "規格化オプション"

  nodedlg::TableInfo table;
  std::vector<bool> selected;  // per input column
  std::string infoPath;

  // The defaults initEnvSet sets (the other boxes keep what they hold).
  void initEnvSet();
  // A new input: every column selected.
  void bindTable(const nodedlg::TableInfo& t, const std::string& parameterFile);
  int columnCount() const { return static_cast<int>(selected.size()); }
  // Rows first..last (1-based grid rows) take the state.
  void setSelection(int first, int last, bool state);
  // Mouse-up over the selection column: the current row, the far end of the
  // selection and whether a modifier key was held.
  void markClick(int row, int rowSel, bool shift);

  // The field checks; "" when every field passed (values rewritten in normal
  // form), else the message.  The selection is checked first.
  std::string checkParameters();
  // Writes the "##" file at infoPath; throws std::runtime_error.
  void writeParameterFile(const qelNode* node) const;
  void restoreFromInfo(const clsInfoReader& reader);
  void restorePositional(const std::string& path);

  std::vector<std::string> selectedNames() const;
};

// The parameter listing of a positional parameter file appended to fn; false
// when the file cannot be read in that layout.
bool makeScriptOptions(Method method, int16_t fn, const qelNode* nd, const std::string& infoFileName);

}  // namespace clusterdlg
