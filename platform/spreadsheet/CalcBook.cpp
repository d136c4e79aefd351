/*
 * Carries out workbook and sheet operations on Calc documents over UNO. A book wraps one open
 * document, and the sheets it hands out point back to it, so their calls run the book's check()
 * first. Documents come in through load() and go out through saveAs and saveCopyAs, which choose a
 * filter and let FormChanges write the note about changed numbers. Two things live on between
 * calls: copies of whole sheets that are put off, which saving, closing and marking deal with
 * before the document is touched, and the numbers kept from a save, which hold just as long as the
 * document is unmodified. UNO exceptions caught in the public calls go to fail().
 */
#include "platform/spreadsheet/CalcBook.h"

#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/awt/XControlModel.hpp>
#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/drawing/XControlShape.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/form/XFormsSupplier.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/script/ScriptEventDescriptor.hpp>
#include <com/sun/star/script/XEventAttacherManager.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/XEmbeddedScripts.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/script/XLibraryContainer.hpp>
#include <com/sun/star/script/provider/XScript.hpp>
#include <com/sun/star/script/provider/XScriptProvider.hpp>
#include <com/sun/star/script/provider/XScriptProviderSupplier.hpp>
#include <com/sun/star/sheet/XCalculatable.hpp>
#include <com/sun/star/sheet/XCellAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangeFormula.hpp>
#include <com/sun/star/sheet/XCellRangeMovement.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets2.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>

#include "platform/automation/Object.h"
#include "platform/spreadsheet/CalcOffice.h"
#include "platform/spreadsheet/CalcBookImpl.h"
#include "platform/spreadsheet/CalcCsv.h"
#include "platform/spreadsheet/CalcCsvOpen.h"
#include "platform/spreadsheet/CalcPendingCopy.h"
#include "platform/spreadsheet/CalcSheetImpl.h"
#include "platform/spreadsheet/Uno.h"
#include "platform/spreadsheet/CalcValueCopy.h"
#include "platform/spreadsheet/CalcXlsNote.h"
#include "platform/spreadsheet/UndoPause.h"
#include "platform/TextCase.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace spreadsheet {

using namespace uno;
using automation::Error;
using automation::Variant;
using automation::VarType;
using css::uno::Any;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

constexpr const char* kCsvFilter = "Text - txt - csv (StarCalc)";
// The .xls (BIFF8) form, which changes some numbers (see XlsNumbers.h); the
// other workbook forms change others (CalcXlsNote.h).
constexpr const char* kXlsFilter = "MS Excel 97";
// Comma, double quote, UTF-8, values as shown, texts quoted only when
// needed; the sheet's number (counted from 1) follows.
constexpr const char* kCsvExport = "44,34,76,1,,0,false,true,true,false,false,";

// The cells a save in a workbook form changes, found from the saved file:
// the .xls form's where the file leaves a value in doubt; any other
// workbook form's by every number cell of the book, which the save leaves
// as it was.  A comma-separated file writes every number exactly
// (CalcCsv.h).
class FormChanges {
 public:
  // Made before the store: the book's numbers that the other forms' note
  // compares are asked of Calc first, and come over while it stores.
  FormChanges(const Reference<css::sheet::XSpreadsheetDocument>& doc, const std::string& filter)
      : doc_(doc), filter_(filter) {
    // Stays empty for the two forms whose note does not compare against the whole book; note()
    // returns for both of them before it would dereference bookNumbers_.
    if (filter_ != kCsvFilter && filter_ != kXlsFilter) bookNumbers_.emplace(doc_);
  }
  // The note of the save to `path`; the book's numbers read for it, if any,
  // go to `kept`.
  std::string note(const std::string& path, std::optional<std::vector<NumberCell>>& kept) {
    // What an earlier save kept goes first, so a .csv or .xls save, or a note that throws, leaves
    // nothing behind that could pass for this save's numbers.
    kept.reset();
    if (filter_ == kCsvFilter) return {};
    if (filter_ == kXlsFilter) return formChangeNote(path, xlsChangedInSavedFile(doc_, path));
    std::vector<NumberCell> numbers;
    std::string note = formChangeNote(path, changedInSavedFile(doc_, path, &numbers, &*bookNumbers_));
    // Handed over only after the comparison has returned, so `kept` never receives a half-filled
    // list.
    kept = std::move(numbers);
    return note;
  }

 private:
  Reference<css::sheet::XSpreadsheetDocument> doc_;
  std::string filter_;
  // Holds a value exactly when filter_ is neither the .csv nor the .xls filter.
  std::optional<NumberCellsRead> bookNumbers_;
};

// The name goes through createFromAscii, so it must be plain ASCII.
css::beans::PropertyValue prop(const char* name, Any value) {
  css::beans::PropertyValue p;
  p.Name = rtl::OUString::createFromAscii(name);
  p.Value = std::move(value);
  return p;
}

// The UNO type follows the Variant's own type: a 16-bit integer arrives as SHORT, not LONG. A type
// without a case here throws a type mismatch instead of going over as a void value.
Any toAny(const Variant& v) {
  switch (v.type()) {
    case VarType::Empty: return Any();
    case VarType::Bool: return Any(v.toBool());
    case VarType::Int16: return Any(static_cast<sal_Int16>(v.toInt()));
    case VarType::Int32: return Any(static_cast<sal_Int32>(v.toLong()));
    case VarType::Double: return Any(v.toDouble());
    case VarType::String: return Any(str(v.toString()));
    default: throw Error(automation::kTypeMismatch, "Type mismatch");
  }
}

