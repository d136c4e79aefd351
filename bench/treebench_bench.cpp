// Growing a decision tree on 1,000,000 rows (three number columns, a text
// target of three classes), in rows per second, beside GNU sort ordering
// the same first column as text in the same run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "outside/treebench/TreeGrow.h"

namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
  std::mt19937 gen(42);
  std::uniform_real_distribution<double> u(-3, 3);
  std::vector<learnkit::RawColumn> cols(4);
  for (int c = 0; c < 3; ++c) {
    cols[c].name = "x" + std::to_string(c + 1);
    cols[c].type = 3;
    cols[c].numbers.resize(rows);
  }
  cols[3].name = "cls";
  cols[3].type = 1;
  cols[3].texts.resize(rows);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < 3; ++c) cols[c].numbers[r] = u(gen);
    const double s = cols[0].numbers[r] - 0.5 * cols[1].numbers[r] + 0.2 * u(gen);
    cols[3].texts[r] = s < -1 ? "a" : s < 1 ? "b" : "c";
  }

  treebench::GrowSpec spec{"cls", {"x1", "x2", "x3"}, 5, 50};
  treebench::Tree tree;
  treebench::Routing routing;
  auto t = Clock::now();
  const std::string why = treebench::growTree(cols, spec, tree, routing);
  const double growSeconds = since(t);
  if (!why.empty()) {
    std::printf("the tree could not be grown: %s\n", why.c_str());
    return 1;
  }
  std::printf("treebench: %d rows, %zu nodes, %.3f s\n", rows, tree.nodes.size(), growSeconds);

  const auto file = std::filesystem::temp_directory_path() / "treebench_bench_x1.txt";
  {
    std::ofstream out(file);
    char buf[40];
    for (int r = 0; r < rows; ++r) {
      std::snprintf(buf, sizeof buf, "%.17g\n", cols[0].numbers[r]);
      out << buf;
    }
  }
  t = Clock::now();
  const std::string command = "LC_ALL=C sort -g " + file.string() + " > /dev/null";
  const int status = std::system(command.c_str());
  const double sortSeconds = since(t);
  std::filesystem::remove(file);
  if (status != 0) {
    std::printf("sort failed\n");
    return 1;
  }
  std::printf("sort -g: %d rows, %.3f s\n", rows, sortSeconds);
  std::printf("BENCH treebench-grow %.0f rows/s vs sort %.0f rows/s\n", rows / growSeconds, rows / sortSeconds);
  return 0;
}
