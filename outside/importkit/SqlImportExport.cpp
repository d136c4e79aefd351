// ImportKit's export "sql_import1": the query of the parameter file (strArg1)
// run through the connection string in strArg2; the result sheet is left in
// slot 0.  A driver error gives 103 with the driver's text after the result
// line; a statement without a result set gives 131.
#include "outside/importkit/ExportReport.h"
#include "outside/importkit/SqlImport.h"
#include "plugins/dslib/DataSheet.h"

extern "C" __attribute__((visibility("default"))) void sql_import1(int16_t* intArgs, double* dblArgs,
                                                                   intptr_t* lngArgs, const char* strArg1,
                                                                   const char* strArg2,
                                                                   dslib::KbxRunStatus* status) {
  if (status) status->start_timing();
  lngArgs[0] = 0;
  std::string query;
  int32_t memory = 0;
  importkit::SqlImportOutcome outcome;
  outcome.code = importkit::readSqlParameters(strArg1 ? strArg1 : "", query, memory);
  if (outcome.code == 0) {
    if (status) status->set_progress(1);
    if (memory <= 0) memory = status ? status->maxMemory : 500;
    outcome = importkit::importQuery(strArg2 ? strArg2 : "", query, dslib::DataSheet::budget_bytes(memory), status);
  }
  if (outcome.code == 0) {
    if (status) status->set_progress(100);
    lngArgs[0] = reinterpret_cast<intptr_t>(outcome.sheet.release());
  }
  importkit::reportOutcome(status, outcome.code, outcome.diagnostic, "SQLインポート");
}
