#include "nodeservers/zelto/ZeltoExcelStart.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <vector>

#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "framework/modOthers.h"
#include "nodeservers/zelto/ZeltoExcelCells.h"
#include "nodeservers/zelto/ZeltoStart.h"
#include "platform/MsgBox.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Server.h"
#include "platform/FileNames.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::ObjectPtr;
using automation::Variant;

namespace ZeltoExcel {
namespace {

ObjectPtr object(const Variant& v) { return v.isObject() ? v.toObject() : nullptr; }

// The application of a run.  A run that fails after the set-up must not leave
// a hidden spreadsheet behind: its workbook closes unsaved and the
// application quits, unless the run handed it to the user.
class RunApplication {
 public:
  ObjectPtr app, target;
  bool handedOver = false;
  ~RunApplication() {
    if (handedOver || !app) return;
    platform::attempt([&] {
      if (target) automation::call(target, "Close", Args().add("SaveChanges", false));
    });
    platform::attempt([&] { automation::call(app, "Quit"); });
  }
};

// The cells of one block write: whole rows up to about this many cells.
constexpr int32_t kBlockCells = 65536;

}  // namespace

clsStart::clsStart() : ZeltoResultNode("ZeltoExcel", 1522) { serverGlobals::isStandAlone = true; }

void clsStart::disconnect() { automation::endServer(); }

bool clsStart::run() {
  modOthers::readSysParameters();
  const int32_t n = static_cast<int32_t>(inputFiles_.size());
  RunApplication run;
  // Set-up: a new application, its first workbook the target.
  try {
    run.app = automation::createObject("Excel.Application");
  } catch (const std::exception&) {
    run.app = nullptr;
  }
  if (!run.app) {
    platform::msgBox("Excel はインストールされていません。", platform::vbOKOnly);
    return false;
  }
  ObjectPtr& app = run.app;
  ObjectPtr books;
  platform::attempt([&] {
    books = object(automation::call(app, "Workbooks"));
    if (automation::get(books, "Count").toLong() == 0) automation::call(books, "Add");
  });
  platform::attempt([&] { run.target = object(automation::call(books, "Item", {Variant(int16_t{1})})); });
  const ObjectPtr& target = run.target;

  // One worksheet per input, named after it: each added one goes in front of
  // the active one, so adding from the last input keeps the input order.
  std::vector<ObjectPtr> sheets(static_cast<size_t>(n) + 1);
  for (int32_t i = n; i >= 1; --i) {
    const std::string& name = inputNames_[static_cast<size_t>(i - 1)];
    // A sheet of that name is there only when the workbook came with one:
    // its absence is the usual answer, asked for without an error.
    ObjectPtr ws;
    platform::attempt([&] {
      const ObjectPtr worksheets = object(automation::call(target, "Worksheets"));
      if (auto found = automation::tryCall(worksheets, "Item", {Variant(name)})) ws = object(*found);
    });
    if (!ws) {
      platform::attempt([&] {
        ws = object(automation::call(object(automation::call(target, "Worksheets")), "Add",
                                     Args().add("Count", Variant(int32_t{1}))));
      });
      platform::attempt([&] { automation::put(ws, "Name", Variant(name)); });
    }
    sheets[static_cast<size_t>(i)] = ws;
  }
  // Every other sheet goes to a scratch workbook that closes unsaved.
  ObjectPtr scratch;
  platform::attempt([&] { scratch = object(automation::call(books, "Add")); });
  int32_t count = 0;
  platform::attempt([&] { count = automation::get(object(automation::call(target, "Worksheets")), "Count").toLong(); });
  // A workbook keeps one sheet at least: without inputs its first one stays
  // (the spreadsheet would refuse to move it).
  for (int32_t k = count; k >= std::max(n + 1, 2); --k) {
    platform::attempt([&] {
      ObjectPtr ws = object(automation::call(object(automation::call(target, "Worksheets")), "Item", {Variant(k)}));
      ObjectPtr first =
          object(automation::call(object(automation::call(scratch, "Sheets")), "Item", {Variant(int16_t{1})}));
      automation::call(ws, "Move", Args().add("Before", Variant(first)));
    });
  }
  platform::attempt([&] { automation::call(scratch, "Close", Args().add("SaveChanges", false)); });

  // Each input read as it stands: a data sheet's cells straight from the
  // sheet (the node-run server handed over all the same), a comma-separated
  // file's lines (one that does not read as a table leaves its sheet empty).
  std::vector<InputCells> tables(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const std::string& input = inputFiles_[static_cast<size_t>(i)];
    InputCells& table = tables[static_cast<size_t>(i)];
    if (platform::lowerExtension(input) != "qdt") {
      table.readText(input);
      continue;
    }
    if (!nodeRunServerOrMessage()) return false;
    const std::string& root =
        !serverGlobals::systemUserRoot.empty() ? serverGlobals::systemUserRoot : serverGlobals::systemTemp;
    if (!table.readDataSheet(input, serverGlobals::maxWorkMemory, root)) return false;
  }

  // Each table in blocks of whole rows: the block's first cell, its Resize to
  // the rows and columns, and the block's Value.
  for (int32_t i = 1; i <= n; ++i) {
    InputCells& table = tables[static_cast<size_t>(i - 1)];
    const ObjectPtr& ws = sheets[static_cast<size_t>(i)];
    const int32_t nRow = table.rows(), nCol = table.cols();
    if (nRow < 1 || nCol < 1) continue;
    const int32_t blockRows = std::max<int32_t>(1, kBlockCells / nCol);
    for (int32_t first = 1; first <= nRow; first += blockRows) {
      const int32_t rows = std::min(blockRows, nRow - first + 1);
      auto block = table.block(first, rows);
      if (!block) {
        platform::logFailure("ZeltoExcel: a row of " + inputFiles_[static_cast<size_t>(i - 1)] + " cannot be read");
        return false;
      }
      platform::attempt([&] {
        ObjectPtr cell = object(automation::call(ws, "Cells", {Variant(first), Variant(int32_t{1})}));
        ObjectPtr range = object(automation::call(cell, "Resize", {Variant(rows), Variant(nCol)}));
        automation::put(range, "Value", Variant(std::move(*block)));
      });
    }
  }

  // Hand-over: the workbook counts as saved, the first input's sheet is
  // active and the application shows in its normal window state.
  platform::attempt([&] { automation::call(app, "Calculate"); });
  platform::attempt([&] { automation::put(target, "Saved", Variant(true)); });
  if (sheets.size() > 1 && sheets[1]) platform::attempt([&] { automation::call(sheets[1], "Activate"); });
  platform::attempt([&] { automation::put(app, "Visible", Variant(true)); });
  platform::attempt([&] { automation::put(app, "WindowState", Variant(int32_t{-4143})); });
  run.handedOver = true;
  return true;
}

}  // namespace ZeltoExcel
