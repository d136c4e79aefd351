// The optimisation product's stand-in on a 300 x 300 transportation LP
// (90,000 variables, 600 constraints, data in a data section): the model is
// compiled through mkzelto.bat, then its load module is timed as the model
// node runs it, with its result folder.  The anchor is glpsol on the same
// model and data file, at its defaults (scaling, advanced basis, primal
// simplex), which the load module's GLPK calls also use.  Both are processes
// reading the model and data files and writing their results; best of
// three each, in turns.  The objectives must agree.  Both sides run the
// same libglpk translator and simplex, so the line is no race: a ceiling of
// 1.25 times glpsol's time holds what the load module adds around them.
#include <algorithm>
#include <chrono>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/ScratchFolder.h"
#include "platform/Encoding.h"
#include "platform/Process.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSize = 300;
constexpr double kCeiling = 1.25;  // times glpsol's time

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

const char* kModel =
    "set I;\nset J;\nparam supply{I};\nparam demand{J};\nparam cost{I, J};\n"
    "var x{I, J} >= 0;\nminimize total: sum{i in I, j in J} cost[i,j] * x[i,j];\n"
    "s.t. ship{i in I}: sum{j in J} x[i,j] <= supply[i];\n"
    "s.t. need{j in J}: sum{i in I} x[i,j] >= demand[j];\nsolve;\n"
    "printf \"%.6f\\n\", total > \"total.txt\";\nend;\n";

void writeData(const std::string& path) {
  std::ofstream out(path);
  unsigned state = 12345;
  auto next = [&state](int range) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) % static_cast<unsigned>(range));
  };
  out << "data;\nset I :=";
  for (int i = 1; i <= kSize; ++i) out << " s" << i;
  out << ";\nset J :=";
  for (int j = 1; j <= kSize; ++j) out << " d" << j;
  out << ";\nparam supply :=";
  for (int i = 1; i <= kSize; ++i) out << " s" << i << " " << 150 + next(100);
  out << ";\nparam demand :=";
  for (int j = 1; j <= kSize; ++j) out << " d" << j << " " << 100 + next(100);
  out << ";\nparam cost :";
  for (int j = 1; j <= kSize; ++j) out << " d" << j;
  out << " :=\n";
  for (int i = 1; i <= kSize; ++i) {
    out << "s" << i;
    for (int j = 1; j <= kSize; ++j) out << " " << 1 + next(99);
    out << "\n";
  }
  out << ";\nend;\n";
}

int run(const std::string& command, const std::string& folder,
        std::vector<std::pair<std::string, std::string>> env = {}) {
  platform::process::StartOptions options;
  options.workingFolder = folder;
  options.addEnv = std::move(env);
  options.stdoutFile = folder + "/out.txt";
  options.stderrToStdout = true;
  return platform::process::runAndWait(command, options);
}

}  // namespace

int main() {
  const std::string work = (fs::temp_directory_path() / ("zeltosbm-bench." + std::to_string(::getpid()))).string();
  benchscratch::removeAtEnd(work);
  fs::remove_all(work);
  const std::string bin = work + "/bin", results = work + "/results", anchor = work + "/glpsol";
  for (const auto& d : {bin, results, anchor}) fs::create_directories(d);
  for (const char* name : {"mkzelto.bat", "sabrelc", "zeltolm"})
    fs::copy_file(std::string(KBX_BUILD_ROOT) + "/bin/" + name, bin + "/" + name);
  std::ofstream(bin + "/transp.sbm") << kModel;
  std::ofstream(anchor + "/transp.sbm") << kModel;
  const std::string data = work + "/transp.dat";
  writeData(data);
  if (run("/bin/sh -c \"mkzelto.bat transp.sbm\"", bin, {{"PATH", bin + ":/usr/bin:/bin"}}) != 0) {
    std::fprintf(stderr, "the compile failed\n");
    return 1;
  }

  // Best of three of each, in turns.
  double moduleSeconds = 1e30, glpsolSeconds = 1e30;
  for (int round = 0; round < 3; ++round) {
    auto t = Clock::now();
    const int rc = run("\"" + bin + "/transp.exe\" \"" + data + "\"", results, {{"KBX_ZELTO_RESULT_PATH", results}});
    moduleSeconds = std::min(moduleSeconds, seconds(t));
    t = Clock::now();
    const int anchorRc = run("glpsol -m transp.sbm -d \"" + data + "\"", anchor);
    glpsolSeconds = std::min(glpsolSeconds, seconds(t));
    if (rc != 0 || anchorRc != 0) {
      std::fprintf(stderr, "a run failed: load module %d, glpsol %d\n", rc, anchorRc);
      return 1;
    }
  }
  const auto ours = platform::readTextLines(results + "/total.txt");
  const auto theirs = platform::readTextLines(anchor + "/total.txt");
  if (!ours || !theirs || *ours != *theirs) {
    std::fprintf(stderr, "the objectives differ\n");
    return 1;
  }
  std::printf("load module: %.2f s; glpsol: %.2f s (%dx%d transportation LP, objective %s)\n", moduleSeconds,
              glpsolSeconds, kSize, kSize, ours->front().c_str());
  std::printf("BENCH zelto-run %.2f s vs glpsol %.2f s (limit: ceiling %.2f times glpsol's time, as both sides run "
              "the same libglpk translator and simplex at its defaults; both processes read the model and data files "
              "and write their results; best of three each, in turns)\n",
              moduleSeconds, glpsolSeconds, kCeiling);
  if (moduleSeconds > kCeiling * glpsolSeconds) {
    std::printf("over its ceiling: the load module's run\n");
    return 1;
  }
  return 0;
}
