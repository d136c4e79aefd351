/*
 * Learns a network structure from a data file and opens the result as a project. SetArg only
 * stores its arguments; Run wraps run() so that a failure is recorded before it goes on to the
 * caller. run() fills in a missing parameter object, lets the shared system object learn, and
 * hands the named network to the project manager. Progress and stop requests also go to the system
 * object, so this command keeps no learning state of its own.
 */
#include "netmodule/commands/clsLearningCmd.h"

#include <map>

#include "bnengine/com/Attribute.h"
#include "bnengine/com/Network.h"
#include "bnengine/com/ParamLearning.h"
#include "netmodule/commands/CommandSupport.h"
#include "netmodule/commands/EngineCall.h"
#include "netmodule/commands/clsPrjManager.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/settings/clsLogger.h"
#include "netmodule/settings/clsProperty.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"

namespace cvmodule {
namespace {

constexpr int kMsgBadLearningParameter = 151;  // "不正なパラメータが指定されました"

// A threshold setting as a double; a text that is no number is refused.
double thresholdOf(const std::string& text) {
  double value = 0.0;
  if (!modUtility::parseNumber(text, value)) cmdsupport::failWith(kMsgBadLearningParameter);
  return value;
}

// The code of a criterion word, -1 for a word not in the table.
int32_t codeOf(const std::map<std::string, int32_t>& words, const std::string& text) {
  // The match is exact: in the info_type table "BIC" gives 1, while "bic" or an empty text gives
  // -1.
  const auto it = words.find(text);
  return it == words.end() ? -1 : it->second;
}

}  // namespace

automation::ObjectPtr learningParamFromSettings() {
  const auto setting = [](const char* key) { return modSingleton::getProperty().GetValue(key, "learning"); };
  std::shared_ptr<cvapi::CParamLearning> param;
  checkHr(cvapi::makeObject(&param));

  // The limit stays a text in an attribute named [ALL], so unlike the thresholds it is not parsed
  // here.
  if (const std::string maxParents = setting("max_parents"); !maxParents.empty()) {
    std::shared_ptr<cvapi::CAttribute> entry;
    checkHr(cvapi::makeObject(&entry));
    checkHr(entry->Init("[ALL]", maxParents));
    std::shared_ptr<cvapi::CAttributeCollection> sizes;
    checkHr(param->get_ParentsMaxSize(&sizes));
    checkHr(sizes->Add(entry));
  }
  const int32_t criterion = codeOf({{"AIC", 0}, {"BIC", 1}, {"MIC", 2}}, setting("info_type"));
  // An unknown word skips the put and keeps the object's default, whereas a threshold that is no
  // number ends the build with an error.
  if (criterion >= 0) checkHr(param->put_InfoCriterion(criterion));
  if (const std::string t = setting("info_thrs"); !t.empty()) checkHr(param->put_InfoThreshold(thresholdOf(t)));
  // The two word tables agree on 0 and 1 but not on 2, which is MIC above and CHM here, so they
  // cannot be merged.
  const int32_t measure = codeOf({{"AIC", 0}, {"BIC", 1}, {"CHM", 2}}, setting("qm_type"));
  if (measure >= 0) checkHr(param->put_QualityMeasure(measure));
  if (const std::string t = setting("qm_thrs"); !t.empty()) checkHr(param->put_QMThreshold(thresholdOf(t)));
  return param;
}

void clsLearningCmd::SetArg(const std::string& DataF, const automation::ObjectPtr& Param) {
  dataFile_ = DataF;
  param_ = Param;
}

std::string clsLearningCmd::Desc() { return commandDesc({"LearnStruct", dataFile_, "..."}); }

int16_t clsLearningCmd::ProcRate() { return modSingleton::getSystem().LearningProcRate(); }

void clsLearningCmd::Quit() { modSingleton::getSystem().QuitLearning(); }

void clsLearningCmd::Run() {
  try {
    run();
  } catch (...) {
    // The failure's own description and source travel on as the last error.
    modCVError::saveErrInfo(std::current_exception());
    modCVError::raiseAppError(0, "", "");
  }
}

void clsLearningCmd::run() {
  writeStartLine();
  // The built object stays in param_, so a second Run without a new SetArg uses it again and does
  // not reread the settings.
  if (!param_) param_ = learningParamFromSettings();
  NetworkPtr net = modSingleton::getSystem().LearnStructure(dataFile_, param_);
  // The name must be set before AddProject, which reads it through the project to refuse
  // duplicates. That refusal comes after the learning has finished, and the end line is then not
  // written.
  checkHr(net->put_Name(cmdsupport::nameOfFile(dataFile_)));
  auto prj = std::make_shared<clsProject>();
  prj->Init(net);
  modSingleton::getSystem().PrjManager()->AddProject(prj);
  writeEndLine("LearnStruct");
}

}  // namespace cvmodule
