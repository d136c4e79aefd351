/*
 * Answers the main window's flow requests from plain widgets and keeps a log that a test can read
 * afterwards. Constructing Flows registers the one object for both shell interfaces, and
 * destroying it clears both, so it has to exist before the shell asks for a flow. A window begins
 * at createPrjFlow and ends at unloadPrjFlow. In between, commands append a line to the shared
 * log, and the answers that vary come from flags the test sets on the window.
 */
#pragma once
// Flow windows for the main-window tests: a plain window per flow that
// records what the main window asks of it, answering as the flow subsystem's
// FlowHost and FlowWindowCommands.
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "system/FlowHost.h"
#include "system/FlowWindowCommands.h"
#include "system/ShellHooks.h"

// The flags are read at the moment of each call, so a test may change them between two calls.
// There is no Q_OBJECT macro here, so flowOfWidget tells these windows apart by C++ type.
class PrjFlow : public QWidget {
 public:
  std::string prjName;
  std::string keyName;
  bool module = false;
  bool opens = true;         // mnuPrjFlowOpen succeeds
  bool imports = true;       // mnuPrjFlowImport succeeds
  bool ownSave = false;      // uwagakiSave's answer
  bool edited = false;       // changes not saved yet
  bool refusesSave = false;  // its auto-save fails with a message
  int32_t canvasColor = -1;
};

namespace testflows {

class Flows : public shell::FlowHost, public shell::FlowWindowCommands {
 public:
  Flows() {
    shell::setFlowHost(this);
    shell::setFlowWindowCommands(this);
  }
  // Clears both registrations whoever holds them, so two overlapping Flows objects would leave the
  // survivor unregistered.
  ~Flows() override {
    shell::setFlowHost(nullptr);
    shell::setFlowWindowCommands(nullptr);
  }

  // Names are taken at the time of the call: after a window opens "A", its later entries end in
  // "A", no longer in "Project1". Plain queries and setters leave no entry.
  std::vector<std::string> calls;  // "<member> <project name>"
  int created = 0;
  // Copied into a window when it is created; changing it later leaves existing windows as they
  // were.
  bool importsOfNext = true;  // mnuPrjFlowImport of the windows made from now
  bool unloaded(const std::string& name) const { return has("unload " + name); }
  // Compares the whole entry, so "unload Project1" does not match "unload Project10".
  bool has(const std::string& call) const {
    for (const auto& c : calls)
      if (c == call) return true;
    return false;
  }

  // FlowHost
  PrjFlow* createPrjFlow() override {
    auto* f = new PrjFlow;
    // The count goes up before it is used, so the first window is "Project1".
    f->prjName = "Project" + std::to_string(++created);
    f->imports = importsOfNext;
    f->setWindowTitle(QString::fromStdString(f->prjName));
    return f;
  }
  std::string makeUniqWorkPath(PrjFlow&) override { return ""; }
  void setWorkPath(PrjFlow&, const std::string&) override {}
  void unloadPrjFlow(PrjFlow& f) override {
    // The entry is built before the delete because the name dies with the window. Callers must
    // drop their pointers and references to it after this call.
    calls.push_back("unload " + f.prjName);
    delete &f;
  }
  std::string getProjectName(PrjFlow& f) override { return f.prjName; }
  void showIfHidden(PrjFlow& f) override { f.show(); }
  void setFocus(PrjFlow& f) override { calls.push_back("focus " + f.prjName); }
  void resetColors(PrjFlow&) override {}
  qelNode* getModuleNode(PrjFlow& f) override {
    // Only null or non-null carries meaning: the pointer is the window's own address, and the node
    // methods here ignore their argument.
    return f.module ? reinterpret_cast<qelNode*>(&f) : nullptr;
  }
  void setModuleNode(PrjFlow&, qelNode*) override {}
  void loadLastProject(PrjFlow& f) override { calls.push_back("loadlast " + f.prjName); }
  std::string resolveDataFilePath(const std::string& p, PrjFlow*) override { return p; }
  PrjFlow* flowOfNode(qelNode&) override { return nullptr; }
  int capType(qelNode&) override { return 0; }
  long key(qelNode&) override { return 0; }
  std::string caption(qelNode&) override { return ""; }
  std::vector<std::string> inputNames(qelNode&) override { return {}; }
  std::vector<std::string> outputNames(qelNode&) override { return {}; }
  std::string upTime(qelNode&) override { return ""; }
  void setUpTime(qelNode&, const std::string&) override {}

  // FlowWindowCommands
  QWidget* widget(PrjFlow& f) override { return &f; }
  PrjFlow* flowOfWidget(QWidget* w) override { return dynamic_cast<PrjFlow*>(w); }
  void mnuPrjFlowNew(PrjFlow& f) override { calls.push_back("new " + f.prjName); }
  bool mnuPrjFlowOpen(PrjFlow& f, const std::string& name) override {
    calls.push_back("open " + name);
    // The window takes the name even when the name contains "broken" and the answer is false; with
    // opens off it keeps its old name.
    if (f.opens) f.prjName = name;
    return f.opens && name.find("broken") == std::string::npos;
  }
  void mnuPrjFlowSaveCommon(PrjFlow& f, bool m) override {
    calls.push_back(std::string(m ? "save " : "save-quiet ") + f.prjName);
  }
  void mnuPrjFlowSaveAs(PrjFlow& f) override { calls.push_back("saveas " + f.prjName); }
  bool mnuPrjFlowImport(PrjFlow& f) override {
    calls.push_back("import " + f.prjName);
    return f.imports;
  }
  void mnuPrjFlowExport(PrjFlow& f) override { calls.push_back("export " + f.prjName); }
  void mnuPrjFlowClear(PrjFlow& f) override { calls.push_back("clear " + f.prjName); }
  bool uwagakiSave(PrjFlow& f, bool) override {
    calls.push_back("uwagaki " + f.prjName);
    return f.ownSave;
  }
  // An edited window's auto-save keeps its changes unless it refuses.
  void doAutoSaveProject(PrjFlow& f) override {
    calls.push_back("autosave " + f.prjName);
    // The attempt is already logged at this point, and returning early leaves edited set, so
    // hasUnsavedChanges still answers true after a refusal.
    if (f.refusesSave) {
      shellHooks::prtMessage(f.prjName + " を保存できませんでした。");
      return;
    }
    f.edited = false;
  }
  bool hasUnsavedChanges(PrjFlow& f) override { return f.edited; }
  void saveLastProject(PrjFlow& f) override { calls.push_back("savelast " + f.prjName); }
  bool isModule(PrjFlow& f) override { return f.module; }
  void clearWindow(PrjFlow& f) override { calls.push_back("clearwindow " + f.prjName); }
  void setPrjName(PrjFlow& f, const std::string& n) override { f.prjName = n; }
  void setKeyName(PrjFlow& f, const std::string& k) override { f.keyName = k; }
  void getProjectPrintStartPos(PrjFlow&, double& x, double& y) override {
    x = 300;
    y = 400;
  }
  void createIcon(PrjFlow& f, const std::string& kind, double x, double y) override {
    // Coordinates are cut to whole numbers, so kind "K" at 300.7, 400 on Project1 logs "icon K
    // 300,400 Project1".
    calls.push_back("icon " + kind + " " + std::to_string(int(x)) + "," + std::to_string(int(y)) +
                    " " + f.prjName);
  }
  void setCanvasBackColor(PrjFlow& f, int32_t rgb) override { f.canvasColor = rgb; }
  void actvPrint(PrjFlow& f) override { calls.push_back("print " + f.prjName); }
};

}  // namespace testflows
