// An R-Script node ("s": result <- table[table$x > 500,]) run on a table of
// 1,000,000 rows as a data node hands it on (its data-sheet file): the sheet
// written as text by the node-run server, read into R, the body sourced, the
// result written back and made the node's data-sheet file by the server.
// The anchor is Rscript as a fast R user runs it on a table kept in R's own
// binary form: readRDS of the same table (saved before, uncompressed),
// the same statement, saveRDS of the result (uncompressed), in the same run;
// the two run in turns, best of three each.  R runs in the same environment
// on both sides: the node's R session starts R with the C library's huge
// pages (given back before the script runs) in the C.UTF-8 locale, its
// temporary files in a folder of its own, and Rscript is started (without a
// shell) with the same settings.  Both sides move binary
// columns: the node its input from the sheet to R and R's result back into
// the node's sheet (readBin and writeBin on R's side), R by hand its RDS
// files.  Figures: seconds of each; the node's result and R's (written as
// CSV after the timers) agree cell by cell before they print, and the
// program fails when they differ or the node is behind.
#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "NodeRunTestKit.h"
#include "bench/ScratchFolder.h"
#include "bench/TableCheck.h"
#include "execution/ScriptRuns.h"
#include "model/DataFormatLink.h"
#include "model/NodeIOCommon.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeIOData.h"
#include "model/qelNode.h"
#include "outside/statconnector/RSession.h"
#include "platform/ProgramRun.h"
#include "plugins/dslib/DataSheet.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

int kRows = 1000000;  // a smaller count may be given as the first argument
constexpr int kRuns = 3;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The flow window of the benchmark's one node.
class BenchFlow : public NodeFlowWindow {
 public:
  explicit BenchFlow(std::string work) : work_(std::move(work)) {}
  std::string getWorkPath() const override { return work_; }
  void setEditFLG(bool) override {}
  void setPrjName(const std::string&) override {}
  void reCreateAllArrow() override {}
  qelNode* getQelNode(int) override { return qelNode::emptyNode(); }
  void destory_editwin_by_vnode(qelNode*) override {}
  void HasResult(int, bool, const std::string&) override {}
  void setIconPicture(qelNode*) override {}
  qelNode* getModuleNode() const override { return nullptr; }

 private:
  std::string work_;
};

