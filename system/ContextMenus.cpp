/*
 * Builds the context menus as trees of items, keeps them for the life of the process and sends a
 * picked item's command to its target. An opener first sets the shown, enabled and ticked flags by
 * menu and control name, then calls popMenu; the pick arrives in pickMenuItem. The flags live in
 * the one shared map, so they last from one opening to the next until they are set again or
 * resetContextMenus rebuilds the map. Handlers, the popper and holder commands are reached through
 * references to static objects that other parts fill in; while one is empty, its step does
 * nothing.
 */
#include "system/ContextMenus.h"

#include <stdexcept>

#include "system/PopUpMenuOwner.h"

namespace shell {
namespace {

// The base of the other builders. The target stays the flow window unless the item is passed
// through to().
MenuItem it(std::string control, std::string caption, std::string command = {}, int arg = 0) {
  MenuItem m;
  m.control = std::move(control);
  m.caption = std::move(caption);
  m.command = std::move(command);
  m.arg = arg;
  return m;
}
// A separator has no command, so picking it has no effect. It gets a control name where a menu may
// need to address it, as prepareGridMenu does with "mnuXBarCCP".
MenuItem sep(std::string control = {}) { return it(std::move(control), "-"); }
// The command stays empty, so only the children can run anything.
MenuItem sub(std::string control, std::string caption, std::vector<MenuItem> children) {
  MenuItem m = it(std::move(control), std::move(caption));
  m.children = std::move(children);
  return m;
}
// Starts ticked, so the first pick clears the tick and passes 0, and the second sets it and passes
// 1.
MenuItem tick(std::string control, std::string caption, std::string command) {
  MenuItem m = it(std::move(control), std::move(caption), std::move(command));
  m.tickItem = true;
  m.checked = true;
  return m;
}
// Takes the item by value and returns it, so it can wrap another builder inside an item list. The
// item stays in the tree, where setShown can still find and reveal it.
MenuItem hidden(MenuItem m) {
  m.visible = false;
  return m;
}
MenuItem disabled(MenuItem m) {
  m.enabled = false;
  return m;
}

// Returns a new list on each call, because the items appear twice: in a submenu of "mnuPrjFlow"
// and as the menu "mnuPrjIconEntry". The control names are the same in both, but the flags are
// separate, so a change in one menu does not reach the other.
std::vector<MenuItem> entryItems() {
  return {it("mnuPrjIconEntryFile", "ファイル", "mnuEntryFile"),
          it("mnuImportSObj", "S-オブジェクト", "mnuEntrySObj"),
          it("mnuPrjIconEntryServerCommonFile", "サーバー上の共有ファイル", "mnuEntryServerCommonFile"),
          sub("mnuPrjIconEntryDB", "データベース",
              {it("mnuPrjIconEntryDBAccess", "アクセス", "mnuEntryDBAccess"),
               it("mnuPrjIconEntryDBODBC", "ODBC", "mnuEntryDBODBC"),
               it("mnuPrjIconEntryDBDB2", "DB2", "mnuEntryDBDB2")})};
}

// Changes the target of this item alone; children it already has keep their own targets.
MenuItem to(MenuTarget target, MenuItem m) {
  m.target = target;
  return m;
}
// An item that calls the member of that name on the menu's owner window.
MenuItem own(std::string control, std::string caption, std::string member) {
  // The command holds a member name for callMenuMember, which gets no argument, so the item's arg
  // stays 0 and unused.
  return to(MenuTarget::owner, it(std::move(control), std::move(caption), std::move(member)));
}

// The menus of the pop-up menu holder.
template <class Add>
void addHolderMenus(Add& add) {
  // Sibling items may share a command and differ only in arg: both delete entries send
  // "mnuIconDel", with 0 for the delete that can be undone and 1 for the complete one. The handler
  // has to look at the argument to tell them apart.
  add("mnuWindowFile", "Windowsファイル",
      {it("mnuDataView", "データビュー", "mnuPrjIconDataTableView"),
       sub("mnuDataRR", "再取り込み",
           {it("mnuDataReRead", "同形式", "mnuPrjIconDataReRead", 0),
            it("mnuDataReReadByInput", "形式再指定", "mnuPrjIconDataReRead", 1)}),
       sep(), disabled(it("mnuDataEdit", "編集", "mnuIconDataEdit")),
       sub("mnuDataDeleteA", "削除",
           {it("mnuDataDelete", "削除（Undo可能)(Del)", "mnuIconDel", 0),
            it("mnuDataDeleteAll", "完全削除(Shift-Del)", "mnuIconDel", 1)}),
       it("mnuDataCopy", "コピー", "mnuPrjIconCopy"),
       sub("mnuDataSave", "保存",
           {it("mnuDataSaveBinary", "バイナリ形式", "mnuPrjIconFuncBinarySave"),
            it("mnuDataSaveText", "テキスト形式", "mnuIconSave"),
            it("mnuDataSaveSObj", "S-オブジェクトとして保存", "mnuPrjIconFuncResultAsSObj"),
            it("mnuDataSaveObjBrow", "オブジェクトブラウザへ保存", "mnuPrjIconFuncResultAsObjBrows")}),
       sep(), tick("mnuReportingFGForData", "レポーティング対象", "mnuIconSetReporting"),
       it("mnuDataMemo", "メモ設定", "mnuSetMemo", -1), it("mnuDataName", "名前設定", "mnuIconNameEdit")});
  // "mnuWakuDelete" is both a control name and a command. Lookups go by control name, so the
  // complete delete is found as "mnuWakuDeleteAll" although it sends the same command with 1.
  add("mnuWakuMenu", "wakuMenu",
      {it("mnuWakuCopy", "コピー", "mnuWakuCopy"),
       sub("mnuWakuDeleteT", "削除",
           {it("mnuWakuDelete", "削除（Undo可能）(Del)", "mnuWakuDelete", 0),
            it("mnuWakuDeleteAll", "完全削除(Shift-Del)", "mnuWakuDelete", 1)}),
       sep(), tick("mnuWakuReportingFG", "レポーティング対象", "mnuWakuReportingFG"), sep(),
       it("mnuWakuOneRow", "横方向整列", "mnuWakuOneRow"), it("mnuWakuOneCol", "縦方向整列", "mnuWakuOneCol")});
  // prepareTextMenu addresses five of these items by control name; renaming one here without
  // changing it there makes the lookup throw std::out_of_range.
  add("mnuZFile", "ファイル",
      {own("mnuZEditCut", "切り取り", "mnuEditCut_Click"), own("mnuZEditCopy", "コピー", "mnuEditCopy_Click"),
       own("mnuZEditPaste", "貼り付け", "mnuEditPaste_Click"), own("mnuZEditDel", "削除", "mnuEditDel_Click"),
       own("mnuZEditClear", "クリア", "mnuEditClear_Click"), sep("mnuZBar1"),
       own("mnuZFileOpen", "開く", "mnuFileOpen_Click"), own("mnuZFileSave", "上書き保存", "mnuFileSave_Click"),
       own("mnuZFileSaveAs", "名前をつけて保存", "mnuFileSaveAs_Click"), sep("mnuZBar2"),
       own("mnuZEditPrint", "選択された範囲の印刷", "mnuEditPrint_Click"),
       own("mnuZFilePrint", "全て印刷", "mnuFilePrint_Click"), own("mnuZEditFont", "フォント", "mnuEditFont_Click"),
       sep("mnuZBar3"), own("mnuZFileQuit", "終了", "mnuFileQuit_Click")});
  // The control names carry an X that most of the member names lack: "mnuXCut1" calls
  // "mnuCut1_Click", while "mnuXSearchText" calls "mnuXSearchText_Click". The owner sees the
  // member name, and the preparation code uses the control name.
  add("mnuXDS", "右クリックメニュー（非表示）",
      {own("mnuXSaveUwagaki", "上書き保存(&U)", "mnuSaveUwagaki_Click"),
       own("mnuXSave1", "名前付けて保存(&A)", "mnuSave1_Click"), sep("mnuXBar1"),
       own("mnuXSearchText", "検索(&B)", "mnuXSearchText_Click"), own("mnuXCut1", "切り取り(&T)", "mnuCut1_Click"),
       own("mnuXCopy1", "コピー(&C)", "mnuCopy1_Click"), own("mnuXPaste1", "貼り付け(&P)", "mnuPaste1_Click"),
       sep("mnuXBar2"), own("mnuXInsertC1", "列挿入(&I)", "mnuInsertC1_Click"),
       own("mnuXIC1", "列追加(&F)", "mnuIC1_Click"), own("mnuXIR1", "行挿入(&G)", "mnuIR1_Click"),
       own("mnuXNewR1", "行追加(&H)", "mnuNewR1_Click"), own("mnuXDSR1", "選択行削除(&M)", "mnuDSR1_Click"),
       own("mnuXDSC1", "選択列削除(&J)", "mnuDSC1_Click"), sep("mnuXBarCCP"),
       own("mnuXCCP1", "値設定(列）(&K)", "mnuCCP1_Click"), sep("mnuXBar3"),
       sub("mnuXSort", "ページ内ソート",
           {own("mnuXSort1", "昇順", "mnuSort1_Click"), own("mnuXSort2", "降順", "mnuSort2_Click"),
            own("mnuXSort3", "レコード並び順", "mnuSort3_Click")}),
       sep("mnuXBar4"), own("mnuXPrint1", "選択範囲印刷(&L)", "mnuPrint1_Click"), sep("mnuXBar5"),
       own("mnuXQuit1", "閉じる(&X)", "mnuQuit1_Click")});
  // Items made here reach the message window through menuMemberCaller, which passes the member
  // name alone.
  auto msg = [](std::string control, std::string caption, std::string member) {
    return to(MenuTarget::messageWindow, it(std::move(control), std::move(caption), std::move(member)));
  };
  // The two save items go to holderCommands instead of the message window, so they need their own
  // installed functions and work independently of the message window's caller.
  add("mnuMsgWnd", "メッセージウィンドウ",
      {msg("mnuMsgCut", "切り取り", "mnuEditCut"), msg("mnuMsgCopy", "コピー", "mnuEditCopy"),
       hidden(msg("mnuMsgPaste", "貼り付け", "mnuEditPaste")), sep(), msg("mnuMsgDel", "削除", "mnuEditDel"),
       msg("mnuMsgClear", "クリア", "mnuEditClear"), sep(),
       to(MenuTarget::holder, it("mnuMsgSave", "上書き保存", "mnuMsgSave")),
       to(MenuTarget::holder, it("mnuMsgSaveAs", "名前を付けて保存", "mnuMsgSaveAs")), sep(),
       msg("mnuMsgPrint", "選択された範囲の印刷", "mnuEditPrint"), msg("mnuMsgPrintAll", "全て印刷", "mnuEditPrintAll"),
       msg("mnuMsgFont", "フォント", "mnuEditFont")});
  // The two items have different targets: the folder setting runs as a holder command, while the
  // refresh calls "makeTree" on the object browser.
  add("mnuCommon", "共通Dir",
      {to(MenuTarget::holder, it("mnuCommonDirSpec", "共通フォルダの設定", "respecifyCommonFolder")),
       to(MenuTarget::objectBrowser, it("mnuCommonUpdate", "最新の情報に更新", "makeTree"))});
}

// The tree, column-name and graph-sheet menus of the main window.
template <class Add>
void addSharedMainMenus(Add& add) {
  // Like msg in addHolderMenus, but aimed at the object browser.
  auto tree = [](std::string control, std::string caption, std::string member) {
    return to(MenuTarget::objectBrowser, it(std::move(control), std::move(caption), std::move(member)));
  };
  // Opening and exporting a project are holder commands; the other items with a command call the
  // object browser's members.
  add("mnuTree", "Tree",
      {to(MenuTarget::holder, it("mnuTreeOpenPrj", "プロジェクトを開く", "openTreeProject")),
       to(MenuTarget::holder, it("mnuTreeExport", "プロジェクトのエクスポート", "exportTreeProject")),
       tree("mnuTreeEdit", "編集", "TrVwEditNode"), sep("mnuTreeBar1"),
       tree("mnuTreeCut", "切り取り", "TrVwCutFolder"), tree("mnuTreePaste", "貼り付け", "TrVwPasteFolder"),
       tree("mnuTreePublication", "共通へコピー", "TrVwPastePublication"), sep("mnuTreeBar2"),
       tree("mnuTreeDel", "削除", "TrVwDelNode"), tree("mnuTreeName", "名前の変更", "TrVwChangeNodeName"),
       sep("mnuTreeBar3"), tree("mnuTreeNewFolder", "フォルダの新規作成", "TrVwAddFolder"), sep("mnuTreeBar4"),
       tree("mnuTreeHelp", "ヘルプ", "TrVwHelp")});
  add("mnuEditColName", "列名変更メニュー(非表示)",
      {own("mnuEditColNameEdit", "列名変更", "mnuEditColNameEdit_Click")});
  add("mnuYOLE", "OLEmenu",
      {own("mnuYOpen", "S-PLUSへ", "mnuOpen_Click"), own("mnuYAddPlot", "追加描画", "mnuAddPlot_Click"),
       own("mnuYSave", "保存", "mnuSave_Click"), own("mnuYSaveAs", "名前付け保存", "mnuSaveAs_Click"),
       own("mnuYPrint", "印刷", "mnuPrint_Click"), own("mnuYClose", "閉じる", "mnuClose_Click")});
}

// Builds the whole set anew and touches no shared state, so it serves both the first use in
// contextMenus and resetContextMenus.
std::map<std::string, ContextMenu> makeMenus() {
  std::map<std::string, ContextMenu> m;
  auto add = [&](std::string name, std::string caption, std::vector<MenuItem> items) {
    // The name is copied and not moved because it is also the map key. Adding a second menu under
    // the same name would replace the first.
    m[name] = ContextMenu{name, std::move(caption), std::move(items)};
  };
  std::vector<MenuItem> memoItems;
  // Fifteen numbered slots, "mnuMemoItem1" to "mnuMemoItem15", with a dummy caption. They share
  // one command, and arg carries the slot number, counted from 1.
  for (int i = 1; i <= 15; ++i) {
    MenuItem x = it("mnuMemoItem" + std::to_string(i), "AAAA", "mnuMemoItem", i);
    // Ticked but not a tick item: a pick leaves the tick alone and passes the slot number, where a
    // tick item would pass 1 or 0 in its place.
    x.checked = true;
    memoItems.push_back(x);
  }
  std::vector<MenuItem> memo = {it("mnuEnvVarScrn", "環境変数設定画面", "mnuEnvVarScrn"), sep(),
                                it("mnuMemoNew", "新規メモ", "mnuMemoNew"), sep(),
                                it("mnuMemoDisp", "メモ表示", "mnuMemoDisp"),
                                it("mnuMemoUnDisp", "メモ非表示", "mnuMemoUnDisp"), sep("mnuMemoSep")};
  // The slots must be appended before the menu is added below, since the submenu takes a copy of
  // this list.
  memo.insert(memo.end(), memoItems.begin(), memoItems.end());
  add("mnuPrjFlow", "プロジェクト",
      {it("mnuPrjPrjNew", "プロジェクトの新規作成", "mnuProjNew"),
       it("mnuPrjPrjOpen", "プロジェクトを開く", "mnuProjOpen"),
       it("mnuPrjPrjDeleteEdit", "プロジェクトを保存しないで終了", "mnuPrjPrjDeleteEdit"), sep(),
       it("mnuPrjPrjSave", "上書き保存（Ctrl-S）", "mnuPrjFlowSaveCommon", 1),
       it("mnuPrjPrjSaveAs", "名前を付けて保存", "mnuPrjFlowSaveAs"),
       it("mnuReportingOption", "レポーティング", "mnuReportingOption"), sep(),
       it("mnuPrjFlowAligne", "アイコンの整列（等間隔）", "menuIconAligne"),
       it("mnuPrjPaste", "貼り付け(Ctrl-V)", "mnuPrjPaste"),
       it("mnuSearchScript", "検索(Ctrl-F)", "mnuScriptSearch"),
       sub("mnuPrjCreateIcon", "新規アイコン作成",
           {sub("mnuPrjIconEntry", "外部データ入力", entryItems()), sep(),
            it("mnuPrjCreateIconZeltoModel", "Sabrelモデル", "mnuCreateIconZeltoModel"),
            it("mnuPrjCreateIconZeltoData", "Sabrelデータ", "mnuCreateIconZeltoData"),
            sub("dummyScript", "スクリプト",
                {it("mnuPrjCreateIconScript", "KBX", "mnuCreateIconScript"),
                 it("mnuPrjCreateIconRScript", "R", "mnuCreateIconRScript"),
                 it("mnuPrjCreateIconSScript", "S", "mnuCreateIconSScript")}),
            sep(), it("mnuPrjCreateIconModule", "モジュール", "mnuPrjCreateIconModule"),
            it("mnuPrjCreateIconModuleIO", "モジュール入出力定義", "mnuCreateIconModuleIO"), sep(),
            it("mnuBatchRunIcon", "外部公開", "mnuBatchRunIcon")}),
       sub("mnuMemo", "環境変数＆メモ", memo), sep(),
       it("mnuPrjPrjRunAll", "全処理流れの実行", "mnuIconRunAll"),
       it("mnuPrjPrjClearResult", "全処理アイコンの結果削除", "mnuPrjFlowClearResult"), sep(),
       it("mnuPrjPrjImport", "インポート", "mnuProjImport"),
       sub("mnuPrjPrjExportP", "エクスポート",
           {it("mnuPrjPrjExport", "プロジェクト全体", "mnuPrjFlowExport"),
            it("mnuPrjPrjExportIcon", "アイコン定義", "mnuPrjFlowExportIcon")}),
       it("mnuPrjIconFuncMakeBatch", "バッチプログラム作成", "mnuBatchProc"), sep(),
       it("mnuPrjPrjClear", "全アイコン削除", "mnuPrjFlowClear"),
       it("mnuIconRemoveUndo", "元に戻す(Ctrl-Z)", "mnuIconRemoveUndo"), sep(),
       it("mnuPrjPrjQuit", "プロジェクトの終了", "mnuProjQuit")});

  // Five slots with their numbers as captions; all send "mnuOthersProcSub" and are told apart by
  // arg 1 to 5.
  std::vector<MenuItem> others;
  for (int i = 1; i <= 5; ++i)
    others.push_back(it("mnuOthersProcSub" + std::to_string(i), std::to_string(i), "mnuOthersProcSub", i));
  // Several separators are named here so that they can be shown or hidden with the items around
  // them. In the database submenu the ODBC and DB2 entries send the same command and differ only
  // in the argument, 51 or 68; the DB2 entry starts hidden. The two tick items pass their new
  // state in place of a fixed argument.
  add("mnuPrjIconFunc", "関数",
      {it("mnuPrjIconFuncRun", "実行", "mnuIconRun"), it("mnuPrjIconFuncReRun", "再実行", "mnuIconReRun"),
       it("mnuPrjIconFuncWebDiagramView", "関連性ダイアグラム表示", "mnuPrjIconWebDiagramView"),
       hidden(it("mnuObjectViewer", "オブジェクトビュー", "mnuObjectViewer")), sep("mnuPrjIconFuncBar0"),
       it("mnuPrjIconFuncTableView", "データビュー", "mnuPrjIconDataTableView"),
       it("mnuPrjIconFuncEdit", "編集", "mnuNodeEdit"),
       it("mnuPrjIconFuncProperty", "プロパティ", "mnuIconProperty"),
       it("mnuPrjIconFuncRemovePar", "パラメータの消去", "mnuIconRemovePar"),
       tick("mnuPrjIconFuncResult", "途中結果の保存", "mnuIconSetSaveResult"),
       it("mnuReSpecIOName", "入出力名再設定", "mnuReSpecIOName"),
       it("mnuMakeButton", "実行ボタン作成", "mnuMakeButtonInExcel"), sep("mnuPrjIconFuncBar1"),
       it("mnuPrjIconFuncSummary", "サマリ", "mnuFuncSummary"),
       tick("mnuReportingFG", "レポーティング対象", "mnuIconSetReporting"),
       sub("mnuPrjIconFuncSaveAAA", "結果の保存",
           {it("mnuPrjIconFuncBinarySave", "バイナリ形式", "mnuPrjIconFuncBinarySave"),
            it("mnuPrjIconFuncSave", "テキスト形式", "mnuIconSave"),
            it("mnuPrjIconFuncResultAsObjBrows", "オブジェクトブラウザへ保存", "mnuPrjIconFuncResultAsObjBrows"),
            it("mnuPrjIconFuncResultAsSObj", "S-オブジェクトとして保存", "mnuPrjIconFuncResultAsSObj"),
            sub("mnuPrjIconFuncResultAsDB", "データベースへ保存",
                {it("mnuPrjIconFuncResultAsDBAccess", "アクセス", "mnuPrjIconFuncResultAsDBAccess"),
                 it("mnuPrjIconFuncResultAsDBODBC", "ODBC", "mnuPrjIconFuncResultAsDBODBC", 51),
                 hidden(it("mnuPrjIconFuncResultAsDBDB2", "DB2", "mnuPrjIconFuncResultAsDBODBC", 68))}),
            sep(), it("mnuPrjIconFuncResultAsDataIcon", "データアイコン作成", "mnuPrjIconFuncResultAsDataIcon"),
            sep("spModelSave"), it("mnuSaveModel", "判別モデル", "mnuSaveModel"),
            it("mnuMakeAModelIcon", "判別モデルアイコン作成", "mnuMakeAModelIcon")}),
       it("mnuPrjIconFuncSaveZelto", "結果の保存", "mnuPrjIconFuncSaveZelto"),
       it("mnuPrjIconFuncZeltoModelSave", "モデルの保存", "mnuIconZeltoModelSave"),
       sub("mnuPrjIconFuncRule", "ルール出力",
           {it("mnuPrjIconFuncRuleTable", "ルールテーブルアイコン作成", "mnuIconSaveRuleTable"),
            it("mnuPrjIconFuncRuleCPP", "ルール（C++文法）出力", "mnuIconSaveRule")}),
       it("mnuPrjIconFuncPutServerCommon", "サーバ上の共有データにする", "mnuPrjIconDataPutServerCommon"),
       sep("mnuPrjIconFuncBar2"),
       sub("mnuPrjIconFuncDelT", "削除",
           {it("mnuPrjIconFuncDel", "削除（Undo可能)(Del)", "mnuIconDel", 0),
            it("mnuPrjIconFuncDelAll", "完全削除(Shift-Del)", "mnuIconDel", 1)}),
       it("mnuPrjIconFuncCopy", "コピー", "mnuPrjIconCopy"),
       sub("mnuPrjIconParamCopyF", "パラメータ取得",
           {it("mnuPrjIconParamFunCopy", "関数の入出力定義", "mnuPrjIconParamFunCopy"),
            it("mnuPrjIconParamCopy", "全パラメータ定義", "mnuPrjIconParamCopy", 0)}),
       sep("mnuPrjIconFuncBar3"), sub("mnuOthersProc", "その他", others), sep("sp300"),
       it("mnuPrjIconFuncHelp", "ヘルプ", "mnuIconHelp"),
       it("mnuPrjIconFuncMemo", "メモ設定", "mnuSetMemo", -1),
       it("mnuPrjIconFuncNameEdit", "名前設定", "mnuIconNameEdit"), sep("mnuPrjIconFuncSepa01"),
       it("mnuPrjIconFuncIOMatching", "入力マッチング変更", "mnuIconIOMatching"), sep("mnuPrjIconFuncBar4"),
       it("mnuPrjIconFuncNodeDefineCopy", "同名のアイコンに定義をコピー", "mnuIconNodeDefineCopy"),
       it("mnuPrjIconFuncNodeExternalTarget", "Excel連係の実行対象", "mnuIconNodeExternalTarget")});

  // Deleting is a single item here, with the argument 0 of the delete that can be undone; there is
  // no entry for the complete delete as in "mnuPrjIconFunc".
  add("mnuPrjIconData", "データ",
      {sub("mnuPrjIconDataChange", "データ変更(&C)",
           {it("mnuPrjIconDataChangeFile", "ファイル(&F)", "mnuIconChangeFile"),
            it("mnuPrjIconDataChangeObject", "オブジェクト(&O)", "mnuIconChangeObject")}),
       sep("mnuPrjIconDataBar0"), it("mnuPrjIconDataTableView", "データビュー", "mnuPrjIconDataTableView"),
       sep("mnuPrjIconDataBar2"), it("mnuPrjIconDataEdit", "編集(&E)", "mnuIconDataEdit"),
       it("mnuPrjIconDataDel", "削除(&D)", "mnuIconDel", 0), it("mnuPrjIconDataCopy", "コピー", "mnuPrjIconCopy"),
       it("mnuPrjIconDataPutServerCommon", "サーバ上の共有データにする", "mnuPrjIconDataPutServerCommon"), sep(),
       it("mnuPrjIconDataMemo", "メモ設定", "mnuSetMemo", -1),
       it("mnuPrjIconDataNameEdit", "名前設定", "mnuIconNameEdit"),
       hidden(it("mnuPrjIconDataHelp", "ヘルプ", "mnuIconHelp"))});

  add("mnuPrjIconEntry", "外部データ入力", entryItems());
  add("mnuBatchSubMenu", "BatchSubMenu",
      {it("mnuPrjIconBatchMemo", "メモ設定", "mnuSetMemo", -1),
       it("mnuPrjIconBatchNameEdit", "名前設定", "mnuIconNameEdit"), sep(),
       it("mnuPrjIconBatchDel", "削除", "mnuIconDel", 0)});
  add("mnuPrjIconAny", "Anything", {it("mnuPrjIconAnyDel", "削除", "mnuIconDel", 0)});
  add("mnuPrjArrow", "矢印", {it("mnuPrjArrowDel", "削除", "mnuArrowDel")});
  addHolderMenus(add);
  addSharedMainMenus(add);
  return m;
}

// Searches depth first and returns the first match, so a control name should be unique within its
// menu. Items without a name are passed over, so a search for "" finds nothing, but their children
// are still searched. The pointer leads into the tree and holds only as long as the tree is not
// rebuilt.
MenuItem* findIn(std::vector<MenuItem>& items, const std::string& control) {
  for (MenuItem& i : items) {
    if (!i.control.empty() && i.control == control) return &i;
    if (MenuItem* c = findIn(i.children, control)) return c;
  }
  return nullptr;
}

}  // namespace

MenuItem* ContextMenu::find(const std::string& control) { return findIn(items, control); }

// For callers that rely on the item being there: a mistyped name fails at once, with the menu and
// the control in the message. Use find when the item may be absent.
MenuItem& ContextMenu::item(const std::string& control) {
  if (MenuItem* i = find(control)) return *i;
  throw std::out_of_range("menu " + name + " has no item " + control);
}

const MenuItem& ContextMenu::item(const std::string& control) const {
  // Casting const away is harmless here because the other overload only searches; the result is
  // const again for the caller.
  return const_cast<ContextMenu*>(this)->item(control);
}

std::map<std::string, ContextMenu>& contextMenus() {
  // Built at the first call; every later call returns the same map, including the flags set in the
  // meantime.
  static std::map<std::string, ContextMenu> menus = makeMenus();
  return menus;
}

// at() throws std::out_of_range for an unknown menu, where operator[] would quietly add an empty
// one.
ContextMenu& contextMenu(const std::string& name) { return contextMenus().at(name); }

// Replaces every menu, so references and pointers to menus or items obtained earlier must not be
// used afterwards.
void resetContextMenus() { contextMenus() = makeMenus(); }

// Sets the flag of this one item; children of a submenu keep their own. Throws when the menu or
// the control does not exist, as do the next two functions.
void setShown(const std::string& menu, const std::string& control, bool shown) {
  contextMenu(menu).item(control).visible = shown;
}
void setEnabled(const std::string& menu, const std::string& control, bool enabled) {
  contextMenu(menu).item(control).enabled = enabled;
}
void setChecked(const std::string& menu, const std::string& control, bool checked) {
  contextMenu(menu).item(control).checked = checked;
}

// Returned by reference so that the installer can assign to it; assigning an empty function
// uninstalls the handler.
MenuCommandHandler& menuCommandHandler() {
  static MenuCommandHandler handler;
  return handler;
}

// Looks at neither visible nor enabled, so a caller can run an item that the pop-up would not
// offer.
void pickMenuItem(const std::string& menu, const std::string& control) {
  MenuItem& i = contextMenu(menu).item(control);
  int arg = i.arg;
  if (i.tickItem) {
    // The tick changes before the command goes out, so the receiver gets the new state, and it
    // stays changed even when no handler is installed. For a ticked "mnuReportingFG" the pick
    // passes 0; the stored arg is not altered.
    i.checked = !i.checked;
    arg = i.checked ? 1 : 0;
  }
  if (i.command.empty()) return;
  switch (i.target) {
    case MenuTarget::flow:
      // The test is needed because calling an empty std::function throws std::bad_function_call.
      if (auto& h = menuCommandHandler()) h(i.command, arg);
      return;
    case MenuTarget::owner:
      if (PopUpMenuOwner* o = popUpMenuOwner()) o->callMenuMember(i.command);
      return;
    case MenuTarget::holder:
      // find() keeps an unknown command from being added to the map, and the second test covers an
      // entry whose function is empty.
      if (auto c = holderCommands().find(i.command); c != holderCommands().end() && c->second) c->second();
      return;
    // Covers the message window and the object browser; as with the owner, only the member name is
    // passed on.
    default:
      if (auto& c = menuMemberCaller(i.target)) c(i.command);
  }
}

std::map<std::string, std::function<void()>>& holderCommands() {
  // Starts empty; a command does nothing until a part has stored a function under its name.
  static std::map<std::string, std::function<void()>> commands;
  return commands;
}

MenuMemberCaller& menuMemberCaller(MenuTarget target) {
  static std::map<MenuTarget, MenuMemberCaller> callers;
  // operator[] adds an empty caller at the first request for a target, so the same call serves
  // installing and looking up. References into a std::map survive later insertions.
  return callers[target];
}

MenuPopper& menuPopper() {
  static MenuPopper popper;
  return popper;
}

void popMenu(const std::string& menu) {
  // The flags must be set before this call, as nothing here prepares the menu.
  if (auto& p = menuPopper()) p(menu);
}

// Different windows share this menu, so each opener sets both flags either way; otherwise a report
// window would inherit the hidden open and save items of a data sheet opened before it. The
// editing items and the font item are left as they are.
void prepareTextMenu(bool withOpenAndSave) {
  for (const char* c : {"mnuZFileOpen", "mnuZFileSave"}) {
    setShown("mnuZFile", c, withOpenAndSave);
    setEnabled("mnuZFile", c, withOpenAndSave);
  }
  for (const char* c : {"mnuZFileSaveAs", "mnuZFilePrint", "mnuZFileQuit"}) {
    setShown("mnuZFile", c, true);
    setEnabled("mnuZFile", c, true);
  }
}

// Overwrite save is only greyed out and stays in view. The column value item is hidden together
// with "mnuXBarCCP", the separator above it; otherwise that one and "mnuXBar3" would stand next to
// each other.
void prepareGridMenu(bool canOverwrite, bool columnValueItem) {
  setEnabled("mnuXDS", "mnuXSaveUwagaki", canOverwrite);
  setShown("mnuXDS", "mnuXCCP1", columnValueItem);
  setShown("mnuXDS", "mnuXBarCCP", columnValueItem);
}

}  // namespace shell
