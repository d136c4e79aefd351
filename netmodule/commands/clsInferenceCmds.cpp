/*
 * Runs inference on a network, either once on an open project or repeatedly over an evidence file.
 * SetArg settles every argument, filling gaps from the settings or from fixed defaults, and must
 * come before Desc and Run. While Run is under way, ProcRate and Quit go to the same network,
 * which is why the commands keep it in members.
 */
#include "netmodule/commands/clsInferenceCmds.h"

#include <cmath>
#include <limits>

#include "bnengine/com/Enums.h"
#include "bnengine/com/Network.h"
#include "bnengine/com/ParamSmpM.h"
#include "netmodule/commands/CommandSupport.h"
#include "netmodule/commands/EngineCall.h"
#include "netmodule/commands/clsPrjManager.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/settings/clsLogger.h"
#include "netmodule/settings/clsProperty.h"
#include "netmodule/settings/modUtility.h"
#include "platform/automation/Object.h"

namespace cvmodule {
namespace {

constexpr int kMsgBadInferenceParameter = 151;  // "不正なパラメータが指定されました"
constexpr const char* kSamplingAlgorithm = "Modified Systematic Sampling Method";

// A key the settings do not hold reads as the settings' defaults (those the
// options page shows for an empty settings file and writes as defaults).
std::string inferenceSetting(const std::string& key) {
  // With neither key in the settings, inference uses this algorithm with a count of 1000.
  const char* fallback = key == "algo" ? kSamplingAlgorithm : key == "param" ? "Sample,1000" : "";
  return modSingleton::getProperty().GetValue(key, "inference", fallback);
}

// The settings' "param" as a sampling parameter object.
automation::Variant samplingParamFromSettings() {
  const std::string text = inferenceSetting("param");
  // The text is a kind and a number: "Sample,1000" splits into "Sample" and "1000". Without a
  // comma it is refused.
  const size_t comma = text.find(',');
  if (comma == std::string::npos) cmdsupport::failWith(kMsgBadInferenceParameter);
  const std::string kind = text.substr(0, comma);
  std::string number = text.substr(comma + 1);
  // What follows a second comma is ignored, so "Sample,1000,5" still gives 1000.
  if (const size_t next = number.find(','); next != std::string::npos) number.erase(next);
  double value = 0.0;
  // The range is checked before the cast to int32_t, because converting a double outside that
  // range is undefined.
  if (!modUtility::parseNumber(number, value) || !std::isfinite(value) ||
      std::fabs(value) > std::numeric_limits<int32_t>::max())
    cmdsupport::failWith(kMsgBadInferenceParameter);

  std::shared_ptr<cvapi::CParamSmpM> param;
  checkHr(cvapi::makeObject(&param));
  if (kind == "Sample") checkHr(param->put_ApproxType(cvapi::eInferenceApproxTypeCount));
  else if (kind == "Precision") checkHr(param->put_ApproxType(cvapi::eInferenceApproxTypePrecision));
  // A fractional number goes to the nearest integer, a half to the even one.
  checkHr(param->put_Value(static_cast<int32_t>(std::nearbyint(value))));
  return automation::Variant(param);
}

// An object variant may still hold a null pointer, which counts as no parameter.
bool holdsObject(const automation::Variant& v) { return v.isObject() && v.toObject(); }

void quitPropagation(const NetworkPtr& net) {
  if (net) checkHr(net->QuitPropagation());
}

// Without a network the rate is 0, so progress can be asked for before one is there.
int16_t propagationRate(const NetworkPtr& net) {
  if (!net) return 0;
  int32_t rate = 0;
  checkHr(net->get_PropagationProcRate(&rate));
  return static_cast<int16_t>(rate);
}

}  // namespace

int32_t settingsInferenceMethod() {
  return inferenceSetting("algo") == kSamplingAlgorithm ? cvapi::eInferenceMethodTypeMSSM : 0;
}

// Other methods get an empty variant, and the settings' parameter text is then neither read nor
// checked.
automation::Variant settingsInferenceParam(int32_t method) {
  return method == cvapi::eInferenceMethodTypeMSSM ? samplingParamFromSettings() : automation::Variant();
}

void clsInferenceCmd::SetArg(const std::string& PrjName, int32_t method, const automation::Variant& Param) {
  prj_ = cmdsupport::findProject(PrjName);
  // A negative method means the one from the settings. It must be fixed before the next line,
  // which chooses the parameter by method_.
  method_ = method >= 0 ? method : settingsInferenceMethod();
  param_ = holdsObject(Param) ? Param : settingsInferenceParam(method_);
}

std::string clsInferenceCmd::Desc() {
  return commandDesc({"Inference", prj_->name(), method_ == cvapi::eInferenceMethodTypeMSSM ? "MSSM" : "", "..."});
}

int16_t clsInferenceCmd::ProcRate() { return prj_ ? propagationRate(prj_->Network()) : 0; }

void clsInferenceCmd::Quit() {
  if (prj_) quitPropagation(prj_->Network());
}

void clsInferenceCmd::Run() {
  writeStartLine();
  prj_->Propagate(method_, param_);
  writeEndLine("Inference");
}

void clsRepeatedInfrncCmd::SetArg(const std::string& PrjName, const std::string& NetFile, const std::string& EvdFile,
                                  const std::string& BELFile, const std::string& MAPFile,
                                  const automation::Variant& HiddenStr, int32_t method,
                                  const automation::Variant& Param) {
  // Unlike findProject, a name that is not open is no error here: Run then loads NetFile instead.
  // The file name is kept only in that case, so Desc shows either the project or the file.
  prj_ = modSingleton::getSystem().PrjManager()->Project(PrjName);
  netFile_ = prj_ ? std::string() : NetFile;
  evdFile_ = EvdFile;
  belFile_ = BELFile;
  mapFile_ = MAPFile;
  // A negative method means MSSM here, whatever the settings say.
  method_ = method >= 0 ? method : cvapi::eInferenceMethodTypeMSSM;
  if (holdsObject(Param)) {
    param_ = Param;
  } else {
    // The parameter object keeps the values it was made with; the settings are not used.
    std::shared_ptr<cvapi::CParamSmpM> param;
    checkHr(cvapi::makeObject(&param));
    param_ = automation::Variant(param);
  }
  // A missing or empty list becomes an array of one empty text, so hidden_ is an array whenever
  // SetArg has finished, as Desc needs.
  if (HiddenStr.isArray() && HiddenStr.array().size() > 0)
    hidden_ = HiddenStr;
  else
    hidden_ = automation::Variant(automation::SafeArray(0, {automation::Variant(std::string())}));
}

std::string clsRepeatedInfrncCmd::Desc() {
  std::string hidden;
  const automation::SafeArray& texts = hidden_.array();
  // Two names A and B are shown as "A:B".
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) hidden += ':';
    hidden += texts.items[i].toString();
  }
  return commandDesc({"RptdInference", prj_ ? prj_->name() : "", netFile_, evdFile_, belFile_, mapFile_, hidden,
                      method_ == cvapi::eInferenceMethodTypeMSSM ? "MSSM" : "", "..."});
}

