#pragma once
// Whole-sheet copies into a new book made when needed (internal: included
// by the library's .cpp files only; see CalcPendingCopy.cpp).
#include <string>

#include "platform/spreadsheet/CalcBook.h"

namespace spreadsheet {

// Takes the copy of every cell of `from` onto `to` (from A1) as waiting when
// it may wait; false, with nothing done, when the caller makes it now.
bool deferWholeSheetCopy(const CalcSheet& from, CalcSheet& to);
// Makes now the waiting copies whose source is a sheet of `source` (a book
// closing or going away); a copy that fails is logged.
void settleCopiesFrom(const CalcBook& source);
// A book whose copy waits, saved as comma-separated text with the filter
// and its options before the sheet number: the text written from the
// source sheet, the book taking the file as its own.  False when no copy
// waits on the book.
bool saveCsvOfPendingCopy(CalcBook& book, const std::string& path, const std::string& filterName,
                          const std::string& sheetOptions);
// The modified mark of a book whose copy waits, set without making the
// copy; false when no copy waits.
bool setModifiedOfPendingCopy(CalcBook& book, bool modified);
// A book whose copy waits is closing: the copy is not needed.
void dropPendingCopy(CalcBook& book);

}  // namespace spreadsheet
