#include "nodeservers/sheetbridge/Module2.h"

#include <filesystem>
#include <optional>

#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "framework/modInfo.h"
#include "nodeservers/sheetbridge/Module1.h"
#include "nodeservers/sheetbridge/SheetBridgeState.h"
#include "nodeservers/sheetbridge/StepHelpers.h"
#include "nodeservers/sheetbridge/modCallScript.h"
#include "nodeservers/sheetbridge/modExcel.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/ScriptText.h"
#include "platform/automation/Automation.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::ObjectPtr;
using automation::Variant;

namespace sheetbridge {

namespace {

// The script that turns the input data-sheet files into CSV files, started
// when made, so that it runs while the spreadsheet starts and opens the
// workbook.  Its files go with it.
class InputScript {
 public:
  InputScript(int32_t n, const std::vector<std::string>& files) : csv_(static_cast<size_t>(n) + 1) {
    std::string text;
    for (int32_t i = 1; i <= n; ++i) {
      if (!platform::fileExists(files[i - 1])) {
        error_ = "入力 qdt ファイルを見つかりません。";
        return;
      }
      csv_[i] = makeTempPath(serverGlobals::systemTemp, ".csv");
      removeQuietly(csv_[i]);
      const std::string input = platform::localPath(files[i - 1]);
      const std::string copy = platform::tableCopyScript(input, "", csv_[i], "\r\n");
      if (copy.empty()) {
        error_ = platform::unscriptablePathText(input);
        return;
      }
      text += copy + "\r\n";
    }
    script_ = modInfo::getTempFileName();
    platform::writeFileBytes(script_, text);
    run_.start(script_, serverGlobals::systemCmd, serverGlobals::systemUserRoot, serverGlobals::maxWorkMemory);
  }
  InputScript(const InputScript&) = delete;
  InputScript& operator=(const InputScript&) = delete;
  ~InputScript() {
    run_.finish();
    for (const std::string& file : csv_)
      if (!file.empty()) removeQuietly(file);
    if (!script_.empty()) removeQuietly(script_);
  }

  // The CSV files (from index 1) once the script has ended; "" or the
  // error text.
  std::string finish() {
    if (!error_.empty()) return error_;
    run_.finish();
    for (size_t i = 1; i < csv_.size(); ++i)
      if (!platform::fileExists(csv_[i])) return "入力 qdt から csv への変換が失敗しました";
    return "";
  }
  const std::vector<std::string>& csv() const { return csv_; }

 private:
  std::string error_;
  std::vector<std::string> csv_;
  std::string script_;
  modCallScript::KbxScriptRun run_;
};

std::string copyInputSheets(InputScript& input, int32_t n, const std::vector<std::string>& names) {
  if (!modExcel::xlBook) return "";
  if (std::string err = input.finish(); !err.empty()) return err;
  return modExcel::copyCsvToSheets(n, input.csv(), names);
}

}  // namespace

std::string writeInputSheets(int32_t n, const std::vector<std::string>& names,
                             const std::vector<std::string>& files) {
  if (!modExcel::xlBook) return "";
  InputScript input(n, files);
  return copyInputSheets(input, n, names);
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
  // The input files are turned into CSV files while the workbook opens.
  std::optional<InputScript> input;
  if (nInput > 0) input.emplace(nInput, inputFiles);
  if (!modExcel::openWorkbook(workbook, false, false)) return false;
  ObjectPtr activeSheet, activeCell;
  platform::attempt([&] { activeSheet = automation::get(modExcel::xlApp, "ActiveSheet").toObject(); });
  platform::attempt([&] { activeCell = automation::get(modExcel::xlApp, "ActiveCell").toObject(); });
  const std::string fileName = fs::path(workbook).filename().string();
  if (nInput > 0) {
    prtMessage("「" + fileName + "」への出力...");
    if (std::string err = copyInputSheets(*input, nInput, inputNames); !err.empty()) {
      prtMessage("SheetBridge: " + err);
      return false;
    }
    input.reset();
  }
  if (!platform::trimSpace(macro).empty()) {
    prtMessage("「" + fileName + "」のマクロ（" + macro + "）の実行...");
    platform::attempt([&] {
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
  if (activeSheet) platform::attempt([&] { automation::call(activeSheet, "Activate"); });
  if (activeCell) platform::attempt([&] { automation::call(activeCell, "Activate"); });
  return true;
}

}  // namespace Module2
}  // namespace sheetbridge
