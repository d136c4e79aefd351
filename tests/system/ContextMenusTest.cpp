// The shared menus of the main window and the pop-up menu holder: each item
// reaches its target's member by name, with the design-time states.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "system/ContextMenus.h"
#include "system/PopUpMenuOwner.h"
#include "tests/system/RecordingMenuOwner.h"

namespace {

// All routes out of a menu except the pop-up owner end in calls, as pairs of target and name in
// the order the picks make them. Calls on the owner are kept apart, in the RecordingMenuOwner a
// test registers, so one list can be checked for being empty while the other is filled.
struct SharedMenus : ::testing::Test {
  void SetUp() override {
    // The menus are shared by the whole program and the tests change their ticks, visible and
    // enabled states, so each test starts from the design-time states and without an owner.
    shell::resetContextMenus();
    shell::setPopUpMenuOwner(nullptr);
    for (auto t : {shell::MenuTarget::messageWindow, shell::MenuTarget::objectBrowser}) {
      shell::menuMemberCaller(t) = [this, t](const std::string& m) { calls.push_back({t, m}); };
    }
    for (const char* c : {"mnuMsgSave", "mnuMsgSaveAs", "respecifyCommonFolder", "openTreeProject",
                          "exportTreeProject"}) {
      const std::string name = c;
      // A holder command is found by its name and called without arguments, so each lambda must
      // carry its own copy of the name it records.
      shell::holderCommands()[name] = [this, name] { calls.push_back({shell::MenuTarget::holder, name}); };
    }
    // The command's number is dropped here; a test that needs it puts in its own handler.
    shell::menuCommandHandler() = [this](const std::string& c, int) { calls.push_back({shell::MenuTarget::flow, c}); };
  }
  // The lambdas hold a pointer to this fixture object, which is destroyed after the test, so none
  // may stay behind in the shared slots.
  void TearDown() override {
    shell::menuMemberCaller(shell::MenuTarget::messageWindow) = nullptr;
    shell::menuMemberCaller(shell::MenuTarget::objectBrowser) = nullptr;
    shell::holderCommands().clear();
    shell::menuCommandHandler() = nullptr;
  }
  std::vector<std::pair<shell::MenuTarget, std::string>> calls;
};

using T = shell::MenuTarget;
// One expected route: picking control in menu must call member on target. For the holder, member
// is the key in holderCommands; for the other targets it is the name handed to them.
struct Row {
  const char* menu;
  const char* control;
  T target;
  const char* member;
};

TEST_F(SharedMenus, EveryItemCallsItsMemberOnItsTarget) {
  // The member cannot be derived from the control's name: mnuXCut1 becomes mnuCut1_Click, but
  // mnuXSearchText keeps its X. One menu can also split its targets: in mnuMsgWnd the two save
  // items go to the holder and the others to the message window. mnuMsgPaste is listed although it
  // is hidden by design, so a pick must not depend on visibility.
  const std::vector<Row> rows = {
      {"mnuZFile", "mnuZEditCut", T::owner, "mnuEditCut_Click"},
      {"mnuZFile", "mnuZEditCopy", T::owner, "mnuEditCopy_Click"},
      {"mnuZFile", "mnuZEditPaste", T::owner, "mnuEditPaste_Click"},
      {"mnuZFile", "mnuZEditDel", T::owner, "mnuEditDel_Click"},
      {"mnuZFile", "mnuZEditClear", T::owner, "mnuEditClear_Click"},
      {"mnuZFile", "mnuZFileOpen", T::owner, "mnuFileOpen_Click"},
      {"mnuZFile", "mnuZFileSave", T::owner, "mnuFileSave_Click"},
      {"mnuZFile", "mnuZFileSaveAs", T::owner, "mnuFileSaveAs_Click"},
      {"mnuZFile", "mnuZEditPrint", T::owner, "mnuEditPrint_Click"},
      {"mnuZFile", "mnuZFilePrint", T::owner, "mnuFilePrint_Click"},
      {"mnuZFile", "mnuZEditFont", T::owner, "mnuEditFont_Click"},
      {"mnuZFile", "mnuZFileQuit", T::owner, "mnuFileQuit_Click"},
      {"mnuXDS", "mnuXSaveUwagaki", T::owner, "mnuSaveUwagaki_Click"},
      {"mnuXDS", "mnuXSave1", T::owner, "mnuSave1_Click"},
      {"mnuXDS", "mnuXSearchText", T::owner, "mnuXSearchText_Click"},
      {"mnuXDS", "mnuXCut1", T::owner, "mnuCut1_Click"},
      {"mnuXDS", "mnuXCopy1", T::owner, "mnuCopy1_Click"},
      {"mnuXDS", "mnuXPaste1", T::owner, "mnuPaste1_Click"},
      {"mnuXDS", "mnuXInsertC1", T::owner, "mnuInsertC1_Click"},
      {"mnuXDS", "mnuXIC1", T::owner, "mnuIC1_Click"},
      {"mnuXDS", "mnuXIR1", T::owner, "mnuIR1_Click"},
      {"mnuXDS", "mnuXNewR1", T::owner, "mnuNewR1_Click"},
      {"mnuXDS", "mnuXDSR1", T::owner, "mnuDSR1_Click"},
      {"mnuXDS", "mnuXDSC1", T::owner, "mnuDSC1_Click"},
      {"mnuXDS", "mnuXCCP1", T::owner, "mnuCCP1_Click"},
      {"mnuXDS", "mnuXSort1", T::owner, "mnuSort1_Click"},
      {"mnuXDS", "mnuXSort2", T::owner, "mnuSort2_Click"},
      {"mnuXDS", "mnuXSort3", T::owner, "mnuSort3_Click"},
      {"mnuXDS", "mnuXPrint1", T::owner, "mnuPrint1_Click"},
      {"mnuXDS", "mnuXQuit1", T::owner, "mnuQuit1_Click"},
      {"mnuMsgWnd", "mnuMsgCut", T::messageWindow, "mnuEditCut"},
      {"mnuMsgWnd", "mnuMsgCopy", T::messageWindow, "mnuEditCopy"},
      {"mnuMsgWnd", "mnuMsgPaste", T::messageWindow, "mnuEditPaste"},
      {"mnuMsgWnd", "mnuMsgDel", T::messageWindow, "mnuEditDel"},
      {"mnuMsgWnd", "mnuMsgClear", T::messageWindow, "mnuEditClear"},
      {"mnuMsgWnd", "mnuMsgSave", T::holder, "mnuMsgSave"},
      {"mnuMsgWnd", "mnuMsgSaveAs", T::holder, "mnuMsgSaveAs"},
      {"mnuMsgWnd", "mnuMsgPrint", T::messageWindow, "mnuEditPrint"},
      {"mnuMsgWnd", "mnuMsgPrintAll", T::messageWindow, "mnuEditPrintAll"},
      {"mnuMsgWnd", "mnuMsgFont", T::messageWindow, "mnuEditFont"},
      {"mnuCommon", "mnuCommonDirSpec", T::holder, "respecifyCommonFolder"},
      {"mnuCommon", "mnuCommonUpdate", T::objectBrowser, "makeTree"},
      {"mnuTree", "mnuTreeOpenPrj", T::holder, "openTreeProject"},
      {"mnuTree", "mnuTreeExport", T::holder, "exportTreeProject"},
      {"mnuTree", "mnuTreeEdit", T::objectBrowser, "TrVwEditNode"},
      {"mnuTree", "mnuTreeCut", T::objectBrowser, "TrVwCutFolder"},
      {"mnuTree", "mnuTreePaste", T::objectBrowser, "TrVwPasteFolder"},
      {"mnuTree", "mnuTreePublication", T::objectBrowser, "TrVwPastePublication"},
      {"mnuTree", "mnuTreeDel", T::objectBrowser, "TrVwDelNode"},
      {"mnuTree", "mnuTreeName", T::objectBrowser, "TrVwChangeNodeName"},
      {"mnuTree", "mnuTreeNewFolder", T::objectBrowser, "TrVwAddFolder"},
      {"mnuTree", "mnuTreeHelp", T::objectBrowser, "TrVwHelp"},
      {"mnuEditColName", "mnuEditColNameEdit", T::owner, "mnuEditColNameEdit_Click"},
      {"mnuYOLE", "mnuYOpen", T::owner, "mnuOpen_Click"},
      {"mnuYOLE", "mnuYAddPlot", T::owner, "mnuAddPlot_Click"},
      {"mnuYOLE", "mnuYSave", T::owner, "mnuSave_Click"},
      {"mnuYOLE", "mnuYSaveAs", T::owner, "mnuSaveAs_Click"},
      {"mnuYOLE", "mnuYPrint", T::owner, "mnuPrint_Click"},
      {"mnuYOLE", "mnuYClose", T::owner, "mnuClose_Click"},
  };
  RecordingMenuOwner owner;
  shell::setPopUpMenuOwner(&owner);
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.menu) + " " + r.control);
    // Both records are emptied for each row, so a call left from the row before cannot pass for
    // this one.
    calls.clear();
    owner.calls.clear();
    shell::pickMenuItem(r.menu, r.control);
    if (r.target == T::owner) {
      EXPECT_TRUE(calls.empty());
      EXPECT_EQ(owner.calls, std::vector<std::string>{r.member});
    } else {
      EXPECT_TRUE(owner.calls.empty());
      // ASSERT, because calls[0] is read next and must exist. A failure here ends the whole test,
      // not just this row.
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].first, r.target);
      EXPECT_EQ(calls[0].second, r.member);
    }
  }
  // the menus' own titles and submenus call nothing
  calls.clear();
  // The last row, mnuYClose, goes to the owner, so its mnuClose_Click is still in this list.
  owner.calls.clear();
  shell::pickMenuItem("mnuXDS", "mnuXSort");
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(owner.calls.empty());
}

