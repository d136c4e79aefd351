#include "nodeservers/sheetbridge/modExcel.h"
#include "nodeservers/sheetbridge/InputTable.h"
#include "nodeservers/sheetbridge/SheetBridgeState.h"
#include "nodeservers/sheetbridge/StepHelpers.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "framework/ServerObjects.h"
#include "platform/TextConvert.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/automation/Automation.h"
#include "platform/automation/RunningObjects.h"
#include "platform/TextCase.h"
#include "platform/FailureLog.h"

namespace sheetbridge::modExcel {

using automation::Args;
using automation::ObjectPtr;
using automation::Variant;

namespace {

// The cells one call puts into a sheet: blocks of whole rows of about this
// many cells.
constexpr int32_t kBlockCells = 1 << 18;

ObjectPtr object(const Variant& v) { return v.toObject(); }

ObjectPtr workbooks() { return object(automation::get(xlApp, "Workbooks")); }

// The Parent of what was bound: the application of a bound workbook; the
// created application is its own parent.
ObjectPtr parentOf(const ObjectPtr& root) {
  if (auto parent = automation::tryGet(root, "Parent"))
    if (ObjectPtr app = parent->toObject()) return app;
  return object(automation::get(root, "Application"));
}

// The worksheet of the open workbook by name; null when there is none.
ObjectPtr worksheet(const std::string& name) {
  try {
    return object(automation::get(xlBook, "Worksheets", {Variant(name)}));
  } catch (...) {
    return nullptr;
  }
}

// A field of a comma-separated file that the spreadsheet would run as a
// formula, taken out of the file (1-based row and column).
struct HeldCell {
  int32_t row, col;
  std::string text;
};

// The application's refusal of a comma-separated file made from the user's
// table, told with the workbook and sheet the table goes to: the file is a
// temporary one of this program, unknown to the user.
std::string sheetPlace(const std::string& sheet) {
  std::string book;
  platform::attempt([&] { book = automation::get(xlBook, "FullName").toString(); });
  return (book.empty() ? std::string() : "ワークブック(" + book + ")の") + "シート(" + sheet + ")";
}

std::string refusalInSheet(std::string why, const std::string& csvPath, const std::string& sheet) {
  const std::string place = sheetPlace(sheet);
  for (const std::string& path : {csvPath, platform::toSlashPath(csvPath)}) {
    const std::string file = "ファイル(" + path + ")";
    if (const size_t at = why.find(file); at != std::string::npos) return why.replace(at, file.size(), place);
  }
  return why;
}

bool startsFormula(const std::string& line) { return (!line.empty() && line[0] == '=') || line.find(",=") != std::string::npos; }

// Empties every field of the file that begins with "=" and gives them back,
// so that the spreadsheet opening the file runs none of them; they are
// written into the sheet as text afterwards.
std::vector<HeldCell> holdFormulaTexts(const std::string& csvPath) {
  std::vector<HeldCell> held;
  std::string line;
  {
    std::ifstream in(csvPath, std::ios::binary);
    bool any = false;
    while (!any && std::getline(in, line)) any = startsFormula(line);
    if (!any) return held;
  }
  const std::string work = csvPath + ".held";
  {
    std::ifstream in(csvPath, std::ios::binary);
    std::ofstream out(work, std::ios::binary | std::ios::trunc);
    for (int32_t row = 1; std::getline(in, line); ++row) {
      if (startsFormula(line)) {
        const bool cr = line.back() == '\r';
        if (cr) line.pop_back();
        auto fields = platform::splitAt(line, ',');
        line.clear();
        for (size_t c = 0; c < fields.size(); ++c) {
          if (!fields[c].empty() && fields[c][0] == '=') {
            held.push_back({row, static_cast<int32_t>(c) + 1, fields[c]});
            fields[c].clear();
          }
          line += (c ? "," : "") + fields[c];
        }
        if (cr) line += '\r';
      }
      out << line << '\n';
    }
    out.flush();
    if (!out) held.clear();
  }
  std::error_code ec;
  if (!held.empty()) std::filesystem::rename(work, csvPath, ec);
  if (held.empty() || ec) {
    std::filesystem::remove(work, ec);
    held.clear();
  }
  return held;
}

// The window of the open workbook in its application.  Calc keeps one
// window per workbook, so the workbook's own window is asked for by name,
// of the application bound at the open: the object bound then may be a
// workbook closed since, which answers for no application.
ObjectPtr bookWindow() {
  const std::string name = automation::get(xlBook, "Name").toString();
  return object(automation::get(xlApp, "Windows", {Variant(name)}));
}

// Every window of the application visible.
void showAllWindows(const ObjectPtr& root) {
  ObjectPtr app = parentOf(root);
  ObjectPtr windows = object(automation::get(app, "Windows"));
  const int32_t n = automation::get(windows, "Count").toLong();
  for (int32_t i = 1; i <= n; ++i) platform::attempt([&] {
      automation::put(object(automation::get(app, "Windows", {Variant(i)})), "Visible", Variant(true));
    });
}

// Whether the bound workbook is still open in its application: a caller
// that closed it itself (or the user, in a visible application) has let it
// go, and nothing more is asked of it.
bool bookStillOpen() {
  if (!xlBook || !xlApp) return false;
  const auto name = automation::tryGet(xlBook, "Name");
  if (!name || name->type() != automation::VarType::String) return false;
  const auto book = automation::tryGet(xlApp, "Workbooks", {*name});
  return book && book->isObject() && book->toObject();
}

void releaseAll() {
  xlSheet.reset();
  xlBook.reset();
  xlApp.reset();
  xlRoot.reset();
}

}  // namespace

void tellSaveNote(const Variant& note) {
  if (!note.isEmpty()) prtMessage("SheetBridge: " + note.toString());
}

std::string missingSheetText(const std::string& name) { return "シート(" + name + ")を見つかりませんでした"; }

void registerRunningApp() {}

bool openWorkbook(const std::string& path, bool show, bool keepInstance) {
  if (xlRoot) return true;
  std::string openError;
  bool created = false;
  // Whether the application is this program's own is asked anew at each
  // open: one started for an earlier workbook has quit with it.
  startedHere = false;
  try {
    automation::getActiveObject(kProgId);
  } catch (...) {
    startedHere = true;
  }
  registerRunningApp();
  if (startedHere) {
    xlApp.reset();
    xlRoot.reset();
    platform::attempt([&] { xlRoot = automation::createObjectOrThrow(kProgId); });
    platform::attempt([&] { xlApp = object(automation::get(xlRoot, "Application")); });
    try {
      automation::call(workbooks(), "Open", Args{}.add("fileName", Variant(path)));
    } catch (const std::exception& e) {
      openError = e.what();
    }
    created = true;
    if (keepInstance) startedHere = false;
  } else {
    platform::attempt([&] { xlRoot = automation::getObject(path); });
    platform::attempt([&] { xlApp = object(automation::get(xlRoot, "Application")); });
  }
  if (!xlApp) {
    // Nothing usable is attached: the next call starts afresh.
    xlRoot.reset();
    return false;
  }
  if (show) {
    platform::attempt([&] { automation::put(xlApp, "Visible", Variant(true)); });
    platform::attempt([&] { showAllWindows(xlRoot); });
    xlApp.reset();
    xlRoot.reset();
    return true;
  }
  platform::attempt([&] {
    const std::string name = std::filesystem::path(path).filename().string();
    xlBook = object(automation::get(xlApp, "Workbooks", {Variant(name)}));
  });
  if (!xlBook) {
    // The workbook did not open: no workbook is bound, an application
    // started for it is quit, and the caller hears of the failure (and the
    // message window of the spreadsheet's reason).
    if (!openError.empty()) prtMessage("SheetBridge: " + openError);
    if (created) platform::attempt([&] { automation::call(xlApp, "Quit"); });
    releaseAll();
    return false;
  }
  platform::attempt([&] { xlSheet = object(automation::get(xlBook, "Worksheets", {Variant(int32_t{1})})); });
  sheetCount = 0;
  sheetNames.assign(2, std::string());
  platform::attempt([&] {
    ObjectPtr sheets = object(automation::get(xlBook, "Worksheets"));
    const int32_t n = automation::get(sheets, "Count").toLong();
    sheetNames.assign(static_cast<size_t>(n) + 2, std::string());
    for (int32_t i = 1; i <= n; ++i)
      sheetNames[i] = automation::get(object(automation::get(xlBook, "Worksheets", {Variant(i)})), "Name").toString();
    sheetCount = n;
  });
  return true;
}

std::string copyCsvToSheets(int32_t count, const std::vector<std::string>& csvPaths,
                            const std::vector<std::string>& names) {
  if (!xlApp) return kMissingApp;
  for (int32_t i = 1; i <= count; ++i) {
    xlSheet.reset();
    xlSheet = worksheet(names[i]);
    if (!xlSheet) return missingSheetText(names[i]);
    const std::vector<HeldCell> held = holdFormulaTexts(csvPaths[i]);
    ObjectPtr csvBook;
    // A file the application refuses (a number no cell holds) stops the
    // copy with the application's reason: the sheet keeps no stale data
    // that the run would go on with.
    try {
      csvBook = object(automation::call(workbooks(), "Open", Args{}.add("fileName", Variant(csvPaths[i]))));
    } catch (const automation::Error& e) {
      return refusalInSheet(e.what(), csvPaths[i], names[i]);
    }
    platform::attempt([&] {
      ObjectPtr from = object(automation::get(csvBook, "Worksheets", {Variant(int32_t{1})}));
      automation::call(object(automation::get(from, "Cells")), "Copy",
                       Args{automation::get(xlSheet, "Cells", {Variant(int32_t{1}), Variant(int32_t{1})})});
    });
    for (const HeldCell& cell : held)
      platform::attempt([&] {
        automation::put(object(automation::get(xlSheet, "Cells", {Variant(cell.row), Variant(cell.col)})), "Value",
                        Variant(platform::spreadsheetText(cell.text)));
      });
    platform::attempt([&] { automation::put(xlSheet, "Visible", Variant(true)); });
    platform::attempt([&] { automation::put(csvBook, "Saved", Variant(true)); });
    platform::attempt([&] { automation::call(csvBook, "Close"); });
  }
  finishInputSheets();
  return "";
}

std::string putTableInSheet(InputTable& table, const std::string& name) {
  if (!xlApp) return kMissingApp;
  xlSheet.reset();
  xlSheet = worksheet(name);
  if (!xlSheet) return missingSheetText(name);
  // A value no cell holds stops the run before the sheet changes.
  if (std::string why = table.refusal(sheetPlace(name)); !why.empty()) return why;
  // The sheet becomes the table: emptied, then the rows put in, many at a
  // call (Calc takes each call's rows as one block of values).
  automation::call(object(automation::get(xlSheet, "Cells")), "ClearContents");
  const int32_t nRow = table.rows(), nCol = table.cols();
  if (nRow > 0 && nCol > 0) {
    const int32_t blockRows = std::max<int32_t>(1, kBlockCells / nCol);
    for (int32_t first = 1; first <= nRow; first += blockRows) {
      const int32_t rows = std::min(blockRows, nRow - first + 1);
      ObjectPtr cell = object(automation::get(xlSheet, "Cells", {Variant(first), Variant(int32_t{1})}));
      ObjectPtr range = object(automation::call(cell, "Resize", {Variant(rows), Variant(nCol)}));
      automation::put(range, "Value", Variant(table.block(first, rows)));
    }
  }
  platform::attempt([&] { automation::put(xlSheet, "Visible", Variant(true)); });
  return "";
}

void finishInputSheets() {
  platform::attempt([&] { automation::call(xlSheet, "Select"); });
  if (startedHere) {
    // Stored with a visible window, although the instance stays hidden.
    platform::attempt([&] { automation::put(bookWindow(), "Visible", Variant(true)); });
    platform::attempt([&] { tellSaveNote(automation::call(xlBook, "Save")); });
    platform::attempt([&] { automation::put(bookWindow(), "Visible", Variant(false)); });
  }
}

std::string copySheetsToCsv(int32_t count, const std::vector<std::string>& names,
                            std::vector<std::string>& csvPaths) {
  if (!xlApp) return kMissingApp;
  for (int32_t i = 1; i <= count; ++i) {
    xlSheet.reset();
    xlSheet = worksheet(names[i]);
    if (!xlSheet) return missingSheetText(names[i]);
    ObjectPtr newBook, newSheet;
    platform::attempt([&] { newBook = object(automation::call(workbooks(), "Add")); });
    platform::attempt([&] { newSheet = object(automation::get(newBook, "Worksheets", {Variant(int32_t{1})})); });
    platform::attempt([&] {
      automation::call(object(automation::get(xlSheet, "Cells")), "Copy",
                       Args{automation::get(newSheet, "Cells", {Variant(int32_t{1}), Variant(int32_t{1})})});
    });
    // Paths reach the application in "/" form on this platform.
    csvPaths[i] = platform::toSlashPath(csvPaths[i]);
    platform::attempt([&] {
      automation::call(newBook, "SaveAs",
                       Args{}.add("fileName", Variant(csvPaths[i])).add("FileFormat", Variant(int32_t{6}))
                           .add("CreateBackup", Variant(false)));
    });
    platform::attempt([&] { automation::put(newBook, "Saved", Variant(true)); });
    platform::attempt([&] { automation::call(newBook, "Close"); });
  }
  platform::attempt([&] { automation::call(xlSheet, "Select"); });
  return "";
}

void closeWorkbook() {
  if (xlRoot) {
    // Only an application started here is quit.  A workbook this program
    // opened hidden in the user's application is closed unsaved and the
    // application stays; one the user has on screen is left alone.
    // A caller that closed the workbook itself has let it go: only the
    // application is left, the one bound at the open (a workbook bound by
    // its path answers for no application once it is closed).
    if (xlBook && !bookStillOpen()) xlBook.reset();
    bool hidden = true;
    if (xlBook) platform::attempt([&] { hidden = !automation::get(bookWindow(), "Visible").toBool(); });
    if (startedHere || hidden) {
      if (xlBook) {
        platform::attempt([&] { automation::put(xlBook, "Saved", Variant(true)); });
        platform::attempt([&] { automation::call(xlBook, "Close", {Variant(false)}); });
      }
      if (startedHere && xlApp) platform::attempt([&] { automation::call(xlApp, "Quit"); });
    }
  }
  releaseAll();
}

bool createWorkbookFromCsv(const std::string& path, const std::string& csvPath, const std::string& sheetName) {
  xlApp.reset();
  xlRoot.reset();
  xlRoot = automation::createObject(kProgId);
  if (xlRoot) xlApp = object(automation::get(xlRoot, "Application"));
  if (!xlApp) {
    platform::msgBox("Excel Application を取得することができません", platform::vbOKOnly);
    xlRoot.reset();
    return false;
  }
  xlBook = object(automation::call(workbooks(), "Add"));
  xlSheet = object(automation::get(xlBook, "Worksheets", {Variant(int32_t{1})}));
  automation::call(xlSheet, "Select");
  automation::put(xlSheet, "Name", Variant(sheetName));
  if (const std::string refused = copyCsvToSheets(1, {"", csvPath}, {"", sheetName}); !refused.empty())
    prtMessage("SheetBridge: " + refused);
  tellSaveNote(automation::call(xlBook, "SaveAs", Args{}.add("fileName", Variant(path))));
  automation::put(xlBook, "Saved", Variant(true));
  automation::call(xlBook, "Close");
  const long server = automation::serverProcessId(xlRoot);
  automation::call(object(automation::get(xlRoot, "Application")), "Quit");
  // The workbook is closed and its application quit: nothing is left to close.
  releaseAll();
  // The workbook opens again in another application: the quit one's server
  // ends first (with the last reference), so that its document has gone.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (server > 0 && platform::process::isAlive(server) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return true;
}

bool prepareSheetFromCsv(const std::string& path, const std::string& csvPath, const std::string& sheetName,
                         bool visible, bool keepInstance) {
  bool created = false;
  if (!platform::fileExists(path)) {
    if (!createWorkbookFromCsv(path, csvPath, sheetName) || !platform::fileExists(path)) return false;
    created = true;
  }
  if (!openWorkbook(path, false, keepInstance)) return false;
  platform::attempt([&] {
    xlSheet.reset();
    xlSheet = worksheet(sheetName);
    if (!xlSheet) {
      xlSheet = object(automation::call(object(automation::get(xlBook, "Worksheets")), "Add"));
      automation::put(xlSheet, "Name", Variant(sheetName));
      automation::call(xlSheet, "Select");
    }
  });
  platform::attempt([&] {
    if (ObjectPtr pivot = worksheet(sheetName + ".Pivot")) {
      // The alerts are put back after the delete.
      const Variant alerts = automation::get(xlApp, "DisplayAlerts");
      automation::put(xlApp, "DisplayAlerts", Variant(false));
      platform::attempt([&] { automation::call(pivot, "Delete"); });
      automation::put(xlApp, "DisplayAlerts", alerts);
    }
  });
  if (!created)
    if (const std::string refused = copyCsvToSheets(1, {"", csvPath}, {"", sheetName}); !refused.empty())
      prtMessage("SheetBridge: " + refused);
  if (visible) {
    platform::attempt([&] { automation::put(xlApp, "Visible", Variant(true)); });
    platform::attempt([&] { showAllWindows(xlRoot); });
  }
  return true;
}

void reinstallAddin() {
  ObjectPtr addIns = object(automation::get(xlApp, "AddIns"));
  const int32_t n = automation::get(addIns, "Count").toLong();
  bool installed = false;
  ObjectPtr found;
  for (int32_t j = 1; j <= n; ++j) {
    ObjectPtr a = object(automation::get(xlApp, "AddIns", {Variant(j)}));
    const std::string name = platform::lowerAscii(automation::get(a, "Name").toString());
    if (name == "kobixstudioapp.xla") {
      installed = automation::get(a, "Installed").toBool();
      found = a;
      break;
    }
  }
  const bool wasVisible = automation::get(xlApp, "Visible").toBool();
  if (found && installed) automation::put(found, "Installed", Variant(false));
  if (!wasVisible) automation::put(xlApp, "Visible", Variant(true));
  showAllWindows(xlRoot);
  ObjectPtr added = object(automation::call(
      addIns, "Add", Args{}.add("fileName", Variant(serverGlobals::systemCmd + "/kobixstudioApp.xla"))));
  automation::put(added, "Installed", Variant(true));
  if (!wasVisible) automation::put(xlApp, "Visible", Variant(false));
}

}  // namespace sheetbridge::modExcel
