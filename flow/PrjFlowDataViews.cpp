/*
 * Creates the automation objects that display a node's data, and picks which of them answers a
 * view command. install() plugs the creation into the run layer and puts three menu commands in
 * front of the handler already registered. A view command takes the window's current node, lets an
 * add-on show its own viewer where it has one, and otherwise falls back to the built-in table
 * view. Viewers created for a flow window collect in its viewerList, which hasUnClosedDataViewWin
 * later probes to learn whether one is still open.
 */
#include "flow/PrjFlowDataViews.h"

#include <string>

#include "execution/DataViews.h"
#include "execution/NodeRun.h"
#include "execution/TextProcRun.h"
#include "flow/FlowCommands.h"
#include "flow/IconNodeHooks.h"
#include "flow/PrjFlow.h"
#include "flow/UsrIcon.h"
#include "model/AddOnActiveX.h"
#include "model/InfoReaderAutomation.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "platform/automation/Automation.h"
#include "system/GUIConfig.h"
#include "system/Module2.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "platform/FailureLog.h"

using automation::Args;
using automation::ObjectPtr;
using automation::Variant;

namespace flowdata {

namespace {

bool zeltoEdition() { return Module2::getAppTitle() == "ZELTO"; }

bool dataView(qelNode& node, bool onFront) { return execution::dataView::dataTableView(node, onFront); }

}  // namespace

DataViewHooks& dataViewHooks() {
  static DataViewHooks h;
  return h;
}

// ---------------------------------------------------------------- viewer objects

ObjectPtr createDataSheetViewObject(PrjFlow& flow) {
  ObjectPtr viewer = automation::createObject(execution::dataView::kZeltoViewerProgId);
  if (!viewer) return viewer;
  // Each setting goes through tryPut, so a property the viewer refuses does not keep the later
  // ones from being set.
  const auto put = [&](const char* name, Variant v) { automation::tryPut(viewer, name, std::move(v)); };
  put("v_number_format_f_digit", Variant(Module1::numberDecimals));
  put("v_number_format_f_isE", Variant(Module1::numberFormatExponent));
  put("v_systemIcon", Variant(initGS::systemIcon));
  put("v_systemTemp", Variant(initGS::systemTemp));
  put("v_systemTempDataSheetView", Variant(initGS::systemUserRoot + "/temp/DataSheetView"));
  put("v_systemDummyData", Variant(initGS::systemUserRoot + "/DummyData"));
  put("v_systemRoot", Variant(initGS::systemUserRoot));
  put("v_systemCmd", Variant(initGS::systemCmd));
  put("v_max_work_memory", Variant(Module1::maxWorkMemory));
  put("v_systemWork", Variant(flow.getWorkPath()));
  put("v_message_window_max_char", Variant(Module1::messageMaxChars));
  put("v_isStandAloneVersion", Variant(Module2::isStandAlone()));
  put("v_disp_front_scrn_default", Variant(Module1::dataViewOnTop != 0));
  // Both the hook and the object it makes may be empty; setKBX is then not called and the viewer
  // is still returned.
  if (auto& make = dataViewHooks().newApplicationForExternal)
    if (ObjectPtr kbx = make()) automation::tryCall(viewer, "setKBX", Args{Variant(kbx)});
  if (GUIConfig* config = theGUIConfig()) {
    automation::tryCall(viewer, "setIconFileName",
                        Args{Variant(initGS::systemIcon + "\\" + config->getFormIconFileName())});
    put("doWindSizeFitting", Variant(config->getDoViewDataWindSizeFitting()));
  }
  return viewer;
}

ObjectPtr addDataSheetView(PrjFlow& flow) {
  ObjectPtr viewer = zeltoEdition() ? createDataSheetViewObject(flow)
                                    : automation::createObject(execution::dataView::kViewerProgId);
  // A viewer that could not be created is appended too, as a null entry, so code walking
  // viewerList must test each one.
  flow.viewerList.push_back(viewer);
  return viewer;
}

bool isValidDataView(const ObjectPtr& viewer) {
  // Only whether the property can be read counts, not its value: a viewer answering false is still
  // open.
  return viewer && automation::tryGet(viewer, "v_disp_front_scrn_default").has_value();
}

bool hasUnClosedDataViewWin(PrjFlow& flow) {
  for (auto& viewer : flow.viewerList) {
    if (!viewer) continue;
    if (isValidDataView(viewer)) return true;
    // The entry is emptied but stays in the list, so positions do not shift. With closed, open,
    // closed, the first is released, the second returns true and the third is not looked at.
    viewer.reset();
  }
  return false;
}

void close_view_object(PrjFlow& flow, int key) {
  try {
    qelNode* nd = flow.getQelNode(key);
    if (nd && nd->isValid()) nd->close_view_object(true);
  } catch (...) {
    platform::logCaught("closing a data view");
  }
}

// ---------------------------------------------------------------- commands

void mnuPrjIconDataTableView(PrjFlow& flow) {
  qelNode* nd = flow.curNode();
  if (!nd) return;
  qelNodeIOMatchInfo& io = *nd->myIoMatchInfo;
  // This object needs a result before there is a table to show, so the node is run first. Once it
  // has a result, the command takes the ordinary path below.
  if (io.activeX_objectName == "ZeltoCsv.clsStart" && !nd->HasResult()) {
    int16_t flag = 0;
    execution::nodeRun::run(*nd, flag);
    dataView(*nd, false);
    return;
  }
  if (nd->isAddOnProcIcon()) {
    // A Perl text node needs its added information prepared before the viewer is asked; if that
    // fails, nothing is shown.
    if (nd->isPerlTextProcIcon() && !execution::textProc::makeAddedInfoForText(*nd)) return;
    ObjectPtr infoObject = infoReaderAutomation::sharedReaderObjectFor(*nd);
    ObjectPtr obj = addon::createObject(io, "");
    if (!obj) return;
    // Handed over before myViewer is called, so that the add-on has the reader object by then.
    automation::tryPut(obj, "infoObject", Variant(infoObject));
    const auto shown = automation::tryCall(
        obj, "myViewer", Args{Variant(initGS::systemUserRoot + "/systemInformationsForActiveX.txt"),
                              Variant(nd->getMyInfoFullPath())});
    automation::tryCall(obj, "disconnection");
    // Stays false when myViewer gave no answer, answered false, or answered something that does
    // not convert to a boolean; in each case the built-in view opens instead.
    bool viewed = false;
    try {
      viewed = shown && shown->toBool();
    } catch (...) {
      platform::logCaught("asking whether a data view is shown");
    }
    if (!viewed) dataView(*nd, false);
    return;
  }
  dataView(*nd, false);
}

void mnuPrjIconWebDiagramView(PrjFlow& flow) {
  if (qelNode* nd = flow.curNode()) execution::dataView::webDiagramView(*nd);
}

void mnuIconDataEdit(PrjFlow& flow) {
  qelNode* nd = flow.curNode();
  if (!nd) return;
  flow.EditFLG = true;
  if (!execution::dataView::editMyData(*nd)) nodeservice::prtMessage(nd->captionN() + " のデータは編集できません。");
}

// ---------------------------------------------------------------- small queries

qelNode* getQelNodeFromUsrIcon(PrjFlow& flow, const UsrIcon& icon) {
  // One of this window's own icons is its node's icon.
  for (int k = 1; k <= flow.iconCount(); ++k)
    if (flow.icon(k) == &icon) {
      qelNode* nd = flow.getQelNode(k);
      // A match by identity is final: if that icon's node is invalid the answer is null, and no
      // search by position follows.
      return nd && nd->isValid() ? nd : nullptr;
    }
  for (int k = 1; k <= flow.iconCount(); ++k) {
    UsrIcon* other = flow.icon(k);
    if (!other) continue;
    // All four values must agree. An icon that matches but has no valid node is passed over and
    // the search goes on.
    if (other->cx() == icon.cx() && other->cy() == icon.cy() && other->PreX == icon.PreX &&
        other->PreY == icon.PreY) {
      qelNode* nd = flow.getQelNode(k);
      if (nd && nd->isValid()) return nd;
    }
  }
  return nullptr;
}

bool isModule(const PrjFlow& flow) { return flow.getModuleNode() != nullptr; }

// ---------------------------------------------------------------- install

void install() {
  auto& views = execution::dataView::dataViewServices();
  views.addDataSheetView = [](NodeFlowWindow* w) -> ObjectPtr {
    if (auto* f = dynamic_cast<PrjFlow*>(w)) return addDataSheetView(*f);
    // A window that is not a PrjFlow has no viewerList here, so its viewer is created bare: no
    // settings are put and nothing is recorded.
    return automation::createObject(zeltoEdition() ? execution::dataView::kZeltoViewerProgId
                                                   : execution::dataView::kViewerProgId);
  };
  iconNodeHooks().dataTableView = [](qelNode& nd, bool onFront) { dataView(nd, onFront); };
  auto& fc = flowCommands();
  // Copied before the replacement and captured by value, so handlers form a chain: a command not
  // named below goes on to the one installed earlier, or is dropped if there was none.
  auto previous = fc.menuCommand;
  fc.menuCommand = [previous](PrjFlow& f, const std::string& command, int arg) {
    if (command == "mnuPrjIconDataTableView") return mnuPrjIconDataTableView(f);
    if (command == "mnuPrjIconWebDiagramView") return mnuPrjIconWebDiagramView(f);
    if (command == "mnuIconDataEdit") return mnuIconDataEdit(f);
    if (previous) previous(f, command, arg);
  };
}

}  // namespace flowdata
