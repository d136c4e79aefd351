// A test application library for kbxScriptPub: each entry writes a script
// that copies the option file (a comma-separated table) to "<option>.qdt" and
// names itself with an identification text of the runner's setting.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

std::string identification(const char* key) {
  std::ifstream in(KBX_PUB_SETTINGS);
  std::string line, prefix = std::string(key) + "=";
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  return "";
}

void writeScript(const char* option, const char* script, char* buffer, int32_t* budget, const std::string& id) {
  std::ofstream(script) << "a=read_file(\"" << option << "\");\ndump_to_file(a,\"" << option << ".qdt\");\n";
  std::snprintf(buffer, 1024, "%s", id.c_str());
  *budget = 20000000;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void appRelease(const char* option, const char* script,
                                                                  char* buffer, int32_t* budget) {
  writeScript(option, script, buffer, budget, identification("Release"));
}

extern "C" __attribute__((visibility("default"))) void appDebug(const char* option, const char* script,
                                                                char* buffer, int32_t* budget) {
  writeScript(option, script, buffer, budget, identification("Debug"));
}

extern "C" __attribute__((visibility("default"))) void appUnknown(const char* option, const char* script,
                                                                  char* buffer, int32_t* budget) {
  writeScript(option, script, buffer, budget, "not one of ours");
}
