/*
 * Carries out what the user asks of icons in a flow window: running nodes, dropping results,
 * answering double clicks and right clicks, and packing published nodes into a batch program. The
 * single-node commands act on the window's current node, and their runs go through runCurrent,
 * which calls the node runner and then refreshes the canvas. install() has to run before the menus
 * reach any of this, as it fills the flow command table, the shared menu handler and the run
 * services. From then on a menu command arrives by name and is matched against those tables.
 */
#include "flow/RunCommands.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>

#include "execution/MethodRun.h"
#include "execution/NodeRun.h"
#include "execution/RunServices.h"
#include "flow/FlowCommands.h"
#include "flow/IconCreation.h"
#include "flow/IconMenus.h"
#include "flow/IconNodeHooks.h"
#include "flow/PrjFlowCommands.h"
#include "flow/PrjFlow.h"
#include "flow/ProjectExport.h"
#include "flow/SelectionFrame.h"
#include "flow/SysProcCallSpec.h"
#include "flow/UsrIcon.h"
#include "model/CapType.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/LocalTime.h"
#include "platform/MsgBox.h"
#include "system/ContextMenus.h"
#include "system/FlowWindowCommands.h"
#include "system/OpenPrjFlows.h"
#include "system/MainWindowHooks.h"
#include "system/SystemParameters.h"
#include "system/initGSUtil.h"

namespace fs = std::filesystem;

IconNodeHooks& iconNodeHooks() {
  static IconNodeHooks hooks;
  return hooks;
}

