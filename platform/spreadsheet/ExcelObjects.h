#pragma once
// The automation classes of the spreadsheet application (internal to the
// library; see CalcApplication.h).
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/Dispatch.h"
#include "platform/spreadsheet/CalcBook.h"

namespace spreadsheet {

class ExcelApplication;
class ExcelWorkbook;

// Base of every class: logs the call, and sends the waiting cell writes to
// Calc before anything but another cell write.
class CalcObject : public automation::Dispatch {
 public:
  explicit CalcObject(std::string className) : className_(std::move(className)) {}
  automation::Variant invoke(std::string_view name, automation::CallKind kind, automation::Args& args) override;

 private:
  std::string className_;
};

// An open workbook of any application of this server, by name (without
// case); null when none.
std::shared_ptr<ExcelWorkbook> findOpenWorkbook(const std::string& name);
// The open workbook that has a sheet of that name, an application's active
// workbook before its others; null when none.
std::shared_ptr<ExcelWorkbook> findWorkbookWithSheet(const std::string& sheetName);

// Cell writes waiting for their block.
// When Calc has ended under this server, every application drops its
// workbooks (they went with Calc); true then.
bool dropEndedWorkbooks();

void queueWrite(const SheetPtr& sheet, int row, int col, automation::Variant value);
void flushWrites();

class ExcelWorkbook : public CalcObject {
 public:
  // The workbook keeps its application (the application leaves its books
  // when it ends).
  ExcelWorkbook(std::shared_ptr<ExcelApplication> app, std::unique_ptr<CalcBook> book, std::string name);
  CalcBook& book() { return *book_; }
  const std::string& name() const { return name_; }
  const std::shared_ptr<ExcelApplication>& app() const { return app_; }
  // The book is closed (and left by its application).
  void close();
  automation::ObjectPtr worksheet(const SheetPtr& sheet);
  std::shared_ptr<ExcelWorkbook> self();

 private:
  automation::Variant sheetsCollection(automation::Args& a);
  std::string saveAs(automation::Args& a);
  std::shared_ptr<ExcelApplication> app_;
  std::unique_ptr<CalcBook> book_;
  std::string name_;
};

class ExcelApplication : public CalcObject {
 public:
  ExcelApplication();
  ~ExcelApplication() override;

  std::shared_ptr<ExcelApplication> self();
  std::shared_ptr<ExcelWorkbook> addBook();
  std::shared_ptr<ExcelWorkbook> openBook(const std::string& path, bool visible);
  std::shared_ptr<ExcelWorkbook> findBook(const CalcBook& book) const;
  std::shared_ptr<ExcelWorkbook> findBookByName(const std::string& name) const;
  std::shared_ptr<ExcelWorkbook> findBookByPath(const std::string& path) const;
  void forget(const ExcelWorkbook* book);
  // Calc has ended: the books went with it.
  void dropBooks();
  void setActiveBook(const std::shared_ptr<ExcelWorkbook>& book) { active_ = book; }
  std::shared_ptr<ExcelWorkbook> activeBook() const;
  bool visible() const { return visible_; }
  void setVisible(bool visible);
  // Quit and the server's end: visible or not, the books are left.
  void end(bool closeBooks);
  const std::vector<std::shared_ptr<ExcelWorkbook>>& books() const { return books_; }

 private:
  automation::Variant run(automation::Args& a);
  automation::Variant bookItem(const automation::Variant& key) const;
  std::vector<std::shared_ptr<ExcelWorkbook>> books_;
  std::weak_ptr<ExcelWorkbook> active_;
  int bookCounter_ = 0;
  bool visible_ = false;
  bool displayAlerts_ = true;
  int32_t windowState_ = -4143;
  int cookie_ = 0;
  bool ended_ = false;
};

// A worksheet: follows its sheet through renames and moves.
class ExcelWorksheet : public CalcObject {
 public:
  ExcelWorksheet(std::shared_ptr<ExcelApplication> app, SheetPtr sheet);
  const SheetPtr& sheet() const { return sheet_; }

 private:
  void move(automation::Args& a);
  std::shared_ptr<ExcelApplication> app_;
  SheetPtr sheet_;
};

// A block of `rows` x `cols` cells from its first cell (row and column from
// 1; one cell unless resized), or every cell of a sheet (row 0).
class ExcelRange : public CalcObject {
 public:
  ExcelRange(std::shared_ptr<ExcelApplication> app, SheetPtr sheet, int row, int col, int rows = 1, int cols = 1);

 private:
  automation::Variant readBlock() const;
  void writeBlock(const automation::Variant& v);
  std::shared_ptr<ExcelApplication> app_;
  SheetPtr sheet_;
  int row_, col_, rows_, cols_;
};

}  // namespace spreadsheet
