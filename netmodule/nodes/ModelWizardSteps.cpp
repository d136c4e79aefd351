/*
 * Carries out the five wizard steps on a learning parameter object and keeps no parameters of its
 * own between calls. The column names from the data file's first line fix the meaning of the
 * target flags, which are matched to names by position alone. The maxima of parents double as the
 * record of chosen columns: resetConstraints leaves an entry for each name it is given, and
 * markTargets sets a flag wherever such an entry exists. Setters store what they are given, so the
 * entry checks have to run before them.
 */
#include "netmodule/nodes/ModelWizardSteps.h"

#include <algorithm>
#include <memory>

#include "bnengine/com/ParamLearning.h"
#include "netmodule/nodes/LearningLinks.h"
#include "netmodule/settings/StringTable.h"
#include "netmodule/settings/clsLogger.h"
#include "netmodule/settings/clsProperty.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"
#include "netmodule/toolbox/ToolboxSupport.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "platform/automation/Variant.h"

namespace netnodes::wizard {
namespace {

using Collection = std::shared_ptr<cvapi::CAttributeCollection>;

constexpr int kNoNodeData = 122;     // "データソース内にノードデータが見つかりませんでした"
constexpr int kNoneSelected = 144;   // "対象ノードが選択されていません"
constexpr int kFirstTitleId = 1087;  // "データソース指定", then one id per step

using links::forbiddenLinks;
using links::makeAttribute;
using links::parentsMaxima;
using links::requiredLinks;

// Gives the collection's own entry, not a copy, which is what lets setMaxParents change it in
// place; null entries are passed over.
std::shared_ptr<cvapi::CAttribute> firstKeyed(const Collection& c, const std::string& key) {
  for (const auto& a : c->items())
    if (a && a->key() == key) return a;
  return nullptr;
}

// The text as a 16-bit integer the way the settings convert; 0 when it
// does not convert.
int toInt16(const std::string& text) {
  if (!cvmodule::modUtility::isInteger(text)) return 0;
  try {
    // A whole number can still fail: 40000 is above 32767, the largest 16-bit value, and ends as
    // 0.
    return automation::Variant(text).toInt();
  } catch (...) {
    return 0;
  }
}

void writeFlags(cvapi::CParamLearning& param, const std::vector<bool>& flags) {
  std::vector<automation::Variant> values(flags.begin(), flags.end());
  param.put_TargetColumn(automation::SafeArray(0, std::move(values)));
}

std::string nameAt(const std::vector<std::string>& names, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < names.size() ? names[static_cast<size_t>(index)] : "";
}

void printLinks(cvmodule::toolbox::TextLines& out, const Collection& links) {
  for (const auto& a : links->items())
    if (a) out.print("\t" + a->key() + " -> " + a->value());
}

}  // namespace

// Step 1 gives 1087 and step 5 gives 1091, so the string table needs the titles under consecutive
// ids.
int stepTitleId(int step) { return kFirstTitleId + step - 1; }

std::vector<std::string> readDataColumns(const std::string& dataFile) {
  std::string first;
  if (!dataFile.empty()) {
    const std::vector<std::string> lines = cvmodule::toolbox::readLines(dataFile, 1);
    if (!lines.empty()) first = lines.front();
  }
  // No file name, a file without lines and an empty first line all arrive here with first still
  // empty.
  if (first.empty()) cvmodule::modCVError::raiseAppError(3, cvmodule::loadResString(kNoNodeData), "");
  std::vector<std::string> names;
  size_t at = 0;
  for (size_t next; (next = first.find(',', at)) != std::string::npos; at = next + 1)
    names.push_back(first.substr(at, next - at));
  names.push_back(first.substr(at));
  return names;
}

std::vector<bool> markTargets(cvapi::CParamLearning& param, const std::vector<std::string>& names) {
  const Collection sizes = parentsMaxima(param);
  std::vector<bool> flags;
  // With names A, B, C and maxima for A and C the flags are true, false, true; what TargetColumn
  // held before is overwritten.
  for (const std::string& name : names) flags.push_back(firstKeyed(sizes, name) != nullptr);
  writeFlags(param, flags);
  return flags;
}

std::vector<bool> targetFlags(const cvapi::CParamLearning& param) {
  automation::SafeArray array;
  param.get_TargetColumn(&array);
  std::vector<bool> flags;
  for (size_t i = 0; i < array.size(); ++i) flags.push_back(array.at(i).toBool());
  return flags;
}

void setTarget(cvapi::CParamLearning& param, size_t index, bool on) {
  std::vector<bool> flags = targetFlags(param);
  if (index >= flags.size()) return;
  flags[index] = on;
  writeFlags(param, flags);
}

void requireSelection(const std::vector<std::string>& selected) {
  if (selected.empty()) cvmodule::modCVError::raiseAppError(3, cvmodule::loadResString(kNoneSelected), "");
}

void resetConstraints(cvapi::CParamLearning& param, const std::vector<std::string>& names) {
  requiredLinks(param)->Clear();
  forbiddenLinks(param)->Clear();
  // Must come before the loop: with the maxima empty, maxParentsOf finds no entry and falls back
  // to the max_parents setting, where an old entry would otherwise win.
  parentsMaxima(param)->Clear();
  for (const std::string& name : names) {
    parentsMaxima(param)->Add(makeAttribute(name, std::to_string(maxParentsOf(param, name))));
  }
}

int maxParentsOf(const cvapi::CParamLearning& param, const std::string& name) {
  // An entry decides even when its text is no integer: the result is then 0, not the setting.
  if (const auto a = firstKeyed(parentsMaxima(param), name)) return toInt16(a->value());
  return toInt16(cvmodule::modSingleton::getProperty().GetValue("max_parents", "learning"));
}

void setMaxParents(cvapi::CParamLearning& param, const std::string& name, const std::string& text) {
  const Collection sizes = parentsMaxima(param);
  if (const auto a = firstKeyed(sizes, name)) {
    a->put_Value(text);
    return;
  }
  sizes->Add(makeAttribute(name, text));
}

std::string nextConstraint(const std::string& shown) {
  if (shown.empty()) return links::kRequired;
  if (shown == links::kRequired) return links::kForbidden;
  return "";
}

bool validMaxParents(const std::string& text) {
  return cvmodule::modUtility::isValidNumber(text, "0", "10000", "int");
}

bool validThreshold(const std::string& text) { return cvmodule::modUtility::isValidNumber(text, "", "", "dbl"); }

// A name's index is the number kept as the criterion, so reordering this list changes the meaning
// of stored values. The third name differs from the one in the quality measures' list.
const std::vector<std::string>& infoCriterionNames() {
  static const std::vector<std::string> names = {"AIC", "BIC", "MIC"};
  return names;
}

const std::vector<std::string>& qualityMeasureNames() {
  static const std::vector<std::string> names = {"AIC", "BIC", "CHM"};
  return names;
}

std::string summary(const std::vector<std::string>& selected, const cvapi::CParamLearning& param) {
  using cvmodule::loadResString;
  cvmodule::toolbox::TextLines out;
  const auto section = [&](int id) { out.print("[" + loadResString(id) + "]"); };

  // Ids 1088 to 1090 are also the titles of steps 2 to 4 as stepTitleId counts them.
  section(1088);
  std::string joined;
  for (size_t i = 0; i < selected.size(); ++i) joined += (i ? ", " : "") + selected[i];
  out.print(joined).print("");

  section(1089);
  out.print(loadResString(1126) + ":");
  printLinks(out, requiredLinks(param));
  out.print(loadResString(1127) + ":");
  printLinks(out, forbiddenLinks(param));
  out.print("");

  section(1121);
  for (const auto& a : parentsMaxima(param)->items())
    if (a) out.print(a->key() + " : " + a->value());
  out.print("");

  int32_t info = 0, quality = 0;
  double infoThreshold = 0, qmThreshold = 0;
  param.get_InfoCriterion(&info);
  param.get_InfoThreshold(&infoThreshold);
  param.get_QualityMeasure(&quality);
  param.get_QMThreshold(&qmThreshold);
  section(1090);
  // nameAt gives an empty text for an index outside the list, so the line is still printed.
  out.print(loadResString(1122) + ": " + nameAt(infoCriterionNames(), info));
  out.print(loadResString(1123) + ": " + cvmodule::modKBXUtil::numberText(infoThreshold));
  out.print(loadResString(1124) + ": " + nameAt(qualityMeasureNames(), quality));
  out.print(loadResString(1125) + ": " + cvmodule::modKBXUtil::numberText(qmThreshold));
  out.print("");
  return out.text();
}

Buttons buttonsFor(int step, bool dataFileSet) {
  Buttons b;
  // With a data file set, step 2 is the first page and has no way back; without one that page is
  // step 1.
  if ((!dataFileSet && step == 1) || (dataFileSet && step == 2)) {
    b.nextEnabled = true;
  } else if (step != kSteps) {
    b.backEnabled = b.nextEnabled = true;
  } else {
    b.backEnabled = true;
  }
  if (step == kSteps) {
    // Runs after the choice above and has the last word on Next: on step 5 it is hidden and Finish
    // takes its place, while on the other steps it is enabled.
    b.nextEnabled = b.nextShown = false;
    b.finishEnabled = b.finishShown = true;
  } else {
    b.nextEnabled = b.nextShown = true;
  }
  return b;
}

std::string captionFor(int step) {
  return std::string(kCaption) + "[" + std::to_string(step) + "/" + std::to_string(kSteps) + "] - " +
         cvmodule::loadResString(stepTitleId(step));
}

}  // namespace netnodes::wizard
