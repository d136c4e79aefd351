/*
 * Picks the context menu for a clicked node and sets which of its items are shown, enabled and
 * checked. prepareIconMenu first lets common set a starting state, then branches on the menu group
 * of the node's kind, where functionRow, resultRow and addOnBlock fill in shared settings, and
 * returns the name of the menu to open. The menus are addressed by name and shared by all nodes,
 * so what one call sets can still be there at the next. Later settings override earlier ones,
 * which makes the order of calls within a branch matter.
 */
#include "flow/IconMenus.h"

#include <algorithm>
#include <filesystem>

#include "flow/IconNodeHooks.h"
#include "model/CapType.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "model/NodeFlowWindow.h"
#include "model/ProjectFlow.h"
#include "platform/Paths.h"
#include "system/ContextMenus.h"
#include "system/Module1Outside.h"
#include "system/Module2.h"
#include "system/SystemInit.h"
#include "system/initGSUtil.h"
#include "platform/TextCase.h"

namespace iconmenu {
namespace {

namespace nk = nodekind;

// Names of the menus passed to the setters below. P is only written to here: its batch item is
// set, but prepareIconMenu does not return it.
const char* const F = "mnuPrjIconFunc";
const char* const D = "mnuPrjIconData";
const char* const W = "mnuWindowFile";
const char* const P = "mnuPrjFlow";

// Shown and enabled are separate states: showing an item does not enable it, so branches often set
// both.
void S(const char* m, const char* c, bool v = true) { shell::setShown(m, c, v); }
void H(const char* m, const char* c) { shell::setShown(m, c, false); }
void E(const char* m, const char* c, bool v = true) { shell::setEnabled(m, c, v); }
void Dis(const char* m, const char* c) { shell::setEnabled(m, c, false); }
void T(const char* m, const char* c, bool v) { shell::setChecked(m, c, v); }

constexpr auto* exists = &platform::pathExists;

bool zelto() { return Module2::getProductKind() == 2; }
bool clientServer() { return !Module2::isStandAlone(); }

// "バッチプログラム作成" and "Excel連係の実行対象" by edition.
void editionRule() {
  // Changes only whether the batch item is shown; its enabled state is set by each caller
  // beforehand.
  if (zelto()) {
    H(P, "mnuPrjIconFuncMakeBatch");
    S(F, "mnuPrjIconFuncNodeExternalTarget");
    Dis(F, "mnuPrjIconFuncNodeExternalTarget");
  } else {
    S(P, "mnuPrjIconFuncMakeBatch");
    H(F, "mnuPrjIconFuncNodeExternalTarget");
  }
}

void common(qelNode& nd) {
  const bool reporting = !initGS::iconFileExtension.empty();
  bool flag = false;
  if (auto& f = iconNodeHooks().getReportingFG) flag = f(nd);
  // The reporting item exists in both the function and the data menu, so the two are kept alike.
  // Without a callback it is unchecked.
  for (auto [m, c] : {std::pair{F, "mnuReportingFG"}, std::pair{W, "mnuReportingFGForData"}}) {
    E(m, c, reporting);
    T(m, c, flag);
  }
  // These belong to particular kinds and are shown again by the branches that need them; without
  // this step they would remain from the node clicked before.
  for (const char* c : {"mnuObjectViewer", "mnuReSpecIOName", "mnuMakeButton", "mnuPrjIconFuncRule", "mnuOthersProc",
                        "mnuPrjIconFuncSaveZelto", "spModelSave", "mnuSaveModel", "mnuMakeAModelIcon", "sp300"})
    H(F, c);
  H(D, "mnuPrjIconDataChange");
  H(D, "mnuPrjIconDataBar0");
  // Sub-item 1 is left out because its parent is hidden above, and addOnBlock sets it whenever it
  // shows that parent.
  for (int i = 2; i <= 5; ++i) shell::setShown(F, "mnuOthersProcSub" + std::to_string(i), false);
  S(F, "mnuPrjIconFuncTableView");
  E(F, "mnuPrjIconFuncTableView");
  for (const char* c : {"mnuPrjIconFuncSaveAAA", "mnuPrjIconFuncRun", "mnuPrjIconFuncReRun", "mnuPrjIconFuncBar0",
                        "mnuPrjIconFuncEdit", "mnuPrjIconFuncProperty"})
    S(F, c);
  const bool splus = Module1::canUseSplus();
  S(F, "mnuPrjIconFuncResultAsSObj", splus);
  S(W, "mnuDataSaveSObj", splus);
  // Copying parameters needs something to copy: the node's information file or its script
  // definition must exist on disk. WebDiagram nodes are excluded even then.
  const bool params =
      nd.capType != nk::WebDiagram && (exists(nd.getMyInfoFullPath()) || exists(nd.scriptDefinitionPath()));
  E(F, "mnuPrjIconParamCopy", params);
  E(F, "mnuPrjIconParamFunCopy", params);
}

// Settings every function-menu row shares.
void functionRow(qelNode& nd) {
  // A starting point that the callers adjust afterwards, so it has to run before their own
  // settings.
  H(F, "mnuPrjIconFuncNodeDefineCopy");
  H(F, "mnuPrjIconFuncBar4");
  H(F, "mnuPrjIconFuncZeltoModelSave");
  Dis(F, "mnuPrjIconFuncZeltoModelSave");
  for (const char* c : {"mnuPrjIconFuncDel", "mnuPrjIconFuncMemo", "mnuPrjIconFuncReRun", "mnuPrjIconFuncRun",
                        "mnuPrjIconFuncNameEdit"})
    E(F, c);
  E(F, "mnuPrjIconFuncIOMatching", nd.matchingFormIsAllowed());
  H(F, "mnuPrjIconFuncWebDiagramView");
}

void saveAsItems(bool hasResult) {
  E(F, "mnuPrjIconFuncResultAsObjBrows", hasResult);
  E(F, "mnuPrjIconFuncResultAsSObj", hasResult);
}

void serverCommon(const char* m, const char* c) { S(m, c, clientServer()); }

// Settings for add-on nodes, from general to specific: first what the add-on's callback offers,
// then either its own enable flags or the rules for its type, and last the rules for particular
// object names, which override the rest.
void addOnBlock(qelNode& nd, bool hasResult) {
  S(F, "mnuPrjIconFuncProperty");
  E(F, "mnuPrjIconFuncProperty");
  AddOnMenu am;
  if (auto& f = iconNodeHooks().additionalMenu) am = f(nd);
  if (am.count > 0) {
    S(F, "mnuOthersProc");
    S(F, "sp300");
    // the menu holds five items; further ones are not offered
    for (int i = 1; i <= std::min(am.count, 5); ++i) {
      auto& item = shell::contextMenu(F).item("mnuOthersProcSub" + std::to_string(i));
      // An item without a caption shows its number: with a count of 3 and two captions the third
      // reads "3".
      item.caption = i - 1 < static_cast<int>(am.captions.size()) ? am.captions[i - 1] : std::to_string(i);
      item.visible = true;
    }
  }
  if (am.hasViewer) {
    S(F, "mnuObjectViewer");
    E(F, "mnuObjectViewer", hasResult);
  }
  // When the add-on supplies its own flags, the rules for the other types are skipped. Flag 0
  // decides whether the table view is shown, flags 1 and 2 whether editing and properties are
  // enabled.
  if (am.enableSet) {
    S(F, "mnuPrjIconFuncTableView", am.enable[0]);
    E(F, "mnuPrjIconFuncEdit", am.enable[1]);
    E(F, "mnuPrjIconFuncProperty", am.enable[2]);
    H(F, "mnuPrjIconFuncRemovePar");
    H(P, "mnuPrjIconFuncMakeBatch");
    H(F, "mnuMakeButton");
  } else if (nd.isZeltoIcon()) {
    H(F, "mnuPrjIconFuncTableView");
    H(F, "mnuPrjIconFuncRemovePar");
    H(P, "mnuPrjIconFuncMakeBatch");
    E(F, "mnuPrjIconFuncEdit");
  } else if (nd.isExcelIcon()) {
    S(F, "mnuPrjIconFuncTableView");
    H(F, "mnuPrjIconFuncRemovePar");
    S(P, "mnuPrjIconFuncMakeBatch");
    S(F, "mnuMakeButton");
    E(F, "mnuPrjIconFuncEdit");
  } else {
    S(F, "mnuPrjIconFuncTableView");
    S(F, "mnuPrjIconFuncRemovePar");
    S(P, "mnuPrjIconFuncMakeBatch");
  }
  // Lower case makes the comparisons below independent of how the definition file spells the name.
  const std::string obj = platform::lowerAscii(nd.myIoMatchInfo->activeX_objectName);
  if (obj == "zeltosbm.clsstart") {
    E(F, "mnuPrjIconFuncEdit");
    S(F, "mnuPrjIconFuncNodeExternalTarget");
    E(F, "mnuPrjIconFuncNodeExternalTarget");
    // Checked only if this very node is the project's external target; it stays unchecked when the
    // window has no project.
    bool target = false;
    if (auto* pf = dynamic_cast<ProjectFlow*>(nd.getPrjFlow()))
      if (qelProject* pj = pf->getProject()) target = pj->getExternalTargetNode() == &nd;
    T(F, "mnuPrjIconFuncNodeExternalTarget", target);
    S(F, "mnuPrjIconFuncSaveZelto");
    E(F, "mnuPrjIconFuncSaveZelto", hasResult);
    H(F, "mnuPrjIconFuncSaveAAA");
    H(F, "mnuPrjIconFuncTableView");
  } else if (obj == "zeltodat.clsstart" || obj == "zeltocsv.clsstart") {
    E(F, "mnuPrjIconFuncEdit");
    if (obj == "zeltodat.clsstart") {
      Dis(F, "mnuPrjIconFuncTableView");
    } else {
      S(F, "mnuPrjIconFuncTableView");
      E(F, "mnuPrjIconFuncTableView");
    }
    for (const char* c : {"mnuPrjIconFuncResult", "mnuPrjIconFuncRun", "mnuPrjIconFuncReRun", "mnuPrjIconFuncSaveAAA",
                          "mnuPrjIconFuncBar0"})
      H(F, c);
  } else if (obj == "zeltodisplay.clsstart" || obj == "zeltoexcel.clsstart") {
    H(F, "mnuPrjIconFuncBar0");
    H(F, "mnuPrjIconFuncEdit");
    H(F, "mnuPrjIconFuncProperty");
  }
}

// Tells only whether the node yields a model; the caller tests for the result itself. An add-on
// has to say so through its first output.
bool isModelWithResult(qelNode& nd) {
  const int k = nd.capType;
  if (nk::makesModel(k) || nd.isEnsembleModel()) return true;
  return nk::isAddOnKind(k) && nd.isModel(1);
}

// The function-menu row of a node that keeps results of its own (script,
// module input/output, module, statistics function, kind 0); each row then
// sets what differs.
void resultRow(qelNode& nd, bool edit, bool help, bool hasResult) {
  // functionRow comes first because the lines below refine it. Properties and the summary are
  // switched off here, and branches that offer them turn them on again after this call.
  functionRow(nd);
  E(F, "mnuPrjIconFuncEdit", edit);
  E(F, "mnuPrjIconFuncHelp", help);
  E(F, "mnuPrjIconFuncResult", nd.resultHozonFlagChangeable());
  T(F, "mnuPrjIconFuncResult", nd.saveResultToQdt);
  E(F, "mnuPrjIconFuncCopy");
  H(F, "mnuPrjIconFuncProperty");
  Dis(F, "mnuPrjIconFuncProperty");
  E(F, "mnuPrjIconFuncSaveAAA", hasResult);
  Dis(F, "mnuPrjIconFuncRemovePar");
  Dis(F, "mnuPrjIconFuncSummary");
  saveAsItems(hasResult);
  S(F, "mnuPrjIconFuncTableView");
  serverCommon(F, "mnuPrjIconFuncPutServerCommon");
}

}  // namespace

// menuIconIndex is written only in the branches that call remember; in the others the caller's
// value stays. An empty result means that the node has no menu.
std::string prepareIconMenu(qelNode& nd, int16_t& menuIconIndex) {
  common(nd);
  const int k = nd.capType;
  const bool hasResult = nd.HasResult();
  const bool keep = nd.saveResultToQdt;
  auto remember = [&] { menuIconIndex = nd.key(); };
  const nk::Menu menu = nk::menuOf(k);

  if (menu == nk::Menu::Data) {
    // The two special data kinds return before the general isData rule, so its edition-dependent
    // settings do not touch them.
    if (nd.isZeltoDataNode()) {
      E(D, "mnuPrjIconDataEdit");
      Dis(D, "mnuPrjIconDataChange");
      H(D, "mnuPrjIconDataTableView");
      H(D, "mnuPrjIconDataPutServerCommon");
      return D;
    }
    if (k == nk::DataFolder) {
      Dis(D, "mnuPrjIconDataEdit");
      Dis(D, "mnuPrjIconDataChange");
      S(D, "mnuPrjIconDataTableView");
      E(D, "mnuPrjIconDataTableView");
      H(D, "mnuPrjIconDataPutServerCommon");
      return D;
    }
    if (nd.isData()) {
      E(D, "mnuPrjIconDataEdit", zelto());
      E(D, "mnuPrjIconDataChange");
      E(D, "mnuPrjIconDataChangeObject", Module1::canUseSplus());
      S(D, "mnuPrjIconDataTableView");
      E(D, "mnuPrjIconDataTableView");
      serverCommon(D, "mnuPrjIconDataPutServerCommon");
      // Ordinary data opens menu D for product kind 2 and W otherwise, though the settings above
      // go to D in both cases.
      return zelto() ? D : W;
    }
    // a node without a kind
    remember();
    resultRow(nd, false, true, hasResult);
    S(P, "mnuPrjIconFuncMakeBatch");
    E(P, "mnuPrjIconFuncMakeBatch");
    H(F, "mnuPrjIconFuncNodeExternalTarget");
    // resultRow only disables saving when there is no result; here the item is hidden as well.
    // common shows it again on the next call.
    S(F, "mnuPrjIconFuncSaveAAA", hasResult);
    E(F, "mnuPrjIconFuncSummary", hasResult);
    return F;
  }

  if (menu == nk::Menu::Script) {
    remember();
    resultRow(nd, true, true, hasResult);
    S(P, "mnuPrjIconFuncMakeBatch");
    E(P, "mnuPrjIconFuncMakeBatch", k == nk::Script);
    H(F, "mnuPrjIconFuncNodeExternalTarget");
    return F;
  }
  if (menu == nk::Menu::ModuleIO) {
    remember();
    resultRow(nd, true, true, hasResult);
    S(P, "mnuPrjIconFuncMakeBatch");
    Dis(P, "mnuPrjIconFuncMakeBatch");
    H(F, "mnuPrjIconFuncNodeExternalTarget");
    // Must follow resultRow, which has just set these items by the node's state: module inputs and
    // outputs offer neither keeping results nor copying.
    Dis(F, "mnuPrjIconFuncResult");
    Dis(F, "mnuPrjIconFuncCopy");
    H(F, "mnuPrjIconFuncTableView");
    H(F, "mnuPrjIconFuncPutServerCommon");
    return F;
  }
  if (menu == nk::Menu::None) return "";
  if (menu == nk::Menu::Display) {
    functionRow(nd);
    Dis(F, "mnuPrjIconFuncEdit");
    E(F, "mnuPrjIconFuncHelp");
    E(P, "mnuPrjIconFuncMakeBatch");
    editionRule();
    Dis(F, "mnuPrjIconFuncResult");
    if (k != nk::Spreadsheet) T(F, "mnuPrjIconFuncResult", false);
    E(F, "mnuPrjIconFuncCopy");
    H(F, "mnuPrjIconFuncProperty");
    Dis(F, "mnuPrjIconFuncProperty");
    Dis(F, "mnuPrjIconFuncSaveAAA");
    Dis(F, "mnuPrjIconFuncRemovePar");
    Dis(F, "mnuPrjIconFuncSummary");
    H(F, "mnuPrjIconFuncTableView");
    H(F, "mnuPrjIconFuncPutServerCommon");
    return F;
  }
  if (menu == nk::Menu::SFunction) {
    resultRow(nd, false, true, hasResult);
    Dis(P, "mnuPrjIconFuncMakeBatch");
    editionRule();
    Dis(F, "mnuPrjIconFuncResult");
    E(F, "mnuPrjIconFuncSummary", hasResult);
    // Disabled rather than hidden, so the item stays visible in grey, unlike in the module input
    // and output menu.
    Dis(F, "mnuPrjIconFuncTableView");
    return F;
  }
  if (menu == nk::Menu::Entry) {
    serverCommon("mnuPrjIconEntry", "mnuPrjIconEntryServerCommonFile");
    return "mnuPrjIconEntry";
  }
  if (menu == nk::Menu::Processing) {
    functionRow(nd);
    Dis(F, "mnuPrjIconFuncEdit");
    E(F, "mnuPrjIconFuncHelp");
    S(P, "mnuPrjIconFuncMakeBatch");
    E(P, "mnuPrjIconFuncMakeBatch");
    H(F, "mnuPrjIconFuncNodeExternalTarget");
    E(F, "mnuPrjIconFuncResult", nd.resultHozonFlagChangeable());
    E(F, "mnuPrjIconFuncCopy");
    if (nk::isAddOnKind(k)) {
      // Runs after editing was disabled and the batch item shown, because it may enable the one
      // and hide the other.
      addOnBlock(nd, hasResult);
    } else {
      Dis(F, "mnuPrjIconFuncEdit");
      H(F, "mnuPrjIconFuncProperty");
      Dis(F, "mnuPrjIconFuncProperty");
    }
    // Stays disabled for text-processing nodes even when they have a result.
    E(F, "mnuPrjIconFuncSaveAAA", hasResult && !nd.isPerlTextProcIcon());
    E(F, "mnuPrjIconFuncRemovePar");
    Dis(F, "mnuPrjIconFuncSummary");
    saveAsItems(hasResult);
    // For these two kinds the option is checked and locked, overriding the setting made above;
    // other kinds show the node's own choice.
    if (k == nk::Prediction || k == nk::DecisionTree) {
      T(F, "mnuPrjIconFuncResult", true);
      Dis(F, "mnuPrjIconFuncResult");
    } else {
      T(F, "mnuPrjIconFuncResult", keep);
    }
    if (k == nk::DecisionTree) {
      // common has hidden this item and the summary was disabled just above, so both are set again
      // for decision trees, and usable only with a result.
      S(F, "mnuPrjIconFuncRule");
      E(F, "mnuPrjIconFuncRule", hasResult);
      E(F, "mnuPrjIconFuncSummary", hasResult);
    }
    if (k == nk::WebDiagram) {
      S(F, "mnuPrjIconFuncWebDiagramView");
      E(F, "mnuPrjIconFuncWebDiagramView", hasResult);
    }
    serverCommon(F, "mnuPrjIconFuncPutServerCommon");
    // common hid the model items, so they appear only for a node that makes a model and already
    // has its result.
    if (hasResult && isModelWithResult(nd))
      for (const char* c : {"spModelSave", "mnuSaveModel", "mnuMakeAModelIcon"}) {
        S(F, c);
        E(F, c);
      }
    if (nd.isPerlTextProcIcon()) Dis(F, "mnuPrjIconParamCopy");
    return F;
  }
  if (menu == nk::Menu::Database) {
    // the separator shows again when the menu has closed (see popIconMenu)
    H(D, "mnuPrjIconDataBar2");
    Dis(D, "mnuPrjIconDataChange");
    Dis(D, "mnuPrjIconDataEdit");
    H(D, "mnuPrjIconDataTableView");
    return D;
  }
  if (menu == nk::Menu::Module) {
    remember();
    resultRow(nd, true, false, hasResult);
    Dis(P, "mnuPrjIconFuncMakeBatch");
    editionRule();
    // Undoes what resultRow did to the properties item, so it has to come after it.
    S(F, "mnuPrjIconFuncProperty");
    E(F, "mnuPrjIconFuncProperty");
    return F;
  }
  if (menu == nk::Menu::Batch) return "mnuBatchSubMenu";
  // A menu group not handled above is reported to the user, and a general menu is still opened.
  nodeservice::prtMessage("クリックメニューが存在しません。");
  E(F, "mnuPrjIconFuncIOMatching", nd.matchingFormIsAllowed());
  return "mnuPrjIconAny";
}

}  // namespace iconmenu
