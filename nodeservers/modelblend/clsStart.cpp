#include "nodeservers/modelblend/clsStart.h"

#include <cstdlib>
#include <filesystem>

#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "nodeservers/modelblend/ModelSetRun.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Server.h"
#include "system/SystemPaths.h"

namespace modelblend {

using automation::Args;
using automation::Variant;

clsStart::clsStart() {
  // The property file gives the folders: the archive reader works in the
  // system's own temp and command folders, the data sheets in the user
  // root's "temp/ds".
  method("loadObjectForPrediction", [](Args& a) {
    if (!readPropertyFile(a[0].toString())) return Variant(false);
    initGS::systemTemp = serverGlobals::systemTemp;
    initGS::systemCmd = serverGlobals::systemCmd;
    std::error_code ec;
    std::filesystem::create_directories(serverGlobals::systemUserRoot + "/temp/ds", ec);
    ::setenv("ROOTDIR", serverGlobals::systemUserRoot.c_str(), 1);
    return Variant(true);
  });
  property("infoObject", [this] { return Variant(infoObject_); },
           [this](const Variant& v) { infoObject_ = v.toObject(); });
  // prediction(model set, data file, answer file, mode (1 validation, 0
  // prediction), unused)
  method("prediction", [](Args& a) {
    std::string why;
    const bool ok = predictModelSet(a[0].toString(), a[1].toString(), a[2].toString(), a[3].toLong() != 0, why);
    if (!ok && serverGlobals::msgWindow)
      automation::tryCall(serverGlobals::msgWindow, "prtMessage", Args{Variant("モデルセット予測: " + why)});
    return Variant(ok);
  });
  method("disconnection", [](Args&) {
    automation::endServer();
    return Variant();
  });
}

}  // namespace modelblend
