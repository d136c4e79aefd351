#pragma once
// "Excel.Application" on the user's Calc: the application object and the
// members of its automation model that the system's callers use (workbooks,
// worksheets, cells, windows, add-ins, macros).
//
// Behaviour the callers rely on: a new sheet goes before the active one and
// becomes active; SaveAs with FileFormat 6 writes the active sheet as UTF-8
// comma-separated text, otherwise the file's extension picks the format
// (.xls, .xlsx, .ods, .csv); a ".csv" opens as one sheet; numbers go
// through comma-separated files to the bit both ways; a save that stores
// an .xls file (Save, SaveAs, SaveCopyAs, Close with SaveChanges) returns
// the note naming the cells whose numbers that form changes (Empty when
// none changed); locale arguments are ignored.  Each cell write is one call; the writes wait in the server
// and go to Calc as one block before any other call (or after 100 ms idle).
// A visible application is the active "Excel.Application" of the user.
// When KBX_CALC_LOG names a file, every call and its arguments are appended
// to it, one a line (an array as its elements in braces).
#include <functional>
#include <string>
#include <vector>

#include "platform/automation/Object.h"

namespace spreadsheet {

// A new application object; throws automation::Error (kCannotCreate) when
// Calc cannot be started.
automation::ObjectPtr newApplication();

// The workbook of a file (getObject): in the active application of this
// process, else in a new hidden one; opened hidden when not open yet.
automation::ObjectPtr bindWorkbook(const std::string& path);

// The end of the server: registrations go, hidden workbooks close, and Calc
// ends when no one else uses it and nothing is visible.
void endApplications();

// A macro the application itself provides, called by Run under its full name
// ("book.xla!name", compared without case) before any workbook's macros.
using BuiltinMacro = std::function<automation::Variant(std::vector<automation::Variant>& args)>;
void registerBuiltinMacro(const std::string& fullName, BuiltinMacro macro);

}  // namespace spreadsheet
