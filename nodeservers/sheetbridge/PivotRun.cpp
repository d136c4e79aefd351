/*
 * Builds a pivot table in a workbook from a node's checked items. runPivot writes a script that
 * summarises the input table by its keys into a CSV file, then passes that file and a field
 * request to writePivotWorkbook, which loads it into a sheet and has an add-in macro build the
 * table. summaryScript and pivotRequest work from the same PivotItems, and their layout, keys
 * first and data items after them, must stay the same in both. The workbook and application are
 * shared through modExcel.
 */
#include "nodeservers/sheetbridge/PivotRun.h"

#include <filesystem>

#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "framework/modInfo.h"
#include "nodeservers/sheetbridge/SheetBridgeState.h"
#include "nodeservers/sheetbridge/StepHelpers.h"
#include "nodeservers/sheetbridge/modCallScript.h"
#include "nodeservers/sheetbridge/modExcel.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/ScriptText.h"
#include "platform/automation/Automation.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::Variant;

namespace sheetbridge::pivot {

namespace {

// The field name that the pivot request uses for the count item, in place of its text in the grid.
constexpr const char* kCountColumn = "キー毎件数";

bool isCount(const std::string& dataItem) { return dataItem == kCountItem; }

std::string joinedRunItems(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
  return out;
}

// Copies without a check: from + count must not go beyond the end of all.
std::vector<std::string> keyItems(const PivotItems& items, int from, int count) {
  return {items.all.begin() + from, items.all.begin() + from + count};
}

}  // namespace

std::string summaryScript(const PivotItems& items, const std::string& input, bool readInput,
                          const std::string& csvPath, int32_t memory) {
  const int32_t keys = items.keyCount();
  const std::vector<std::string> keyList = keyItems(items, 0, keys);
  std::string targets;
  // With the count item alone there is no data column to summarise, so the first key column stands
  // in as the target.
  if (items.data.size() == 1 && isCount(items.data[0])) {
    targets = keyList.empty() ? std::string() : keyList[0];
  } else {
    std::vector<std::string> columns;
    for (const auto& d : items.data)
      if (!isCount(d)) columns.push_back(d);
    // A column chosen with two aggregates is listed twice, since data has one entry per item.
    targets = joinedRunItems(columns);
  }
  std::vector<std::string> content;
  // Data items are picked from the summary by quoted name, the count by its bare column number
  // directly after the keys: with three keys that is 4.
  for (size_t k = 0; k < items.data.size(); ++k)
    content.push_back(isCount(items.data[k]) ? std::to_string(keys + 1) : platform::scriptText(items.all[keys + k]));

  std::string s;
  auto line = [&s](const std::string& text) { s += text + "\r\n"; };
  // Without this line the script relies on the run to supply a from the input handles.
  if (readInput) line("a=read_file(" + platform::scriptText(input) + ");");
  line("sys_proc_opt(1,\"集計キー列名\"," + platform::scriptText(joinedRunItems(keyList)) + ");");
  line("sys_proc_opt(1,\"集計対象列名\"," + platform::scriptText(targets) + ");");
  line("sys_proc(1,a,?b); //集計");
  // Selects the key columns by position: with three keys the text is "b({1:3})".
  line("keyCol=b({1:" + std::to_string(keys) + "});");
  line("contentCol=b(" + joinedRunItems(content) + ");");
  line("b=cbind(keyCol,contentCol);");
  line("dump_to_file(b," + platform::scriptText(csvPath) + ");");
  // From here on the text is fixed apart from the memory limit. AAA and BBB are written literally;
  // the real column names are in the sys_proc_opt lines above.
  line("##======== Parameter for Process Icon ========");
  line("## Summary");
  line("function=集計");
  line("key=1");
  line("icon_name=集計");
  line("memo=集計");
  line("集計方法=サマリ");
  line("サマリ項目=合計,平均,最大,最小,積,分散,標準偏差,項目数,中央値,件数");
  line("集計キー列名=AAA");
  line("集計対象列名=BBB");
  line("結果形式=リスト");
  line("input_qdt_file=");
  line("max_memory=" + std::to_string(memory));
  line("input=");
  return s;
}

PivotRequest pivotRequest(const PivotItems& items) {
  PivotRequest r;
  const int32_t keys = items.keyCount();
  r.columns = keys + static_cast<int32_t>(items.data.size());
  // Runs on across the three lists, which must be visited in the order of all. Counts {2, 1, 0}
  // give items 0 and 1 to the rows, item 2 to the columns and none to the pages.
  int at = 0;
  for (auto* list : {&r.rowFields, &r.columnFields, &r.pageFields}) {
    const int n = items.counts[list == &r.rowFields ? 0 : list == &r.columnFields ? 1 : 2];
    for (int i = 0; i < n; ++i) list->push_back(items.all[at++] + ".Key");
  }
  // Added after the node's own row fields, so it is the last of them.
  r.rowFields.push_back("データ");
  // Keeps the page list from being empty; the macro receives this marker text when no page field
  // was chosen.
  if (r.pageFields.empty()) r.pageFields.push_back("===ThisIsNull===");
  for (size_t k = 0; k < items.data.size(); ++k)
    r.dataFields.push_back(isCount(items.data[k]) ? kCountColumn : items.all[keys + k]);
  return r;
}

bool runPivot(const PivotItems& items, const std::string& workbook, bool openWorkbook) {
  const std::string script = modInfo::getTempFileName();
  const std::string csv = modInfo::getTempFileName() + ".csv";
  // Only the first input is used; an empty list counts as no file name and handle 0.
  const std::string input = nodeIO.inputFiles.empty() ? std::string() : nodeIO.inputFiles[0];
  const int32_t handle = nodeIO.inputDsp.empty() ? 0 : nodeIO.inputDsp[0];
  // The table a comes from the input's data-sheet file whenever it is there.
  const bool readInput = handle == 0 || platform::fileExists(input);
  // A text with a line end cannot stand in the summary script.
  for (const std::string& text : items.all)
    if (!platform::fitsScriptText(text)) {
      // Checked before anything is written, so a rejected name leaves neither script nor CSV file
      // behind.
      prtMessage("MakePivot:列名(" + text + ")に改行が含まれているため集計できません");
      return false;
    }
  if (!platform::fitsScriptText(input)) {
    prtMessage("MakePivot:" + platform::unscriptablePathText(input));
    return false;
  }
  platform::writeFileBytes(script, summaryScript(items, platform::toSlashPath(input), readInput,
                                                 platform::toSlashPath(csv), serverGlobals::maxWorkMemory));
  // A copy receives whatever the run writes back, so the handles in nodeIO stay as they are.
  std::vector<int32_t> outHandles = nodeIO.outputDsp;
  modOthers::runExprEval(0, 0, script, "", nodeIO.inputDsp, outHandles, "SheetBridge");
  std::error_code ec;
  // Success is judged by the CSV file alone: a missing or empty one means that the summary failed.
  if (!platform::fileExists(csv) || fs::file_size(csv, ec) == 0) {
    prtMessage("MakePivot:元テーブル作成失敗");
    return false;
  }
  return writePivotWorkbook(workbook, csv, pivotRequest(items), openWorkbook);
}

bool writePivotWorkbook(const std::string& workbook, const std::string& csvPath, const PivotRequest& request,
                        bool openWorkbook) {
  bool prepared = false;
  std::string reason;
  try {
    // A false result and an exception both end in failure, but only the exception brings a reason
    // to print.
    prepared = modExcel::prepareSheetFromCsv(workbook, csvPath, request.sheet, false, true);
  } catch (const std::exception& e) {
    reason = e.what();
  }
  if (!prepared) {
    platform::attempt([] { modExcel::closeWorkbook(); });
    // The spreadsheet's reason first, the failure last.
    if (!reason.empty()) prtMessage("MakePivot:" + reason);
    prtMessage("MakePivot:Excel への出力失敗");
    return false;
  }
  bool result = false;
  platform::attempt([&] {
    // The macro lives in the add-in, which therefore has to be in place before Run. If either call
    // throws, result stays false.
    modExcel::reinstallAddin();
    result = automation::call(modExcel::xlApp, "Run",
                              Args{Variant("kobixstudioApp.xla!makePivot"), Variant(request.sheet),
                                   Variant(request.columns), Variant(automation::makeArray(request.rowFields)),
                                   Variant(automation::makeArray(request.columnFields)),
                                   Variant(automation::makeArray(request.pageFields)),
                                   Variant(automation::makeArray(request.dataFields))})
                 .toBool();
  });
  try {
    // The workbook is saved whatever the macro answered; its answer is only passed on to the
    // caller.
    modExcel::tellSaveNote(automation::call(modExcel::xlBook, "Save"));
    // Marks the workbook as unchanged, so that Excel closes it without asking about saving.
    automation::put(modExcel::xlBook, "Saved", Variant(true));
    automation::call(modExcel::xlBook, "Close");
    // Closed: closeWorkbook has only the application left to end.
    modExcel::xlBook.reset();
  } catch (const std::exception& e) {
    platform::msgBox(e.what(), platform::vbOKOnly);
    // The workbook may still be open with unsaved changes, so it is marked as saved, closed and
    // the application ended, each step in an attempt of its own.
    platform::attempt([] { automation::put(modExcel::xlBook, "Saved", Variant(true)); });
    platform::attempt([] { automation::call(modExcel::xlBook, "Close"); });
    platform::attempt([] { automation::call(modExcel::xlApp, "Quit"); });
    platform::attempt([] { modExcel::closeWorkbook(); });
    return result;
  }
  platform::attempt([] { modExcel::closeWorkbook(); });
  // Opened again only after the saved workbook and its application were closed; the path of a
  // failed save returns before this.
  if (openWorkbook) platform::attempt([&] { modExcel::openWorkbook(workbook, true, true); });
  return result;
}

}  // namespace sheetbridge::pivot
