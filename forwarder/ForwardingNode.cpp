/*
 * Registers named members on a dispatch object and relays calls on them to one target object. The
 * constructor creates the target first, so a failed creation leaves no node behind. Most members
 * are plain relays made by forward(); loadObject runs the settings migration first, and
 * disconnection gives the target up. The handlers read target_ at call time, so they all depend on
 * it still being held.
 */
#include "forwarder/ForwardingNode.h"

#include <algorithm>

#include "forwarder/ModuleIniMigration.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Server.h"

namespace Corvane_Pro {

using automation::Args;
using automation::CallKind;
using automation::Variant;

ForwardingNode::ForwardingNode(bool inference)
    : target_(automation::createObjectOrThrow(inference ? kModuleInferenceProgId : kModuleLearningProgId)) {
  propertyPut("dllRunNode", [this](const Variant& v) { automation::put(target_, "dllRunNode", v); });
  propertyPut("messageBox", [this](const Variant& v) { automation::put(target_, "messageBox", v); });
  property("isRunning", [this] { return automation::get(target_, "isRunning"); });
  method("disconnection", [this](Args&) { return disconnection(); });
  method("loadObject", [this](Args& a) { return loadObject(a); },
         {"propertyfile", "nInput", "inputFile", "inputDsp", "nOutput", "outputFile", "outputDsp", "ifoFile"});
  forward("Run", {});
  forward("Show", {});
  forward("getOutputInfo", {"nOutput", "outputName", "changeAble"});
  forward("getResult", {"dsp"});
  forward("setMsgWindow", {"msg"});
  forward("setIsStandAlone", {"isStandAlone"});
  forward("getHelpInfo", {"helpFile", "helpContext"});
  forward("setHostInfo", {"hname", "haddress"});
  forward("getIconImageFileName", {"image1", "image2", "image3"});
  forward("getInputInfo", {"nInput", "inputName", "changeAble"});
  forward("getInputFormat", {"format"});
  forward("getPopupMenu", {"nMenu", "menuCaption"});
  forward("RunMenu", {"menuCaption"}, {0});
  forward("export", {"infoFilePath", "exportTargetDir"}, {0, 1});
  forward("import", {"infoFilePath", "importTargetDir"}, {0, 1});
  forward("dispProperty", {"infoFilePath", "msgWin"}, {0});
  // A learning node does not register these three names.
  if (inference) {
    forward("StartApp", {});
    forward("EndApp", {});
    forward("getOutputFormat", {"format"});
  }
}

// The stored handler keeps its own copies of name and byValue, because it runs long after this
// call has returned.
void ForwardingNode::forward(const std::string& name, std::vector<std::string> params, std::vector<size_t> byValue) {
  method(
      name,
      [this, name, byValue](Args& args) {
        if (byValue.empty()) return automation::invoke(target_, name, CallKind::Method, args);
        // The target works on a copy, and only positions missing from byValue are written back.
        // With {0} for dispProperty, a change to msgWin reaches the client but one to infoFilePath
        // does not.
        Args copy = args;
        Variant result = automation::invoke(target_, name, CallKind::Method, copy);
        for (size_t i = 0; i < copy.positional.size() && i < args.positional.size(); ++i)
          if (std::find(byValue.begin(), byValue.end(), i) == byValue.end()) args.positional[i] = copy.positional[i];
        return result;
      },
      std::move(params));
}

Variant ForwardingNode::loadObject(Args& args) {
  // When the migration fails the client gets False and the target never sees the call.
  if (!migrateModuleIni(args[0].toString())) return Variant(false);
  return automation::invoke(target_, "loadObject", CallKind::Method, args);
}

Variant ForwardingNode::disconnection() {
  // The target has to be told before reset() drops the reference needed to reach it.
  automation::tryCall(target_, "disconnection");
  target_.reset();
  // Ends the whole program, and with it every other instance it serves.
  automation::endServer();
  return {};
}

}  // namespace Corvane_Pro
