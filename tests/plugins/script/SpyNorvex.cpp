// A script engine for the tests of the exports that write scripts: its
// exprEval records what it was given (the script text, the names, the input
// and output counts and each input sheet's columns) into the file named by
// SPY_ENGINE_LOG and hands back one small sheet per output ("spy": 7).  With
// SPY_ENGINE_FAIL set it fails with one answer line instead.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"

extern "C" __attribute__((visibility("default"))) void exprEval(int16_t* flag, double*, intptr_t* argv,
                                                                const char* script, const char* names,
                                                                dslib::KbxRunStatus*) {
  const int nIn = static_cast<int>(argv[0]), nOut = static_cast<int>(argv[1]);
  std::ostringstream record;
  record << "names=" << names << "\ncounts=" << nIn << "," << nOut << "\n";
  for (int i = 0; i < nIn; ++i) {
    auto* sheet = reinterpret_cast<dslib::DataSheet*>(argv[2 + i]);
    record << "input" << i + 1 << "=";
    for (int c = 0; sheet && c < sheet->column_count(); ++c)
      record << (c ? "," : "") << sheet->column_name(c) << ":" << sheet->column_type(c);
    record << ";rows=" << (sheet ? sheet->row_count() : -1) << "\n";
  }
  std::ifstream in(script, std::ios::binary);
  record << "script=\n" << in.rdbuf();
  if (const char* log = std::getenv("SPY_ENGINE_LOG")) std::ofstream(log, std::ios::binary) << record.str();

  for (int i = 0; i < nIn; ++i) argv[2 + i] = 0;
  if (std::getenv("SPY_ENGINE_FAIL")) {
    std::ofstream(std::string(script) + ".ans", std::ios::binary) << "spy: 実行エラー\n";
    for (int j = 0; j < nOut; ++j) argv[j] = 0;
    *flag = 1;
    return;
  }
  for (int j = 0; j < nOut; ++j) {
    auto* out = new dslib::DataSheet(100);
    out->create(1, {"spy"}, {dslib::kIntegerColumn}, 1);
    const int32_t seven = 7;
    out->append_row(&seven);
    out->finish();
    argv[j] = reinterpret_cast<intptr_t>(out);
  }
  *flag = 0;
}
