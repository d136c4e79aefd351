// Open and save of a project with a large data file: the data stays in the
// project folder behind a placeholder, so the cost must not follow its size.
// The anchor is one plain copy of the data file.  Before it prints, the
// project opens again with its 20 nodes, and its data file and the copy hold
// the bytes first written; the program fails otherwise, or when the open and save
// take longer than the copy.
#include <chrono>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <algorithm>

#include "bench/ScratchFolder.h"
#include "model/CapType.h"
#include "model/NodeServices.h"
#include "model/ProjectFlow.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;

namespace {

// True when the two files hold the same bytes.
bool sameBytes(const std::string& a, const std::string& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  std::vector<char> p(1 << 20), q(1 << 20);
  while (x && y) {
    x.read(p.data(), static_cast<std::streamsize>(p.size()));
    y.read(q.data(), static_cast<std::streamsize>(q.size()));
    if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin())) return false;
  }
  return x.eof() && y.eof();
}

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Open, mark edited and save, averaged over a few rounds; milliseconds.
double openAndSave(const std::string& root, int rounds) {
  double total = 0;
  for (int i = 0; i < rounds; ++i) {
    ProjectFlow flow;
    flow.setWorkPath(root + "/Work_bench" + std::to_string(i));
    const auto start = std::chrono::steady_clock::now();
    flow.mnuPrjFlowOpen("プロジェクト\\Big.pr0");
    flow.EditFLG = true;
    flow.mnuPrjFlowSave(false);
    total += msSince(start);
    flow.tearDown();
  }
  return total / rounds;
}

}  // namespace

int main() {
  const std::string root = (fs::temp_directory_path() / ("kbx_project_bench." + std::to_string(::getpid()))).string();
  benchscratch::removeAtEnd(root);
  fs::remove_all(root);
  fs::create_directories(root + "/プロジェクト");
  initGS::systemUserRoot = root;
  initGS::systemProjects = root + "/プロジェクト";
  initGS::systemTemp = root + "/temp";
  nodeServices().prtMessage = [](const std::string&) {};

  {
    ProjectFlow flow;
    flow.setWorkPath(root + "/Work_make");
    flow.mnuPrjFlowNew();
    flow.setPrjName("プロジェクト\\Big.pr0");
    flow.setPrjPath(root + "/プロジェクト/Big.pr0");
    for (int i = 0; i < 20; ++i) {
      qelNode* n = flow.getProject()->newNode("N" + std::to_string(i), flow.getWorkPath());
      n->setPrjFlow(&flow);
      n->capType = i == 0 ? nodekind::DataFile : nodekind::Filtering;
      n->initEachCapType();
    }
    std::ofstream(flow.getWorkPath() + "/qelNode1.out.qdt", std::ios::binary) << std::string(512u << 20, 'x');
    flow.mnuPrjFlowSave(false);
    flow.tearDown();
  }
  const std::string data = root + "/プロジェクト/Big.pr0/qelNode1.out.qdt";
  const double project = openAndSave(root, 5);
  const auto start = std::chrono::steady_clock::now();
  fs::copy_file(data, root + "/copy.qdt");
  const double copy = msSince(start);
  int nodes = 0;
  {
    ProjectFlow flow;
    flow.setWorkPath(root + "/Work_check");
    flow.mnuPrjFlowOpen("プロジェクト\\Big.pr0");
    nodes = flow.getProject()->nNode();
    flow.tearDown();
  }
  // The data as it was written, and the copy equal to it.
  const std::string written = root + "/written.qdt";
  std::ofstream(written, std::ios::binary) << std::string(512u << 20, 'x');
  const bool same = sameBytes(data, written) && sameBytes(root + "/copy.qdt", written);
  std::printf("data file %.0f MB; the saved project has %d nodes; its data file %s the copy\n",
              fs::file_size(data) / 1048576.0, nodes, same ? "equals" : "differs from");
  if (nodes != 20 || !same) {
    fs::remove_all(root);
    return 1;
  }
  std::printf("BENCH project-open-save-512MB %.1f ms vs copy-data-once %.1f ms (limit: ceiling one copy of "
              "the data; no peer opens these projects)\n", project, copy);
  fs::remove_all(root);
  return project <= copy ? 0 : 1;
}
