/*
 * Answers automation calls on a spreadsheet application object by driving Calc workbooks, and
 * gathers single-cell writes into blocks on the way. A call enters through CalcObject::invoke,
 * which first sends the waiting writes to Calc unless the call belongs to a run of cell writes; a
 * timer sends them when no such call follows. The queue, the timer, the macro table and the list
 * of applications are shared by the whole process. That list holds applications weakly, while an
 * application and its workbooks hold each other, so the workbook list has to be emptied before
 * either can be released.
 */
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/automation/Automation.h"
#include "platform/automation/RunningObjects.h"
#include "platform/spreadsheet/AddInList.h"
#include "platform/spreadsheet/CalcApplication.h"
#include "platform/spreadsheet/CalcOffice.h"
#include "platform/spreadsheet/ExcelObjects.h"
#include "platform/TextCase.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace spreadsheet {

using automation::Args;
using automation::CallKind;
using automation::Error;
using automation::ObjectPtr;
using automation::Variant;
using automation::VarType;

namespace {

constexpr const char* kProgId = "Excel.Application";

// ---- waiting cell writes -------------------------------------------------------

struct Pending {
  // flushWrites compares this pointer with its neighbours' to find where one block ends and the
  // next begins.
  SheetPtr sheet;
  CellWrite write;
};

std::vector<Pending>& pending() {
  // Allocated once and not deleted, so the queue can still be used while other statics are
  // destroyed at exit; the two registries below are kept the same way.
  static auto* p = new std::vector<Pending>;
  return *p;
}

QTimer& flushTimer() {
  static QTimer* t = [] {
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    // Single shot: queueWrite starts it with the first waiting write and later writes do not
    // restart it, so a long run is sent about every 100 ms instead of being put off until it ends.
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, [] {
      // An exception must not leave a slot called from Qt's event loop, so it is logged here.
      // flushWrites has emptied the queue by then, so the failed block is not sent again.
      try {
        flushWrites();
      } catch (const std::exception&) {
        // The next call reports the failure of its own block.
        platform::logCaught("flushing the writes");
      }
    });
    return timer;
  }();
  return *t;
}

// ---- the call log --------------------------------------------------------------

std::string describe(const Variant& v) {
  switch (v.type()) {
    case VarType::Empty: return "Empty";
    case VarType::String: return "\"" + v.toString() + "\"";
    case VarType::Object: return "<object>";
    // Arrays are described recursively, so a block of two rows reads {{1, 2}, {3, 4}}.
    case VarType::Array: {
      std::string items;
      for (const auto& item : v.array().items) items += (items.empty() ? "" : ", ") + describe(item);
      return "{" + items + "}";
    }
    case VarType::Bool: return v.toBool() ? "True" : "False";
    default: return v.toString();
  }
}

void logCall(const std::string& cls, std::string_view name, CallKind kind, const Args& args) {
  // Read once, at the first call; a later change of the variable has no effect, and unset or empty
  // turns the log off. A line looks like Workbooks.Open("a.xls", ReadOnly:=True).
  static const char* file = std::getenv("KBX_CALC_LOG");
  if (!file || !*file) return;
  std::string line = cls + "." + std::string(name);
  if (kind == CallKind::PropertyPut) line += " =";
  line += "(";
  bool first = true;
  for (const auto& v : args.positional) {
    line += (first ? "" : ", ") + describe(v);
    first = false;
  }
  for (const auto& n : args.named) {
    line += (first ? "" : ", ") + n.name + ":=" + describe(n.value);
    first = false;
  }
  line += ")\n";
  // The file is opened and closed for each line, and the line is written before the call is
  // carried out, so the last line names the call that was running if the process stops.
  std::ofstream(file, std::ios::app) << line;
}

// ---- registries ------------------------------------------------------------------

std::map<std::string, BuiltinMacro>& builtinMacros() {
  static auto* m = new std::map<std::string, BuiltinMacro>;
  return *m;
}

