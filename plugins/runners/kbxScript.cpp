// kbxScript: runs one script file through the script engine outside the
// workbench and reports through the run files of a run-status object.
//   kbxScript <root_dir> <script_file_name> <memory_size> [internal-call marker]
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "plugins/dslib/KbxRunStatus.h"
#include "plugins/runners/RunnerCommon.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::printf("kbxScript.exe <root_dir> <script_file_name> <memory_size>\n");
    return 2;
  }
  const bool wantStatus = !(argc > 4 && std::string(argv[4]) == runners::kInternalCallMarker);
  const std::string root = argv[1];
  const std::string own = runners::ownFolder();
  ::setenv("ROOTDIR_CMD", own.c_str(), 1);
  ::setenv("ROOTDIR", root.c_str(), 1);
  ::setenv("KBX_THE_WORK_DIR", root.c_str(), 1);
  std::printf("CurrentDir=%s\n", own.c_str());

  double memory = static_cast<double>(std::atoll(argv[3]));
  int16_t flag = 0;
  intptr_t args[3] = {0, 0, 0};

  const std::string engine = own + "/Norvex.so";
  void* handle = ::dlopen(engine.c_str(), RTLD_NOW);
  if (!handle) {
    std::printf("run_dll: DLLパス(%s)を見つかりませんでした.", engine.c_str());
    return 1;  // a run that never started is not a success
  }
  auto* entry = reinterpret_cast<PluginEntryFn*>(::dlsym(handle, "exprEval"));
  if (!entry) {
    std::printf("run_dll: 関数名(%s)を見つかりませんでした.", "exprEval");
    return 1;
  }

  const runners::RunFiles files = runners::prepareRunFiles(root);
  dslib::KbxRunStatus* status = nullptr;
  if (wantStatus)
    status = new dslib::KbxRunStatus("kbxScript", files.status.c_str(), files.result.c_str(),
                                     files.stop.c_str(), files.pubArea.c_str(), 0, 0, 100000000);
  std::fflush(stdout);
  entry(&flag, &memory, args, argv[2], "", status);
  delete status;
  if (flag != 0) {
    runners::printAnswer(argv[2]);
    std::printf("KobixStudioスクリプト実行異常終了!\n");
    return 1;
  }
  std::printf("KobixStudioスクリプト実行正常終了\n");
  return 0;
}
