/*
 * Passes data sheets to a script engine loaded at run time and takes its result sheets back.
 * runScriptOnSheets packs counts and sheet pointers into one array, runScript looks up the engine
 * through the command folder and calls it, and the outputs are read from the front of the same
 * array. A non-zero flag marks failure and turns the outputs to null. Outputs overwrite the input
 * slots, so a caller must copy the input pointers before the run and pass that copy to
 * releaseInputs afterwards.
 */
#include "plugins/script/ScriptBridge.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/ProgramFolders.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"

namespace scriptplug {

dslib::KbxRunStatus* g_status = nullptr;
int64_t g_memoryBudget = 0;

bool getCommandFolder(std::string& folder) {
  if (std::string cmd = platform::programCommandFolder(); !cmd.empty()) {
    folder = cmd;
    return true;
  }
  if (std::string root = platform::programRoot(); !root.empty()) {
    folder = root + "/cmd";
    ::setenv("ROOTDIR_CMD", folder.c_str(), 1);
    return true;
  }
  folder.clear();
  return false;
}

PluginEntryFn* findEngine(std::string& library, bool& libraryLoaded) {
  std::string folder;
  getCommandFolder(folder);
  library = folder + "/Norvex.so";
  // The engine stays loaded for the life of the process.
  void* handle = ::dlopen(library.c_str(), RTLD_NOW);
  libraryLoaded = handle != nullptr;
  return handle ? reinterpret_cast<PluginEntryFn*>(::dlsym(handle, "exprEval")) : nullptr;
}

void runScript(int16_t* resultFlag, double* budget, intptr_t* argv, const std::string& scriptPath,
               const std::string& names, dslib::KbxRunStatus* status) {
  std::string library;
  bool loaded = false;
  PluginEntryFn* entry = findEngine(library, loaded);
  if (!loaded) {
    if (status) status->put_message_format("ScripPlug:runScript DLLパス(%s)を見つかりませんでした.", library.c_str());
    argv[0] = 0;
    *resultFlag = 1;
    return;
  }
  if (!entry) {
    if (status) status->put_message_format("ScripPlug:runScript: 関数名(exprEval)を見つかりませんでした.", nullptr);
    argv[0] = 0;
    *resultFlag = 1;
    return;
  }
  entry(resultFlag, budget, argv, scriptPath.c_str(), names.c_str(), status);
  if (*resultFlag == 0) return;
  if (FILE* f = std::fopen((scriptPath + ".ans").c_str(), "r")) {
    // A line of more than 4900 bytes arrives in pieces, each shown as its own message.
    char line[4901];
    while (std::fgets(line, sizeof line, f)) {
      size_t n = std::strlen(line);
      if (n && line[n - 1] == '\n') line[n - 1] = '\0';
      if (status) status->put_message_format("%s", line);
      else std::printf("%s\n", line);
    }
    std::fclose(f);
  }
}

// Ownership is decided by comparing pointers. After a failed run the output slots hold 0, so no
// input matches and all are freed.
void releaseInputs(const intptr_t* inputs, int nIn, const intptr_t* outputs, int nOut) {
  for (int i = 0; i < nIn; ++i) {
    bool returned = false;
    for (int j = 0; j < nOut; ++j) returned = returned || outputs[j] == inputs[i];
    if (!returned) delete reinterpret_cast<dslib::DataSheet*>(inputs[i]);
  }
}

int16_t runScriptOnSheets(int nIn, int nOut, intptr_t* sheets, const std::string& scriptPath,
                          const std::string& names, dslib::KbxRunStatus* status, int64_t budget) {
  double engineBudget = static_cast<double>(budget > 0 ? budget : g_memoryBudget);
  int16_t flag = 0;
  // Two inputs and one output give 13 slots: 2, 1, the two sheets, then zeros. The engine returns
  // its outputs from slot 0 on, over the counts.
  std::vector<intptr_t> argv(nIn + nOut + 10, 0);
  argv[0] = nIn;
  argv[1] = nOut;
  for (int i = 0; i < nIn; ++i) argv[2 + i] = sheets[i];
  int32_t wasNested = 0;
  if (status) {
    // A success reported by the engine must not end the run early.
    wasNested = status->nested;
    status->nested = 1;
  }
  runScript(&flag, &engineBudget, argv.data(), scriptPath, names, status);
  // Cleared only if it was clear on entry, so an enclosing nested run keeps its mark; this comes
  // before the set_result calls below.
  if (status && wasNested == 0) status->nested = 0;
  for (int j = 0; j < nOut; ++j) {
    // After a failure the slots may still hold the counts or the inputs.
    if (flag != 0) {
      sheets[j] = 0;
      continue;
    }
    sheets[j] = argv[j];
    if (auto* sheet = reinterpret_cast<dslib::DataSheet*>(argv[j])) sheet->finish();
  }
  std::filesystem::remove(scriptPath);
  if (flag != 0) {
    // runScript has already shown the answer file's lines, so it can go.
    std::filesystem::remove(scriptPath + ".ans");
    if (status) status->set_result(dslib::kResultForcedEnd);
  } else if (status) {
    status->set_result(dslib::kResultSuccess);
  }
  return flag;
}

}  // namespace scriptplug
