/*
 * Registers the built-in macros, among them one that adds a button to an open workbook. Its
 * handler checks the arguments and the workbook's format first, then writes a small Basic routine
 * that starts a command through Shell and ties the button to it.
 */
#include "platform/spreadsheet/AddInMacros.h"

#include <filesystem>

#include "platform/spreadsheet/BasicText.h"
#include "platform/spreadsheet/CalcApplication.h"
#include "platform/spreadsheet/ExcelObjects.h"
#include "platform/spreadsheet/PivotMacro.h"
#include "platform/TextCase.h"

namespace spreadsheet {

namespace {

using automation::Error;
using automation::Variant;

Variant insertNewButton(std::vector<Variant>& args) {
  // The arguments at index 2 and 3 must be present but are not read.
  if (args.size() < 6) throw Error(kSpreadsheetError, "kbxInsertNewButton needs six arguments");
  const std::string caption = args[0].toString();
  const std::string batch = args[1].toString();
  const std::string key = args[4].toString();
  auto book = findOpenWorkbook(args[5].toString());
  if (!book) throw Error(kSpreadsheetError, "No open workbook " + args[5].toString());
  // Only the OpenDocument formats keep the workbook's Basic code.
  std::string ext = std::filesystem::path(book->book().path()).extension().string();
  ext = platform::lowerAscii(ext);
  // Another format is reported as False, not as an error, and the workbook stays unchanged.
  if (ext != ".ods" && ext != ".ots") return Variant(false);
  // The key ends the routine's name: 12 gives kbxRunNode12. A key that makes no valid Basic name
  // is refused before the workbook is touched.
  const std::string routine = "kbxRunNode" + key;
  if (!isBasicName(routine)) throw Error(kSpreadsheetError, "kbxInsertNewButton: no routine can be named " + routine);
  // Shell splits its command line at blanks: the path goes in quotes.
  const std::string program = basicShellPath(batch);
  if (program.empty())
    throw Error(kSpreadsheetError, "kbxInsertNewButton: no command line can hold both quotes of " + batch);
  const std::string source = "\nSub " + routine + "\n  Shell(" + program + ", 1)\nEnd Sub\n";
  book->book().addMacroButton(caption, "KbxButtons", routine, source);
  return Variant(true);
}

}  // namespace

void registerAddInMacros() {
  registerBuiltinMacro("kobixstudioApp.xla!kbxInsertNewButton", insertNewButton);
  registerPivotMacro();
}

}  // namespace spreadsheet
