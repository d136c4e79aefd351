#pragma once
// How the canvas menu "プロジェクト" (mnuPrjFlow) of the main window is set
// before a flow window opens it on a right click.
struct CanvasMenuState {
  bool batchProgram = true;          // "バッチプログラム作成": shown and enabled
  bool optimisationItems = false;    // optimisation model and data: hidden and disabled
  bool sPlusItems = false;           // S-Script and S-object import: shown and enabled
  bool saveItems = false;            // "上書き保存（Ctrl-S）", "名前を付けて保存", "エクスポート" enabled
  bool serverItems = false;          // the two server items: shown and enabled
  bool externalDataEntry = false;    // the external-data entry and its separator shown
  bool closeWithoutSave = false;     // "プロジェクトを保存しないで終了" shown
  bool paste = false;                // paste enabled
};
