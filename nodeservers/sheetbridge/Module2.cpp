/*
 * Runs a spreadsheet-link node on the workbook that modExcel holds open. Input files are put into
 * their sheets, then the macro runs, then the output sheets are converted through Module1; this
 * order lets the macro work on the new inputs and the outputs show its results. The input and
 * output steps return an error text, which is printed and ends the run with false. The workbook is
 * not closed here.
 */
#include "nodeservers/sheetbridge/Module2.h"

#include <filesystem>

#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "nodeservers/sheetbridge/InputTable.h"
#include "nodeservers/sheetbridge/Module1.h"
#include "nodeservers/sheetbridge/SheetBridgeState.h"
#include "nodeservers/sheetbridge/StepHelpers.h"
#include "nodeservers/sheetbridge/modExcel.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::ObjectPtr;
using automation::Variant;

namespace sheetbridge {

std::string writeInputSheets(int32_t n, const std::vector<std::string>& names, const std::vector<std::string>& files) {
  // With no workbook open nothing is written, and the "" returned counts as success.
  if (!modExcel::xlBook) return "";
  // systemTemp takes over when the user root is empty.
  const std::string& root =
      !serverGlobals::systemUserRoot.empty() ? serverGlobals::systemUserRoot : serverGlobals::systemTemp;
  for (int32_t i = 1; i <= n; ++i) {
    const std::string& file = files[static_cast<size_t>(i - 1)];
    if (!platform::fileExists(file)) return "入力 qdt ファイルを見つかりません。";
    InputTable table;
    if (!table.read(platform::localPath(file), serverGlobals::maxWorkMemory, root))
      return "入力 qdt ファイル(" + file + ")を読み込めません";
    if (std::string err = modExcel::putTableInSheet(table, names[static_cast<size_t>(i)]); !err.empty()) return err;
  }
  // Reached only when all n tables are in their sheets; an error above returns without it.
  modExcel::finishInputSheets();
  return "";
}

namespace Module2 {

bool runSpreadsheet(int32_t nOutput, const std::vector<std::string>& outputNames,
                    const std::vector<std::string>& outputFiles, int32_t nInput,
                    const std::vector<std::string>& inputNames, const std::vector<std::string>& inputFiles,
                    const std::string& macro, const std::string& workbook) {
  prtMessage("Excel を取得する...");
  if (!platform::fileExists(workbook)) {
    prtMessage("SheetBridge: Excelファイル（\"" + workbook + "\"）を見つかりませんでした。");
    return false;
  }
  if (!modExcel::openWorkbook(workbook, false, false)) return false;
  ObjectPtr activeSheet, activeCell;
  // Noted before the inputs and the macro can move the selection. A pointer that stays empty is
  // skipped when the selection is restored at the end.
  platform::attempt([&] { activeSheet = automation::get(modExcel::xlApp, "ActiveSheet").toObject(); });
  platform::attempt([&] { activeCell = automation::get(modExcel::xlApp, "ActiveCell").toObject(); });
  const std::string fileName = fs::path(workbook).filename().string();
  if (nInput > 0) {
    prtMessage("「" + fileName + "」への出力...");
    if (std::string err = writeInputSheets(nInput, inputNames, inputFiles); !err.empty()) {
      prtMessage("SheetBridge: " + err);
      return false;
    }
  }
  if (!platform::trimSpace(macro).empty()) {
    prtMessage("「" + fileName + "」のマクロ（" + macro + "）の実行...");
    platform::attempt([&] {
      // The workbook's name is put in front, as in "Book1.xls!Main", so that a macro of the same
      // name in another open workbook is not the one meant. What the macro returns is not looked
      // at.
      const std::string book = automation::get(modExcel::xlBook, "Name").toString();
      automation::call(modExcel::xlApp, "Run", Args{Variant(book + "!" + macro)});
    });
  }
  if (nOutput > 0) {
    prtMessage("「" + fileName + "」からの入力...");
    if (std::string err = Module1::readOutputSheets(nOutput, outputNames, outputFiles); !err.empty()) {
      prtMessage("SheetBridge: " + err);
      return false;
    }
  }
  // The sheet comes before the cell, because Excel activates a cell only on the active sheet.
  if (activeSheet) platform::attempt([&] { automation::call(activeSheet, "Activate"); });
  if (activeCell) platform::attempt([&] { automation::call(activeCell, "Activate"); });
  return true;
}

}  // namespace Module2
}  // namespace sheetbridge
