#pragma once
// What the model-construction wizard's steps do to a structure-learning
// parameter object, without windows: the data file's column names, the
// target-column flags, the link constraints and maxima of parents, the
// entry checks, the summary text and the wizard's buttons and caption for a
// step.  The step windows call these and keep their controls in step.
#include <string>
#include <vector>

namespace cvapi {
class CParamLearning;
}

namespace netnodes::wizard {

inline constexpr int kSteps = 5;
inline constexpr const char* kCaption = "Model Construction Wizard";
inline constexpr const char* kMarked = "■";
inline constexpr const char* kMaxParentsMessage = "親の最大数には0以上10000以下の整数を入力してください";
inline constexpr const char* kInfoThresholdMessage = "独立性判定の閾値には数値を入力してください";
inline constexpr const char* kQMThresholdMessage = "情報量基準の閾値には数値を入力してください";

// The string-table id of a step's title (1 to 5).
int stepTitleId(int step);

// ---- step 1: the data file

// The first line of the data file split at every "," (no trimming, no quote
// handling, empty pieces kept).  No file name or an empty first line raises
// application error 122 at level 3; a file that cannot be read raises a
// run-time error with the failure's description.
std::vector<std::string> readDataColumns(const std::string& dataFile);

// ---- step 2: the columns that become nodes

// Writes TargetColumn with one flag per name, set when the maxima of
// parents hold an entry keyed by that name; returns the flags.
std::vector<bool> markTargets(cvapi::CParamLearning& param, const std::vector<std::string>& names);
// The flags TargetColumn holds.
std::vector<bool> targetFlags(const cvapi::CParamLearning& param);
// Sets one flag of TargetColumn (index from 0) and writes the whole array
// back; an index past the array changes nothing.
void setTarget(cvapi::CParamLearning& param, size_t index, bool on);
// Raises application error 144 at level 3 when nothing is selected.
void requireSelection(const std::vector<std::string>& selected);

// ---- step 3: link constraints and maxima of parents

// Clears both link collections and the maxima, then gives every name the
// "learning" setting max_parents.
void resetConstraints(cvapi::CParamLearning& param, const std::vector<std::string>& names);
// The first maximum keyed by the name, else the max_parents setting, each
// as a 16-bit integer (0 when it does not convert).
int maxParentsOf(const cvapi::CParamLearning& param, const std::string& name);
// The first maximum keyed by the name takes the text; without one an entry
// is appended.
void setMaxParents(cvapi::CParamLearning& param, const std::string& name, const std::string& text);
// The constraint a click on a link cell turns the shown one into:
// "" -> "必須" -> "禁止" -> "".
std::string nextConstraint(const std::string& shown);
// An integer from 0 to 10000 without a decimal point.
bool validMaxParents(const std::string& text);

// ---- step 4: learning criteria

// Any number (no bounds).
bool validThreshold(const std::string& text);
// The names the lists offer, in index order.
const std::vector<std::string>& infoCriterionNames();
const std::vector<std::string>& qualityMeasureNames();

// ---- step 5: summary

// The summary of the selected names and the parameter, every line ending
// with CR LF.
std::string summary(const std::vector<std::string>& selected, const cvapi::CParamLearning& param);

// ---- the wizard

struct Buttons {
  bool backEnabled = false;
  bool nextEnabled = false;
  bool nextShown = true;
  bool finishEnabled = false;
  bool finishShown = false;
};
// The navigation buttons on a step; dataFileSet tells whether the wizard
// holds a data file.
Buttons buttonsFor(int step, bool dataFileSet);
// "Model Construction Wizard[t/5] - <title of step t>".
std::string captionFor(int step);

}  // namespace netnodes::wizard
