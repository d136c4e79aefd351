#pragma once
// One spreadsheet document in the user's Calc, and its sheets.  The calls
// throw automation::Error (kSpreadsheetError) with Calc's reason.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/Variant.h"

namespace spreadsheet {

// Error number of a failed spreadsheet call ("application-defined or
// object-defined error").
constexpr int32_t kSpreadsheetError = 1004;

class CalcBook;

// A sheet; it stays the same sheet through renames, reorders and a move to
// another book.
class CalcSheet {
 public:
  struct Impl;
  explicit CalcSheet(std::unique_ptr<Impl> impl);
  ~CalcSheet();

  CalcBook& book() const;
  std::string name() const;
  void rename(const std::string& name);
  // 0-based position in its book.
  int index() const;
  // Cell values: numbers are doubles, texts strings; an empty cell is Empty.
  automation::Variant cell(int row, int col) const;
  // The values of a block of `rows` x `cols` cells from (row, col), row by
  // row, read in one call; an empty cell (or one holding an empty text) is
  // Empty.
  std::vector<automation::Variant> values(int row, int col, int rows, int cols) const;
  // The formula of a cell as Calc writes it ("=SUM(A1;B1)"); "" when the
  // cell holds no formula.
  std::string formula(int row, int col) const;
  // Copies the used cells, formulas included, to `to` starting at row/col.
  void copyCellsTo(CalcSheet& to, int row, int col) const;
  // Empties every cell (values, texts, formulas and notes).
  void clearContents();
  // Shown among the book's sheet tabs, or hidden.  Calc refuses to hide a
  // book's last shown sheet.
  bool visible() const;
  void setVisible(bool visible);

  Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};
using SheetPtr = std::shared_ptr<CalcSheet>;

// A value written to one cell (row and column 1-based).
struct CellWrite {
  int row;
  int col;
  automation::Variant value;
};

enum class SaveFormat { ByExtension, Csv };

class CalcBook {
 public:
  struct Impl;
  // A new workbook with one sheet.
  static std::unique_ptr<CalcBook> create(bool visible);
  // Opens a file; a ".csv" opens as one sheet of UTF-8 comma-separated text:
  // a field that is a number's own text as that exact double, every other
  // field as the text it is.  A number no cell holds (inf, nan, beyond a
  // double's range) is refused with the file and the cell named.
  static std::unique_ptr<CalcBook> open(const std::string& path, bool visible);
  // The workbooks open in the user's Calc, left to the user or not.
  static std::vector<std::unique_ptr<CalcBook>> openBooks();
  ~CalcBook();

  int sheetCount() const;
  SheetPtr sheet(int index) const;                 // 0-based; null when outside
  SheetPtr sheet(const std::string& name) const;   // null when none
  // A new sheet at the position (0-based) with Calc's next free name.
  SheetPtr insertSheet(int position, const std::string& baseName);
  void removeSheet(CalcSheet& sheet);
  // Moves the sheet into `dest` at `position`; `sheet` then refers to it there.
  void moveSheet(CalcSheet& sheet, CalcBook& dest, int position);
  // A copy of the sheet (cells, formulas, formats) into another book at
  // `position`, under the sheet's name when `dest` has no sheet of that name.
  SheetPtr copySheet(const CalcSheet& sheet, CalcBook& dest, int position);
  SheetPtr activeSheet() const;
  void activate(const CalcSheet& sheet);
  // The cell of the sheet's view that has the cursor (1-based row, column).
  std::pair<int, int> activeCell() const;
  // The sheet made the active one with the cursor on that cell.
  void selectCell(const CalcSheet& sheet, int row, int col);

  // Writes cells of one sheet; runs of neighbouring cells go to Calc as one
  // block.  A text starting with "=" is a formula (Excel's comma-separated
  // arguments), a text that reads as a number is that number, and a text
  // starting with an apostrophe is the rest as text.  A formula that does not
  // compile throws with Calc's reason and leaves its cell as it was.
  void write(CalcSheet& sheet, std::vector<CellWrite> cells);
  // Writes the block of `rows` x `cols` cells from (row, col) as `write`
  // would write them, in one block; valueAt(r, c) (0-based in the block)
  // gives each cell's value.
  void writeBlock(CalcSheet& sheet, int row, int col, int rows, int cols,
                  const std::function<const automation::Variant&(int, int)>& valueAt);

  void calculate();
  // The file it was opened from or last saved to (empty for a new book).
  std::string path() const;
  // The saves return a note for the user when the file holds some values
  // other than the book's (a workbook form, .xls, .xlsx or .ods: the cells
  // whose numbers the form changes, see formChangeNote), else "".
  // Stores in place; throws when the book has no file yet.
  std::string save();
  // Stores as `path` and takes it as the book's file.  Csv writes the active
  // sheet as UTF-8 comma-separated text, a number shown as a plain number
  // as the shortest text that reads back as its value.
  std::string saveAs(const std::string& path, SaveFormat format);
  // Stores a copy as `path` (format by extension); the book keeps its own
  // file and its modified state.
  std::string saveCopyAs(const std::string& path);
  bool modified() const;
  void setModified(bool modified);
  // Shown or hidden: its window in Calc, or where Calc has no display a
  // mark that every connection to Calc reads (the window stays hidden).
  bool visible() const;
  void setVisible(bool visible);
  // Closes the document without saving; the book is unusable afterwards.
  void close();
  bool closed() const;
  // Calc has ended: the book is gone with it and unusable afterwards.
  void abandon();

  // Calls the workbook's Basic routine `name` (optionally "Module.name" or
  // "Library.Module.name") with the arguments and returns its value.  A
  // missing routine is kSpreadsheetError.
  automation::Variant runMacro(const std::string& name, const std::vector<automation::Variant>& args);

  // Adds (or replaces) the Basic routine `routine` with its source in the
  // module `module` of the library "Standard", and a push button captioned
  // `caption` on the first sheet whose action calls it.
  void addMacroButton(const std::string& caption, const std::string& module, const std::string& routine,
                      const std::string& source);

  Impl& impl() const { return *impl_; }

 private:
  explicit CalcBook(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The Calc filter for a file's extension (".xls", ".xlsx", ".ods", ".csv").
std::string filterForPath(const std::string& path);
// Turns the arguments of an Excel formula (",") into Calc's (";"), outside
// text literals.
std::string calcFormula(const std::string& excelFormula);
// A text that reads whole as a number (as Excel takes a number typed in).
bool readsAsNumber(const std::string& text, double& value);

// Of the last comma-separated file this process opened: whether Calc's own
// import read it, and how many of its cells were written again after that
// (the tests hold Calc's reading to ours with it).
struct CsvOpenCount {
  bool byCalc = false;
  size_t writtenAgain = 0;
};
CsvOpenCount lastCsvOpenCount();

}  // namespace spreadsheet
