#pragma once
// The UNO sheet behind a CalcSheet (internal: for the library's own .cpp
// files that work on a sheet through UNO).
#include <com/sun/star/sheet/XSpreadsheet.hpp>

#include "platform/spreadsheet/CalcBook.h"
#include "platform/spreadsheet/Uno.h"

namespace spreadsheet {

struct CalcSheet::Impl {
  CalcBook* book;
  uno::Reference<uno::css::sheet::XSpreadsheet> sheet;
};

}  // namespace spreadsheet
