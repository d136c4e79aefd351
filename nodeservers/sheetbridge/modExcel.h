#pragma once
// The spreadsheet session of SheetBridge: attaches to the user's running
// "Excel.Application" (the active object) or starts one, opens one workbook
// at a time, puts tables (or comma-separated files) into sheets, copies
// sheets into comma-separated files, reinstalls the system's add-in and
// closes again.
// Paths reach the application in "/" form.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/automation/Object.h"

namespace sheetbridge {
class InputTable;
}

namespace sheetbridge::modExcel {

// True once no running application was found: the instance is this
// program's to save and quit (cleared by an openWorkbook with keepInstance).
inline bool startedHere = false;
inline automation::ObjectPtr xlRoot;   // the bound workbook or the created application
inline automation::ObjectPtr xlApp;
inline automation::ObjectPtr xlBook;
inline automation::ObjectPtr xlSheet;
// Sheet names from index 1, one spare entry at the end.
inline std::vector<std::string> sheetNames;
inline int32_t sheetCount = 0;

inline constexpr const char* kMissingApp = "Excel起動していません";
inline constexpr const char* kProgId = "Excel.Application";

// True when the workbook is attached (show false) or shown (show true).
bool openWorkbook(const std::string& path, bool show, bool keepInstance);
// Lists from index 1; the empty text on success, else the error text.
std::string copyCsvToSheets(int32_t count, const std::vector<std::string>& csvPaths,
                            const std::vector<std::string>& names);
// The sheet `name` becomes the table (its first row the column names); the
// empty text on success, else the error text (a missing sheet, a value no
// cell holds, named by the workbook, sheet and cell: the sheet then stays as
// it was).  An error of the application is thrown.
std::string putTableInSheet(InputTable& table, const std::string& name);
// After the inputs: the last input sheet selected, and the workbook saved
// when the application is this program's own.
void finishInputSheets();
std::string copySheetsToCsv(int32_t count, const std::vector<std::string>& names,
                            std::vector<std::string>& csvPaths);
// Ends the work on the attached workbook (one the caller has closed itself
// and reset in xlBook is left alone) and detaches everything.
void closeWorkbook();
bool createWorkbookFromCsv(const std::string& path, const std::string& csvPath, const std::string& sheetName);
bool prepareSheetFromCsv(const std::string& path, const std::string& csvPath, const std::string& sheetName,
                         bool visible, bool keepInstance);
// Uses the command folder of serverGlobals; errors reach the caller.
void reinstallAddin();
// The running application is found through the table of running objects on
// this platform; nothing needs to be sent.
void registerRunningApp();

// The note a save of the application returned (the cells whose numbers
// the file's form changed) goes to the message window; Empty tells nothing.
void tellSaveNote(const automation::Variant& note);

// "シート(<name>)を見つかりませんでした".
std::string missingSheetText(const std::string& name);

}  // namespace sheetbridge::modExcel
