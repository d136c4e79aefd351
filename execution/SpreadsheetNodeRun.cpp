/*
 * Runs a spreadsheet node by driving Excel through automation. runExcelApp reads the inputs into
 * tables, takes the node's Excel or starts a new one, prepares a worksheet per input, saves the
 * node's book and then fills the sheets. The application stays on the node, wrapped in
 * NodeApplication, and a later run reuses it while its window is visible. Errors up to the first
 * worksheet end the run and quit Excel; the later steps go through platform::attempt and do not
 * change the outcome.
 */
#include "execution/SpreadsheetNodeRun.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "execution/DataResultText.h"
#include "execution/RunServices.h"
#include "model/AddOnObject.h"
#include "model/CapType.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "framework/MatrixData.h"
#include "platform/TextConvert.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"
#include "system/Module1Util.h"
#include "system/SystemPaths.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::ObjectPtr;
using automation::Variant;

namespace execution::spreadsheetNode {
namespace {

constexpr int32_t kWindowStateNormal = -4143;

// A missing object becomes an exception here, so the helpers built on this return a usable pointer
// or throw.
ObjectPtr object(const Variant& v) {
  if (!v.isObject() || !v.toObject()) throw std::runtime_error("no object");
  return v.toObject();
}

ObjectPtr workbooks(const ObjectPtr& app) { return object(automation::call(app, "Workbooks")); }
ObjectPtr worksheets(const ObjectPtr& book) { return object(automation::call(book, "Worksheets")); }
int32_t count(const ObjectPtr& collection) { return automation::get(collection, "Count").toLong(); }
// The key is a position counted from 1 or a name, as inputSheet uses it.
ObjectPtr item(const ObjectPtr& collection, Variant key) {
  return object(automation::call(collection, "Item", {std::move(key)}));
}

// The note a save returned (the cells whose numbers the file's form
// changed) goes to the message window; Empty tells nothing.
void tellSaveNote(const Variant& note) {
  if (!note.isEmpty()) nodeservice::prtMessage(note.toString());
}

// Every open workbook marked saved, so that quitting asks nothing.
void markAllSaved(const ObjectPtr& app) {
  // The inner attempt is made per workbook, so one that refuses does not keep the others from
  // being marked.
  platform::attempt([&] {
    ObjectPtr books = workbooks(app);
    for (int32_t i = count(books); i >= 1; --i) platform::attempt([&] { automation::put(item(books, i), "Saved", true); });
  });
}

// The application a spreadsheet node holds, as the node model sees it.
class NodeApplication : public SpreadsheetApplication {
 public:
  explicit NodeApplication(ObjectPtr app) : app_(std::move(app)) {}
  const ObjectPtr& object() const { return app_; }

  bool windowVisible() override {
    // A property that cannot be read counts as not visible, which makes runExcelApp start a new
    // application.
    auto v = automation::tryGet(app_, "Visible");
    return v && v->toBool();
  }
  void markFirstWorkbookSaved() override {
    platform::attempt([&] { automation::put(first(), "Saved", true); });
  }
  void quit() override { automation::tryCall(app_, "Quit"); }
  std::string firstWorkbookFullName() override {
    try {
      return automation::get(first(), "FullName").toString();
    } catch (const std::exception&) {
      return "";
    }
  }
  // Unlike quit, the two saves let an automation error pass on to the caller.
  void saveFirstWorkbook() override { tellSaveNote(automation::call(first(), "Save")); }
  void saveFirstWorkbookCopyAs(const std::string& path) override {
    tellSaveNote(automation::call(first(), "SaveCopyAs", {Variant(path)}));
  }