std::vector<std::weak_ptr<ExcelApplication>>& applications() {
  // Weak, so that this list keeps no application alive; users of it lock() each entry and skip the
  // expired ones, which stay until endApplications clears the list.
  static auto* v = new std::vector<std::weak_ptr<ExcelApplication>>;
  return *v;
}

// An item of a collection by 1-based index or by name.
template <class List, class NameOf>
int findItem(const List& list, const Variant& key, NameOf nameOf) {
  // A string is always a name, even "2", compared without ASCII case, and the first match wins.
  // Any other key that is not empty is a position: 1 gives index 0, while 0 or size + 1 falls
  // through to the error, as an empty key does.
  if (key.type() == VarType::String) {
    for (size_t i = 0; i < list.size(); ++i)
      if (platform::lowerAscii(nameOf(list[i])) == platform::lowerAscii(key.toString())) return static_cast<int>(i);
  } else if (!key.isEmpty()) {
    int32_t i = key.toLong();
    if (i >= 1 && static_cast<size_t>(i) <= list.size()) return i - 1;
  }
  throw Error(automation::kSubscriptOutOfRange, "Subscript out of range");
}

// A small collection object: Count and Item (also its default call).
class Collection : public CalcObject {
 public:
  // Both functions are copied into the methods, so whatever they capture, such as the application,
  // lives as long as the collection. Count is asked anew at each call and follows later changes.
  Collection(std::string cls, std::function<int()> count, std::function<Variant(const Variant&)> item)
      : CalcObject(std::move(cls)) {
    method("Count", [count](Args&) { return Variant(static_cast<int32_t>(count())); });
    method("Item", [item](Args& a) { return item(a[0]); }, {"Index"});
  }
  template <class F>
  void addMethod(const std::string& name, F f, std::vector<std::string> params = {}) {
    method(name, std::move(f), std::move(params));
  }
};

class ExcelAddIn : public CalcObject {
 public:
  // Holds the name alone and looks its entry up in the list for each property, so a change made
  // through another object shows here too.
  explicit ExcelAddIn(std::string name) : CalcObject("AddIn"), name_(std::move(name)) {
    property("Name", [this] { return Variant(name_); });
    property("FullName", [this] { return Variant(entry().path); });
    property("Path", [this] { return Variant(fs::path(entry().path).parent_path().string()); });
    property("Installed", [this] { return Variant(entry().installed); },
             [this](const Variant& v) { AddInList::setInstalled(name_, v.toBool()); });
  }

 private:
  // Returned by value because the loaded list goes away when the loop is left.
  AddInEntry entry() const {
    for (const auto& e : AddInList::load())
      if (platform::lowerAscii(e.name()) == platform::lowerAscii(name_)) return e;
    throw Error(kSpreadsheetError, "The add-in " + name_ + " is no longer listed");
  }
  std::string name_;
};

class ExcelWindow : public CalcObject {
 public:
  explicit ExcelWindow(std::shared_ptr<ExcelWorkbook> book) : CalcObject("Window"), book_(std::move(book)) {
    property("Visible", [this] { return Variant(book_->book().visible()); },
             [this](const Variant& v) { book_->book().setVisible(v.toBool()); });
    property("Caption", [this] { return Variant(book_->name()); });
    method("Activate", [this](Args&) {
      if (auto app = book_->app()) app->setActiveBook(book_);
      return Variant();
    });
  }

 private:
  std::shared_ptr<ExcelWorkbook> book_;
};

}  // namespace

// ---- CalcObject -----------------------------------------------------------------

