/*
 * Runs a script through the engine entry that scriptplug::findEngine supplies and turns the
 * engine's flag into a normal return or the end of the process. Counts, input values and returned
 * values share one array of slots, while input and output names travel in one comma-separated
 * string. A separate helper writes a script that copies a table to a file.
 */
#include "plugins/matlab/RunScriptFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ScriptText.h"
#include "plugins/dslib/KbxRunStatus.h"
#include "plugins/script/ScriptBridge.h"

namespace scriptfile {

namespace {

[[noreturn]] void failWith(const std::string& text, dslib::KbxRunStatus* status) {
  if (status) {
    status->put_message_format("%s", text.c_str());
    status->set_result(dslib::kResultCancel);
  } else {
    std::printf("%s\n", text.c_str());
  }
  std::exit(1);
}

}  // namespace

void runScriptFile(int nIn, const intptr_t* inValues, const std::string& inNames, int nOut,
                   intptr_t* outValues, const std::string& outNames, const std::string& scriptPath,
                   int64_t memory, dslib::KbxRunStatus* status) {
  // Slots 0 and 1 hold the counts and the inputs follow: two inputs and one output make six slots,
  // 2, 1, in0, in1, 0, 0. Results are read back from slot 0 on, where the counts stood.
  std::vector<intptr_t> argv(static_cast<size_t>(std::max(nIn, 0) + std::max(nOut, 0) + 3), 0);
  argv[0] = nIn;
  argv[1] = nOut;
  for (int i = 0; i < nIn; ++i) argv[2 + i] = inValues[i];
  std::string names;
  if (nIn > 0 && nOut > 0) names = inNames + "," + outNames;
  else if (nIn > 0) names = inNames;
  else if (nOut > 0) names = outNames;

  std::string library;
  bool loaded = false;
  PluginEntryFn* entry = scriptplug::findEngine(library, loaded);
  char text[2048];
  if (!loaded) {
    std::snprintf(text, sizeof text, "DLLパス(%s)を見つかりませんでした.", library.c_str());
    failWith(text, status);
  }
  if (!entry) {
    std::snprintf(text, sizeof text, "関数名(%s)を見つかりませんでした.", "exprEval");
    failWith(text, status);
  }

  int16_t flag = 0;
  double budget = static_cast<double>(memory);
  entry(&flag, &budget, argv.data(), scriptPath.c_str(), names.c_str(), status);
  if (flag == 0) {
    std::printf("KobixStudioスクリプト実行正常終了\n");
    for (int j = 0; j < nOut; ++j) outValues[j] = argv[j];
    return;
  }
  // This text survives only when the answer file cannot be opened; an empty file gives an empty
  // message.
  std::string line = "実行エラー";
  if (FILE* f = std::fopen((scriptPath + ".ans").c_str(), "r")) {
    char buffer[9000];
    line = std::fgets(buffer, sizeof buffer, f) ? buffer : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::fclose(f);
  }
  if (status) status->put_message_format("%s", line.c_str());
  else std::printf("%s\n", line.c_str());
  failWith("スクリプト実行異常終了.", status);
}

bool writeCopyScript(const std::string& script, const std::string& from, const std::string& to) {
  // Two lines: the copy script with a line end between and after its statements.
  const std::string copy = platform::tableCopyScript(from, "", to, "\n");
  if (copy.empty()) return false;
  const std::string text = copy + "\n";
  FILE* f = std::fopen(script.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose stands first so that the file is closed even after a short write; its result counts
  // because buffered bytes may fail only then.
  return std::fclose(f) == 0 && written;
}

}  // namespace scriptfile
