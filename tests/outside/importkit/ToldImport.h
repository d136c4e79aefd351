#pragma once
// The database-table import as a node runs it, with what it tells its
// progress window kept (the SQLite source "kbxlite" is set up for the whole
// test program).
#include <string>
#include <vector>

#include "outside/importkit/DbImport.h"
#include "outside/importkit/ImportSettings.h"

// An import whose progress window keeps what it was told, all lines joined.
struct ToldImport {
  importkit::DbImportOutcome out;
  std::string told;
};
ToldImport importTelling(const importkit::ImportSettings& s, const std::string& connection, const std::string& run,
                         bool withSelection = false);
// The database-table import of a parameter file of these entries, told as
// above; an outcome of code -1 when the file does not read.
ToldImport importEntries(const std::string& name, const std::vector<std::string>& entries,
                         const std::string& connection, bool withSelection = false);
