#include <filesystem>

#include "platform/spreadsheet/CsvCells.h"
#include "platform/spreadsheet/ExcelObjects.h"
#include "platform/spreadsheet/PivotMacro.h"

namespace fs = std::filesystem;

namespace spreadsheet {

using automation::Args;
using automation::Error;
using automation::ObjectPtr;
using automation::Variant;
using automation::VarType;

namespace {

// Excel's FileFormat of comma-separated text.
constexpr int32_t xlCSV = 6;

std::shared_ptr<ExcelWorksheet> asWorksheet(const Variant& v) {
  if (v.isEmpty()) return nullptr;
  auto sheet = std::dynamic_pointer_cast<ExcelWorksheet>(v.toObject());
  if (!sheet) throw Error(automation::kTypeMismatch, "Type mismatch: a worksheet is expected");
  return sheet;
}

// Where Before / After (one of them given) put a sheet: the book, and the
// position counted in it before the move or copy.
std::pair<CalcBook*, int> placeOf(Args& a, const char* what) {
  auto before = asWorksheet(a[0]);
  auto after = asWorksheet(a[1]);
  if (!before && !after) throw Error(kSpreadsheetError, std::string(what) + " needs the sheet to go before or after");
  const SheetPtr& at = before ? before->sheet() : after->sheet();
  return {&at->book(), at->index() + (before ? 0 : 1)};
}

Variant noteOf(const std::string& note) { return note.empty() ? Variant() : Variant(note); }

}  // namespace

// ---- ExcelWorkbook -----------------------------------------------------------------

ExcelWorkbook::ExcelWorkbook(std::shared_ptr<ExcelApplication> app, std::unique_ptr<CalcBook> book, std::string name)
    : CalcObject("Workbook"), app_(std::move(app)), book_(std::move(book)), name_(std::move(name)) {
  method("Worksheets", [this](Args& a) { return sheetsCollection(a); });
  method("Sheets", [this](Args& a) { return sheetsCollection(a); });
  property("Name", [this] { return Variant(name_); });
  property("FullName", [this] {
    const std::string p = book_->path();
    return Variant(p.empty() ? name_ : p);
  });
  property("Path", [this] {
    const std::string p = book_->path();
    return Variant(p.empty() ? std::string() : fs::path(p).parent_path().string());
  });
  property("Parent", [this] { return Variant(ObjectPtr(app_)); });
  property("Application", [this] { return Variant(ObjectPtr(app_)); });
  property("Saved", [this] { return Variant(!book_->modified()); },
           [this](const Variant& v) { book_->setModified(!v.toBool()); });
  // A save returns the note of the values the file holds otherwise (see
  // CalcBook::save), Empty when there is none.
  method("Save", [this](Args&) { return noteOf(book_->save()); });
  method("SaveAs", [this](Args& a) { return noteOf(saveAs(a)); },
         {"Filename", "FileFormat", "Password", "WriteResPassword", "ReadOnlyRecommended", "CreateBackup",
          "AccessMode", "ConflictResolution", "AddToMru", "TextCodepage", "TextVisualLayout", "Local"});
  method("SaveCopyAs", [this](Args& a) {
    const std::string path = a[0].toString();
    if (path.empty()) throw Error(kSpreadsheetError, "SaveCopyAs needs a file name");
    return noteOf(book_->saveCopyAs(path));
  }, {"Filename"});
  method("Close", [this](Args& a) {
    std::string note;
    if (!a[0].isEmpty() && a[0].toBool())
      note = a[1].isEmpty() ? book_->save() : book_->saveAs(a[1].toString(), SaveFormat::ByExtension);
    close();
    return noteOf(note);
  },
         {"SaveChanges", "Filename", "RouteWorkbook"});
  method("Activate", [this](Args&) {
    app_->setActiveBook(self());
    return Variant();
  });
}

std::shared_ptr<ExcelWorkbook> ExcelWorkbook::self() {
  return std::static_pointer_cast<ExcelWorkbook>(shared_from_this());
}

ObjectPtr ExcelWorkbook::worksheet(const SheetPtr& sheet) {
  if (!sheet) return nullptr;
  return std::make_shared<ExcelWorksheet>(app_, sheet);
}

void ExcelWorkbook::close() {
  if (book_->closed()) return;
  book_->close();
  app_->forget(this);
}

Variant ExcelWorkbook::sheetsCollection(Args& a) {
  auto book = self();
  auto item = [book](const Variant& key) -> Variant {
    SheetPtr s;
    if (key.type() == VarType::String) s = book->book().sheet(key.toString());
    else if (!key.isEmpty()) s = book->book().sheet(key.toLong() - 1);
    if (!s) throw Error(automation::kSubscriptOutOfRange, "Subscript out of range");
    return Variant(book->worksheet(s));
  };
  if (a.size() > 0) return item(a[0]);

  class Sheets : public CalcObject {
   public:
    Sheets(std::shared_ptr<ExcelWorkbook> book, std::function<Variant(const Variant&)> item)
        : CalcObject("Worksheets") {
      method("Count", [book](Args&) { return Variant(static_cast<int32_t>(book->book().sheetCount())); });
      method("Item", [item](Args& b) { return item(b[0]); }, {"Index"});
      // A new sheet goes before the active one (or the sheet named by
      // Before/After) and becomes active.
      method("Add", [book](Args& b) -> Variant {
        auto before = asWorksheet(b[0]);
        auto after = asWorksheet(b[1]);
        const int count = b[2].isEmpty() ? 1 : std::max<int32_t>(1, b[2].toLong());
        CalcBook& cb = book->book();
        int position;
        if (before) position = before->sheet()->index();
        else if (after) position = after->sheet()->index() + 1;
        else position = cb.activeSheet()->index();
        SheetPtr added;
        for (int i = 0; i < count; ++i) added = cb.insertSheet(position, "Sheet");
        cb.activate(*added);
        book->app()->setActiveBook(book);
        return Variant(book->worksheet(added));
      }, {"Before", "After", "Count", "Type"});
      // Every sheet, in order, copied before or after a sheet of another
      // workbook.
      method("Copy", [book](Args& b) -> Variant {
        auto [destBook, position] = placeOf(b, "Copy");
        CalcBook& dest = *destBook;
        CalcBook& from = book->book();
        const int n = from.sheetCount();
        for (int i = 0; i < n; ++i) from.copySheet(*from.sheet(i), dest, position++);
        if (auto target = book->app()->findBook(dest)) book->app()->setActiveBook(target);
        return Variant();
      }, {"Before", "After"});
    }
  };
  return Variant(ObjectPtr(std::make_shared<Sheets>(book, item)));
}

std::string ExcelWorkbook::saveAs(Args& a) {
  const std::string path = a[0].toString();
  if (path.empty()) throw Error(kSpreadsheetError, "SaveAs needs a file name");
  const bool csv = !a[1].isEmpty() && a[1].toLong() == xlCSV;
  std::string note = book_->saveAs(path, csv ? SaveFormat::Csv : SaveFormat::ByExtension);
  name_ = fs::path(path).filename().string();
  return note;
}

// ---- ExcelWorksheet --------------------------------------------------------------

ExcelWorksheet::ExcelWorksheet(std::shared_ptr<ExcelApplication> app, SheetPtr sheet)
    : CalcObject("Worksheet"), app_(std::move(app)), sheet_(std::move(sheet)) {
  property("Name", [this] { return Variant(sheet_->name()); },
           [this](const Variant& v) { sheet_->rename(v.toString()); });
  property("Index", [this] { return Variant(static_cast<int32_t>(sheet_->index() + 1)); });
  // Excel's sheet visibility: -1 shown, 0 hidden (2, "very hidden", is
  // hidden here); True and False stand for -1 and 0.
  property("Visible", [this] { return Variant(int32_t{sheet_->visible() ? -1 : 0}); },
           [this](const Variant& v) {
             sheet_->setVisible(v.type() == VarType::Bool ? v.toBool() : v.toLong() == -1);
           });
  property("Parent", [this] { return Variant(ObjectPtr(app_->findBook(sheet_->book()))); });
  property("Application", [this] { return Variant(ObjectPtr(app_)); });
  auto activate = [this](Args&) {
    sheet_->book().activate(*sheet_);
    if (auto book = app_->findBook(sheet_->book())) app_->setActiveBook(book);
    return Variant();
  };
  method("Activate", activate);
  method("Select", activate, {"Replace"});
  method("Delete", [this](Args&) {
    sheet_->book().removeSheet(*sheet_);
    return Variant(true);
  });
  method("Move", [this](Args& a) {
    move(a);
    return Variant();
  }, {"Before", "After"});
  method("PivotTables", [this](Args&) { return Variant(pivotTablesOf(sheet_)); });
  method("Cells", [this](Args& a) -> Variant {
    if (a.size() == 0 || (a[0].isEmpty() && a[1].isEmpty()))
      return Variant(ObjectPtr(std::make_shared<ExcelRange>(app_, sheet_, 0, 0)));
    return Variant(ObjectPtr(std::make_shared<ExcelRange>(app_, sheet_, a[0].toLong(), a[1].toLong())));
  }, {"RowIndex", "ColumnIndex"});
}

void ExcelWorksheet::move(Args& a) {
  auto [destBook, position] = placeOf(a, "Move");
  CalcBook& dest = *destBook;
  // Within a book Calc places the sheet before the sheet at `position` as
  // counted with the moved sheet still in place, as Excel does.
  CalcBook& from = sheet_->book();
  from.moveSheet(*sheet_, dest, position);
  dest.activate(*sheet_);
  if (auto book = app_->findBook(dest)) app_->setActiveBook(book);
}

// ---- ExcelRange -----------------------------------------------------------------

ExcelRange::ExcelRange(std::shared_ptr<ExcelApplication> app, SheetPtr sheet, int row, int col, int rows, int cols)
    : CalcObject("Range"), app_(std::move(app)), sheet_(std::move(sheet)), row_(row), col_(col), rows_(rows),
      cols_(cols) {
  if (row != 0 && (row < 1 || col < 1 || rows < 1 || cols < 1 || row + rows - 1 > kSheetRows ||
                   col + cols - 1 > kSheetColumns))
    throw Error(kSpreadsheetError, "Application-defined or object-defined error");
  auto read = [this] {
    if (row_ == 0) throw Error(kSpreadsheetError, "The value of every cell cannot be read as one");
    if (rows_ > 1 || cols_ > 1) return readBlock();
    return sheet_->cell(row_, col_);
  };
  auto write = [this](const Variant& v) {
    if (row_ == 0) throw Error(kSpreadsheetError, "The value of every cell cannot be set as one");
    if (rows_ > 1 || cols_ > 1 || v.isArray()) return writeBlock(v);
    if (v.isObject()) throw Error(automation::kTypeMismatch, "Type mismatch");
    if (v.type() == automation::VarType::String) {
      const std::string text = v.toString();
      if (text.size() > 1 && text[0] == '=') {
        // A formula is written at once, so that one that does not compile
        // fails this call.
        flushWrites();
        sheet_->book().write(*sheet_, {CellWrite{row_, col_, v}});
        return;
      }
    }
    queueWrite(sheet_, row_, col_, v);
  };
  property("Value", read, write);
  property("Formula", read, write);
  // The default member with a row and a column: the cell at that place,
  // counted from this range's first cell (of the whole sheet, its cell).
  method("_Default", [this](Args& a) -> Variant {
    const int row = (row_ == 0 ? 1 : row_) + a[0].toLong() - 1;
    const int col = (col_ == 0 ? 1 : col_) + a[1].toLong() - 1;
    return Variant(ObjectPtr(std::make_shared<ExcelRange>(app_, sheet_, row, col)));
  }, {"RowIndex", "ColumnIndex"});
  // The block of RowSize x ColumnSize cells from this range's first cell; a
  // size left out stays.
  method("Resize", [this](Args& a) -> Variant {
    const bool whole = row_ == 0;
    const int rows = a[0].isEmpty() ? (whole ? kSheetRows : rows_) : a[0].toLong();
    const int cols = a[1].isEmpty() ? (whole ? kSheetColumns : cols_) : a[1].toLong();
    return Variant(ObjectPtr(
        std::make_shared<ExcelRange>(app_, sheet_, whole ? 1 : row_, whole ? 1 : col_, rows, cols)));
  }, {"RowSize", "ColumnSize"});
  // The range's first cell gets the cursor, its sheet and book active.
  auto activate = [this](Args&) {
    sheet_->book().selectCell(*sheet_, row_ == 0 ? 1 : row_, col_ == 0 ? 1 : col_);
    if (auto book = app_->findBook(sheet_->book())) app_->setActiveBook(book);
    return Variant(true);
  };
  method("Activate", activate);
  method("Select", activate);
  property("Row", [this] { return Variant(static_cast<int32_t>(row_ == 0 ? 1 : row_)); });
  property("Column", [this] { return Variant(static_cast<int32_t>(col_ == 0 ? 1 : col_)); });
  property("Worksheet", [this] { return Variant(std::make_shared<ExcelWorksheet>(app_, sheet_)); });
  // The values and formulas go; of the whole sheet, every cell's notes too.
  method("ClearContents", [this](Args&) {
    if (row_ == 0) {
      sheet_->clearContents();
      return Variant(true);
    }
    writeBlock(Variant());
    return Variant(true);
  });
  method("Copy", [this](Args& a) {
    auto dest = std::dynamic_pointer_cast<ExcelRange>(a[0].toObject());
    if (!dest) throw Error(kSpreadsheetError, "Copy needs a destination cell");
    const int row = dest->row_ == 0 ? 1 : dest->row_;
    const int col = dest->col_ == 0 ? 1 : dest->col_;
    if (row_ == 0) {
      // Every cell of a sheet onto another: the destination becomes a copy,
      // its cells outside the copied ones emptied.
      const bool sameSheet = &dest->sheet_->book() == &sheet_->book() && dest->sheet_->name() == sheet_->name();
      if (!sameSheet && row == 1 && col == 1) dest->sheet_->clearContents();
      sheet_->copyCellsTo(*dest->sheet_, row, col);
    } else {
      Variant v = sheet_->cell(row_, col_);
      // A text stays text ("=1+1" or "007" is not read again as typed in).
      if (v.type() == VarType::String) v = Variant("'" + v.toString());
      dest->sheet_->book().write(*dest->sheet_, {CellWrite{row, col, v}});
    }
    return Variant(true);
  }, {"Destination"});
}

namespace {

// The most cells one block call moves (a whole sheet's cells would not fit
// in memory as values).
constexpr int64_t kMaxBlockCells = int64_t{1} << 24;

void checkBlockSize(int rows, int cols) {
  if (static_cast<int64_t>(rows) * cols > kMaxBlockCells)
    throw Error(kSpreadsheetError, "A block of " + std::to_string(rows) + " x " + std::to_string(cols) +
                                       " cells is more than one call can move");
}

}  // namespace

// The cells as an array of rows, each an array of values (both from 1).
Variant ExcelRange::readBlock() const {
  checkBlockSize(rows_, cols_);
  std::vector<Variant> cells = sheet_->values(row_, col_, rows_, cols_);
  automation::SafeArray rows(static_cast<size_t>(rows_), 1);
  for (int r = 0; r < rows_; ++r) {
    automation::SafeArray line(static_cast<size_t>(cols_), 1);
    for (int c = 0; c < cols_; ++c) line.items[c] = std::move(cells[static_cast<size_t>(r) * cols_ + c]);
    rows.items[r] = Variant(std::move(line));
  }
  return Variant(std::move(rows));
}

// One value for every cell, or an array of rows (each an array of values)
// of the block's shape, read as single cells read them, to Calc in one call.
// Writes made one by one before it go first.
void ExcelRange::writeBlock(const Variant& v) {
  if (v.isObject()) throw Error(automation::kTypeMismatch, "Type mismatch");
  checkBlockSize(rows_, cols_);
  if (v.isArray()) {
    const auto& rows = v.array();
    if (rows.size() != static_cast<size_t>(rows_))
      throw Error(kSpreadsheetError, "The array does not have the range's " + std::to_string(rows_) + " rows");
    for (int r = 0; r < rows_; ++r) {
      const Variant& line = rows.items[r];
      if (!line.isArray() || line.array().size() != static_cast<size_t>(cols_))
        throw Error(kSpreadsheetError, "Row " + std::to_string(r + 1) + " of the array does not have the range's " +
                                           std::to_string(cols_) + " columns");
      for (const Variant& item : line.array().items)
        if (item.isObject() || item.isArray()) throw Error(automation::kTypeMismatch, "Type mismatch");
    }
  }
  flushWrites();
  // The values go as they stand, row by row: no copy of the block is made.
  sheet_->book().writeBlock(*sheet_, row_, col_, rows_, cols_, [&v](int r, int c) -> const Variant& {
    return v.isArray() ? v.array().items[r].array().items[c] : v;
  });
}

}  // namespace spreadsheet
