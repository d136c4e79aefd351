// What the user sees of a book: its active sheet, its cell cursor and which
// sheets are shown.
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include "platform/FailureLog.h"
#include "platform/spreadsheet/CalcBookImpl.h"
#include "platform/spreadsheet/CalcSheetImpl.h"

namespace spreadsheet {

using namespace uno;
using css::uno::Any;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

// Throws when the sheet reference is empty or has no property set, so callers use it inside their
// try blocks.
Reference<css::beans::XPropertySet> sheetProperties(const CalcSheet& s) {
  return Reference<css::beans::XPropertySet>(s.impl().sheet, UNO_QUERY_THROW);
}

}  // namespace

// Falls back to sheet(0) when the book has no view. The sheet returned holds a plain pointer to
// this book and does not keep it alive.
SheetPtr CalcBook::activeSheet() const {
  impl_->check();
  try {
    auto view = impl_->view();
    if (!view.is()) return sheet(0);
    return std::make_shared<CalcSheet>(
        std::make_unique<CalcSheet::Impl>(CalcSheet::Impl{const_cast<CalcBook*>(this), view->getActiveSheet()}));
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
}

// Without a view there is no active sheet to set, and the call does nothing.
void CalcBook::activate(const CalcSheet& s) {
  impl_->check();
  try {
    if (auto view = impl_->view(); view.is()) view->setActiveSheet(s.impl().sheet);
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
}

// Gives the 1-based top left cell of the selection: C5:D9 gives {5, 3}. No controller, a selection
// without a range address or a UNO failure while reading gives {1, 1}; the failure is logged, not
// raised.
std::pair<int, int> CalcBook::activeCell() const {
  impl_->check();
  try {
    Reference<css::view::XSelectionSupplier> sel(impl_->model->getCurrentController(), UNO_QUERY);
    if (sel.is()) {
      Reference<css::sheet::XCellRangeAddressable> range(sel->getSelection(), UNO_QUERY);
      if (range.is()) {
        auto a = range->getRangeAddress();
        return {a.StartRow + 1, a.StartColumn + 1};
      }
    }
  } catch (const css::uno::Exception&) {
    platform::logCaught("reading the cursor position");
  }
  return {1, 1};
}

// Row and column are 1-based, and values below 1 are refused even when the book has no view.
void CalcBook::selectCell(const CalcSheet& s, int row, int col) {
  impl_->check();
  if (row < 1 || col < 1) fail("Application-defined or object-defined error");
  try {
    auto view = impl_->view();
    if (!view.is()) return;
    // The sheet is made active first, so that the selection lands on the sheet being shown.
    view->setActiveSheet(s.impl().sheet);
    Reference<css::view::XSelectionSupplier>(view, UNO_QUERY_THROW)
        ->select(Any(s.impl().sheet->getCellByPosition(col - 1, row - 1)));
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
}

bool CalcSheet::visible() const {
  impl_->book->impl().check();
  try {
    // Stays true if the property's value turns out not to be a boolean.
    bool shown = true;
    sheetProperties(*this)->getPropertyValue("IsVisible") >>= shown;
    return shown;
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
}

// Reads the state back after setting it: hiding the last shown sheet raises no UNO error, yet
// visible() still gives true, which differs from the false asked for and so ends in fail.
void CalcSheet::setVisible(bool visible) {
  impl_->book->impl().check();
  try {
    sheetProperties(*this)->setPropertyValue("IsVisible", Any(visible));
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
  // Calc keeps a book's last shown sheet without a word; Excel refuses.
  if (this->visible() != visible)
    fail("Unable to set the Visible property of the sheet " + name());
}

}  // namespace spreadsheet
