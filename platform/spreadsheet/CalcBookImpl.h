#pragma once
// The UNO document behind a CalcBook (internal: for the library's own .cpp
// files that work on a book through UNO).
#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/beans/XPropertyState.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>

#include <optional>
#include <vector>

#include "platform/automation/Object.h"
#include "platform/spreadsheet/CalcBook.h"
#include "platform/spreadsheet/OdsNumbers.h"
#include "platform/spreadsheet/Uno.h"

namespace spreadsheet {

// Every cell of a sheet copied onto the one sheet of a new book, not made
// yet (see CalcPendingCopy.cpp).
struct PendingCopy {
  SheetPtr from, to;
  // The book's modified mark set while the copy waited (a save, "Saved"),
  // which the book keeps once the copy is made.
  std::optional<bool> modified;
};

// Makes the copies not made yet; called before any other work on any book.
void settlePendingCopies();

// The macros run in Calc so far: a macro may change any open book.
inline unsigned& macroRuns() {
  static unsigned runs = 0;
  return runs;
}

struct CalcBook::Impl {
  uno::Reference<uno::css::frame::XModel> model;
  uno::Reference<uno::css::sheet::XSpreadsheetDocument> doc;
  bool closed = false;
  std::optional<PendingCopy> pending;
  // The book's numbers as the last save's note read them (numberCells),
  // which a sheet's comma-separated text takes while the book is unchanged.
  std::optional<std::vector<NumberCell>> keptNumbers;
  // The document's properties and its default cell style's property states,
  // which every block write asks about: asked of Calc at the first
  // (CalcCellWrite.cpp).  The style object reads the style anew at each call.
  uno::Reference<uno::css::beans::XPropertySet> props;
  uno::Reference<uno::css::beans::XPropertyState> defaultCellStyle;
  // Whether the document's undo and its row fitting are on, as a block write
  // first found them and every pause puts them back; nothing but such pauses
  // and macros sets them (Calc has no control for either), so later writes
  // need not ask until a macro has run.
  std::optional<bool> undoOn, heightFittingOn;
  unsigned switchesLearntAt = 0;  // macroRuns() when they were learnt
  void forgetSwitchesAfterMacros() {
    if (switchesLearntAt == macroRuns()) return;
    undoOn.reset();
    heightFittingOn.reset();
    switchesLearntAt = macroRuns();
  }
  ~Impl();

  uno::Reference<uno::css::container::XIndexAccess> sheets() const {
    return uno::Reference<uno::css::container::XIndexAccess>(doc->getSheets(), uno::css::uno::UNO_QUERY_THROW);
  }
  uno::Reference<uno::css::sheet::XSpreadsheetView> view() const {
    return uno::Reference<uno::css::sheet::XSpreadsheetView>(model->getCurrentController(), uno::css::uno::UNO_QUERY);
  }
  uno::Reference<uno::css::awt::XWindow2> window() const {
    auto controller = model->getCurrentController();
    if (!controller.is() || !controller->getFrame().is()) return {};
    return uno::Reference<uno::css::awt::XWindow2>(controller->getFrame()->getContainerWindow(), uno::css::uno::UNO_QUERY);
  }
  void check() const {
    if (closed) throw automation::Error(automation::kServerUnavailable, "The workbook has been closed");
    settlePendingCopies();
  }

  // The kept numbers while they are still the book's: the book not modified
  // since (every edit marks it; a mark set or cleared by a caller, a macro
  // run or a close drops them); else none, and they are let go.
  const std::vector<NumberCell>* numbersStillHeld();
};

}  // namespace spreadsheet
