#pragma once
// The learning-method dialogs (k nearest neighbours, neural network, RBF
// network, support vector machine) without windows: the column roles, the
// weighting, the method fields as texts, their checks, the "##" parameter
// file, the restore of saved files of both layouts and the parameter listing.
// The dialog windows (LearnForm.h) show this state and pass events to it.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/prep/NodeDialog.h"

class clsInfoReader;
class qelNode;

namespace learndlg {

enum class Method { Knn, NNet, Rbfn, Svm };

// What differs between the four dialogs.
struct MethodInfo {
  std::string caption;     // window caption and progress caption
  std::string helpTitle;
  std::string firstLine;   // of the parameter file
  std::string library;     // in the command folder
  std::string listing;     // "function=" of the parameter listing
  std::string categoryText, numberText;  // kind texts of the grid
};
const MethodInfo& methodInfo(Method method);

// The explanatory mark of the grid (compared character for character).
inline const std::string kMark = "      Ⅹ    ";
inline const std::vector<std::string> kDistances = {"Manhattan", "Euclid"};
inline const std::vector<std::string> kObjectives = {"Linear-Sum of Square", "Sigmoid-Sum of Square",
                                                     "Sigmoid-Binomial", "Softmax-Binomial", "Softmax-Multinomial"};
inline const std::vector<std::string> kKernels = {"Linear", "Gaussian", "Polynomial", "Sigmoid"};

enum Weighting { kDefault = 0, kByColumn = 1, kByClass = 2 };
// Which box a failed check leaves the focus in.
enum class Focus { None, Text1, Text3 };

struct LearnSetup {
  explicit LearnSetup(Method m = Method::Knn);
  Method method;

  // Method boxes as the dialogs name them (Part of each dialog):
  //   kNN  Text1 k, Combo3 distance
  //   NNet Text1 hidden units, Text2 weight decay, Text3 iterations, Combo3 objective
  //   RBFN Text1 weight decay, Text2 iterations, Text3 coefficient, Combo3 objective
  //   SVM  Combo2 kernel, Text1 kernel parameter, Text2 slack, Text3 precision
  std::string text1, text2, text3;
  std::string combo2, combo3;
  bool seedManual = false;  // "手動" (NNet, RBFN)
  std::string text5 = "0";  // the seed

  // Input and columns; grid rows 1..n (index 0 unused).
  nodedlg::TableInfo table;
  std::vector<std::string> names;
  std::vector<int> category;
  std::vector<bool> explanatory;
  int target = 1;
  std::string targetText;  // Combo1

  int weighting = kDefault;
  bool columnOption = true;  // "列指定" enabled
  bool classOption = true;   // "クラス指定" enabled
  std::vector<std::string> weightColumns;  // Combo4's list
  std::string weightColumn;                // Combo4's text
  std::vector<std::pair<std::string, std::string>> classWeights;  // class-weight grid rows 1..
  int32_t classCount = 0;  // SVM: distinct values of a category target, 0 for a number

  std::string infoPath, modelPath;
  // The distinct values of a column (0-based), through the node-run server:
  // at most 1000, else one entry holding the error text.
  std::function<std::vector<std::string>(int column)> columnStrings;

  // Default values of initEnvSet (the RBFN boxes keep theirs).
  void initEnvSet();
  // Columns, roles and weighting from a new input (first column the target,
  // every other explanatory).
  void bindTable(const nodedlg::TableInfo& t, const std::string& parameterFile);
  int columnCount() const { return static_cast<int>(names.size()) - 1; }
  bool isNumberTarget() const { return category[target] != 1; }

  // Prepares the weighting for the target row's kind.
  void setTargetColumn(int row);
  // Combo1 chose the entry at listIndex (0-based).  False when nothing changed.
  bool chooseTarget(int listIndex);
  void setExplanatory(int first, int last, bool state);
  // Mouse-up on the explanatory column: the current row, the far end of the
  // selection and whether Shift was down.
  void markClick(int row, int rowSel, bool shift);

  // The field checks of kNN, NNet, RBFN; "" when every field passed (values
  // rewritten in normal form), else the message.
  std::string checkParameters(Focus& focus);
  // SVM's checks after its class count was asked (classes: the distinct
  // values of a category target).
  std::string checkSvm(int32_t classes, Focus& focus);
  // The class weights of "クラス指定" (SVM's second check).
  std::string checkClassWeights(bool emptyHasOwnMessage);

  // The export this setup runs.
  std::string exportName() const;
  // Writes the "##" file at infoPath; throws std::runtime_error.
  void writeParameterFile(const qelNode* node) const;
  // Restores from a saved file of either layout; false = restore failed.
  bool restoreParameters(const std::string& path);
  bool restoreFromInfo(const clsInfoReader& reader);
  bool restorePositional(const std::string& path);

  std::vector<std::string> explanatoryNames() const;
};

// The parameter listing of a positional parameter file appended to fn; false
// when the file cannot be read in that layout.
bool makeScriptOptions(Method method, int16_t fn, const qelNode* nd, const std::string& infoFileName);

// Number and whole-number texts as the checks take them.
bool isNumberText(const std::string& text, double& value);
bool isWholeText(const std::string& text, int32_t& value);

}  // namespace learndlg