// The way back from UNO, more lenient than toAny: a type without a case, such as void or a
// sequence, becomes an empty Variant and no error. Bytes widen to 16 bits and floats to double.
Variant fromAny(const Any& a) {
  switch (a.getValueTypeClass()) {
    // sal_Bool is a byte; comparing it with 0 yields a C++ bool, so the Variant becomes a Bool and
    // not an integer.
    case css::uno::TypeClass_BOOLEAN: return Variant(*static_cast<const sal_Bool*>(a.getValue()) != 0);
    case css::uno::TypeClass_BYTE:
    case css::uno::TypeClass_SHORT:
    case css::uno::TypeClass_UNSIGNED_SHORT: {
      sal_Int16 i = 0;
      a >>= i;
      return Variant(static_cast<int16_t>(i));
    }
    case css::uno::TypeClass_LONG:
    case css::uno::TypeClass_UNSIGNED_LONG: {
      sal_Int32 i = 0;
      a >>= i;
      return Variant(static_cast<int32_t>(i));
    }
    case css::uno::TypeClass_FLOAT:
    case css::uno::TypeClass_DOUBLE:
    case css::uno::TypeClass_HYPER: {
      double d = 0;
      a >>= d;
      return Variant(d);
    }
    case css::uno::TypeClass_STRING: {
      rtl::OUString s;
      a >>= s;
      return Variant(str(s));
    }
    default: return Variant();
  }
}

}  // namespace

namespace {

std::string sheetName(const Reference<css::sheet::XSpreadsheet>& s) {
  return str(Reference<css::container::XNamed>(s, UNO_QUERY_THROW)->getName());
}

// Calc without a display shows a workbook to nobody, and its painting of a
// shown workbook's cell cursor there has crashed it.  So there a workbook's
// window stays hidden and its being shown is its load argument "Hidden",
// which every connection to Calc reads.
bool paintsNothing() { return !officeSettings().windows; }

// A model that carries no "Hidden" argument counts as shown.
bool hiddenArgument(const Reference<css::frame::XModel>& model) {
  bool hidden = false;
  for (const auto& a : model->getArgs())
    if (a.Name == "Hidden") a.Value >>= hidden;
  return hidden;
}

// Rebuilds the argument list without the old "Hidden" entry and appends the new one, so the name
// stands in the list once and the other arguments survive. The model's own URL is handed back
// unchanged.
void setHiddenArgument(const Reference<css::frame::XModel>& model, bool hidden) {
  std::vector<css::beans::PropertyValue> args;
  for (const auto& a : model->getArgs())
    if (a.Name != "Hidden") args.push_back(a);
  args.push_back(prop("Hidden", Any(hidden)));
  Sequence<css::beans::PropertyValue> seq(static_cast<sal_Int32>(args.size()));
  std::copy(args.begin(), args.end(), seq.getArray());
  model->attachResource(model->getURL(), seq);
}

// Loads the document of a URL into a new frame and wraps it; `extra` carries the caller's
// arguments, such as the filter of a .csv file. Throws when the result is no spreadsheet, so a
// returned Impl has a document.
std::unique_ptr<CalcBook::Impl> load(const rtl::OUString& url, bool visible,
                                     std::vector<css::beans::PropertyValue> extra) {
  Reference<css::frame::XComponentLoader> loader(desktop(), UNO_QUERY_THROW);
  // Without a display the document loads hidden even when it is wanted visible; its argument is
  // set right after the load.
  extra.push_back(prop("Hidden", Any(!visible || paintsNothing())));
  // Document macros are allowed without a prompt. runMacro needs this permission in the document
  // whose script it invokes.
  extra.push_back(prop("MacroExecutionMode", Any(css::document::MacroExecMode::ALWAYS_EXECUTE_NO_WARN)));
  Sequence<css::beans::PropertyValue> args(static_cast<sal_Int32>(extra.size()));
  std::copy(extra.begin(), extra.end(), args.getArray());
  auto impl = std::make_unique<CalcBook::Impl>();
  auto component = loader->loadComponentFromURL(url, "_blank", 0, args);
  impl->model.set(component, UNO_QUERY);
  impl->doc.set(component, UNO_QUERY);
  if (!impl->doc.is()) {
    // Another kind of document, a text for example, did load and would stay open in Calc, so it is
    // closed before the error. A null component leaves nothing to close.
    if (component.is()) Reference<css::util::XCloseable>(component, UNO_QUERY_THROW)->close(true);
    fail("The file is not a spreadsheet");
  }
  // The load above said "Hidden" = true to keep Calc from painting. The workbook still counts as
  // shown, and visible() reads that from this argument, so it is now set to false.
  if (visible && paintsNothing()) setHiddenArgument(impl->model, false);
  return impl;
}

}  // namespace

// ---- CalcSheet ---------------------------------------------------------------

