#include "workspace/gui/WorkspaceGui.h"

#include <sstream>

#include "flow/FlowCommands.h"
#include "flow/IconCreation.h"
#include "flow/PrjFlow.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "shell/FlowHost.h"
#include "shell/OpenPrjFlows.h"
#include "shell/StartUpHooks.h"
#include "shell/MainWindowHooks.h"
#include "workspace/CommonFolder.h"
#include "workspace/FileRoutines.h"
#include "workspace/WorkspaceServices.h"
#include "workspace/gui/TrVw.h"

namespace workspace {

namespace {

// Opens the project in a flow window, or brings its open window forward.
bool openProjectInFlow(const std::string& treePath, const std::string& projectFolder) {
  if (PrjFlow* open = Module1::findOpenPrjFlow(treePath)) {
    if (shell::FlowHost* host = shell::flowHost()) host->setFocus(*open);
    return true;
  }
  if (!Module1::canOpenAnotherPrjFlow(true)) return false;
  PrjFlow* flow = Module1::newPrjFlow();
  if (!flow) return false;
  if (!flow->mnuPrjFlowLoad(treePath, projectFolder, nullptr)) {
    Module1::closePrjFlow(flow);
    return false;
  }
  if (shell::FlowHost* host = shell::flowHost()) {
    host->showIfHidden(*flow);
    host->setFocus(*flow);
  }
  return true;
}

}  // namespace

void installWorkspace() {
  // The nodes' debug-log lines go to the opt-in debug log.
  nodeServices().writeDebugMessageLog = [](const std::string& text) { writeDebugMessageLog(text, true); };
  // A node in the debug dump: its node block.
  nodeServices().dumpObjectToDebugLog = [](qelNode& node) {
    std::ostringstream block;
    node.dumpToFile(block);
    std::istringstream in(block.str());
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      writeDebugMessageLog(line, false);
    }
  };
  auto& hooks = startUpHooks::hooks();
  hooks.setupCommonFolder = [](const std::string& folder) { return setupCommonFolder(folder); };
  hooks.makeTree = [] {
    if (TrVw* browser = objectBrowser()) browser->makeTree();
  };
  shell::mainWindowHooks().createObjectBrowser = [] { return static_cast<QWidget*>(new TrVw); };
  if (!services().openProject) services().openProject = &openProjectInFlow;
  // A click on the canvas makes a node while the browser holds a selection.
  flowCommands().paletteHasItem = [](PrjFlow&) {
    TrVw* browser = objectBrowser();
    return browser && browser->selectedIconInfoObj() != nullptr;
  };
  // Icon creation takes the palette item from the browser and clears it.
  iconcreate::hooks().selectedIconInfo = []() -> IconInfo* {
    TrVw* browser = objectBrowser();
    return browser ? browser->selectedIconInfoObj().get() : nullptr;
  };
  iconcreate::hooks().clearSelectedIconInfo = [] {
    if (TrVw* browser = objectBrowser()) browser->selectedIconInfoObj() = nullptr;
  };
}

}  // namespace workspace
