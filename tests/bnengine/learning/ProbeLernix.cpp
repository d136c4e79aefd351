// A probe in place of the learning library, for the engine's side of a run:
// it keeps copies of what the engine handed over and answers as the
// environment says.
//   LERNIX_PROBE_DIR      copies go here: param.txt, cond.txt, args.txt,
//                         files.txt (status, return-code, stop file names)
//   LERNIX_PROBE_RCODE    the return-code file's content; "<remove>" removes it
//   LERNIX_PROBE_RESULT   "cpt": a file copied to the output file
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void keep(const std::string& name, const std::string& content) {
  const std::string dir = env("LERNIX_PROBE_DIR");
  if (!dir.empty()) std::ofstream(dir + "/" + name, std::ios::binary) << content;
}

void answer(const char** files) {
  keep("files.txt", std::string(files[0]) + "\n" + files[1] + "\n" + files[2] + "\n");
  const std::string rcode = env("LERNIX_PROBE_RCODE");
  if (rcode == "<remove>") std::remove(files[1]);
  else std::ofstream(files[1], std::ios::binary) << rcode;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int structure(int, void*, int*, const char* parameterFile, void*,
                                                                const char** files) {
  const std::string param = slurp(parameterFile);
  keep("param.txt", param);
  // The condition file is named on the last line.
  std::string last = param.substr(0, param.size() >= 2 ? param.size() - 2 : 0);
  last = last.substr(last.rfind('\n') + 1);
  keep("cond.txt", slurp(last));
  answer(files);
  return 0;
}

extern "C" __attribute__((visibility("default"))) int cpt(int argc, const char** argv, const char** files) {
  std::string args;
  for (int i = 0; i < argc; ++i) args += std::string(argv[i]) + "\n";
  keep("args.txt", args);
  const std::string result = env("LERNIX_PROBE_RESULT");
  if (!result.empty() && argc > 1) std::ofstream(argv[1], std::ios::binary) << slurp(result);
  answer(files);
  return 0;
}
