// ScriptPlug's exports of three preprocessing nodes: `filtering` keeps the
// rows of a condition, `grouping` adds group columns, `colRetype` converts
// column types and adds indicator columns.  Each reads its node parameter
// file, writes a few script statements and runs them over the input sheet.
#include <algorithm>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/ScriptText.h"
#include "plugins/colretype/RetypeSheet.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/InformationReader.h"
#include "plugins/dslib/KbxRunStatus.h"
#include "plugins/script/ScriptBridge.h"

namespace {

using dslib::DataSheet;
using dslib::InformationReader;
using dslib::KbxRunStatus;
using scriptplug::g_memoryBudget;
using scriptplug::g_status;

constexpr int kFault = dslib::kResultColumnMismatch;

void showMessage(const std::string& text) {
  if (g_status) g_status->put_message_format("%s", text.c_str());
  else std::printf("%s\n", text.c_str());
}

// The node's input sheet and its result share its work memory: each is
// given half of it (in bytes; at least a megabyte unless there is none).
int64_t halfBudget() {
  const int64_t half = DataSheet::budget_bytes(g_memoryBudget) / 2;
  return half == 0 ? 0 : std::max<int64_t>(half, 1000000);
}

// The start every export shares: the parameter file read, the memory budget,
// the input check and the input sheet in slot 0 (read from "input_qdt_file",
// at half the work memory, when the slot is empty).  0, or the result code of
// the fault.
int startRun(InformationReader& reader, intptr_t* lngArgs, const char* paramFile) {
  if (!paramFile || reader.read_information_file(paramFile) != 0) return kFault;
  int32_t memory = 0;
  if (reader.get_int("max_memory", 0, &memory)) g_memoryBudget = memory;
  const std::string inputPath = reader.get_full_value("input_qdt_file").value_or("");
  auto* sheet = reinterpret_cast<DataSheet*>(lngArgs[0]);
  if (reader.check_input_columns(sheet, inputPath) != 0) return kFault;
  if (!sheet) {
    auto loaded = std::make_unique<DataSheet>(halfBudget());
    if (inputPath.empty() || !loaded->read_from_binary_file(inputPath)) return dslib::kResultInputRead;
    sheet = loaded.release();
    lngArgs[0] = reinterpret_cast<intptr_t>(sheet);
  }
  sheet->reopen();
  return 0;
}

// A new script file holding the text; "" when none can be made.
std::string writeScript(const std::string& text) {
  std::string path;
  if (InformationReader::make_temp_file_name(path) != 0) return "";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return "";
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !ok) return "";
  return path;
}

// Runs the script over the sheets of slots 0 .. nIn-1, its sheets at half the
// work memory; the output comes back in slot 0, the other input slots are
// cleared and the inputs freed.
int16_t runOnSlots(int nIn, intptr_t* lngArgs, const std::string& script, const std::string& names) {
  std::vector<intptr_t> inputs(lngArgs, lngArgs + nIn);
  const int16_t flag = scriptplug::runScriptOnSheets(nIn, 1, lngArgs, script, names, g_status, halfBudget());
  for (int i = 1; i < nIn; ++i) lngArgs[i] = 0;
  scriptplug::releaseInputs(inputs.data(), nIn, lngArgs, 1);
  return flag;
}

// ---------------------------------------------------------------- grouping

// A number as the script language writes one: an optional sign, digits with
// an optional fraction, an optional exponent.
bool plainNumber(const std::string& s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    size_t exp = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++exp;
    if (exp == 0) return false;
  }
  return i == s.size();
}

// One grouping line of the script for "指定列<i>"; false (with the message
// shown) when a field cannot be written into the script.
bool groupingLine(int i, const std::vector<std::string>& f, std::string& line) {
  const std::string where = "指定列" + std::to_string(i);
  auto refuse = [&](const std::string& what) {
    showMessage(where + ": " + what);
    return false;
  };
  if (f.size() < 3) return refuse("項目が足りません。");
  const bool numeric = f[1] == "数値";
  const size_t first = numeric ? 5 : 4;
  // Pairs of (bound or member value, group name) from the first pair field.
  if (f.size() < first + 2 || (f.size() - first) % 2 != 0) return refuse("区分と名前の組がそろっていません。");
  for (size_t k : {size_t(0), size_t(2)})
    if (!platform::fitsScriptText(f[k])) return refuse("列名(" + f[k] + ")はスクリプトに書けません。");
  std::string keys, groups;
  for (size_t p = first; p + 1 < f.size(); p += 2) {
    const std::string& key = f[p];
    const std::string& group = f[p + 1];
    if (p > first) {
      keys += ",";
      groups += ",";
    }
    if (numeric) {
      if (key == "-inf") keys += "-9e30";
      else if (key == "inf") keys += "9e30";
      else if (plainNumber(key)) keys += key;
      else return refuse("境界値(" + key + ")が数値ではありません。");
    } else {
      if (!platform::fitsScriptText(key)) return refuse("値(" + key + ")はスクリプトに書けません。");
      keys += platform::scriptText(key);
    }
    if (!platform::fitsScriptText(group)) return refuse("グループ名(" + group + ")はスクリプトに書けません。");
    groups += platform::scriptText(group);
  }
  line = "b" + std::to_string(i) + "(" + platform::scriptText(f[2]) + ")=grouping(a(" + platform::scriptText(f[0]) +
         "),{" + keys + "},{" + groups + "});\n";
  return true;
}