namespace runcmd {
namespace {

// Clears the canvas drawing (the running mark) and redraws the arrows.
void afterRun(PrjFlow& f) {
  f.blinking = false;
  f.redrawAllArrows();
  f.updateCanvas();
}

// Shared path of mnuIconRun (flag 1) and mnuIconReRun (flag 0). The runner's return value is
// dropped, so the flow is marked as edited after a failed run too.
void runCurrent(PrjFlow& f, int16_t setParFlg) {
  qelNode* nd = f.curNode();
  if (!nd) return;
  execution::nodeRun::newRunProc(*nd, setParFlg, 0);
  afterRun(f);
  f.EditFLG = true;
}

PrjFlow* activeFlow() {
  auto& a = nodeServices().activeEditProjectFlow;
  return a ? dynamic_cast<PrjFlow*>(a()) : nullptr;
}

// Takes this flow's own publication nodes first, then recurses into its module sub-projects. count
// and list travel through the recursion, so the caption test covers the whole tree gathered so
// far. After a refusal both still hold the nodes accepted until then.
bool collect(PrjFlow& f, int& count, std::vector<qelNode*>& list) {
  qelProject* pj = f.getProject();
  if (!pj) return true;
  for (int k = 1; k <= pj->nNode(); ++k) {
    qelNode* nd = pj->getNode(k);
    if (!nd || !nd->isValid() || nd->capType != nodekind::BatchRun) continue;
    if (nd->nParent < 1) {
      nodeservice::prtMessage("指定されていない「外部公開」がありますので、バッチプログラム作成できません。");
      return false;
    }
    // Captions must be unique across the tree because lookUp searches by caption alone and returns
    // its first hit; a second node of the same name would be out of its reach.
    for (int i = 1; i <= count; ++i)
      if (list[i]->captionN() == nd->captionN()) {
        nodeservice::prtMessage("同一アイコン名の「外部公開」が存在しますので、バッチプログラム作成できません。");
        return false;
      }
    if (!execution::methodRun::allHasParameterFile(*nd)) {
      nodeservice::prtMessage("パラメータ指定していないアイコンがあるので、バッチプログラム作成できません。");
      return false;
    }
    // The next write goes to index count + 1, so the list grows before that index reaches its
    // size: with 301 slots and count 300, 301 >= 301 makes it 601 long.
    if (count + 1 >= static_cast<int>(list.size())) list.resize(list.size() + 300, nullptr);
    list[++count] = nd;
  }
  for (int k = 1; k <= pj->nNode(); ++k) {
    qelNode* nd = pj->getNode(k);
    if (!nd || !nd->isValid() || nd->capType != nodekind::Module) continue;
    if (auto* sub = dynamic_cast<PrjFlow*>(ProjectFlow::subProjectOf(*nd)))
      if (!collect(*sub, count, list)) return false;
  }
  return true;
}

// Depth-first in node order: a module's sub-project is searched as soon as the module is met, so a
// match inside an early module wins over a later node of this flow.
qelNode* lookUp(PrjFlow& f, const std::string& name) {
  qelProject* pj = f.getProject();
  if (!pj) return nullptr;
  for (int k = 1; k <= pj->nNode(); ++k) {
    qelNode* nd = pj->getNode(k);
    if (!nd || !nd->isValid()) continue;
    if (nd->capType == nodekind::BatchRun && nd->captionN() == name) return nd;
    if (nd->capType == nodekind::Module)
      if (auto* sub = dynamic_cast<PrjFlow*>(ProjectFlow::subProjectOf(*nd)))
        if (qelNode* found = lookUp(*sub, name)) return found;
  }
  return nullptr;
}


}  // namespace

void mnuIconRun(PrjFlow& f) { runCurrent(f, 1); }
void mnuIconReRun(PrjFlow& f) { runCurrent(f, 0); }

void mnuIconRunFirst(PrjFlow& f) {
  if (qelNode* nd = f.curNode()) nd->funForgetResult(true, true);
  mnuIconReRun(f);
}

void mnuIconRunAll(PrjFlow& f) {
  if (qelProject* pj = f.getProject()) pj->runAllNode();
}

bool clearQelNodeDataSheetPointer(PrjFlow& f) {
  if (qelProject* pj = f.getProject())
    for (int k = 1; k <= pj->nNode(); ++k)
      if (qelNode* nd = pj->getNode(k); nd && nd->isValid()) nd->clearResultDataSheetPointer();
  return true;
}

void mnuIconSetSaveResult(PrjFlow& f, bool flag) {
  qelNode* nd = f.curNode();
  if (!nd) return;
  nd->setSaveResultToQdt(flag);
  // Switching saving off also drops the node's own result; switching it on leaves an existing one
  // in place.
  if (!flag) nd->funForgetMyResult(false);
}

void mnuIconRemovePar(PrjFlow& f) {
  if (qelNode* nd = f.curNode()) nd->funForgetResult(true, false);
  f.EditFLG = true;
}

// Works on the icon at menuIconIndex, not on the current node as mnuIconRemovePar does. Index 0
// means none, and the reset at the end makes a repeated call do nothing.
void forgetResult(PrjFlow& f) {
  if (f.menuIconIndex != 0)
    if (qelNode* nd = f.getQelNode(f.menuIconIndex); nd && nd->isValid()) nd->funForgetResult(true, false);
  f.menuIconIndex = 0;
}

void mnuBatchRunIcon(PrjFlow& f) {
  double x, y;
  f.getMenuPosition(x, y);
  if (auto& make = flowCommands().makeNewIconOfKind) make(f, x, y, "外部公開", 70);
}

qelNode* getExternalTargetNode(PrjFlow& f) {
  qelProject* pj = f.getProject();
  return pj ? pj->getExternalTargetNode() : nullptr;
}

void mnuIconNodeExternalTarget(PrjFlow& f) {
  qelProject* pj = f.getProject();
  qelNode* nd = f.curNode();
  if (!pj || !nd) return;
  // Works as a toggle: choosing the node that is already the target passes nullptr and so clears
  // it.
  pj->setExternalTargetNode(pj->getExternalTargetNode() == nd ? nullptr : nd);
}

// ---------------------------------------------------------------- double click and menu

bool dbl_click_run_and_view(PrjFlow& f, qelNode& nd) {
  bool result = true;
  // With the setting at 1, a node with outputs is run only if it lacks a result, and its table is
  // opened once there is one. Otherwise the node is run afresh with flag 1 and nothing is opened.
  if (Module1::doubleClickRerunAndView == 1 && nd.myIoMatchInfo->m_nOutput > 0) {
    if (!nd.HasResult()) result = execution::nodeRun::newRunProc(nd, 0, 0);
    if (nd.HasResult())
      if (auto& v = iconNodeHooks().dataTableView) v(nd, false);
  } else {
    result = execution::nodeRun::newRunProc(nd, 1, 0);
  }
  afterRun(f);
  return result;
}

void iconDblClick(PrjFlow& f, int key) {
  // Has to come first: curNode() and mnuIconRun below work on the current icon, not on key.
  f.setCurIcon(static_cast<int16_t>(key));
  qelNode* nd = f.curNode();
  if (!nd) return;
  const int k = nd->capType;
  switch (nodekind::doubleClickOf(k)) {
    case nodekind::DoubleClick::Run:
      return mnuIconRun(f);
    case nodekind::DoubleClick::Entry:
      if (auto& e = flowCommands().menuCommand) e(f, "mnuEntryFile", 0);
      return;
    case nodekind::DoubleClick::Nothing:
      return;
    case nodekind::DoubleClick::TableView:
      if (auto& e = flowCommands().menuCommand) e(f, "mnuPrjIconDataTableView", 0);
      return;
    case nodekind::DoubleClick::Refused:
      nodeservice::prtMessage("ダブルクリック実行可能なアイコンではありません。");
      return;
    case nodekind::DoubleClick::RunAndView:
      break;
  }
  // With the setting at 1 a script kind opens its editor instead of running; the return holds even
  // if no editor hook is installed.
  if (nodekind::isScriptKind(k) && Module1::scriptDoubleClickEdits == 1) {
    if (auto& e = iconNodeHooks().openScriptEditor) e(f, *nd);
    return;
  }
  dbl_click_run_and_view(f, *nd);
  f.EditFLG = true;
}

void iconMouseUp(PrjFlow& f, int key, int button) {
  if (button != Qt::RightButton && button != Qt::MiddleButton) return;
  qelNode* nd = f.getQelNode(key);
  if (!nd || !nd->isValid()) {
    platform::msgBox("?");
    return;
  }
  // a middle release only ends the rubber line, which the window does itself
  if (button == Qt::MiddleButton || !f.takeMenuPending()) return;
  // Reached for the right button only. An empty name means there is no menu to pop for this node.
  const std::string menu = iconmenu::prepareIconMenu(*nd, f.menuIconIndex);
  if (menu.empty()) return;
  shell::popMenu(menu);
  if (nd->isDatabase() && menu == "mnuPrjIconData") shell::setShown(menu, "mnuPrjIconDataBar2", true);
}

// ---------------------------------------------------------------- batch program

bool getBatchRunIconList(PrjFlow& f, int& count, std::vector<qelNode*>& list) {
  // 300 usable slots plus the unused slot 0. count is not reset: new nodes go after those already
  // counted, so a fresh list needs count 0.
  if (list.size() < 301) list.resize(301, nullptr);
  return collect(f, count, list);
}

qelNode* lookUpVNode(PrjFlow& f, const std::string& name) {
  try {
    return lookUp(f, name);
  } catch (...) {
    return nullptr;
  }
}

// Works in a fixed order: save, collect, ask for the path, export. Leaving before the last step
// writes no archive. batchPath is also an output: if it comes in empty, the dialog's choice stays
// in it.
void mnuBatchProc(PrjFlow& f, std::string& batchPath, qelNode* defaultNode) {
  qelProject* pj = f.getProject();
  if (!pj) return;
  if (f.EditFLG) {
    if (platform::msgBox("このプロジェクトは変更されています。保存しますか？", platform::vbYesNo) != platform::vbYes)
      return;
    if (!f.mnuPrjFlowSaveCommon(false)) return;
  }
  // Slot 0 stays null and goes along into exported, so two nodes are passed to exportArchive as
  // three elements, the nodes at indices 1 and 2.
  int count = 0;
  std::vector<qelNode*> list;
  if (!getBatchRunIconList(f, count, list)) return;
  // Appended after collect has finished, so its tests do not apply to this node; it also lets the
  // command go on without a single publication node.
  if (defaultNode) {
    if (count + 1 >= static_cast<int>(list.size())) list.resize(list.size() + 3, nullptr);
    list[++count] = defaultNode;
  }
  if (count == 0) {
    nodeservice::prtMessage("「外部公開」指定は１つもされていません。");
    return;
  }
  // A path given by the caller means no results and no start icons; only the dialog branch can
  // turn them on, with true as the starting value.
  bool keepResults = false, includeStart = false;
  if (batchPath.empty()) {
    keepResults = true;
    includeStart = true;
    const std::string folder = f.getPrjPath();
    // stem() drops the last extension of the folder name: a project in demo.v2 suggests demo.bch.
    const std::string def = fs::path(folder).stem().string() + ".bch";
    auto& ask = iconNodeHooks().askBatchOutput;
    if (!ask || !ask(def, Module1::lastSaveFolder, batchPath, keepResults, includeStart)) return;
    Module1::lastSaveFolder = fs::path(batchPath).parent_path().string();
  }
  // Without results a stripped copy is archived; the project folder stays
  // as it is and the window reopens it.
  std::vector<qelNode*> exported(list.begin(), list.begin() + count + 1);
  bool ok = false;
  try {
    ok = prjexport::exportArchive(f, batchPath, keepResults, includeStart, exported);
  } catch (...) {
    ok = false;
  }
  nodeservice::prtMessage(ok ? "プロジェクトをエクスポートしました。" : "プロジェクトのエクスポートに失敗しました。");
}

// ---------------------------------------------------------------- install

void install() {
  auto& fc = flowCommands();
  fc.iconMouseUp = [](PrjFlow& f, int key, Qt::MouseButton b, Qt::KeyboardModifiers, double, double) {
    iconMouseUp(f, key, b);
  };
  fc.iconDblClick = [](PrjFlow& f, int key) { iconDblClick(f, key); };
  fc.popArrowMenu = [](PrjFlow&) { shell::popMenu("mnuPrjArrow"); };
  // The item states are set before popMenu so that the menu opens with them. The helper both
  // switches visibility and enabling together; the remaining items change only one of the two.
  fc.popCanvasMenu = [](PrjFlow&, const CanvasMenuState& m) {
    const char* P = "mnuPrjFlow";
    auto both = [P](const char* c, bool on) {
      shell::setShown(P, c, on);
      shell::setEnabled(P, c, on);
    };
    // "バッチプログラム作成" keeps the state the last icon menu gave it
    both("mnuPrjCreateIconZeltoModel", m.optimisationItems);
    both("mnuPrjCreateIconZeltoData", m.optimisationItems);
    both("mnuPrjCreateIconSScript", m.sPlusItems);
    both("mnuImportSObj", m.sPlusItems);
    for (const char* c : {"mnuPrjPrjSave", "mnuPrjPrjSaveAs", "mnuPrjPrjExportP"}) shell::setEnabled(P, c, m.saveItems);
    both("mnuPrjIconEntryServerCommonFile", m.serverItems);
    shell::setShown(P, "mnuPrjIconEntry", m.externalDataEntry);
    shell::setShown(P, "mnuPrjPrjDeleteEdit", m.closeWithoutSave);
    shell::setEnabled(P, "mnuPrjPaste", m.paste);
    shell::popMenu(P);
  };
  fc.finishRubberBand = [](PrjFlow& f, double l, double t, double r, double b) {
    selection::finishRubberBand(f, l, t, r, b);
  };
  fc.selectionFrameShown = [](PrjFlow& f) { return f.waku.visible; };
  fc.wakuLabelMove = [](PrjFlow& f, double x, double y) { selection::wakuLabelMove(f, x, y); };
  fc.paletteHasItem = [](PrjFlow&) {
    auto& sel = iconcreate::hooks().selectedIconInfo;
    return sel && sel() != nullptr;
  };
  fc.createIconFromPalette = [](PrjFlow& f, double x, double y) { iconcreate::createIconFromPalette(f, x, y); };
  fc.makeNewIconOfKind = [](PrjFlow& f, double x, double y, const std::string& name, int32_t kind) {
    qelNode* nd = nullptr;
    return iconcreate::makeNewIconOfKind(f, x, y, name, kind, nd);
  };
  fc.deleteSelection = [](PrjFlow& f, bool completely) { selection::mnuWakuDelete(f, -1, completely); };
  using Cmd = std::function<void(PrjFlow&, int)>;
  // Static, so it outlives install() and the handler below can use it without a capture.
  static const std::map<std::string, Cmd> own = {
      {"mnuIconRun", [](PrjFlow& f, int) { mnuIconRun(f); }},
      {"mnuIconReRun", [](PrjFlow& f, int) { mnuIconReRun(f); }},
      {"mnuIconRunAll", [](PrjFlow& f, int) { mnuIconRunAll(f); }},
      {"mnuIconSetSaveResult", [](PrjFlow& f, int a) { mnuIconSetSaveResult(f, a != 0); }},
      {"mnuIconRemovePar", [](PrjFlow& f, int) { mnuIconRemovePar(f); }},
      {"mnuBatchRunIcon", [](PrjFlow& f, int) { mnuBatchRunIcon(f); }},
      {"mnuBatchProc",
       [](PrjFlow& f, int) {
         std::string path;
         mnuBatchProc(f, path, nullptr);
       }},
      {"mnuIconNodeExternalTarget", [](PrjFlow& f, int) { mnuIconNodeExternalTarget(f); }},
      {"mnuPrjIconParamCopy", [](PrjFlow& f, int a) { sysproc::mnuPrjIconParamCopy(f, a != 0); }},
      {"mnuPrjIconParamFunCopy", [](PrjFlow& f, int) { sysproc::mnuPrjIconParamFunCopy(f); }},
      {"menuIconAligne", [](PrjFlow& f, int) { selection::menuIconAligne(f); }},
      {"mnuWakuCopy", [](PrjFlow& f, int) { selection::mnuWakuCopy(f); }},
      {"mnuWakuDelete", [](PrjFlow& f, int a) { selection::mnuWakuDelete(f, -1, a != 0); }},
      {"mnuWakuReportingFG", [](PrjFlow& f, int a) { selection::mnuWakuReportingFG(f, a != 0); }},
      {"mnuWakuOneRow", [](PrjFlow& f, int) { selection::mnuWakuOneRow(f); }},
      {"mnuWakuOneCol", [](PrjFlow& f, int) { selection::mnuWakuOneCol(f); }},
      {"mnuIconDel", [](PrjFlow& f, int a) {
         if (auto& d = flowCommands().deleteIcon) d(f, a != 0);
       }},
      // the project commands of the canvas menu
      {"mnuPrjFlowSaveCommon", [](PrjFlow& f, int a) { f.mnuPrjFlowSaveCommon(a != 0); }},
      {"mnuPrjFlowSaveAs", [](PrjFlow& f, int) { f.mnuPrjFlowSaveAs(); }},
      {"mnuPrjFlowClear", [](PrjFlow& f, int) { f.mnuPrjFlowClear(); }},
      {"mnuPrjFlowClearResult", [](PrjFlow& f, int) { f.mnuPrjFlowClearResult(); }},
      // the whole project, without the module test of the main menu's export
      {"mnuPrjFlowExport", [](PrjFlow& f, int) { flow::prjFlowCommands().mnuPrjFlowExport(f); }},
      {"mnuPrjFlowExportIcon", [](PrjFlow& f, int) { prjexport::mnuPrjFlowExportIcon(f); }},
      {"mnuCreateIconZeltoModel",
       [](PrjFlow& f, int) {
         double x, y;
         f.getMenuPosition(x, y);
         iconcreate::mnuCreateIconZeltoModel02(f, x, y);
       }},
      {"mnuPrjPrjDeleteEdit", [](PrjFlow& f, int) {
         f.EditFLG = false;
         Module1::closePrjFlow(&f);
       }}};
  // Commands the window's keys also reach; a part that has not installed
  // its entry may answer the command by name.
  using Entry = std::function<void(PrjFlow&)> FlowCommands::*;
  // Holds pointers to members, not the functions: the entry is read when the command arrives, so
  // one installed or replaced after install() is still found.
  static const std::map<std::string, Entry> keyed = {{"mnuPrjPaste", &FlowCommands::paste},
                                                     {"mnuIconRemoveUndo", &FlowCommands::undo},
                                                     {"mnuScriptSearch", &FlowCommands::scriptSearch},
                                                     {"mnuPrjIconCopy", &FlowCommands::copyIcons}};
  // The first taker wins: main window, own, keyed, then menuCommand. A keyed command whose entry
  // is empty falls through to menuCommand under its name. Without an active flow only the main
  // window is asked.
  shell::menuCommandHandler() = [](const std::string& command, int arg) {
    // The main menu's own project commands.
    if (auto& run = shell::mainWindowHooks().runMenuCommand; run && run(command)) return;
    PrjFlow* f = activeFlow();
    if (!f) return;
    if (auto i = own.find(command); i != own.end()) return i->second(*f, arg);
    if (auto k = keyed.find(command); k != keyed.end())
      if (auto& entry = flowCommands().*(k->second)) return entry(*f);
    // commands of other parts of the flow editor
    if (auto& c = flowCommands().menuCommand) c(*f, command, arg);
  };
  // The run services pass a NodeFlowWindow; the casts turn a null or a window of another kind into
  // a no-op.
  auto& rs = execution::runServices();
  rs.startBlink = [](NodeFlowWindow* w, int key) {
    if (auto* f = dynamic_cast<PrjFlow*>(w)) f->startBlink(key);
  };
  rs.stopBlink = [](NodeFlowWindow* w, int key) {
    if (auto* f = dynamic_cast<PrjFlow*>(w)) f->stopBlink(key);
  };
  rs.refreshIcon = [](NodeFlowWindow* w) {
    if (auto* f = dynamic_cast<PrjFlow*>(w)) iconcreate::RefreshIcon(*f);
  };
  rs.clearQelNodeDataSheetPointer = [](NodeFlowWindow* w) {
    if (auto* f = dynamic_cast<PrjFlow*>(w)) clearQelNodeDataSheetPointer(*f);
  };
}

}  // namespace runcmd
