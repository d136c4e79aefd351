// zeltolm: the runner of the optimisation product.  The compiler copies it
// into each load module "<name>.exe" with the model attached; run as
//   <name>.exe [data file ...]
// it solves the model on the data files (ModelSolve.h).  The workbench names
// its run files in the environment:
//   KBX_ZELTO_RESULT_PATH     result folder (default: the current folder),
//   KBX_ZELTO_PROGRESS_FILE   progress file (default: <result>/status.csv),
//   KBX_ZELTO_STOP_FLAG_FILE  stop flag (default: <result>/stopFlag.txt).
// Exit code 0 solved, 1 model or data error, 2 infeasible or unbounded,
// 3 stopped without a solution.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "outside/zelto/LoadModuleFile.h"
#include "outside/zelto/ModelSolve.h"

namespace fs = std::filesystem;

namespace {

std::string environment(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const auto model = zeltoproduct::attachedModel("/proc/self/exe");
  const std::string name = fs::path(argv[0]).stem().string();
  if (!model) {
    std::fprintf(stderr, "%s: no model is attached to this program (compile one with mkzelto.bat)\n", argv[0]);
    return zeltoproduct::kModelError;
  }
  std::error_code ec;
  zeltoproduct::RunFiles files;
  files.resultFolder = fs::absolute(environment("KBX_ZELTO_RESULT_PATH", "."), ec).lexically_normal().string();
  files.progressFile = environment("KBX_ZELTO_PROGRESS_FILE", files.resultFolder + "/status.csv");
  files.stopFlagFile = environment("KBX_ZELTO_STOP_FLAG_FILE", files.resultFolder + "/stopFlag.txt");
  if (environment("KBX_FLAG", "") == "1")
    std::printf("ZELTO load module %s: results in %s, progress in %s, stop flag %s\n", name.c_str(),
                files.resultFolder.c_str(), files.progressFile.c_str(), files.stopFlagFile.c_str());
  std::fflush(stdout);
  std::vector<std::string> data(argv + 1, argv + argc);
  return zeltoproduct::ModelSolve(name, *model, files).run(data);
}
