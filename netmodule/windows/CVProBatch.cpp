/*
 * Runs learning, inference and table updates through the shared system object and turns each
 * outcome into 0 or -1. The learning and update jobs get a network from the system and save it as
 * their last step, so a failure before that writes no result through saveNetwork. The inference
 * job instead builds a command from file names and hands it to the system. Exceptions end inside
 * each job.
 */
#include "netmodule/windows/CVProBatch.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "bnengine/com/Network.h"
#include "bnengine/com/ParamLearning.h"
#include "netmodule/commands/CommandSupport.h"
#include "netmodule/commands/EngineCall.h"
#include "netmodule/commands/clsInferenceCmds.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"
#include "platform/TextCase.h"

namespace cvmodule::cvproBatch {
namespace {

constexpr int32_t kXmlBif = 0;

// checkHr turns a failed save into an exception, so it reaches the catch of the calling job and
// gives -1.
void saveNetwork(const NetworkPtr& net, const std::string& file) {
  checkHr(net->SaveToFile(kXmlBif, automation::Variant(file)));
}

}  // namespace

int32_t LearningStructure(const std::string& DataFile, const std::string& OutFile,
                          const automation::ObjectPtr& Param) {
  try {
    automation::ObjectPtr param = Param;
    if (!param) {
      std::shared_ptr<cvapi::CParamLearning> defaults;
      checkHr(cvapi::makeObject(&defaults));
      param = defaults;
    }
    NetworkPtr net = modSingleton::getSystem().LearnStructure(DataFile, param);
    // The name is set before saving so that the saved network carries it: "/d/Sales.csv" gives
    // "sales".
    checkHr(net->put_Name(cmdsupport::nameOfFile(DataFile)));
    saveNetwork(net, OutFile);
    return 0;
  } catch (...) {
    modCVError::saveErrInfo(std::current_exception());
    return -1;
  }
}

int32_t ExecuteInference(const std::string& NetFile, const std::string& EvdFile, const std::string& BELFile,
                         const std::string& MAPFile, const automation::Variant& HdnExpr, int32_t AlgoType,
                         const automation::Variant& AlgoParam) {
  try {
    // Zero counts as a given method; only values below it fall back to the settings. The method is
    // settled first because the default parameter is looked up by it.
    const int32_t method = AlgoType >= 0 ? AlgoType : settingsInferenceMethod();
    // A variant can be of object type and still hold a null object, so both are tested.
    const bool given = AlgoParam.isObject() && AlgoParam.toObject();
    auto cmd = std::make_shared<clsRepeatedInfrncCmd>();
    cmd->SetArg("", NetFile, EvdFile, BELFile, MAPFile, HdnExpr, method,
                given ? AlgoParam : settingsInferenceParam(method));
    modSingleton::getSystem().AddCommand(cmd);
    return 0;
  } catch (...) {
    modCVError::saveErrInfo(std::current_exception());
    return -1;
  }
}

int32_t UpdateCPT(const std::string& netf, const std::string& DataF, const std::string& outf) {
  try {
    clsSystem& system = modSingleton::getSystem();
    NetworkPtr net = system.LoadNetFile(netf, kXmlBif);
    std::string data = DataF;
    // An existing CSV file is used as it is. Only a missing one is swapped, "d/T.CSV" becoming
    // "d/T.qdt", and whether that file exists is not tested here.
    if (!modUtility::fileExists(data) && platform::lowerAscii(modUtility::getExtension(data)) == "csv")
      data = modUtility::removeExtension(data) + ".qdt";
    system.UpdateCPT(data, net);
    saveNetwork(net, outf);
    return 0;
  } catch (...) {
    return -1;
  }
}

int32_t UpdateEM(const std::string& DataF, const std::string& infof, const std::string& outf,
                 const std::string& dllf) {
  try {
    // outf is both the network read here and the file saved below, so the save must come after the
    // update.
    NetworkPtr net = modSingleton::getSystem().UpdateEM(infof, dllf, outf);
    // UpdateEM keeps its own failure as the last error.
    if (!net) return -1;
    checkHr(net->put_Name(cmdsupport::nameOfFile(DataF)));
    saveNetwork(net, outf);
    return 0;
  } catch (...) {
    modCVError::saveErrInfo(std::current_exception());
    return -1;
  }
}

}  // namespace cvmodule::cvproBatch