// x from 0 to 999, a real and a category; 499,000 rows have x > 500.
void writeCsv(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "x,v,c\n";
  for (int i = 0; i < kRows; ++i) out << (int64_t{i} * 7919) % 1000 << ',' << i * 0.25 << ",c" << i % 13 << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc > 1) kRows = std::atoi(argv[1]);
  const std::string dir = fs::absolute("rscript-node-bench").string();
  benchscratch::removeAtEnd(dir);
  fs::remove_all(dir);
  fs::create_directories(dir + "/work");
  fs::create_directories(dir + "/temp/ds");
  ::setenv("ROOTDIR", dir.c_str(), 1);  // the data-sheet library's working files
  initGS::systemTemp = dir + "/temp";
  initGS::systemCmd = std::string(KBX_BUILD_ROOT) + "/Cmd";  // the import plug-in of the input's data sheet
  const std::string csv = dir + "/in.csv";
  writeCsv(csv);

  // The table in R's binary form, made before the timers from the same
  // file (read with the column types it has); Rscript then reads it, runs
  // the same statement and saves the result in that form.
  const std::string rds = dir + "/in.rds", outRds = dir + "/out.rds", out = dir + "/out.csv";
  if (std::system(("Rscript --vanilla -e \"saveRDS(read.table('" + csv +
                   "', sep=',', header=TRUE, as.is=TRUE, colClasses=c('integer','numeric','character')), '" + rds +
                   "', compress=FALSE)\"").c_str()) != 0) {
    std::fprintf(stderr, "Rscript failed (is R installed?)\n");
    return 1;
  }
  // Rscript in R's environment as the node's session starts it: the C
  // library's huge pages in front of the tunables given, the C.UTF-8
  // locale, a temporary folder of its own.
  const std::vector<std::string> rscript = {"Rscript", "--vanilla", "-e",
                                            "table <- readRDS('" + rds +
                                                "'); result <- table[table$x > 500,]; saveRDS(result, '" + outRds +
                                                "', compress=FALSE)"};
  platform::process::StartOptions rEnvironment;
  const char* given = std::getenv("GLIBC_TUNABLES");
  fs::create_directories(dir + "/rtemp");
  rEnvironment.addEnv = {{"GLIBC_TUNABLES", std::string(statconnector::RSession::kHugePages) +
                                                (given && *given ? ":" + std::string(given) : "")},
                         {"LANG", "C.UTF-8"},
                         {"LC_ALL", "C.UTF-8"},
                         {"TMPDIR", dir + "/rtemp"}};
  double anchor = 1e30;
  Clock::time_point t;

  kbxtest::NodeRunTestKit kit(dir + "/root");
  modTransDataFormat::setDllRunNode(kit.server());
  BenchFlow flow(dir + "/work");
  qelNode node;
  node.setKey(1);
  node.capType = 71;
  node.setPrjFlow(&flow);
  node.setCaptionN("s");
  node.initEachCapType();
  node.myIoMatchInfo->setIOInfoOutput({"result"});

  execution::scriptNode::ScriptEditorState state;
  state.type = execution::scriptNode::kRScript;
  state.name = "s";
  state.inputs = {"table"};
  state.outputs = {"result"};
  state.body = "result <- table[table$x > 500,]";
  state.targetNode = &node;
  // What a data node hands on: its data-sheet file of the same table.
  const std::string qdt = dir + "/work/qelNode9.table.qdt";
  if (!NodeIOCommon::NodeIOCommon_makeQdtFileFromCsvFile(csv, qdt, dir + "/col.txt")) {
    std::fprintf(stderr, "the input data-sheet file cannot be made\n");
    return 1;
  }
  auto input = std::make_shared<NodeIOData>();
  input->setQdtPathName(qdt);
  std::vector<std::shared_ptr<NodeIOData>> parents{input}, results;
  // Both sides run in turns, best of kRuns each (the first warms R's files
  // and the page cache for both).
  double run = 1e30;
  bool ran = true;
  for (int i = 0; i < kRuns && ran; ++i) {
    t = Clock::now();
    if (const auto end = platform::process::runToEnd(rscript, rEnvironment); !end.ok()) {
      std::fprintf(stderr, "%s\n", platform::process::failureText(end).c_str());
      return 1;
    }
    anchor = std::min(anchor, seconds(t));
    results.clear();
    t = Clock::now();
    ran = execution::scriptNode::formRun(state, parents, results);
    run = std::min(run, seconds(t));
  }
  dslib::DataSheet sheet(int64_t(512));
  if (!ran || !sheet.read_from_binary_file(node.myNodeQdtPathName("result"))) {
    std::fprintf(stderr, "the node run failed\n");
    return 1;
  }
  // R's result as text for the check, after the timers.
  if (std::system(("Rscript --vanilla -e \"write.table(readRDS('" + outRds + "'), '" + out +
                   "', sep=',', quote=FALSE, row.names=FALSE)\"").c_str()) != 0) {
    std::fprintf(stderr, "Rscript could not write its result as text\n");
    return 1;
  }
  std::string why;
  double sum = 0;
  if (!tablecheck::fileMatches(node.myNodeQdtPathName("result"), tablecheck::readCsv(out, true), why, sum)) {
    std::fprintf(stderr, "the node's result and R's differ: %s\n", why.c_str());
    return 1;
  }
  std::printf("R-Script node: %.2f s for %d of %d rows; Rscript: %.2f s\n", run, sheet.row_count(), kRows,
              anchor);
  std::printf("BENCH rscript-node %.2f s vs Rscript-readRDS-saveRDS %.2f s (binary columns both sides; R in the same "
              "environment on both: its memory in transparent huge pages, the C library's setting %s, the C.UTF-8 "
              "locale, a temporary folder of its own; %s)\n",
              run, anchor, statconnector::RSession::kHugePages, run <= anchor ? "ours ahead" : "ours BEHIND");
  modTransDataFormat::setDllRunNode(nullptr);
  fs::remove_all(dir);
  return run <= anchor ? 0 : 1;
}
