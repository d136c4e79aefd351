// sabrelc: the model compiler of the optimisation product, run by
// mkzelto.bat in its own folder as "sabrelc <name>.sbm".  It translates the
// model section with GLPK's MathProg translator and leaves, in the current
// folder:
//   <name>_compileLog.txt  GLPK's messages,
//   status.txt             "0" after a clean translation, else "1",
//   <name>.exe             on success: the load module (the runner program
//                          "zeltolm" beside this one with the model attached).
// Exit code 0 on success, 1 otherwise.
#include <glpk.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "outside/zelto/LoadModuleFile.h"

namespace fs = std::filesystem;

namespace {

int keepMessage(void* log, const char* text) {
  static_cast<std::string*>(log)->append(text);
  return 0;  // also to standard output: the caller shows it
}

std::string programFolder() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sabrelc <name>.sbm\n");
    return 2;
  }
  const std::string source = argv[1];
  const std::string name = fs::path(source).stem().string();
  const std::string logPath = name + "_compileLog.txt";
  const std::string modulePath = name + ".exe";
  std::error_code ec;
  fs::remove(modulePath, ec);

  std::string log;
  glp_term_hook(keepMessage, &log);
  bool ok = false;
  const auto text = zeltoproduct::readFile(source);
  if (!text) {
    log += "cannot read " + source + "\n";
  } else {
    glp_tran* tran = glp_mpl_alloc_wksp();
    // The data come with each run: a data section of the model is only carried.
    ok = glp_mpl_read_model(tran, source.c_str(), 1) == 0;
    glp_mpl_free_wksp(tran);
    if (ok && !zeltoproduct::writeLoadModule(programFolder() + "/zeltolm", *text, modulePath)) {
      log += "cannot write the load module " + modulePath + "\n";
      ok = false;
    }
  }
  glp_term_hook(nullptr, nullptr);
  if (!ok) fs::remove(modulePath, ec);
  zeltoproduct::writeFile(logPath, log);
  zeltoproduct::writeFile("status.txt", ok ? "0\n" : "1\n");
  return ok ? 0 : 1;
}