Variant CalcObject::invoke(std::string_view name, CallKind kind, Args& args) {
  logCall(className_, name, kind, args);
  // A run of cell writes (Cells(r, c), or Cells then its default member with
  // (r, c), then its Value set) stays waiting;
  // anything else may read what they wrote.
  const std::string member = platform::lowerAscii(std::string(name));
  // Cells(2, 3).Value = 5 arrives as a Cells call on the Worksheet and a put of Value on the
  // Range; neither sends the queue. Reading Value is no PropertyPut, so it sends the queue first
  // and sees the writes before it.
  const bool cellWrite = (kind == CallKind::PropertyPut && className_ == "Range" &&
                          (member == "value" || member == "formula")) ||
                         (kind != CallKind::PropertyPut && className_ == "Worksheet" && member == "cells") ||
                         (kind != CallKind::PropertyPut && className_ == "Range" && member == "_default");
  try {
    // Inside the try: when an earlier write fails now, this call reports the error and is not
    // carried out itself.
    if (!cellWrite) flushWrites();
    return Dispatch::invoke(name, kind, args);
  } catch (const Error&) {
    // Once Calc has ended, whatever error a call met is replaced by the one message that says so,
    // and the dead workbooks are dropped in the same step.
    if (dropEndedWorkbooks()) throw Error(kSpreadsheetError, kOfficeEndedMessage);
    throw;
  }
}

bool dropEndedWorkbooks() {
  if (!officeEnded()) return false;
  // Calc took every workbook with it: no application counts them any more.
  pending().clear();
  flushTimer().stop();
  for (const auto& w : applications())
    if (auto a = w.lock()) a->dropBooks();
  return true;
}

void queueWrite(const SheetPtr& sheet, int row, int col, Variant value) {
  pending().push_back({sheet, CellWrite{row, col, std::move(value)}});
  if (!flushTimer().isActive()) flushTimer().start();
}

void flushWrites() {
  auto& p = pending();
  if (p.empty()) return;
  // Taken out of the queue before the first write, so a block that throws is not sent a second
  // time by the next flush.
  std::vector<Pending> all = std::move(p);
  p.clear();
  flushTimer().stop();
  size_t i = 0;
  while (i < all.size()) {
    size_t end = i;
    // Only neighbouring writes to one sheet are joined, which keeps their order: sheets A, A, B, A
    // give three blocks of 2, 1 and 1 cells. The loop moves out the write alone, so the sheet of
    // entry i is still there for the call below.
    std::vector<CellWrite> cells;
    while (end < all.size() && all[end].sheet == all[i].sheet) cells.push_back(std::move(all[end++].write));
    all[i].sheet->book().write(*all[i].sheet, std::move(cells));
    i = end;
  }
}

// ---- ExcelApplication --------------------------------------------------------------

