// ScriptPlug's "script" export: runs the script text of a script node over its
// input sheets through the script engine.  Like every data-node export it takes
// over the input sheets in lngArgs and leaves its output sheets there.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/InformationReader.h"
#include "plugins/dslib/KbxRunStatus.h"
#include "plugins/script/ScriptBridge.h"

namespace {

using scriptplug::g_memoryBudget;
using scriptplug::g_status;

int fieldCount(const std::string& value) {
  if (value.empty()) return 0;
  int n = 1;
  for (char c : value) n += c == ',';
  return n;
}

// Reads the parameters, writes the script file and runs it; 9900 for a fault
// of the parameters or the inputs, else the engine's flag through intArgs.
int runScriptNode(int16_t* intArgs, intptr_t* lngArgs, const char* paramFile,
                  dslib::KbxRunStatus* status) {
  dslib::InformationReader reader;
  if (!paramFile || reader.read_information_file(paramFile) != 0) return dslib::kResultColumnMismatch;
  auto type = reader.get_strings("タイプ");
  if (!type || type->empty() || (*type)[0] != "スクリプト") return dslib::kResultColumnMismatch;
  int32_t memory = 0;
  if (reader.get_int("max_memory", 0, &memory)) g_memoryBudget = memory;
  auto inputs = reader.get_full_value("入力テーブル名");
  if (!inputs) return dslib::kResultColumnMismatch;
  const int nIn = fieldCount(*inputs);
  for (int i = 0; i < nIn; ++i) {
    auto* sheet = reinterpret_cast<dslib::DataSheet*>(lngArgs[i]);
    if (!sheet) return dslib::kResultColumnMismatch;
    sheet->finish();  // the engine reads complete data
  }
  auto outputs = reader.get_full_value("出力テーブル名");
  if (!outputs) return dslib::kResultColumnMismatch;
  const int nOut = fieldCount(*outputs);
  std::string names;
  if (nIn > 0 && nOut > 0) names = *inputs + "," + *outputs;
  else if (nIn > 0) names = *inputs;
  else if (nOut > 0) names = *outputs;
  auto text = reader.get_full_value("定義");
  if (!text) return dslib::kResultColumnMismatch;
  if (!text->empty() && text->back() == '\n') text->pop_back();
  std::string scriptPath;
  if (dslib::InformationReader::make_temp_file_name(scriptPath) != 0) return dslib::kResultColumnMismatch;
  FILE* f = std::fopen(scriptPath.c_str(), "wb");
  if (!f) return dslib::kResultColumnMismatch;
  std::fputs(text->c_str(), f);
  std::fclose(f);
  std::vector<intptr_t> inputSheets(lngArgs, lngArgs + nIn);
  intArgs[0] = scriptplug::runScriptOnSheets(nIn, nOut, lngArgs, scriptPath, names, status);
  // The input sheets were taken over: they are freed, and an input slot that
  // no output fills is cleared so that it is not taken for a result.
  for (int i = nOut; i < nIn; ++i) lngArgs[i] = 0;
  scriptplug::releaseInputs(inputSheets.data(), nIn, lngArgs, nOut);
  return -1;  // the result is reported by the run
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void script(int16_t* intArgs, double*, intptr_t* lngArgs,
                                                              const char* strArg1, const char*,
                                                              dslib::KbxRunStatus* status) {
  g_status = status;
  int code = runScriptNode(intArgs, lngArgs, strArg1, status);
  if (code >= 0 && status) status->set_result(code);
}
