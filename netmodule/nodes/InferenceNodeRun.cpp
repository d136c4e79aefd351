#include "netmodule/nodes/InferenceNodeRun.h"

#include <cmath>
#include <filesystem>

#include "bnengine/com/Network.h"
#include "netmodule/commands/EngineCall.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/nodes/HostMessages.h"
#include "netmodule/options/InferenceParam.h"
#include "netmodule/settings/EngineMessages.h"
#include "netmodule/settings/clsLogger.h"
#include "netmodule/settings/clsProperty.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"
#include "netmodule/toolbox/ToolboxSupport.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "netmodule/windows/CVProBatch.h"
#include "platform/FailureLog.h"
#include "platform/MsgBox.h"
#include "platform/automation/Automation.h"

namespace netnodes {

using automation::Variant;
namespace ip = cvmodule::InferenceParam;
namespace kbx = cvmodule::modKBXUtil;

namespace {

constexpr const char* kInferenceStep = "確率推論";

// The settings from the three entries.
InferenceSettings settingsOf(const std::string& algo, const std::string& param, const std::string& hidden) {
  InferenceSettings s;
  if (algo == ip::kMSSM) {
    s.algoType = 1;
    s.algoParam = samplingParam(param);
  }
  if (!hidden.empty()) s.hidden = ip::splitHidden(hidden);
  return s;
}

InferenceSettings readCurrentInfo(const std::string& infoFile) {
  const automation::ObjectPtr reader = cvmodule::g_infoReader;
  int16_t fileNo = 0;
  try {
    fileNo = automation::call(reader, "open_input_info_file", {Variant(infoFile)}).toInt();
    if (!automation::call(reader, "read_info_file", {Variant(infoFile)}).toBool())
      throw std::runtime_error(infoFile + ": the info file cannot be read");
  } catch (...) {
    if (fileNo) automation::tryCall(reader, "close_info_file", {Variant(fileNo)});
    platform::msgBox(cvmodule::userText(cvmodule::errInfoOf(std::current_exception()).description), platform::vbOKOnly,
                     cvmodule::modCVError::kTitle);
    return {};
  }
  const auto read = [&reader](const char* key) {
    return automation::call(reader, "get_full_content_by_name", {Variant(key)}).toString();
  };
  InferenceSettings s = settingsOf(read("algo"), read("param"), read("hidden"));
  automation::call(reader, "close_info_file", {Variant(fileNo)});
  return s;
}

// "<n>,str,str,..." (or "dbl") for the fields of the file's first line.
std::string columnSpec(const std::string& csv, const char* type) {
  const std::vector<std::string> fields = kbx::readCsvHeader(csv, ",");
  std::string spec = std::to_string(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) spec += std::string(",") + type;
  return spec;
}

void convertResult(const std::string& csv, const char* type, const std::string& output) {
  std::string target = output;
  kbx::convertCsvToQdt(cvmodule::g_sysInfo, csv, columnSpec(csv, type), target);
  cvmodule::toolbox::removeFile(csv);
}

}  // namespace

InferenceSettings readInferenceSettings(const std::string& infoFile) {
  // An add-on line of another class is the caller's failure; a file that
  // cannot be read is no current info file.
  bool current = false;
  try {
    current = kbx::checkInfoFileVersion("inference", infoFile);
  } catch (const cvmodule::AppError&) {
    throw;
  } catch (...) {
    current = false;
  }
  if (current) return readCurrentInfo(infoFile);
  const cvmodule::clsProperty& store = cvmodule::modSingleton::getProperty();
  const auto read = [&](const char* key) { return store.GetValue(key, "inference", "", infoFile); };
  return settingsOf(read("algo"), read("param"), read("hidden"));
}

Variant samplingParam(const std::string& param) {
  const ip::ParamParts parts = ip::splitParam(param);
  double number = 0;
  const bool numeric = cvmodule::modUtility::parseNumber(parts.value, number);
  return ip::makeSmpMParam(parts.type, numeric ? cvmodule::modKBXUtil::numberText(std::floor(number)) : parts.value);
}

bool runInference(const InferencePaths& paths, const InferenceSettings& settings, bool ask) {
  const std::string tableBase = cvmodule::modUtility::removeExtension(paths.table);
  const std::string transe = tableBase + ".transe.qdt", revise = tableBase + ".revise.csv";
  // A step that showed its own failure leaves nothing pending to show.
  const auto failed = [&](std::exception_ptr error) {
    if (error || !cvmodule::modCVError::lastDescription().empty()) cvmodule::modCVError::showErrInfo(error);
    cvmodule::toolbox::removeFile(revise);
    cvmodule::toolbox::removeFile(transe);
    return false;
  };
  // Stopped on request: nothing of the run stays, and the one line says so
  // (the host may be gone when its end stopped the run).
  const auto stopped = [&] {
    cvmodule::modCVError::clearLastError();
    for (const std::string& file : {revise, transe, paths.mapCsv, paths.beliefCsv}) cvmodule::toolbox::removeFile(file);
    platform::attempt([] { printToHost(kInferenceStoppedText); });
    return false;
  };
  try {
    cvmodule::clsSystem& system = cvmodule::modSingleton::getSystem();
    auto network = system.LoadNetFile(paths.model, 0);
    const std::string tmpModel = cvmodule::modUtility::removeExtension(paths.model) + ".tmp.mod";
    std::filesystem::copy_file(paths.model, tmpModel, std::filesystem::copy_options::overwrite_existing);
    if (!kbx::checkCPTNormalized(*network, tmpModel, ask)) {
      // Declined: no message.  Otherwise the failure is pending.
      if (cvmodule::modCVError::lastDescription().empty()) return false;
      return failed(nullptr);
    }
    cvmodule::g_rangeTable = kbx::getNodeRanges(*network);
    if (!kbx::discretizeTable(paths.table, transe, cvmodule::g_sysInfo, cvmodule::g_rangeTable)) return failed(nullptr);
    if (!kbx::addMissingColumns(transe, *network, cvmodule::g_sysInfo, revise)) return failed(nullptr);
    // Type 0 takes the module settings' algorithm and parameter ("algo", "param").
    const bool defaults = settings.algoType == 0;
    const Variant hidden = settings.hidden.empty() ? Variant() : Variant(automation::makeArray(settings.hidden));
    cvmodule::takeEngineNotices();  // notices of earlier runs were shown by them
    const int32_t result = cvmodule::cvproBatch::ExecuteInference(
        tmpModel, revise, paths.beliefCsv, paths.mapCsv, hidden, defaults ? -1 : settings.algoType,
        defaults ? Variant() : settings.algoParam);
    // Stopped in its progress window, or by the program's end (under way, or
    // refused as it came after the end).
    const std::string& why = cvmodule::modCVError::lastDescription();
    if (result != 0 && (why == cvapi::kPropagationStoppedText || why == cvmodule::kProgramEndingText)) return stopped();
    if (result != 0 || !cvmodule::modCVError::lastDescription().empty()) return failed(nullptr);
    // The beliefs were given with a remark on how far to trust them.
    for (const std::string& notice : cvmodule::takeEngineNotices()) printToHost(kInferenceStep + std::string(": ") + notice);
    convertResult(paths.mapCsv, "str", paths.map);
    convertResult(paths.beliefCsv, "dbl", paths.belief);
    if (!cvmodule::modCVError::lastDescription().empty()) return failed(nullptr);
  } catch (...) {
    return failed(std::current_exception());
  }
  printStepEnd(kInferenceStep);
  cvmodule::toolbox::removeFile(revise);
  cvmodule::toolbox::removeFile(transe);
  return true;
}

}  // namespace netnodes