ExcelApplication::ExcelApplication() : CalcObject("Application") {
  method("Workbooks", [this](Args& a) -> Variant {
    // invoke looks for an ended Calc only after an Error, and counting or listing workbooks need
    // not raise one, so the check is made here.
    dropEndedWorkbooks();
    // The collection can outlive this call, so its functions hold the application by shared
    // pointer and not by this.
    auto app = self();
    auto books = std::make_shared<Collection>(
        "Workbooks", [app] { return static_cast<int>(app->books().size()); },
        [app](const Variant& key) { return app->bookItem(key); });
    books->addMethod("Add", [app](Args&) { return Variant(ObjectPtr(app->addBook())); }, {"Template"});
    books->addMethod(
        "Open",
        [app](Args& b) {
          const std::string path = b[0].toString();
          // A file this application already has open is returned and made active, not opened a
          // second time.
          auto book = app->findBookByPath(path);
          if (!book) book = app->openBook(path, app->visible());
          app->setActiveBook(book);
          return Variant(ObjectPtr(book));
        },
        {"Filename", "UpdateLinks", "ReadOnly", "Format", "Password", "WriteResPassword",
         "IgnoreReadOnlyRecommended", "Origin", "Delimiter", "Editable", "Notify", "Converter", "AddToMru",
         "Local", "CorruptLoad"});
    // Workbooks(1) or Workbooks("a.xls") gives the workbook itself; without an argument the
    // collection is returned.
    if (a.size() > 0) return app->bookItem(a[0]);
    return Variant(ObjectPtr(books));
  });
  property("Visible", [this] { return Variant(visible_); }, [this](const Variant& v) { setVisible(v.toBool()); });
  property("DisplayAlerts", [this] { return Variant(displayAlerts_); },
           [this](const Variant& v) { displayAlerts_ = v.toBool(); });
  property("WindowState", [this] { return Variant(windowState_); },
           [this](const Variant& v) { windowState_ = v.toLong(); });
  property("Name", [] { return Variant("Microsoft Excel"); });
  property("Application", [this] { return Variant(ObjectPtr(self())); });
  method("Calculate", [this](Args&) {
    for (const auto& b : books_) b->book().calculate();
    return Variant();
  });
  method("Windows", [this](Args& a) -> Variant {
    dropEndedWorkbooks();
    auto app = self();
    auto item = [app](const Variant& key) {
      const auto& list = app->books();
      int i = findItem(list, key, [](const auto& b) { return b->name(); });
      return Variant(ObjectPtr(std::make_shared<ExcelWindow>(list[i])));
    };
    if (a.size() > 0) return item(a[0]);
    return Variant(ObjectPtr(std::make_shared<Collection>(
        "Windows", [app] { return static_cast<int>(app->books().size()); }, item)));
  });
  method("ActiveWorkbook", [this](Args&) { return Variant(ObjectPtr(activeBook())); });
  method("ActiveSheet", [this](Args&) -> Variant {
    auto book = activeBook();
    // With no workbook open the answer is a null object, not an error; ActiveWorkbook and
    // ActiveCell do the same.
    if (!book) return Variant(ObjectPtr());
    return Variant(book->worksheet(book->book().activeSheet()));
  });
  method("ActiveCell", [this](Args&) -> Variant {
    auto book = activeBook();
    if (!book) return Variant(ObjectPtr());
    auto [row, col] = book->book().activeCell();
    return Variant(ObjectPtr(std::make_shared<ExcelRange>(self(), book->book().activeSheet(), row, col)));
  });
  method("AddIns", [this](Args& a) -> Variant {
    auto item = [](const Variant& key) {
      auto list = AddInList::load();
      int i = findItem(list, key, [](const AddInEntry& e) { return e.name(); });
      // The object gets the entry's name, not its position, which may shift when the list changes.
      return Variant(ObjectPtr(std::make_shared<ExcelAddIn>(list[i].name())));
    };
    if (a.size() > 0) return item(a[0]);
    auto addIns = std::make_shared<Collection>(
        "AddIns", [] { return static_cast<int>(AddInList::load().size()); }, item);
    addIns->addMethod(
        "Add",
        [](Args& b) {
          AddInEntry e = AddInList::add(b[0].toString(), b[1].isEmpty() ? false : b[1].toBool());
          return Variant(ObjectPtr(std::make_shared<ExcelAddIn>(e.name())));
        },
        {"Filename", "CopyFile"});
    return Variant(ObjectPtr(addIns));
  });
  method("Run", [this](Args& a) { return run(a); },
         {"Macro", "Arg1", "Arg2", "Arg3", "Arg4", "Arg5", "Arg6", "Arg7", "Arg8", "Arg9", "Arg10"});
  method("Quit", [this](Args&) {
    end(true);
    return Variant();
  });
}

// A workbook in books_ holds its application, so this runs only once books_ is empty. After Quit,
// end() returns at once.
ExcelApplication::~ExcelApplication() { end(!visible_); }

std::shared_ptr<ExcelApplication> ExcelApplication::self() {
  return std::static_pointer_cast<ExcelApplication>(shared_from_this());
}

Variant ExcelApplication::bookItem(const Variant& key) const {
  int i = findItem(books_, key, [](const auto& b) { return b->name(); });
  return Variant(ObjectPtr(books_[i]));
}

std::shared_ptr<ExcelWorkbook> ExcelApplication::addBook() {
  // The counter only goes up, so the names run Book1, Book2 and so on, and the name of a closed
  // workbook is not given again.
  auto book = std::make_shared<ExcelWorkbook>(self(), CalcBook::create(visible_), "Book" + std::to_string(++bookCounter_));
  books_.push_back(book);
  active_ = book;
  return book;
}