int runFiltering(int16_t* intArgs, intptr_t* lngArgs, const char* paramFile) {
  InformationReader reader;
  if (int code = startRun(reader, lngArgs, paramFile)) return code;
  auto condition = reader.get_full_value("定義");
  if (!condition) return kFault;
  // The block's value ends with the line end before "$$$end".
  if (!condition->empty() && condition->back() == '\n') condition->pop_back();
  const std::string script = writeScript("outputName=sel(" + *condition + ",table);\n");
  if (script.empty()) return kFault;
  intArgs[0] = runOnSlots(1, lngArgs, script, "table,outputName");
  return -1;  // reported by the run
}

int runGrouping(int16_t* intArgs, intptr_t* lngArgs, const char* paramFile) {
  InformationReader reader;
  if (int code = startRun(reader, lngArgs, paramFile)) return code;
  int32_t n = 0;
  if (!reader.get_int("指定列数", 0, &n)) return kFault;
  std::string text, tail = "b=cbind(a";
  for (int i = 1; i <= n; ++i) {
    auto fields = reader.get_strings_n("指定列", i);
    if (!fields) return kFault;
    std::string line;
    if (!groupingLine(i, *fields, line)) return kFault;
    text += line;
    tail += ",b" + std::to_string(i);
  }
  text += tail + ");\n";
  const std::string script = writeScript(text);
  if (script.empty()) return kFault;
  intArgs[0] = runOnSlots(1, lngArgs, script, "a,b");
  return -1;
}

int runColRetype(int16_t* intArgs, intptr_t* lngArgs, const char* paramFile) {
  InformationReader reader;
  if (int code = startRun(reader, lngArgs, paramFile)) return code;
  int32_t c = 0;
  if (!reader.get_int("列数", 0, &c) || c <= 0) return kFault;
  std::vector<std::string> names;
  std::vector<int32_t> types;
  std::string marked;
  for (int k = 1; k <= c; ++k) {
    auto fields = reader.get_strings_n("列", k);
    if (!fields || fields->size() != 4) return kFault;
    names.push_back((*fields)[1]);
    types.push_back(colretype::typeOfWord((*fields)[2]));
    if ((*fields)[3] == "数量化") marked += (marked.empty() ? "" : ",") + std::to_string(k);
  }
  auto* input = reinterpret_cast<DataSheet*>(lngArgs[0]);
  if (c > input->column_count()) return kFault;
  std::vector<std::string> notes;
  std::unique_ptr<DataSheet> converted =
      colretype::retypeSheet(*input, names, types, halfBudget(), g_status, false, &notes);
  // The notes of the values changed, or why a cell could not be read.
  for (const std::string& line : notes) showMessage(line);
  if (!converted) {
    showMessage("列属性変更に失敗しました");
    return dslib::kResultForcedEnd;
  }
  if (marked.empty()) {
    lngArgs[0] = reinterpret_cast<intptr_t>(converted.release());
    delete input;
    return dslib::kResultSuccess;
  }
  const std::string script = writeScript("b=make_indicator(a(" + marked + "));\nb=cbind(ans,b);\n");
  if (script.empty()) return kFault;
  lngArgs[1] = reinterpret_cast<intptr_t>(converted.release());
  intArgs[0] = runOnSlots(2, lngArgs, script, "a,ans,b");
  return -1;
}

void finish(int code, KbxRunStatus* status) {
  if (code >= 0 && status) status->set_result(code);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void filtering(int16_t* intArgs, double*, intptr_t* lngArgs,
                                                                 const char* strArg1, const char*,
                                                                 KbxRunStatus* status) {
  g_status = status;
  finish(runFiltering(intArgs, lngArgs, strArg1), status);
}

extern "C" __attribute__((visibility("default"))) void grouping(int16_t* intArgs, double*, intptr_t* lngArgs,
                                                                const char* strArg1, const char*,
                                                                KbxRunStatus* status) {
  g_status = status;
  finish(runGrouping(intArgs, lngArgs, strArg1), status);
}

extern "C" __attribute__((visibility("default"))) void colRetype(int16_t* intArgs, double*, intptr_t* lngArgs,
                                                                 const char* strArg1, const char*,
                                                                 KbxRunStatus* status) {
  g_status = status;
  finish(runColRetype(intArgs, lngArgs, strArg1), status);
}
