// ImportKit: the exports of the import library.  Each reads its parameter
// file (strArg1) and leaves the result sheet in slot 0 (0 on failure):
// "import" a delimited text file, "cleaning" the input sheet of slot 0 (taken
// over), "db_import" a database table and "dbs_import" a selection of its
// rows through the connection string in strArg2.
#include <algorithm>
#include <memory>

#include "outside/importkit/CleanSheet.h"
#include "outside/importkit/CsvImport.h"
#include "outside/importkit/DbImport.h"
#include "outside/importkit/ExportReport.h"
#include "outside/importkit/RuleSheet.h"
#include "plugins/dslib/DataSheet.h"

#define IMPORTKIT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using importkit::ImportSettings;

int64_t budgetOf(const ImportSettings& s, dslib::KbxRunStatus* status) {
  const int32_t memory = s.memory > 0 ? s.memory : (status ? status->maxMemory : 500);
  return dslib::DataSheet::budget_bytes(memory);
}

void finish(intptr_t* lngArgs, dslib::KbxRunStatus* status, int32_t code, std::unique_ptr<dslib::DataSheet> sheet,
            const std::string& diagnostic, const char* timingName) {
  if (code == 0 && sheet) {
    if (status) status->set_progress(100);
    lngArgs[0] = reinterpret_cast<intptr_t>(sheet.release());
  } else if (code == 0) {
    code = dslib::kResultOutputWrite;
  }
  importkit::reportOutcome(status, code, diagnostic, timingName);
}

void databaseImport(intptr_t* lngArgs, const char* strArg1, const char* strArg2, dslib::KbxRunStatus* status,
                    bool withSelection) {
  if (status) status->start_timing();
  lngArgs[0] = 0;
  ImportSettings s;
  int32_t code = importkit::readSettings(strArg1 ? strArg1 : "", s);
  if (code == 0 && s.layout != importkit::Layout::DatabaseImport) code = dslib::kResultParameterContent;
  importkit::DbImportOutcome out;
  if (code == 0) {
    if (status) status->set_progress(1);
    out = importkit::importTable(s, strArg2 ? strArg2 : "", withSelection, budgetOf(s, status), status);
    code = out.code;
  }
  finish(lngArgs, status, code, std::move(out.sheet), out.diagnostic, "DBインポート");
}

}  // namespace

IMPORTKIT_EXPORT void import(int16_t*, double*, intptr_t* lngArgs, const char* strArg1, const char*,
                             dslib::KbxRunStatus* status) {
  if (status) status->start_timing();
  lngArgs[0] = 0;
  ImportSettings s;
  int32_t code = importkit::readSettings(strArg1 ? strArg1 : "", s);
  if (code == 0 && s.layout != importkit::Layout::DataImport && s.layout != importkit::Layout::Positional)
    code = dslib::kResultParameterContent;
  std::unique_ptr<dslib::DataSheet> sheet;
  std::string why;  // a write that failed: the file and the reason
  if (code == 0) {
    if (status) status->set_progress(1);
    code = importkit::importText(s, budgetOf(s, status), sheet, status, &why);
  }
  finish(lngArgs, status, code, std::move(sheet), why, "インポート");
}

IMPORTKIT_EXPORT void cleaning(int16_t*, double*, intptr_t* lngArgs, const char* strArg1, const char*,
                               dslib::KbxRunStatus* status) {
  if (status) status->start_timing();
  std::unique_ptr<dslib::DataSheet> input(reinterpret_cast<dslib::DataSheet*>(lngArgs[0]));
  lngArgs[0] = 0;
  ImportSettings s;
  int32_t code = importkit::readSettings(strArg1 ? strArg1 : "", s);
  if (code == 0 && s.layout != importkit::Layout::Cleaning) code = dslib::kResultParameterContent;
  if (code == 0 && !input && !s.source.empty()) {
    // No sheet in memory: the input's qdt file.
    // It is read once in order: a window of rows, not the work memory.
    input = std::make_unique<dslib::DataSheet>(std::min(budgetOf(s, status), importkit::kPassingSheetBytes));
    if (!input->read_from_binary_file(s.source)) input.reset();
  }
  if (code == 0 && (!input || !input->reopen())) code = dslib::kResultInputRead;
  std::unique_ptr<dslib::DataSheet> sheet;
  std::string why;  // a write that failed: the file and the reason
  if (code == 0) {
    if (status) status->set_progress(1);
    code = importkit::cleanSheet(s, *input, budgetOf(s, status), sheet, &why);
  }
  input.reset();
  finish(lngArgs, status, code, std::move(sheet), why, "クリーニング");
}

IMPORTKIT_EXPORT void db_import(int16_t*, double*, intptr_t* lngArgs, const char* strArg1, const char* strArg2,
                                dslib::KbxRunStatus* status) {
  databaseImport(lngArgs, strArg1, strArg2, status, false);
}

IMPORTKIT_EXPORT void dbs_import(int16_t*, double*, intptr_t* lngArgs, const char* strArg1, const char* strArg2,
                                 dslib::KbxRunStatus* status) {
  databaseImport(lngArgs, strArg1, strArg2, status, true);
}