std::shared_ptr<ExcelWorkbook> ExcelApplication::openBook(const std::string& path, bool visible) {
  // If opening throws, books_ has not been touched. active_ is left alone too; the Open method
  // sets it itself.
  auto book = std::make_shared<ExcelWorkbook>(self(), CalcBook::open(path, visible),
                                              fs::path(path).filename().string());
  books_.push_back(book);
  return book;
}

std::shared_ptr<ExcelWorkbook> ExcelApplication::findBook(const CalcBook& b) const {
  for (const auto& book : books_)
    if (&book->book() == &b) return book;
  return nullptr;
}

std::shared_ptr<ExcelWorkbook> ExcelApplication::findBookByName(const std::string& name) const {
  for (const auto& book : books_)
    if (platform::lowerAscii(book->name()) == platform::lowerAscii(name)) return book;
  return nullptr;
}

std::shared_ptr<ExcelWorkbook> ExcelApplication::findBookByPath(const std::string& path) const {
  std::error_code ec;
  for (const auto& book : books_) {
    // A workbook without a path yet can match no file. equivalent compares the files, not the
    // spelling of the paths, and with an error code it returns false for a missing file instead of
    // throwing.
    const std::string own = book->book().path();
    if (!own.empty() && fs::equivalent(own, path, ec)) return book;
  }
  return nullptr;
}

void ExcelApplication::dropBooks() {
  for (const auto& b : books_) b->book().abandon();
  // This also drops the workbooks' references to this application, so the caller must hold one of
  // its own, as dropEndedWorkbooks does with its locked pointer.
  books_.clear();
}

void ExcelApplication::forget(const ExcelWorkbook* book) {
  // May drop the list's reference to a workbook whose close() is still running; the caller has to
  // hold another.
  std::erase_if(books_, [book](const auto& b) { return b.get() == book; });
}

std::shared_ptr<ExcelWorkbook> ExcelApplication::activeBook() const {
  // active_ is weak and may name a workbook that is released or closed; then the one added last
  // stands in, or null when there is none.
  if (auto a = active_.lock(); a && !a->book().closed()) return a;
  return books_.empty() ? nullptr : books_.back();
}

void ExcelApplication::setVisible(bool visible) {
  // A client may still hold an application that has quit; without this, setting Visible would
  // register it again.
  if (ended_) return;
  visible_ = visible;
  for (const auto& b : books_) b->book().setVisible(visible);
  // A visible application is the user's active one.
  if (visible && !cookie_) {
    cookie_ = automation::registerActiveObject(kProgId, self());
  } else if (!visible && cookie_) {
    // The cookie is cleared before the call, since revoking may drop the last reference and run
    // the destructor, whose end() must not revoke it again.
    int c = std::exchange(cookie_, 0);
    automation::revokeActiveObject(c);
  }
}

void ExcelApplication::end(bool closeBooks) {
  if (ended_) return;
  try {
    // The waiting writes go first, while the workbooks are still open; a failure is logged and
    // does not stop the ending.
    flushWrites();
  } catch (const std::exception&) {
    platform::logCaught("flushing the writes on ending");
  }
  if (closeBooks) {
    // A copy, because close() calls forget(), which erases from books_ during the loop; the copy
    // also keeps each workbook alive until its close() returns.
    auto books = books_;
    for (const auto& b : books) b->close();
  }
  books_.clear();
  // Set before the revoke below, so that a destructor run from there finds the application ended
  // and returns.
  ended_ = true;
  visible_ = false;  // an application that quit shows nothing
  if (cookie_) {
    int c = std::exchange(cookie_, 0);
    automation::revokeActiveObject(c);  // may drop the last reference
  }
}

