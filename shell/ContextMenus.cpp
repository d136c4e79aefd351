/*
 * Builds a tree of items for each context menu, keeps the trees in one map shared by the whole
 * process, and turns a pick into a command call. makeMenus puts the trees together from small
 * helpers; contextMenus runs it on first use and resetContextMenus runs it again. A lookup goes by
 * menu name first and then by control name through the tree. States changed by the setters stay in
 * the shared map until they are set again or the menus are reset, so code that prepares a menu has
 * to set each state it depends on.
 */
#include "shell/ContextMenus.h"

#include <stdexcept>

namespace shell {
namespace {

MenuItem it(std::string control, std::string caption, std::string command = {}, int arg = 0) {
  MenuItem m;
  m.control = std::move(control);
  m.caption = std::move(caption);
  m.command = std::move(command);
  m.arg = arg;
  return m;
}
// A separator needs a control name only if it is to be looked up later, for example to hide it
// together with the items next to it.
MenuItem sep(std::string control = {}) { return it(std::move(control), "-"); }
// A submenu gets no command of its own, so pickMenuItem stops at the empty command when given one.
MenuItem sub(std::string control, std::string caption, std::vector<MenuItem> children) {
  MenuItem m = it(std::move(control), std::move(caption));
  m.children = std::move(children);
  return m;
}
// Tick items start ticked, so the first pick unticks them and sends 0. The default arg of 0 is not
// used for them, because pickMenuItem passes the tick instead.
MenuItem tick(std::string control, std::string caption, std::string command) {
  MenuItem m = it(std::move(control), std::move(caption), std::move(command));
  m.tickItem = true;
  m.checked = true;
  return m;
}
// Takes the item by value and returns the changed copy, so that it can wrap an it(...) call inside
// a menu's initializer list. The item stays in the tree, and setShown can bring it back.
MenuItem hidden(MenuItem m) {
  m.visible = false;
  return m;
}
MenuItem disabled(MenuItem m) {
  m.enabled = false;
  return m;
}

// Used twice, as a submenu of mnuPrjFlow and as the whole of mnuPrjIconEntry. Each call makes
// separate items, so the same control name exists in both menus and hiding it in one leaves the
// other as it was.
std::vector<MenuItem> entryItems() {
  return {it("mnuPrjIconEntryFile", "ファイル", "mnuEntryFile"),
          it("mnuImportSObj", "S-オブジェクト", "mnuEntrySObj"),
          it("mnuPrjIconEntryServerCommonFile", "サーバー上の共有ファイル", "mnuEntryServerCommonFile"),
          sub("mnuPrjIconEntryDB", "データベース",
              {it("mnuPrjIconEntryDBAccess", "アクセス", "mnuEntryDBAccess"),
               it("mnuPrjIconEntryDBODBC", "ODBC", "mnuEntryDBODBC"),
               it("mnuPrjIconEntryDBDB2", "DB2", "mnuEntryDBDB2")})};
}

std::map<std::string, ContextMenu> makeMenus() {
  std::map<std::string, ContextMenu> m;
  // The map key and the menu's own name must agree, as lookups use the key and error texts use the
  // name. The name is copied rather than moved because it is needed for both.
  auto add = [&](std::string name, std::string caption, std::vector<MenuItem> items) {
    m[name] = ContextMenu{name, std::move(caption), std::move(items)};
  };
  std::vector<MenuItem> memoItems;
  // Fifteen numbered entries share one command and are told apart by arg: picking mnuMemoItem3
  // sends mnuMemoItem with 3. They are checked but are not tick items, so a pick leaves the tick
  // alone and sends the number.
  for (int i = 1; i <= 15; ++i) {
    MenuItem x = it("mnuMemoItem" + std::to_string(i), "AAAA", "mnuMemoItem", i);
    x.checked = true;
    memoItems.push_back(x);
  }
  // The list ends with a separator so that the numbered entries appended next stand apart from the
  // fixed ones.
  std::vector<MenuItem> memo = {it("mnuEnvVarScrn", "環境変数設定画面", "mnuEnvVarScrn"), sep(),
                                it("mnuMemoNew", "新規メモ", "mnuMemoNew"), sep(),
                                it("mnuMemoDisp", "メモ表示", "mnuMemoDisp"),
                                it("mnuMemoUnDisp", "メモ非表示", "mnuMemoUnDisp"), sep()};
  memo.insert(memo.end(), memoItems.begin(), memoItems.end());
  // An item's control name serves lookups, while its command is what the handler receives, and the
  // two often differ: mnuPrjPrjNew sends mnuProjNew. Renaming a control affects the code that sets
  // its state; renaming a command affects the handler.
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

  // Five entries captioned "1" to "5", each passing its own number with the same command.
  std::vector<MenuItem> others;
  for (int i = 1; i <= 5; ++i)
    others.push_back(it("mnuOthersProcSub" + std::to_string(i), std::to_string(i), "mnuOthersProcSub", i));
  // Several items here share a command and differ only in arg, which the handler has to tell
  // apart: mnuPrjIconFuncDel sends mnuIconDel with 0 and mnuPrjIconFuncDelAll sends it with 1. In
  // the same way the ODBC and DB2 items both send mnuPrjIconFuncResultAsDBODBC, with 51 and 68.
  // The DB2 item and mnuObjectViewer start hidden and need setShown before they can appear.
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

  // An ampersand in a caption marks the letter after it as the keyboard shortcut within the menu,
  // so "(&C)" is shown as (C). The help item starts hidden.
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

  // The edit item starts disabled and needs setEnabled before it can be used. The reporting tick
  // has its own control name but sends mnuIconSetReporting, the same command as mnuReportingFG in
  // the function menu. The two ticks are stored separately, so setting one does not change the
  // other.
  add("mnuWindowFile", "Windowsファイル",
      {it("mnuWindowFileTableView", "データビュー", "mnuPrjIconDataTableView"),
       sub("mnuWindowFileReRead", "再取り込み",
           {it("mnuWindowFileReReadSame", "同形式", "mnuPrjIconDataReRead", 0),
            it("mnuWindowFileReReadAsk", "形式再指定", "mnuPrjIconDataReRead", 1)}),
       sep(), disabled(it("mnuWindowFileEdit", "編集", "mnuIconDataEdit")),
       sub("mnuWindowFileDelT", "削除",
           {it("mnuWindowFileDel", "削除（Undo可能)(Del)", "mnuIconDel", 0),
            it("mnuWindowFileDelAll", "完全削除(Shift-Del)", "mnuIconDel", 1)}),
       it("mnuWindowFileCopy", "コピー", "mnuPrjIconCopy"),
       sub("mnuWindowFileSave", "保存",
           {it("mnuWindowFileBinarySave", "バイナリ形式", "mnuPrjIconFuncBinarySave"),
            it("mnuWindowFileTextSave", "テキスト形式", "mnuIconSave"),
            it("mnuWindowFileResultAsSObj", "S-オブジェクトとして保存", "mnuPrjIconFuncResultAsSObj"),
            it("mnuWindowFileResultAsObjBrows", "オブジェクトブラウザへ保存", "mnuPrjIconFuncResultAsObjBrows")}),
       sep(), tick("mnuReportingFGForData", "レポーティング対象", "mnuIconSetReporting"),
       it("mnuWindowFileMemo", "メモ設定", "mnuSetMemo", -1),
       it("mnuWindowFileNameEdit", "名前設定", "mnuIconNameEdit")});

  add("mnuPrjIconEntry", "外部データ入力", entryItems());
  add("mnuBatchSubMenu", "BatchSubMenu",
      {it("mnuPrjIconBatchMemo", "メモ設定", "mnuSetMemo", -1),
       it("mnuPrjIconBatchNameEdit", "名前設定", "mnuIconNameEdit"), sep(),
       it("mnuPrjIconBatchDel", "削除", "mnuIconDel", 0)});
  add("mnuPrjIconAny", "Anything", {it("mnuPrjIconAnyDel", "削除", "mnuIconDel", 0)});
  add("mnuPrjArrow", "矢印", {it("mnuPrjArrowDel", "削除", "mnuArrowDel")});
  // The frame tick and the two delete items follow the same pattern as in the icon menus but send
  // commands of their own: mnuWakuDelete comes with 0 for the undoable kind and 1 for the complete
  // one.
  add("mnuWakuMenu", "Waku",
      {it("mnuWakuCopy", "コピー", "mnuWakuCopy"),
       sub("mnuWakuDel", "削除",
           {it("mnuWakuDelete", "削除（Undo可能）(Del)", "mnuWakuDelete", 0),
            it("mnuWakuDeleteAll", "完全削除(Shift-Del)", "mnuWakuDelete", 1)}),
       tick("mnuWakuReportingFG", "レポーティング対象", "mnuWakuReportingFG"),
       it("mnuWakuOneRow", "横方向整列", "mnuWakuOneRow"), it("mnuWakuOneCol", "縦方向整列", "mnuWakuOneCol")});
  return m;
}

// Searches depth first, testing an item before its children, and the first match wins, so a
// control name should be unique within its menu. Unnamed separators are skipped and cannot match
// even an empty name. The pointer leads into the menu's own vectors and holds only while these are
// not rebuilt.
MenuItem* findIn(std::vector<MenuItem>& items, const std::string& control) {
  for (MenuItem& i : items) {
    if (!i.control.empty() && i.control == control) return &i;
    if (MenuItem* c = findIn(i.children, control)) return c;
  }
  return nullptr;
}

}  // namespace

// The form for callers that can cope with a missing item: it returns null where item() throws.
MenuItem* ContextMenu::find(const std::string& control) { return findIn(items, control); }

MenuItem& ContextMenu::item(const std::string& control) {
  if (MenuItem* i = find(control)) return *i;
  throw std::out_of_range("menu " + name + " has no item " + control);
}

const MenuItem& ContextMenu::item(const std::string& control) const {
  // The cast lets both overloads share one search. Nothing is written on the way, and the result
  // is handed out as const again.
  return const_cast<ContextMenu*>(this)->item(control);
}

std::map<std::string, ContextMenu>& contextMenus() {
  static std::map<std::string, ContextMenu> menus = makeMenus();
  return menus;
}

// at() throws std::out_of_range for an unknown menu, where operator[] would quietly add an empty
// one.
ContextMenu& contextMenu(const std::string& name) { return contextMenus().at(name); }

// Replaces each tree, so references and pointers to menus or items taken before this call must not
// be used after it.
void resetContextMenus() { contextMenus() = makeMenus(); }

// Changes the flag of this one item; the children of a submenu keep their own. Like the two
// setters below, it throws if the menu or the control is unknown, so a misspelt name shows up at
// once.
void setShown(const std::string& menu, const std::string& control, bool shown) {
  contextMenu(menu).item(control).visible = shown;
}
void setEnabled(const std::string& menu, const std::string& control, bool enabled) {
  contextMenu(menu).item(control).enabled = enabled;
}
// Sets the tick without sending the item's command, so a menu can be brought into line with the
// current state without triggering anything.
void setChecked(const std::string& menu, const std::string& control, bool checked) {
  contextMenu(menu).item(control).checked = checked;
}

// Returned by reference so that the handler is installed by assigning to the result. Until then it
// is an empty function, which pickMenuItem tests for.
MenuCommandHandler& menuCommandHandler() {
  static MenuCommandHandler handler;
  return handler;
}

void pickMenuItem(const std::string& menu, const std::string& control) {
  MenuItem& i = contextMenu(menu).item(control);
  int arg = i.arg;
  if (i.tickItem) {
    // The tick is inverted before the command goes out, so a handler that reads the menu sees the
    // same state it is passed. mnuReportingFG starts ticked: the first pick sends 0, the second 1.
    i.checked = !i.checked;
    arg = i.checked ? 1 : 0;
  }
  if (i.command.empty()) return;
  if (auto& h = menuCommandHandler()) h(i.command, arg);
}

MenuPopper& menuPopper() {
  static MenuPopper popper;
  return popper;
}

// Only the menu's name is passed on, so visibility, enabled states and ticks have to be in place
// before this call. With no popper installed nothing happens.
void popMenu(const std::string& menu) {
  if (auto& p = menuPopper()) p(menu);
}

}  // namespace shell
