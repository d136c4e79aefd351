#include "flow/PrjFlowHost.h"

#include <QPointer>
#include <filesystem>

#include "execution/AddOnRun.h"
#include "flow/IconClipboard.h"
#include "flow/IconNodeHooks.h"
#include "flow/MemoCommands.h"
#include "flow/ModuleForms.h"
#include "flow/NodeSpecDefineHooks.h"
#include "flow/PrjFlow.h"
#include "flow/PrjFlowReporting.h"
#include "flow/PrjFlowDataViews.h"
#include "flow/PrjFlowAddOnResultCommands.h"
#include "flow/PrjFlowResultCommands.h"
#include "flow/PrjFlowEntryCommands.h"
#include "flow/RunCommands.h"
#include "model/ProjectFolder.h"
#include "model/qelNode.h"
#include "system/FlowHost.h"

namespace flow {
namespace {

class PrjFlowHost : public shell::FlowHost {
 public:
  PrjFlow* createPrjFlow() override { return new PrjFlow; }
  std::string makeUniqWorkPath(PrjFlow&) override { return ProjectFlow::makeUniqWorkPath(); }
  void setWorkPath(PrjFlow& flow, const std::string& path) override { flow.setWorkPath(path); }
  void unloadPrjFlow(PrjFlow& flow) override {
    if (!flow.unloading()) {
      // Unloaded by code (unload mode 1): the window's close question comes
      // first, as it does for the user's close, and tears the window down.
      // A close it cancels (the save failed) keeps the window and its work
      // folder.
      flow.markUnloading();
      if (flow.queryUnload(1)) {
        flow.markUnloading(false);
        return;
      }
    }
    flow.hide();
    flow.deleteLater();
  }
  std::string getProjectName(PrjFlow& flow) override { return flow.getProjectName(); }
  void showIfHidden(PrjFlow& flow) override {
    // The flag alone can say shown while the frame that holds the window is
    // still hidden (a child window adopted before it was shown).
    const QWidget* frame = flow.parentWidget();
    if (!flow.isWindowVisible() || flow.isHidden() || (frame && frame->isHidden()))
      flow.setWindowVisible(true);
  }
  void setFocus(PrjFlow& flow) override {
    flow.activateWindow();
    flow.setFocus();
  }
  void resetColors(PrjFlow& flow) override { flow.resetCanvas(); }
  qelNode* getModuleNode(PrjFlow& flow) override { return flow.getModuleNode(); }
  void setModuleNode(PrjFlow& flow, qelNode* node) override { flow.setModuleNode(node); }
  void loadLastProject(PrjFlow& flow) override { flow.loadLastProject(); }
  QWidget* widgetOf(PrjFlow& flow) override { return &flow; }

  // A placeholder (an empty data file of the work folder) stands for the
  // file of the same relative path in the project folder.
  std::string resolveDataFilePath(const std::string& path, PrjFlow* flow) override {
    if (!flow) return path;
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) != 0 || ec) return path;
    const std::string work = flow->getWorkPath();
    if (path.size() <= work.size() || path.compare(0, work.size(), work) != 0 || path[work.size()] != '/') return path;
    const std::string stored = flow->getPrjPath() + path.substr(work.size());
    return fs::is_regular_file(stored, ec) ? stored : path;
  }

  PrjFlow* flowOfNode(qelNode& node) override { return dynamic_cast<PrjFlow*>(node.getPrjFlow()); }
  int capType(qelNode& node) override { return node.capType; }
  long key(qelNode& node) override { return node.key(); }
  std::string caption(qelNode& node) override { return node.captionN(); }
  std::vector<std::string> inputNames(qelNode& node) override {
    std::vector<std::string> names;
    for (int i = 1; i <= node.myIoMatchInfo->m_nInput; ++i) names.push_back(node.myIoMatchInfo->getMyInputName(i));
    return names;
  }
  std::vector<std::string> outputNames(qelNode& node) override {
    std::vector<std::string> names;
    for (int i = 1; i <= node.myIoMatchInfo->m_nOutput; ++i) names.push_back(node.myIoMatchInfo->getMyOutputName(i));
    return names;
  }
  std::string upTime(qelNode& node) override { return node.upTime; }
  void setUpTime(qelNode& node, const std::string& time) override { node.upTime = time; }
};

}  // namespace

void installFlowHost() {
  static PrjFlowHost host;
  shell::setFlowHost(&host);
  runcmd::install();
  installModuleForms();
  installScriptEditor();
  iconclip::install();
  memocmd::install();
  prjreport::install();
  flowdata::install();
  prjresult::install();
  prjresult::installAddOnResultCommands();
  installScriptEditorCommands();
  entrycmd::install();
  iconNodeHooks().additionalMenu = [](qelNode& nd) {
    AddOnMenu m;
    int32_t n = 0;
    std::vector<bool> enable;
    if (!execution::addOnRun::additionalMenu(nd, n, m.captions, m.hasViewer, m.enableSet, enable)) n = 0;
    m.count = n;
    for (size_t i = 0; i < enable.size() && i < 3; ++i) m.enable[i] = enable[i];
    return m;
  };
}

}  // namespace flow
