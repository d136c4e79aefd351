/*
 * Lets an automation client drive the running workbench through an object whose members are
 * lambdas registered by name. Each lambda unpacks its arguments and forwards to a plain function,
 * the main form or Module1, then wraps the answer in a Variant. Project members work on the active
 * flow window and answer false or an empty text when there is none. A model run hands its data
 * files over through the load-module environment, because the run entry itself takes just the
 * node.
 */
#include "shell/automation/ApplicationForExternal.h"

#include "system/ZeltoCommon.h"
#include "flow/PrjFlow.h"
#include "flow/ProjectExport.h"
#include "flow/RunCommands.h"
#include "platform/MsgBox.h"
#include "platform/automation/Dispatch.h"
#include "system/Module1Outside.h"
#include "system/Module1Util.h"
#include "system/StartUpState.h"
#include "shell/automation/AutomationHooks.h"
#include "shell/automation/BatchProject.h"
#include "shell/automation/KbxMsgBox.h"
#include "shell/frmMain.h"

namespace kbxautomation {
namespace {

using automation::Args;
using automation::Variant;

// A node-run server handed to the client: it answers disconnect, and
// releaseDllRunNode takes it back.
class NodeRunServerObject : public automation::Dispatch {
 public:
  explicit NodeRunServerObject(std::shared_ptr<shell::NodeRunServer> server) : server_(std::move(server)) {
    method("disconnect", [this](Args&) {
      if (server_) server_->disconnect();
      return Variant();
    });
  }
  // Shared with the lambda's owner and read by releaseDllRunNode, which needs the server behind
  // the object the client gives back.
  std::shared_ptr<shell::NodeRunServer> server_;
};

class ApplicationForExternal : public automation::Dispatch {
 public:
  ApplicationForExternal() {
    method("runMsgBox", [](Args& a) {
      platform::msgBox(a[0].toString());
      return Variant();
    });
    method("runTargetSabrelModelNode", [](Args& a) {
      const int32_t n = a[0].toLong();
      std::vector<std::string> files;
      // The client's count decides how many items are read, starting at the array's own lower
      // bound: with n = 2 and lower bound 1 the items are 1 and 2, with lower bound 0 they are 0
      // and 1. A count of 0 or less, or an argument that is no array, leaves the list empty.
      if (n > 0 && a[1].isArray())
        for (int32_t i = 1; i <= n; ++i) files.push_back(a[1].array().at(a[1].array().lbound() + i - 1).toString());
      return Variant(runTargetSabrelModelNode(files, a[2].toString()));
    });
    method("importProjectFile", [](Args& a) {
      PrjFlow* flow = activeFlowWindow();
      return Variant(flow != nullptr && prjexport::importProject(*flow, a[0].toString()));
    });
    method("setDebugLogFilePath", [](Args& a) {
      Module1::setDebugLogPath(a[0].toString());
      return Variant();
    });
    method("getCurrentProjectIDStr", [](Args&) { return Variant(getCurrentProjectIDStr()); });
    method("loadProject", [](Args& a) { return Variant(loadProject(a[0].toString())); });
    method("getCreateTimeSec", [](Args&) {
      return Variant(static_cast<double>(Module1::mainForm ? Module1::mainForm->getCreateTimeSec() : 0.0f));
    });
    method("connectIsOK", [](Args&) { return Variant(Module1::startUpFinished); });
    method("getZeltoInstallDir", [](Args&) { return Variant(ZeltoCommon::getInstallRootPath()); });
    method("makeDllRunNode", [](Args&) {
      auto server = Module1::makeDllRunNode();
      // Without a server the client gets a null object, not a wrapper around nothing.
      if (!server) return Variant(automation::ObjectPtr());
      return Variant(std::make_shared<NodeRunServerObject>(std::move(server)));
    });
    method("releaseDllRunNode", [](Args& a) {
      // An object of another kind fails the cast and is passed on as a null server.
      auto object = std::dynamic_pointer_cast<NodeRunServerObject>(a[0].toObject());
      return Variant(Module1::releaseDllRunNode(object ? object->server_ : nullptr));
    });
    method("guiIsVisible", [](Args&) { return Variant(Module1::mainForm && Module1::mainForm->isVisible()); });
  }
};

}  // namespace

automation::ObjectPtr newApplicationForExternal() {
  // Comes before the object is made, since its members rely on the workbench being there.
  ensureWorkbench();
  return std::make_shared<ApplicationForExternal>();
}

std::string getCurrentProjectIDStr() {
  PrjFlow* flow = activeFlowWindow();
  return flow ? flow->getProjectName() : "";
}

bool loadProject(const std::string& projectId) {
  return Module1::mainForm && Module1::mainForm->openProject(projectId, "") != nullptr;
}

bool runTargetSabrelModelNode(const std::vector<std::string>& dataFiles, const std::string& resultFile) {
  std::string log = "Begin of ApplicationForExternal::runTargetSabrelModuleNode()\r\n"
                    "KBX.ApplicationForExternal.runTargetSabrelModelNode()\r\n"
                    "nDataFile = " + std::to_string(dataFiles.size());
  for (const std::string& f : dataFiles) log += "\r\n" + f;
  Module1::appendDebugLog(log + "\r\n" + resultFile);
  PrjFlow* flow = activeFlowWindow();
  if (!flow) return false;
  // The node must have been chosen in the workbench beforehand; without one the user is told and
  // nothing is run.
  qelNode* target = runcmd::getExternalTargetNode(*flow);
  if (!target) {
    platform::msgBox("実行するSabrelモデルアイコンが指定されていません。\n"
                     "ZELTO-GUI で、実行するSabrelモデルアイコンを指定してください。");
    return false;
  }
  const int32_t n = static_cast<int32_t>(dataFiles.size());
  // The files have to be in place before the run starts, so a refusal here ends the call without
  // running.
  if (!setEnvironmentForLoadModule(n, dataFiles, resultFile)) return false;
  if (!newRunProc(*target)) return false;
  // The count 0 and the empty text clear the kept files, although the list is still passed. The
  // answer is true when the run and this clearing both succeeded.
  return setEnvironmentForLoadModule(0, dataFiles, "");
}

}  // namespace kbxautomation
