#pragma once
// The HTML report of the reporting options dialog, made from the option
// files the report writer left in the work folder (ReportOptions.h): the
// project's memo, then per reported icon its caption, definition file and
// memo, its result tables, graphs and input tables.  Tables are read from
// their data-sheet files, at most the icon's row limit of rows each.
#include <cstdint>
#include <string>
#include <vector>

namespace kbxreport {

struct ReportEnvironment {
  std::string projectFolder;    // the saved project, for placeholder files
  std::string workFolder;       // top-level work folder: option files, relative paths
  std::string htmlCommonFiles;  // copied beside the report when present
  std::string tempFolder;       // the data-sheet library's paged rows go below it
  int32_t workMemory = 0;       // work memory size of the system parameters
};

// The file name of the report inside the chosen folder.
inline constexpr const char* kReportFileName = "index.html";

// Writes the report into `folder` (made when missing).  `written` receives
// every file written, the report first.  False when the report file cannot
// be written.
bool writeHtmlReport(const ReportEnvironment& env, const std::string& folder, std::vector<std::string>& written);

// Deletes the option files of the work folder (its sub-folders included).
void removeOptionFiles(const std::string& workFolder);

// One line per written file, CR LF ended; false when it cannot be written.
bool writeReportLog(const std::string& logFile, const std::string& reportFolder,
                    const std::vector<std::string>& written);

// Text made safe inside HTML.
std::string htmlEscape(const std::string& text);

}  // namespace kbxreport
