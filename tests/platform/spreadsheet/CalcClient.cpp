// A client of "Excel.Application" for the tests of Calc's lifetime: opens a
// workbook, reads a cell, writes "<server pid> <Calc pid>" to the ready file
// (Calc's pid as the application's pid file names it), then ends
// as its first argument says:
//   quit   Quit, then exit
//   exit   exit at once, without Quit or releasing anything
//   wait   wait to be killed
//   macro  run the workbook's 20 s macro, then exit without Quit
//   show   show the application (before the ready file), then wait to be
//          killed
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/automation/Automation.h"
#include "platform/spreadsheet/CalcOffice.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s quit|exit|wait|macro|show BOOK READYFILE\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  try {
    automation::ObjectPtr app = automation::createObjectOrThrow("Excel.Application");
    automation::ObjectPtr books = automation::get(app, "Workbooks").toObject();
    automation::ObjectPtr book = automation::call(books, "Open", {automation::Variant(argv[2])}).toObject();
    automation::ObjectPtr sheet = automation::get(book, "Worksheets", {1}).toObject();
    automation::get(automation::get(sheet, "Cells", {1, 1}).toObject(), "Value");
    if (mode == "show") automation::put(app, "Visible", true);
    {
      const std::string ready = argv[3];
      std::ofstream(ready + ".part") << automation::serverProcessId(app) << ' ' << spreadsheet::officeProcessId()
                                     << '\n';
      std::rename((ready + ".part").c_str(), ready.c_str());
    }
    if (mode == "quit") {
      automation::call(app, "Quit");
    } else if (mode == "exit") {
      ::_exit(0);
    } else if (mode == "wait" || mode == "show") {
      for (;;) ::pause();
    } else if (mode == "macro") {
      automation::call(app, "Run", {automation::Variant("Pause"), automation::Variant(20000.0)});
      ::_exit(0);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