TEST_F(SharedMenus, OwnerItemsDoNothingWithoutAnOwnerOrOnceItIsGone) {
  shell::pickMenuItem("mnuZFile", "mnuZFileSave");  // no owner: nothing, no crash
  EXPECT_TRUE(calls.empty());
  {
    // The inner block ends the owner's life while it is registered. Its destruction must empty the
    // slot, or the pick after the block would go through a dangling pointer.
    RecordingMenuOwner owner;
    shell::setPopUpMenuOwner(&owner);
    EXPECT_EQ(shell::popUpMenuOwner(), &owner);
  }
  EXPECT_EQ(shell::popUpMenuOwner(), nullptr);
  shell::pickMenuItem("mnuEditColName", "mnuEditColNameEdit");
  EXPECT_TRUE(calls.empty());
  // a missing message-window or browser caller: nothing either
  shell::menuMemberCaller(T::messageWindow) = nullptr;
  // Clearing the map removes the names themselves, so the pick of mnuMsgSave has to cope with a
  // name that is not found, while mnuMsgCut meets an empty caller.
  shell::holderCommands().clear();
  shell::pickMenuItem("mnuMsgWnd", "mnuMsgCut");
  shell::pickMenuItem("mnuMsgWnd", "mnuMsgSave");
  EXPECT_TRUE(calls.empty());
}

