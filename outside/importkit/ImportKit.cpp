// ImportKit: the export "import" turns a delimited text file into a data sheet
// as its parameter file (strArg1) asks; the sheet is left in slot 0.
#include <memory>

#include "outside/importkit/CsvImport.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"

extern "C" __attribute__((visibility("default"))) void import(int16_t* intArgs, double* dblArgs,
                                                              intptr_t* lngArgs,
                                                              const char* strArg1,
                                                              const char* strArg2,
                                                              dslib::KbxRunStatus* status) {
  if (status) status->start_timing();
  lngArgs[0] = 0;
  importkit::ImportParameters p;
  int32_t code = importkit::readParameters(strArg1 ? strArg1 : "", p);
  if (code == 0) {
    if (status) status->set_progress(1);
    const int32_t memory = p.memory > 0 ? p.memory : (status ? status->maxMemory : 500);
    std::unique_ptr<dslib::DataSheet> sheet;
    code = importkit::importText(p, dslib::DataSheet::budget_bytes(memory), sheet);
    if (code == 0) {
      if (status) status->set_progress(100);
      lngArgs[0] = reinterpret_cast<intptr_t>(sheet.release());
    }
  }
  if (status) {
    if (code == 0) status->report_timing("インポート");
    status->set_result(code);
  }
}
