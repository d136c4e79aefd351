// A copy of every cell of a sheet onto the one sheet of a new book is made
// when anything else happens to any book, not at once: a caller that copies
// a sheet into a new book only to save that book as comma-separated text
// (the spreadsheet link's road out) then has the text written from the
// source sheet itself, and the copy is never made.  Only a copy that gives
// what the source holds (values without formulas, no formatting of their
// own, an empty unnamed target) waits.
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/util/XModifiable.hpp>

#include <algorithm>
#include <vector>

#include "platform/FailureLog.h"
#include "platform/spreadsheet/CalcBookImpl.h"
#include "platform/spreadsheet/CalcCsv.h"
#include "platform/spreadsheet/CalcHeldCsv.h"
#include "platform/spreadsheet/CalcPendingCopy.h"
#include "platform/spreadsheet/CalcSheetImpl.h"
#include "platform/spreadsheet/CalcValueCopy.h"

namespace spreadsheet {

using namespace uno;
using css::uno::UNO_QUERY_THROW;

namespace {

std::vector<CalcBook::Impl*>& waiting() {
  static auto* books = new std::vector<CalcBook::Impl*>;  // outlives static objects
  return *books;
}

bool holdsNothing(const Reference<css::sheet::XSpreadsheet>& sheet) {
  using namespace css::sheet::CellFlags;
  return Reference<css::sheet::XCellRangesQuery>(sheet, UNO_QUERY_THROW)
             ->queryContentCells(VALUE | DATETIME | STRING | FORMULA | ANNOTATION)
             ->getCount() == 0;
}

SheetPtr handleOf(CalcBook& book, const Reference<css::sheet::XSpreadsheet>& sheet) {
  return std::make_shared<CalcSheet>(std::make_unique<CalcSheet::Impl>(CalcSheet::Impl{&book, sheet}));
}

// A waiting copy being made: the copy it calls is made at once.
bool making = false;

// Makes a waiting copy now.
void make(const PendingCopy& copy) {
  making = true;
  try {
    copy.from->copyCellsTo(*copy.to, 1, 1);
  } catch (...) {
    making = false;
    throw;
  }
  making = false;
  if (copy.modified)
    Reference<css::util::XModifiable>(copy.to->book().impl().doc, UNO_QUERY_THROW)->setModified(*copy.modified);
}

void forget(CalcBook::Impl* book) {
  auto& books = waiting();
  books.erase(std::remove(books.begin(), books.end(), book), books.end());
}

}  // namespace

CalcBook::Impl::~Impl() { forget(this); }

void settlePendingCopies() {
  while (!waiting().empty()) {
    CalcBook::Impl* book = waiting().back();
    waiting().pop_back();
    const PendingCopy copy = std::move(*book->pending);
    book->pending.reset();
    make(copy);
  }
}

void settleCopiesFrom(const CalcBook& source) {
  for (CalcBook::Impl* book : std::vector<CalcBook::Impl*>(waiting()))
    if (book->pending && &book->pending->from->book() == &source) {
      forget(book);
      const PendingCopy copy = std::move(*book->pending);
      book->pending.reset();
      platform::attempt([&] { make(copy); });
    }
}

bool deferWholeSheetCopy(const CalcSheet& from, CalcSheet& to) {
  CalcBook::Impl& dest = to.book().impl();
  if (making || &to.book() == &from.book() || dest.closed || dest.pending || from.book().impl().closed) return false;
  settlePendingCopies();  // what the source holds now is what the copy takes
  if (!dest.model->getURL().isEmpty() || dest.sheets()->getCount() != 1 || !holdsNothing(to.impl().sheet)) return false;
  const auto& source = from.impl().sheet;
  auto cursor = source->createCursor();
  Reference<css::sheet::XUsedAreaCursor> used(cursor, UNO_QUERY_THROW);
  used->gotoStartOfUsedArea(false);
  used->gotoEndOfUsedArea(true);
  const auto area = Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
  const int rows = area.EndRow + 1, cols = area.EndColumn + 1;
  if (Reference<css::sheet::XCellRangesQuery>(source->getCellRangeByPosition(0, 0, cols - 1, rows - 1), UNO_QUERY_THROW)
          ->queryContentCells(css::sheet::CellFlags::FORMULA)
          ->getCount() != 0)
    return false;
  rtl::OUString fromStyle, toStyle;
  if (!plainValueBlock(source, rows, cols, fromStyle) || !plainValueBlock(to.impl().sheet, rows, cols, toStyle) ||
      fromStyle != toStyle)
    return false;
  dest.pending = PendingCopy{handleOf(from.book(), source), handleOf(to.book(), to.impl().sheet), std::nullopt};
  waiting().push_back(&dest);
  return true;
}

bool saveCsvOfPendingCopy(CalcBook& book, const std::string& path, const std::string& filterName,
                          const std::string& sheetOptions) {
  CalcBook::Impl& dest = book.impl();
  if (!dest.pending || dest.closed) return false;
  const CalcSheet& from = *dest.pending->from;
  const auto& sourceDoc = from.book().impl().doc;
  const auto& sourceSheet = from.impl().sheet;
  // The source's sheet as the text Calc writes of it (the calls go to Calc
  // directly: a call of the books would make the copy).
  const rtl::OUString name = Reference<css::container::XNamed>(sourceSheet, UNO_QUERY_THROW)->getName();
  const auto sheets = from.book().impl().sheets();
  int sheetNo = 0;
  for (sal_Int32 i = 0; i < sheets->getCount() && sheetNo == 0; ++i)
    if (Reference<css::container::XNamed>(sheets->getByIndex(i), UNO_QUERY_THROW)->getName() == name) sheetNo = i + 1;
  if (sheetNo == 0) return false;
  css::uno::Sequence<css::beans::PropertyValue> args(3);
  args.getArray()[0].Name = "Overwrite";
  args.getArray()[0].Value <<= true;
  args.getArray()[1].Name = "FilterName";
  args.getArray()[1].Value <<= str(filterName);
  args.getArray()[2].Name = "FilterOptions";
  args.getArray()[2].Value <<= str(sheetOptions + std::to_string(sheetNo));
  // Where the book still holds the numbers its save read, the text is
  // written from them without Calc's filter when that cannot differ.
  const std::vector<NumberCell>* held = from.book().impl().numbersStillHeld();
  if (!held || !writeHeldCsv(sourceDoc, sourceSheet, path, *held)) {
    Reference<css::frame::XStorable>(sourceDoc, UNO_QUERY_THROW)->storeToURL(fileUrl(path), args);
    finishCsv(sourceDoc, sourceSheet, path, str(name), held);
  }
  // The new book takes the file as its own, as a save as does.
  dest.model->attachResource(fileUrl(path), dest.model->getArgs());
  Reference<css::util::XModifiable>(dest.doc, UNO_QUERY_THROW)->setModified(false);
  dest.pending->modified = false;
  return true;
}

bool setModifiedOfPendingCopy(CalcBook& book, bool modified) {
  CalcBook::Impl& dest = book.impl();
  if (!dest.pending || dest.closed) return false;
  Reference<css::util::XModifiable>(dest.doc, UNO_QUERY_THROW)->setModified(modified);
  dest.pending->modified = modified;
  return true;
}

void dropPendingCopy(CalcBook& book) {
  forget(&book.impl());
  book.impl().pending.reset();
}

}  // namespace spreadsheet