TEST_F(SharedMenus, DesignStatesAndTheOpenersPreparation) {
  const auto& msg = shell::contextMenu("mnuMsgWnd");
  EXPECT_FALSE(msg.item("mnuMsgPaste").visible);
  EXPECT_EQ(msg.caption, "メッセージウィンドウ");
  EXPECT_EQ(shell::contextMenu("mnuWindowFile").item("mnuDataEdit").enabled, false);
  EXPECT_TRUE(shell::contextMenu("mnuWindowFile").item("mnuReportingFGForData").checked);
  EXPECT_EQ(shell::contextMenu("mnuXDS").item("mnuXCCP1").caption, "値設定(列）(&K)");
  EXPECT_EQ(shell::contextMenu("mnuTree").item("mnuTreePublication").caption, "共通へコピー");

  // a data sheet's text view: no open and no overwrite save
  shell::prepareTextMenu(false);
  // This refers to the live menu, so the checks after the second prepareTextMenu see its changes
  // without fetching the menu again.
  const auto& z = shell::contextMenu("mnuZFile");
  for (const char* c : {"mnuZFileOpen", "mnuZFileSave"}) EXPECT_FALSE(z.item(c).visible) << c;
  for (const char* c : {"mnuZFileSaveAs", "mnuZFilePrint", "mnuZFileQuit"}) {
    EXPECT_TRUE(z.item(c).visible) << c;
    EXPECT_TRUE(z.item(c).enabled) << c;
  }
  // the report window shows all five again
  shell::prepareTextMenu(true);
  for (const char* c : {"mnuZFileOpen", "mnuZFileSave"}) {
    EXPECT_TRUE(z.item(c).visible) << c;
    EXPECT_TRUE(z.item(c).enabled) << c;
  }
  shell::prepareGridMenu(false, false);
  const auto& x = shell::contextMenu("mnuXDS");
  // The save item stays in the menu and is only disabled, while mnuXCCP1 disappears together with
  // mnuXBarCCP.
  EXPECT_FALSE(x.item("mnuXSaveUwagaki").enabled);
  EXPECT_FALSE(x.item("mnuXCCP1").visible);
  EXPECT_FALSE(x.item("mnuXBarCCP").visible);
  EXPECT_TRUE(x.item("mnuXBar3").visible);
  shell::prepareGridMenu(true, true);
  EXPECT_TRUE(x.item("mnuXSaveUwagaki").enabled);
  EXPECT_TRUE(x.item("mnuXCCP1").visible);
}

TEST_F(SharedMenus, TickItemsOfTheDataFileMenuInvertThenPassTheState) {
  // -1 is neither state, so a handler that is not called cannot look like a passed 0. The item is
  // ticked by design; the pick turns the tick off first and then passes the new state, hence 0 and
  // not 1.
  int got = -1;
  // This takes the place of the fixture's recorder and refers to a local variable; TearDown
  // empties the slot once the test body has ended.
  shell::menuCommandHandler() = [&](const std::string& c, int arg) {
    if (c == "mnuIconSetReporting") got = arg;
  };
  shell::pickMenuItem("mnuWindowFile", "mnuReportingFGForData");
  EXPECT_EQ(got, 0);
  EXPECT_FALSE(shell::contextMenu("mnuWindowFile").item("mnuReportingFGForData").checked);
  // "完全削除" passes remove-completely
  int all = -1;
  shell::menuCommandHandler() = [&](const std::string& c, int arg) {
    if (c == "mnuIconDel") all = arg;
  };
  // Both delete items reach the same command, mnuIconDel, and differ only in the number: 1 from
  // mnuDataDeleteAll, 0 from mnuDataDelete.
  shell::pickMenuItem("mnuWindowFile", "mnuDataDeleteAll");
  EXPECT_EQ(all, 1);
  shell::pickMenuItem("mnuWindowFile", "mnuDataDelete");
  EXPECT_EQ(all, 0);
}

}  // namespace