Variant ExcelApplication::run(Args& a) {
  std::string macro = a[0].toString();
  std::vector<Variant> args;
  // Empty arguments at the end are dropped, those in between stay: 1, Empty, 3, Empty becomes 1,
  // Empty, 3.
  for (size_t i = 1; i < a.size(); ++i) args.push_back(a[i]);
  while (!args.empty() && args.back().isEmpty()) args.pop_back();
  // Built-in macros are looked up first and by the whole text, workbook part included, so they
  // take precedence over a workbook's macro of the same full name.
  if (auto it = builtinMacros().find(platform::lowerAscii(macro)); it != builtinMacros().end()) return it->second(args);
  std::shared_ptr<ExcelWorkbook> book;
  // Split at the last '!': 'My Book.xls'!Module1.Go gives the workbook My Book.xls, its quotes
  // removed, and the macro Module1.Go. Only this application's workbooks are searched.
  if (auto bang = macro.rfind('!'); bang != std::string::npos) {
    std::string bookName = macro.substr(0, bang);
    if (bookName.size() >= 2 && bookName.front() == '\'' && bookName.back() == '\'')
      bookName = bookName.substr(1, bookName.size() - 2);
    macro = macro.substr(bang + 1);
    book = findBookByName(bookName);
    if (!book) throw Error(kSpreadsheetError, "Cannot run the macro '" + a[0].toString() + "': no workbook " + bookName);
    return book->book().runMacro(macro, args);
  }
  // Without a workbook name: the active workbook first, then the others.
  std::vector<std::shared_ptr<ExcelWorkbook>> order;
  if (auto active = activeBook()) order.push_back(active);
  for (const auto& b : books_)
    if (b != activeBook()) order.push_back(b);
  for (const auto& b : order) {
    try {
      return b->book().runMacro(macro, args);
    } catch (const Error&) {
      // b refers to the element in order, so comparing addresses tells the last one. An Error
      // before it moves on to the next workbook; the last workbook's Error reaches the caller.
      if (&b == &order.back()) throw;
    }
  }
  // Reached only when no workbook is open.
  throw Error(kSpreadsheetError, "Cannot run the macro '" + macro + "'");
}

// ---- the program's entry points -----------------------------------------------------

ObjectPtr newApplication() {
  // Connecting comes first, so a failure leaves no application in the list.
  connectOffice();
  auto app = std::make_shared<ExcelApplication>();
  applications().push_back(app);
  return app;
}

ObjectPtr bindWorkbook(const std::string& path) {
  std::shared_ptr<ExcelApplication> app;
  // The loop does not stop at a match, so among several visible applications the newest is taken.
  for (const auto& w : applications())
    if (auto a = w.lock(); a && a->visible()) app = a;
  if (!app) app = std::static_pointer_cast<ExcelApplication>(newApplication());
  if (auto book = app->findBookByPath(path)) return book;
  // Opened hidden: the caller shows its window when it wants it seen.
  return app->openBook(path, false);
}

void endApplications() {
  // Hidden applications close their workbooks; visible ones leave them to the user.
  for (const auto& w : applications())
    if (auto a = w.lock()) a->end(!a->visible());
  applications().clear();
  try {
    // Sends what is still queued, for instance when no application was left to do it in end().
    // This must come before releaseOffice().
    flushWrites();
  } catch (const std::exception&) {
    platform::logCaught("flushing the writes on ending");
  }
  pending().clear();
  releaseOffice();
}

std::shared_ptr<ExcelWorkbook> findOpenWorkbook(const std::string& name) {
  for (const auto& w : applications())
    if (auto a = w.lock())
      if (auto book = a->findBookByName(name)) return book;
  return nullptr;
}

std::shared_ptr<ExcelWorkbook> findWorkbookWithSheet(const std::string& sheetName) {
  for (const auto& w : applications()) {
    auto a = w.lock();
    if (!a) continue;
    std::vector<std::shared_ptr<ExcelWorkbook>> order;
    if (auto active = a->activeBook()) order.push_back(active);
    // books() contains the active workbook again; that changes no result, as it was already asked
    // first.
    order.insert(order.end(), a->books().begin(), a->books().end());
    for (const auto& book : order)
      if (!book->book().closed() && book->book().sheet(sheetName)) return book;
  }
  return nullptr;
}

void registerBuiltinMacro(const std::string& fullName, BuiltinMacro macro) {
  // Stored in lower case because run() looks it up that way; registering the same name again
  // replaces the earlier macro.
  builtinMacros()[platform::lowerAscii(fullName)] = std::move(macro);
}

}  // namespace spreadsheet