// For a network from a file, loaded_ is set only between the load and the end of Run; outside that
// time the rate is 0 and Quit does nothing.
int16_t clsRepeatedInfrncCmd::ProcRate() { return propagationRate(prj_ ? prj_->Network() : loaded_); }

void clsRepeatedInfrncCmd::Quit() { quitPropagation(prj_ ? prj_->Network() : loaded_); }

void clsRepeatedInfrncCmd::Run() {
  writeStartLine();
  if (prj_) {
    prj_->RepeatedPropagation(evdFile_, belFile_, mapFile_, hidden_, method_, param_);
  } else {
    // The loaded network belongs to no project and is dropped afterwards.
    struct Drop {
      // Holds a reference to the member, not a copy, so the destructor empties loaded_ itself,
      // also when the load or the propagation throws.
      NetworkPtr& net;
      ~Drop() { net.reset(); }
    } drop{loaded_};
    // Stored in the member, not a local, so that ProcRate and Quit reach this network during the
    // propagation.
    loaded_ = modSingleton::getSystem().LoadNetFile(netFile_, 0);
    checkHr(loaded_->RepeatedPropagation(method_, param_, evdFile_, belFile_, automation::Variant(mapFile_),
                                         hidden_));
  }
  writeEndLine("RptdInference");
}

}  // namespace cvmodule