CalcSheet::CalcSheet(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is a complete type, as the deleter of the unique_ptr needs.
CalcSheet::~CalcSheet() = default;

// The sheet refers to its book without keeping it alive, so it must not be used once the book
// object is gone. moveSheet points it at another book.
CalcBook& CalcSheet::book() const { return *impl_->book; }

std::string CalcSheet::name() const {
  impl_->book->impl().check();
  try {
    return sheetName(impl_->sheet);
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
}

void CalcSheet::rename(const std::string& name) {
  impl_->book->impl().check();
  try {
    Reference<css::container::XNamed>(impl_->sheet, UNO_QUERY_THROW)->setName(str(name));
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
  // The name is read back because a name Calc does not take can leave the old one in place without
  // an exception. The comparison is exact, case included.
  if (sheetName(impl_->sheet) != name) fail("The sheet cannot be named " + name);
}

// Finds the sheet's place by its name, which is unique within a document. The result counts from
// 0, and -1 means that the book no longer lists the name.
int CalcSheet::index() const {
  auto sheets = impl_->book->impl().sheets();
  const std::string own = name();
  for (sal_Int32 i = 0; i < sheets->getCount(); ++i) {
    Reference<css::sheet::XSpreadsheet> s(sheets->getByIndex(i), UNO_QUERY);
    if (sheetName(s) == own) return i;
  }
  return -1;
}

// Rows and columns count from 1 here and from 0 in UNO, hence the subtraction in each call:
// cell(3, 2) is B3 and is asked for as column 1, row 2.
Variant CalcSheet::cell(int row, int col) const {
  impl_->book->impl().check();
  if (row < 1 || col < 1) fail("Application-defined or object-defined error");
  try {
    auto cell = impl_->sheet->getCellByPosition(col - 1, row - 1);
    // The data array shows an empty cell as an empty text, so the type is asked first and gives
    // Empty. A formula whose result is "" is not of this type and comes back as a text.
    if (cell->getType() == css::table::CellContentType_EMPTY) return {};
    Reference<css::sheet::XCellRangeData> data(
        impl_->sheet->getCellRangeByPosition(col - 1, row - 1, col - 1, row - 1), UNO_QUERY_THROW);
    auto array = data->getDataArray();
    return fromAny(array[0][0]);
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
}

// Reads a block in one call and returns it row by row, so the cell at offset (r, c) is item r *
// cols + c. values(2, 3, 2, 2) asks for columns 2 to 3 and rows 1 to 2 and returns C2, D2, C3, D3.
std::vector<Variant> CalcSheet::values(int row, int col, int rows, int cols) const {
  impl_->book->impl().check();
  if (row < 1 || col < 1 || rows < 0 || cols < 0)
    fail("Application-defined or object-defined error");
  std::vector<Variant> out;
  // A block without rows or columns is an empty list, not an error. It must be answered here
  // because its end position would lie before its start.
  if (rows == 0 || cols == 0) return out;
  try {
    Reference<css::sheet::XCellRangeData> data(
        impl_->sheet->getCellRangeByPosition(col - 1, row - 1, col - 1 + cols - 1, row - 1 + rows - 1),
        UNO_QUERY_THROW);
    const auto array = data->getDataArray();
    out.reserve(static_cast<size_t>(rows) * static_cast<size_t>(cols));
    for (const auto& line : array)
      for (const auto& item : line) {
        rtl::OUString text;
        // An empty text becomes Empty. Unlike cell(), this does not tell an empty cell from a
        // formula whose result is "".
        out.push_back((item >>= text) && text.isEmpty() ? Variant() : fromAny(item));
      }
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
  return out;
}

std::string CalcSheet::formula(int row, int col) const {
  impl_->book->impl().check();
  if (row < 1 || col < 1) fail("Application-defined or object-defined error");
  try {
    auto cell = impl_->sheet->getCellByPosition(col - 1, row - 1);
    // getFormula would return a constant's content as well, so the type decides. An empty result
    // therefore means that the cell holds no formula.
    if (cell->getType() != css::table::CellContentType_FORMULA) return "";
    return str(cell->getFormula());
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
}

namespace {
// A formula that names a sheet ("=$In.A1", "='My data'.B$2"): a "." after a
// name or a quoted name, before a cell address; text in double quotes does
// not count.
bool refersToASheet(const std::string& formula) {
  if (formula.empty() || formula[0] != '=') return false;
  std::string outside;
  bool quoted = false;
  // Collects what stands outside double quotes. A doubled quote inside a text flips the flag twice
  // and so leaves the state as it was.
  for (char ch : formula) {
    if (ch == '"') quoted = !quoted;
    else if (!quoted) outside += ch;
  }
  // In "=$In.A1" this finds "n.A1", in "='My data'.B$2" it finds "'.B$2". A decimal such as 1.5
  // does not match, since a column letter, with or without "$", must follow the dot.
  static const std::regex ref(R"((\w|')\.\$?[A-Za-z]{1,3}\$?[0-9])");
  return std::regex_search(outside, ref);
}
}  // namespace

// Copies the cells from A1 to the end of the used area so that A1 lands on (row, col), counted
// from 1. The ways are tried in turn: put the copy off, let Calc copy within one book, send values
// only, and last send formulas and replace those that name a sheet.
void CalcSheet::copyCellsTo(CalcSheet& to, int row, int col) const {
  impl_->book->impl().check();
  to.book().impl().check();
  try {
    // Only a copy onto A1 can be put off. When deferWholeSheetCopy accepts it, nothing is written
    // now.
    if (row == 1 && col == 1 && deferWholeSheetCopy(*this, to)) return;
    UndoPause noUndo(to.book().impl().doc);
    auto cursor = impl_->sheet->createCursor();
    Reference<css::sheet::XUsedAreaCursor> used(cursor, UNO_QUERY_THROW);
    // The first call moves the cursor to the first used cell, the second stretches it to the last
    // one, so afterwards it spans the used area.
    used->gotoStartOfUsedArea(false);
    used->gotoEndOfUsedArea(true);
    auto area = Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
    // The used area starts at the first used cell; a copy of all cells keeps
    // the cells' places relative to A1.
    const sal_Int32 r0 = 0, c0 = 0;
    // EndRow and EndColumn count from 0, so adding 1 gives the size measured from A1. With B3:D10
    // in use they are 9 and 3, and A1:D10 is copied, 10 rows by 4 columns. Copied to B5, the cell
    // B3 lands on C7.
    const sal_Int32 rows = area.EndRow + 1, cols = area.EndColumn + 1;
    // copyRange takes addresses that hold a sheet number but no document, so it works only inside
    // one book. The way below serves two different books.
    if (&to.book() == &book()) {
      Reference<css::sheet::XCellRangeMovement> move(to.impl().sheet, UNO_QUERY_THROW);
      auto target = Reference<css::sheet::XCellRangeAddressable>(
                        to.impl().sheet->getCellByPosition(col - 1, row - 1), UNO_QUERY_THROW);
      auto source = Reference<css::sheet::XCellRangeAddressable>(
                        impl_->sheet->getCellRangeByPosition(c0, r0, cols - 1, rows - 1), UNO_QUERY_THROW);
      move->copyRange(Reference<css::sheet::XCellAddressable>(target, UNO_QUERY_THROW)->getCellAddress(),
                      source->getRangeAddress());
      return;
    }
    Reference<css::sheet::XCellRangeFormula> from(impl_->sheet->getCellRangeByPosition(c0, r0, cols - 1, rows - 1),
                                                  UNO_QUERY_THROW);
    Reference<css::sheet::XCellRangeFormula> dest(
        to.impl().sheet->getCellRangeByPosition(col - 1, row - 1, col - 1 + cols - 1, row - 1 + rows - 1),
        UNO_QUERY_THROW);
    // Without a formula the cells go over as values in one block: numbers as
    // numbers and texts as texts, none of them parsed again.
    const auto formulaCells = Reference<css::sheet::XCellRangesQuery>(from, UNO_QUERY_THROW)
                                  ->queryContentCells(css::sheet::CellFlags::FORMULA);
    if (formulaCells->getCount() == 0) {
      if (copyValuesInsideCalc(impl_->book->impl().doc, impl_->sheet, to.book().impl().doc, to.impl().sheet, row, col,
                               rows, cols))
        return;
      // The block now travels through this process. setDataArray demands an array of exactly the
      // range's size, which holds because `dest` was made with the same rows and cols as `from`.
      Reference<css::sheet::XCellRangeData>(dest, UNO_QUERY_THROW)
          ->setDataArray(Reference<css::sheet::XCellRangeData>(from, UNO_QUERY_THROW)->getDataArray());
      return;
    }
    auto formulas = from->getFormulaArray();
    // This writes the whole block, constants included, as formula text. The loop below then
    // overwrites only the cells whose formula names a sheet.
    dest->setFormulaArray(formulas);
    // A formula over another sheet would lose its sheet in the other book;
    // as a pasted external reference it keeps its value, so the value goes.
    css::uno::Sequence<css::uno::Sequence<css::uno::Any>> values;
    for (sal_Int32 r = 0; r < formulas.getLength(); ++r) {
      for (sal_Int32 c = 0; c < formulas[r].getLength(); ++c) {
        if (!refersToASheet(str(formulas[r][c]))) continue;
        // Fetched once, at the first formula that needs it; a sheet without such formulas spares
        // the call.
        if (!values.hasElements())
          values = Reference<css::sheet::XCellRangeData>(from, UNO_QUERY_THROW)->getDataArray();
        // The arrays start at the source's A1, so r and c are offsets from the target's first
        // cell.
        auto cell = to.impl().sheet->getCellByPosition(col - 1 + c, row - 1 + r);
        double number = 0;
        rtl::OUString text;
        // The value is tried as a number and then as a text. One that is neither leaves the
        // formula written above in place.
        if (values[r][c] >>= number) {
          cell->setValue(number);
        } else if (values[r][c] >>= text) {
          // The text goes in through XTextRange because setFormula would parse it: a result "007"
          // would turn into the number 7. The formula is cleared first.
          cell->setFormula("");
          Reference<css::text::XTextRange>(cell, UNO_QUERY_THROW)->setString(text);
        }
      }
    }
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
}

// Removes values, dates, texts, notes and formulas. Formats, styles and drawing objects are not
// among the flags and stay on the sheet.
void CalcSheet::clearContents() {
  impl_->book->impl().check();
  using namespace css::sheet::CellFlags;
  try {
    UndoPause noUndo(impl_->book->impl().doc);
    Reference<css::sheet::XSheetOperation>(impl_->sheet, UNO_QUERY_THROW)
        ->clearContents(VALUE | DATETIME | STRING | ANNOTATION | FORMULA);
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
}

// ---- CalcBook ----------------------------------------------------------------

CalcBook::CalcBook(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Copies that still wait with this book as their source are dealt with before the object goes.
// Nothing here closes the document; close() does that.
CalcBook::~CalcBook() { settleCopiesFrom(*this); }

// "private:factory/scalc" is the address under which Calc makes a new, empty spreadsheet. Such a
// book has no path until saveAs gives it one.
std::unique_ptr<CalcBook> CalcBook::create(bool visible) {
  try {
    return std::unique_ptr<CalcBook>(new CalcBook(load("private:factory/scalc", visible, {})));
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
}

std::unique_ptr<CalcBook> CalcBook::open(const std::string& path, bool visible) {
  // A folder is refused here too, since only a regular file passes.
  if (!fs::is_regular_file(path)) fail("The file " + path + " cannot be found");
  std::vector<css::beans::PropertyValue> extra;
  const bool csv = platform::lowerAscii(fs::path(path).extension().string()) == ".csv";
  // A comma-separated file's sheet holds our reading's cells, which keeps
  // every number to the bit and every text as it stands (CalcCsvOpen.h).
  const std::string text = csv ? csvFileText(path) : std::string();
  // Needed on both sides of the load: it supplies the filter options before and fills the sheet
  // after. `text` is declared ahead of it and so outlives it.
  std::optional<CsvOpening> opening;
  if (csv) {
    opening.emplace(path, text);
    extra.push_back(prop("FilterName", Any(rtl::OUString::createFromAscii(kCsvFilter))));
    extra.push_back(prop("FilterOptions", Any(str(opening->filterOptions()))));
  }
  std::unique_ptr<CalcBook> book;
  try {
    book.reset(new CalcBook(load(fileUrl(path), visible, std::move(extra))));
    if (opening) opening->fill(book->impl_->doc, book->sheet(0)->impl().sheet);
  } catch (const css::uno::Exception& e) {
    // When the filling fails, the document is already open in Calc and would stay there if only
    // the object went. `book` is still null when the load itself failed.
    if (book) book->close();
    fail(e);
  } catch (const Error&) {
    // An Error from load() or fill() already has its final form, so after the same closing it
    // passes on unchanged.
    if (book) book->close();
    throw;
  }
  return book;
}

// Wraps the spreadsheets among the desktop's open components; other documents fail the query and
// are passed over. Each call makes new objects, so two CalcBook objects can stand for one
// document, each with its own closed flag and kept numbers.
std::vector<std::unique_ptr<CalcBook>> CalcBook::openBooks() {
  std::vector<std::unique_ptr<CalcBook>> books;
  try {
    auto docs = desktop()->getComponents()->createEnumeration();
    while (docs->hasMoreElements()) {
      auto impl = std::make_unique<Impl>();
      Reference<css::uno::XInterface> component(docs->nextElement(), UNO_QUERY);
      impl->model.set(component, UNO_QUERY);
      impl->doc.set(component, UNO_QUERY);
      if (impl->model.is() && impl->doc.is()) books.push_back(std::unique_ptr<CalcBook>(new CalcBook(std::move(impl))));
    }
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
  return books;
}

int CalcBook::sheetCount() const {
  impl_->check();
  try {
    return impl_->sheets()->getCount();
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
}

// The index counts from 0, and one outside the book gives null, not an error. Each call returns a
// new object, so two pointers to the same sheet differ; compare names or indexes instead.
SheetPtr CalcBook::sheet(int index) const {
  impl_->check();
  try {
    auto sheets = impl_->sheets();
    if (index < 0 || index >= sheets->getCount()) return nullptr;
    Reference<css::sheet::XSpreadsheet> s(sheets->getByIndex(index), UNO_QUERY_THROW);
    return std::make_shared<CalcSheet>(std::make_unique<CalcSheet::Impl>(CalcSheet::Impl{const_cast<CalcBook*>(this), s}));
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
}

// Both names are folded before comparing, so "data" finds "Data". Null when no sheet matches.
SheetPtr CalcBook::sheet(const std::string& name) const {
  const int n = sheetCount();
  for (int i = 0; i < n; ++i) {
    SheetPtr s = sheet(i);
    if (platform::lowerAscii(s->name()) == platform::lowerAscii(name)) return s;
  }
  return nullptr;
}

// The number starts at the sheet count plus one and rises until the name is free. In a book with
// Sheet1, Sheet2 and Sheet4 the first try is Sheet4, which is taken, and the new sheet becomes
// Sheet5.
SheetPtr CalcBook::insertSheet(int position, const std::string& baseName) {
  impl_->check();
  try {
    auto names = impl_->doc->getSheets();
    int n = sheetCount() + 1;
    std::string name;
    do name = baseName + std::to_string(n++);
    while (names->hasByName(str(name)));
    // A position equal to the count appends, and anything beyond is pulled back to it. The count
    // is taken before the insertion, so `position` is also the new sheet's index in the return
    // below.
    position = std::clamp(position, 0, sheetCount());
    names->insertNewByName(str(name), static_cast<sal_Int16>(position));
    return sheet(position);
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
}

void CalcBook::removeSheet(CalcSheet& s) {
  impl_->check();
  // Checked before Calc is asked, as a document cannot be left without a sheet. After a removal
  // `s` still exists but its sheet is gone, so it must not be used further.
  if (sheetCount() <= 1) fail("A workbook must contain at least one visible worksheet");
  try {
    impl_->doc->getSheets()->removeByName(str(s.name()));
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
}

// Within one book the sheet is only reordered and `s` stays as it is. Into another book it is
// imported there, removed here, and `s` is made to stand for the new sheet.
void CalcBook::moveSheet(CalcSheet& s, CalcBook& dest, int position) {
  impl_->check();
  dest.impl_->check();
  try {
    const std::string name = s.name();
    if (&dest == this) {
      // moveByName places the sheet before the sheet that is at `position`.
      impl_->doc->getSheets()->moveByName(str(name), static_cast<sal_Int16>(position));
      return;
    }
    // Only a move to another book takes a sheet away, so this check comes after the branch for the
    // same book.
    if (sheetCount() <= 1) fail("A workbook must contain at least one visible worksheet");
    Reference<css::sheet::XSpreadsheets2> to(dest.impl_->doc->getSheets(), UNO_QUERY_THROW);
    position = std::clamp(position, 0, dest.sheetCount());
    // importSheet makes a copy and returns its index. The original is removed only afterwards, so
    // an import that fails leaves the source book complete.
    sal_Int32 at = to->importSheet(impl_->doc, str(name), position);
    impl_->doc->getSheets()->removeByName(str(name));
    Reference<css::sheet::XSpreadsheet> moved(dest.impl_->sheets()->getByIndex(at), UNO_QUERY_THROW);
    // The copy takes the name back when the destination had to change it.
    if (sheetName(moved) != name && !dest.impl_->doc->getSheets()->hasByName(str(name)))
      Reference<css::container::XNamed>(moved, UNO_QUERY_THROW)->setName(str(name));
    // Without these two lines `s` would still refer to the removed sheet. Other CalcSheet objects
    // made earlier for the same sheet are not updated.
    s.impl().book = &dest;
    s.impl().sheet = moved;
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
}

SheetPtr CalcBook::copySheet(const CalcSheet& s, CalcBook& dest, int position) {
  impl_->check();
  dest.impl_->check();
  if (&dest == this) fail("A sheet is copied into another workbook only");
  try {
    const std::string name = s.name();
    Reference<css::sheet::XSpreadsheets2> to(dest.impl_->doc->getSheets(), UNO_QUERY_THROW);
    position = std::clamp(position, 0, dest.sheetCount());
    // Must be asked before the import, because afterwards the copy itself may hold the name.
    const bool nameFree = !dest.impl_->doc->getSheets()->hasByName(str(name));
    sal_Int32 at = to->importSheet(impl_->doc, str(name), position);
    Reference<css::sheet::XSpreadsheet> copied(dest.impl_->sheets()->getByIndex(at), UNO_QUERY_THROW);
    // The original name is restored only when no sheet of the destination had it before; otherwise
    // the copy keeps the name that the import gave it.
    if (nameFree && sheetName(copied) != name) Reference<css::container::XNamed>(copied, UNO_QUERY_THROW)->setName(str(name));
    return std::make_shared<CalcSheet>(std::make_unique<CalcSheet::Impl>(CalcSheet::Impl{&dest, copied}));
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
}

// calculateAll computes all formulas again, not just those whose inputs have changed.
void CalcBook::calculate() {
  impl_->check();
  try {
    Reference<css::sheet::XCalculatable>(impl_->doc, UNO_QUERY_THROW)->calculateAll();
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
}

// Empty for a workbook that was never stored; save() takes that as having no file yet.
std::string CalcBook::path() const {
  impl_->check();
  try {
    return urlPath(impl_->model->getURL());
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
}

std::string CalcBook::save() {
  impl_->check();
  const std::string p = path();
  if (p.empty()) fail("The workbook has no file yet");
  // Saving is saveAs onto the book's own path. A .csv path names the Csv format outright, because
  // only with it does saveAs try saveCsvOfPendingCopy, and so only the active sheet is written.
  return saveAs(p, platform::lowerAscii(fs::path(p).extension().string()) == ".csv" ? SaveFormat::Csv : SaveFormat::ByExtension);
}

std::string CalcBook::saveAs(const std::string& path, SaveFormat format) {
  try {
    // Comes ahead of check(). A true result means the file has been written, and there is no note
    // to give because this form keeps every number exactly.
    if (format == SaveFormat::Csv && saveCsvOfPendingCopy(*this, path, kCsvFilter, kCsvExport)) return {};
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
  impl_->check();
  // A file that already exists at the path is replaced.
  std::vector<css::beans::PropertyValue> args{prop("Overwrite", Any(true))};
  // The Csv format wins over the extension, so it can write to "data.txt", while ByExtension finds
  // no filter for that path and fails.
  std::string filter = format == SaveFormat::Csv ? kCsvFilter : filterForPath(path);
  if (filter.empty()) fail("Calc has no file format for " + path);
  args.push_back(prop("FilterName", Any(str(filter))));
  try {
    if (filter == kCsvFilter) {
      // Only the active sheet.
      const int sheetNo = activeSheet()->index() + 1;
      // index() counts from 0 and the filter's sheet number from 1: for the third sheet index() is
      // 2 and the options end in "false,false,3".
      args.push_back(prop("FilterOptions", Any(str(kCsvExport + std::to_string(sheetNo)))));
    }
    Sequence<css::beans::PropertyValue> seq(static_cast<sal_Int32>(args.size()));
    std::copy(args.begin(), args.end(), seq.getArray());
    // Null for the workbook forms; the steps that belong to a comma-separated file depend on it.
    const SheetPtr sheet = filter == kCsvFilter ? activeSheet() : nullptr;
    const std::string sheetName = sheet ? sheet->name() : std::string();
    FormChanges changes(impl_->doc, filter);
    // Asked before the store, which clears the book's modified mark.
    const std::vector<NumberCell>* held = sheet ? impl_->numbersStillHeld() : nullptr;
    // storeAsURL makes the path the document's own, so path() returns it from now on. saveCopyAs
    // uses storeToURL, which leaves the document's location alone.
    Reference<css::frame::XStorable>(impl_->doc, UNO_QUERY_THROW)->storeAsURL(fileUrl(path), seq);
    // Must run before changes.note: `held` points into keptNumbers, which note() resets as its
    // first step.
    if (sheet) finishCsv(impl_->doc, sheet->impl().sheet, path, sheetName, held);
    return changes.note(path, impl_->keptNumbers);
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
}

std::string CalcBook::saveCopyAs(const std::string& path) {
  impl_->check();
  const std::string filter = filterForPath(path);
  // A copy of the workbook has to hold all its sheets, which a comma-separated file cannot, so
  // .csv is refused along with unknown extensions.
  if (filter.empty() || filter == kCsvFilter) fail("Calc has no workbook format for " + path);
  try {
    Sequence<css::beans::PropertyValue> seq(2);
    seq.getArray()[0] = prop("Overwrite", Any(true));
    seq.getArray()[1] = prop("FilterName", Any(str(filter)));
    FormChanges changes(impl_->doc, filter);
    Reference<css::frame::XStorable>(impl_->doc, UNO_QUERY_THROW)->storeToURL(fileUrl(path), seq);
    // storeToURL leaves the modified mark as it was. If the book had unsaved changes, the numbers
    // kept here are therefore dropped at the next numbersStillHeld().
    return changes.note(path, impl_->keptNumbers);
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
}

// Returns the numbers kept by the last save while they still describe the book, otherwise null.
// The modified mark is the only test, so code that may change cells and also clear the mark has to
// reset keptNumbers itself, as runMacro and setModified do. The pointer is good until the next
// reset.
const std::vector<NumberCell>* CalcBook::Impl::numbersStillHeld() {
  if (keptNumbers && Reference<css::util::XModifiable>(doc, UNO_QUERY_THROW)->isModified()) keptNumbers.reset();
  return keptNumbers ? &*keptNumbers : nullptr;
}

bool CalcBook::modified() const {
  impl_->check();
  try {
    return Reference<css::util::XModifiable>(impl_->doc, UNO_QUERY_THROW)->isModified();
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
}

void CalcBook::setModified(bool m) {
  try {
    // A true result means that the mark was dealt with on a copy still waiting, and the document
    // itself is not asked.
    if (setModifiedOfPendingCopy(*this, m)) return;
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
  impl_->check();
  // Clearing the mark on a changed book would make numbers from before the change look current, so
  // they go whatever value is set.
  impl_->keptNumbers.reset();
  try {
    Reference<css::util::XModifiable>(impl_->doc, UNO_QUERY_THROW)->setModified(m);
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
}

bool CalcBook::visible() const {
  impl_->check();
  try {
    // Without a display the window is hidden for shown and hidden books alike, so the load
    // argument answers instead of the window.
    if (paintsNothing()) return !hiddenArgument(impl_->model);
    auto w = impl_->window();
    return w.is() && w->isVisible();
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
}

void CalcBook::setVisible(bool v) {
  impl_->check();
  try {
    if (paintsNothing()) {
      // The arguments are rewritten only when the state really changes.
      if (v != visible()) setHiddenArgument(impl_->model, !v);
    } else if (auto w = impl_->window(); w.is()) {
      w->setVisible(v);
    }
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
}

// Ends the document and discards unsaved changes, so a caller who wants them must save first. A
// second call does nothing.
void CalcBook::close() {
  if (impl_->closed) return;
  dropPendingCopy(*this);
  // Comes before the closed flag and the closing, while copies that wait on this book can still
  // read its cells.
  settleCopiesFrom(*this);
  impl_->closed = true;
  impl_->keptNumbers.reset();
  try {
    // With the modified mark cleared, nothing in the closing has to ask about unsaved changes.
    Reference<css::util::XModifiable>(impl_->doc, UNO_QUERY_THROW)->setModified(false);
    // The argument true hands the closing over to whoever vetoes it. The veto arrives as an
    // exception, and the document is then disposed of below.
    Reference<css::util::XCloseable>(impl_->doc, UNO_QUERY_THROW)->close(true);
  } catch (const css::uno::Exception&) {
    try {
      Reference<css::lang::XComponent>(impl_->doc, UNO_QUERY_THROW)->dispose();
    } catch (const css::uno::Exception&) {
      // A failure at this last step is only logged and goes no further to the caller.
      platform::logCaught("disposing of the document");
    }
  }
}

bool CalcBook::closed() const { return impl_->closed; }

// Gives the book up without asking Calc to close it. Here the flag is set before settleCopiesFrom,
// the other way round from close(), so the copies waiting on this book meet it as already closed.
void CalcBook::abandon() {
  dropPendingCopy(*this);
  impl_->closed = true;
  settleCopiesFrom(*this);
}

// Finds the Basic routine by searching the sources of the document's own modules, then calls it
// through the script provider. A name without module or library is looked for in all of them, and
// the first match wins.
Variant CalcBook::runMacro(const std::string& name, const std::vector<Variant>& args) {
  impl_->check();
  // A macro may change cells and clear the modified mark afterwards, which the mark alone would
  // not reveal.
  impl_->keptNumbers.reset();
  // The routine's name, with its module and library when given.
  std::string lib, module, routine = name;
  // Split from the right: "Standard.Module1.Go" gives library Standard, module Module1 and routine
  // Go, while "Module1.Go" leaves the library empty.
  if (auto dot = routine.rfind('.'); dot != std::string::npos) {
    module = routine.substr(0, dot);
    routine = routine.substr(dot + 1);
    if (auto d2 = module.rfind('.'); d2 != std::string::npos) {
      lib = module.substr(0, d2);
      module = module.substr(d2 + 1);
    }
  }
  // The routine's name goes unescaped into the pattern and the script address below, so nothing
  // but a plain identifier may pass.
  if (!std::regex_match(routine, std::regex("[A-Za-z_][A-Za-z0-9_]*")))
    fail("The macro '" + name + "' cannot be found");
  // Matches a declaration at the start of a line in any case, such as "Public Function Go(". The
  // closing word boundary keeps Go from matching GoHome, and a line like "End Sub" fails because
  // it does not start with one of the keywords.
  const std::regex declared("^[ \\t]*((public|private|static)[ \\t]+)*(function|sub)[ \\t]+" + routine + "\\b",
                            std::regex::icase | std::regex::multiline);
  try {
    Reference<css::document::XEmbeddedScripts> scripts(impl_->doc, UNO_QUERY_THROW);
    Reference<css::script::XLibraryContainer> libs(scripts->getBasicLibraries(), UNO_QUERY_THROW);
    Reference<css::container::XNameAccess> libNames(libs, UNO_QUERY_THROW);
    std::string uri;
    for (const auto& l : libNames->getElementNames()) {
      if (!lib.empty() && platform::lowerAscii(str(l)) != platform::lowerAscii(lib)) continue;
      // Basic libraries are loaded on demand; the sources of the modules can be read only after
      // this.
      libs->loadLibrary(l);
      Reference<css::container::XNameAccess> modules(libNames->getByName(l), UNO_QUERY);
      if (!modules.is()) continue;
      for (const auto& m : modules->getElementNames()) {
        if (!module.empty() && platform::lowerAscii(str(m)) != platform::lowerAscii(module)) continue;
        rtl::OUString source;
        modules->getByName(m) >>= source;
        if (std::regex_search(str(source), declared)) {
          // Library and module are spelled as the document stores them, whatever case the caller
          // used. The routine keeps the caller's spelling, as Basic compares names without case.
          uri = "vnd.sun.star.script:" + str(l) + "." + str(m) + "." + routine +
                "?language=Basic&location=document";
          break;
        }
      }
      if (!uri.empty()) break;
    }
    if (uri.empty()) fail("The macro '" + name + "' cannot be found");
    Reference<css::script::provider::XScriptProviderSupplier> supplier(impl_->doc, UNO_QUERY_THROW);
    auto script = supplier->getScriptProvider()->getScript(str(uri));
    // Counted before the call, so a macro that fails halfway counts as run too.
    ++macroRuns();
    Sequence<Any> params(static_cast<sal_Int32>(args.size()));
    for (size_t i = 0; i < args.size(); ++i) params.getArray()[i] = toAny(args[i]);
    Sequence<sal_Int16> outIndex;
    Sequence<Any> outValues;
    // Values that the macro assigns to its parameters come back in outIndex and outValues and are
    // not read. A Sub returns nothing, which fromAny turns into Empty.
    return fromAny(script->invoke(params, outIndex, outValues));
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
}

// ---- helpers -----------------------------------------------------------------

std::string filterForPath(const std::string& path) {
  // The keys are in lower case with their dot. .xls and .csv must map to the shared constants,
  // because saveAs and FormChanges tell the forms apart by comparing filter names.
  static const std::map<std::string, std::string> filters{
      {".xls", kXlsFilter},
      {".xlsx", "Calc MS Excel 2007 XML"},
      {".xlsm", "Calc MS Excel 2007 VBA XML"},
      {".ods", "calc8"},
      {".csv", kCsvFilter},
  };
  auto it = filters.find(platform::lowerAscii(fs::path(path).extension().string()));
  // Empty for an unknown extension or none; saveAs and saveCopyAs turn that into their error.
  return it == filters.end() ? std::string() : it->second;
}

// Turns the commas between arguments into Calc's semicolons and leaves texts alone:
// =IF(A1>0,"a,b",2) becomes =IF(A1>0;"a,b";2). A doubled quote inside a text flips the flag twice
// and changes nothing.
std::string calcFormula(const std::string& f) {
  std::string r = f;
  bool inText = false;
  for (char& c : r) {
    if (c == '"') inText = !inText;
    else if (c == ',' && !inText) c = ';';
  }
  return r;
}

// True only when the whole text is one finite number with a decimal point, whatever the locale;
// `value` counts only then. The test for an empty text must come first, as front() and back() need
// a character.
bool readsAsNumber(const std::string& text, double& value) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())) ||
      std::isspace(static_cast<unsigned char>(text.back())))
    return false;
  const char* begin = text.data();
  // from_chars does not accept a leading plus sign, so it is skipped.
  if (*begin == '+') ++begin;
  auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
  // "1e5" passes as 100000. "12abc" stops before the end, "1e999" is out of range, and "inf" and
  // "nan", which from_chars does read, fail the last test.
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

}  // namespace spreadsheet

namespace spreadsheet {

// Adds `source` to a Basic module stored in the document and puts a button on the first sheet that
// runs `routine`. The source has to declare that routine, and module and routine must be plain
// Basic names, since both go into the script address as they stand.
void CalcBook::addMacroButton(const std::string& caption, const std::string& module, const std::string& routine,
                              const std::string& source) {
  impl_->check();
  try {
    // The routine, in a module of the document's standard library.
    Reference<css::document::XEmbeddedScripts> scripts(impl_->doc, UNO_QUERY_THROW);
    Reference<css::script::XLibraryContainer> libs(scripts->getBasicLibraries(), UNO_QUERY_THROW);
    // A document need not have this library yet, and getByName below would throw without it.
    if (!libs->hasByName("Standard")) libs->createLibrary("Standard");
    libs->loadLibrary("Standard");
    Reference<css::container::XNameContainer> modules(
        Reference<css::container::XNameAccess>(libs, UNO_QUERY_THROW)->getByName("Standard"), UNO_QUERY_THROW);
    const rtl::OUString moduleName = str(module);
    std::string text;
    // Code already in the module is kept and the new source joined straight on behind it, so
    // several buttons can share a module. The old entry is removed because insertByName refuses a
    // name that exists.
    if (modules->hasByName(moduleName)) {
      rtl::OUString old;
      modules->getByName(moduleName) >>= old;
      text = str(old);
      modules->removeByName(moduleName);
    }
    text += source;
    modules->insertByName(moduleName, css::uno::Any(str(text)));

    // The button on the first sheet, its action bound to the routine.
    Reference<css::lang::XMultiServiceFactory> factory(impl_->doc, UNO_QUERY_THROW);
    Reference<css::drawing::XControlShape> shape(
        factory->createInstance("com.sun.star.drawing.ControlShape"), UNO_QUERY_THROW);
    Reference<css::awt::XControlModel> model(
        factory->createInstance("com.sun.star.form.component.CommandButton"), UNO_QUERY_THROW);
    Reference<css::beans::XPropertySet> props(model, UNO_QUERY_THROW);
    props->setPropertyValue("Label", css::uno::Any(str(caption)));
    props->setPropertyValue("Name", css::uno::Any(str(routine)));
    shape->setControl(model);
    // Positions and sizes are in hundredths of a millimetre: 5 mm from the left and top edges, 40
    // mm wide and 10 mm high.
    shape->setPosition(css::awt::Point(500, 500));
    shape->setSize(css::awt::Size(4000, 1000));
    Reference<css::sheet::XSpreadsheet> first(impl_->sheets()->getByIndex(0), UNO_QUERY_THROW);
    Reference<css::drawing::XDrawPageSupplier> pageSupplier(first, UNO_QUERY_THROW);
    auto page = pageSupplier->getDrawPage();
    // Adding the shape to the page also puts its control into a form of that page, which is made
    // when there is none. The form is therefore looked up only after this step.
    Reference<css::drawing::XShapes>(page, UNO_QUERY_THROW)->add(Reference<css::drawing::XShape>(shape, UNO_QUERY_THROW));
    Reference<css::form::XFormsSupplier> forms(page, UNO_QUERY_THROW);
    Reference<css::container::XIndexAccess> formList(forms->getForms(), UNO_QUERY_THROW);
    Reference<css::container::XIndexAccess> form(formList->getByIndex(0), UNO_QUERY_THROW);
    Reference<css::script::XEventAttacherManager> events(form, UNO_QUERY_THROW);
    css::script::ScriptEventDescriptor d;
    d.ListenerType = "XActionListener";
    d.EventMethod = "actionPerformed";
    d.ScriptType = "Script";
    // The address names the routine inside the document, so the button goes on working when the
    // file is moved or copied.
    d.ScriptCode = str("vnd.sun.star.script:Standard." + module + "." + routine + "?language=Basic&location=document");
    // Script events are registered by the control's index in its form, so the new model is
    // searched for, starting at the end, where a control just added normally stands.
    for (sal_Int32 i = form->getCount() - 1; i >= 0; --i) {
      Reference<css::awt::XControlModel> m(form->getByIndex(i), UNO_QUERY);
      if (m == model) {
        events->registerScriptEvent(i, d);
        break;
      }
    }
    // Marks the new code and button as unsaved work and, through setModified, drops the kept
    // numbers.
    setModified(true);
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
}

}  // namespace spreadsheet
