#pragma once
// The page files of a shown table and the command-folder programs that make
// and change them: sheetCut cuts the table into pages, colSplice and colDrop
// put a column into or out of every page, fileDup joins the pages.  The
// programs start with argument lists and are waited for; a page list too long
// for a command line reaches them through a list file ("@<file>").
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Process.h"

namespace sheetpages {

// Starts a program (argv[0] its path) with the options and waits: the exit
// code, -1 when it could not start; a failure is told in the message window.
// Tests may put a spy in front of the real runner.
using ProgramRunner =
    std::function<int(const std::vector<std::string>& argv, const platform::process::StartOptions& options)>;
ProgramRunner& programRunner();
int runProgram(const std::vector<std::string>& argv, const platform::process::StartOptions& options = {});
// The path of a program of the command folder.
std::string commandPath(const std::string& program);

// "<base>.<n>" and the files of pages 1..count.
std::string pageFile(const std::string& base, int32_t n);
std::vector<std::string> pageFiles(const std::string& base, int32_t count);
// Puts the names in place of the header record of a page file (a header
// that holds them already stays as it is written); false when the file
// cannot be read or written.
bool setHeader(const std::string& page, const std::vector<std::string>& names);
// Deletes every "<base>.*" file; errors ignored.
void deletePages(const std::string& base);

// Cuts the table into pages of rowsPerPage rows through sheetCut; base is a
// fresh temp name.  rows[i] is the row count of page i + 1.  A table
// without data rows gets one page of one empty row.  Pages written before a
// failed cut stay.
struct Paging {
  std::string base;
  std::vector<int32_t> rows;
};
void pageTable(const std::string& dataPath, const std::vector<std::string>& names, bool hasData, int32_t rowsPerPage,
               Paging& paging);

// The column programs over all pages: an empty column named `name` at the
// 0-based position (-1: after the last), and the removal of the 0-based
// columns first .. end - 1 (end -1: to the last).
void spliceColumn(const std::string& name, int32_t pos, const std::vector<std::string>& pages);
void dropColumns(int32_t first, int32_t end, const std::vector<std::string>& pages);
// The pages joined into dest by fileDup.
void duplicate(const std::string& dest, const std::vector<std::string>& pages);

}  // namespace sheetpages