 private:
  // The first workbook is also the one runExcelApp works in; scratch books are added after it and
  // closed again.
  ObjectPtr first() { return item(workbooks(app_), 1); }
  ObjectPtr app_;
};

// Step 1: the input's data as a table; an empty table when it cannot be read.
MatrixData readInput(qelNode& node, int i) {
  MatrixData table;
  const qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  qelNode* parent = io.getParent(i);
  const int32_t output = io.getParentOutputNumber(i);
  const std::string temp = Module1::makeUniqTempPath(initGS::systemTemp, "txt");
  // These decide about the message box: told means the reason has already been given. A missing
  // parent or result leaves both false and brings up the box, while a refused text conversion
  // stays silent here.
  bool read = false, told = false;
  if (parent && parent->isValid()) {
    std::shared_ptr<NodeIOData> r = parent->getResultData(output);
    // A parent without a result has its data made into text, then is asked once more; a second
    // null counts as unreadable.
    if (!r) {
      dataNode::setDataResultToText(*parent, false);
      r = parent->getResultData(output);
    }
    if (r) {
      std::error_code ec;
      const std::string text = r->getTxtPathName();
      // The table is read from a temporary copy, so removing that file afterwards does not touch
      // the parent's own text.
      if (!text.empty() && platform::fileExists(text)) fs::copy_file(text, temp, fs::copy_options::overwrite_existing, ec);
      // A text the disk refused was told with the file and the reason.
      else told = r->getDataAsTextPath(temp, parent->getPrjFlow(), "", "", false, true).empty();
      read = !told && table.initFromCsvFile(temp);
      fs::remove(temp, ec);
    }
  }
  if (!read && !told) platform::msgBox("internal error : qelNode::runExcelApp()", platform::vbOKOnly);
  return table;
}

// The worksheet named after the input, made when the workbook has none.
ObjectPtr inputSheet(const ObjectPtr& target, const std::string& name) {
  try {
    return item(worksheets(target), name);
  } catch (const std::exception&) {
    // No sheet of that name: a new one is added.
    ObjectPtr ws = object(automation::call(worksheets(target), "Add", Args().add("Count", int32_t{1})));
    // If Excel refuses the name, the exception reaches the caller: it ends the run for the last
    // input, but only skips the sheet for the others.
    automation::put(ws, "Name", name);
    return ws;
  }
}

void writeTable(const ObjectPtr& ws, const MatrixData& table) {
  // Rows and columns count from 1 in the table and in Excel alike. The attempt is made per cell,
  // so a refused value costs that cell only, and an empty table writes nothing.
  for (int32_t r = 1; r <= table.getNRow(); ++r)
    for (int32_t c = 1; c <= table.getNCol(); ++c)
      platform::attempt([&] {
        ObjectPtr cell = object(automation::call(object(automation::call(ws, "Cells")), "_Default", {r, c}));
        // A text that would run as a formula is written as text.
        automation::put(cell, "Value", platform::spreadsheetText(table.getData(r, c)));
      });
}

}  // namespace

ObjectPtr keptApplication(const qelNode& node) {
  // The cast gives null both when the node holds no application and when it holds one of another
  // type.
  auto kept = std::dynamic_pointer_cast<NodeApplication>(node.excelApp());
  return kept ? kept->object() : nullptr;
}

bool copyWorkbookSheets(const ObjectPtr& source, const ObjectPtr& target) {
  try {
    // Counted before the copy. The copied sheets go in front of sheet 1, so the target's own
    // sheets end up last.
    const int32_t own = count(worksheets(target));
    automation::call(worksheets(source), "Copy", Args().add("Before", item(worksheets(target), 1)));
    ObjectPtr scratch = object(automation::call(workbooks(object(automation::get(target, "Application"))), "Add"));
    // Moves the last sheet out once per original sheet. With 1 own sheet and 3 copied ones, the
    // fourth goes and the 3 copies stay. Closing the scratch book unsaved discards the moved
    // sheets without the question Excel asks on a deletion.
    for (int32_t k = 0; k < own; ++k) {
      ObjectPtr sheets = worksheets(target);
      automation::call(item(sheets, count(sheets)), "Move",
                       Args().add("Before", item(object(automation::call(scratch, "Sheets")), 1)));
    }
    automation::call(scratch, "Close", Args().add("SaveChanges", false));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool runExcelApp(qelNode& node) {
  const qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  const int n = io.m_nInput;
  std::vector<MatrixData> tables;
  // An unreadable input still adds an empty table, so table i - 1 belongs to input i.
  for (int i = 1; i <= n; ++i) tables.push_back(readInput(node, i));

  // Steps 3 and 4 up to the first worksheet: an error here ends the run.
  ObjectPtr app, target;
  bool fresh = false, fromBook = false;
  // Indexed by input number with slot 0 unused. A slot that stays null marks a sheet that could
  // not be made.
  std::vector<ObjectPtr> sheets(static_cast<size_t>(n) + 1);
  try {
    app = keptApplication(node);
    // An application whose window is gone or hidden is released and replaced; only then is the run
    // fresh.
    if (!app || !node.excelApp()->windowVisible()) {
      node.setExcelApp(nullptr);
      app = automation::createObjectOrThrow("Excel.Application");
      node.setExcelApp(std::make_shared<NodeApplication>(app));
      fresh = true;
    }
    const std::string book = node.myNodeExcelBookPathName();
    // A kept application already has its workbook open, so the saved book is read only for a new
    // one.
    fromBook = fresh && platform::fileExists(book);
    if (fromBook) {
      // The sheets are copied into a new workbook and the opened file is closed again. The file is
      // thus free to be overwritten in step 6, and the copy becomes workbook 1.
      ObjectPtr opened = object(automation::call(workbooks(app), "Open", {Variant(book)}));
      ObjectPtr copy = object(automation::call(workbooks(app), "Add"));
      if (!copyWorkbookSheets(opened, copy)) throw std::runtime_error("the node's book could not be copied");
      automation::call(opened, "Close", Args().add("SaveChanges", false));
    }
    // Covers a new application without a saved book, and a kept one whose workbooks were all
    // closed.
    if (count(workbooks(app)) == 0) automation::call(workbooks(app), "Add");
    target = item(workbooks(app), 1);
    // The last input's sheet is made inside the try block, so a workbook that takes no sheet at
    // all ends the run.
    if (n >= 1) sheets[n] = inputSheet(target, io.getMyInputName(n));
  } catch (const std::exception&) {
    nodeservice::prtMessage("Excel起動中にエラーが発生しました。");
    if (app) {
      // This applies to a kept application as well as to a new one.
      markAllSaved(app);
      automation::tryCall(app, "Quit");
    }
    node.setExcelApp(nullptr);
    return false;
  }
  // Excel adds a sheet in front of the active one and activates it, so going backwards gives the
  // right order: with 3 inputs, sheet 3 is made first, then 2 before it, then 1.
  for (int i = n - 1; i >= 1; --i) platform::attempt([&] { sheets[i] = inputSheet(target, io.getMyInputName(i)); });

  // Step 5: a new workbook keeps only the input sheets.
  if (fresh && !fromBook) {
    platform::attempt([&] {
      ObjectPtr scratch = object(automation::call(workbooks(app), "Add"));
      // The input sheets stand first, so the rest begins at n + 1. With 2 inputs and 1 default
      // sheet, only sheet 3 is moved out. Going downwards keeps the remaining positions valid.
      for (int32_t k = count(worksheets(target)); k >= n + 1; --k)
        platform::attempt([&] {
          automation::call(item(worksheets(target), k), "Move",
                           Args().add("Before", item(object(automation::call(scratch, "Sheets")), 1)));
        });
      automation::call(scratch, "Close", Args().add("SaveChanges", false));
    });
  }
  // Step 6: the node's book is written before the data goes in.
  platform::attempt([&] {
    tellSaveNote(automation::call(target, "SaveCopyAs", {Variant(node.myNodeExcelBookPathName())}));
  });
  // Inputs whose sheet could not be made are skipped.
  for (int i = 1; i <= n; ++i)
    if (sheets[i]) writeTable(sheets[i], tables[static_cast<size_t>(i - 1)]);

  platform::attempt([&] { automation::call(app, "Calculate"); });
  // Set after the data and the recalculation, as both would mark the workbook as changed again.
  platform::attempt([&] { automation::put(target, "Saved", true); });
  if (n >= 1 && sheets[1]) platform::attempt([&] { automation::call(sheets[1], "Activate"); });
  // Shown once the sheets are filled. The next run reuses this application only if it finds the
  // window visible.
  platform::attempt([&] { automation::put(app, "Visible", true); });
  platform::attempt([&] { automation::put(app, "WindowState", kWindowStateNormal); });
  return true;
}

void install() {
  // The parameter flag is not passed on, so the run is the same with or without it.
  runServices().kindRoutines[nodekind::Spreadsheet] = [](qelNode& node, int16_t&) { return runExcelApp(node); };
}

}  // namespace execution::spreadsheetNode
