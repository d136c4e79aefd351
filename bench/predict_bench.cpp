// Each prediction library scoring 1,000,000 rows (two numbers and a colour)
// with its model: a tree of seven nodes, naive Bayes of the three columns,
// three weighted stumps (boosting) and the same stumps as a model list
// (bagging); and the model-set object averaging the tree and a stump through
// the node-run server.  The anchor of each is awk computing the same model
// (prediction and class shares) on the same rows as comma-separated text, in
// the same run.  Each side goes from file to file: our timer holds reading
// the data-sheet file, the scoring and writing the result sheet to a file
// (the model set reads and writes its files itself); awk's holds awk reading
// the text and writing its lines.  Best of three each, in turns.  After the
// timers every result is checked against awk's lines row by row: a text
// column holds awk's class and a real column its share of a class on every
// row.  A difference, or a line behind awk, fails the program.  The figures
// are rows per second.
#include <QCoreApplication>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "NodeRunTestKit.h"
#include "bench/BenchRun.h"
#include "bench/FilterTable.h"
#include "bench/Installed.h"
#include "bench/PredictModels.h"

namespace fs = std::filesystem;

namespace {

using benchmodels::kBayes;
using benchmodels::kTree;

constexpr int kRows = 1000000;

const char* kStumps[] = {
    "DecisionTree\r\ntarget\t1\tcls\r\nclasses\tyes\tno\r\nnodes\t3\r\n1\t0\t\t\t5,5\r\n2\t1\tx\t<= 5\t5,0\r\n"
    "3\t1\tx\t> 5\t0,5\r\n",
    "DecisionTree\r\ntarget\t1\tcls\r\nclasses\tyes\tno\r\nnodes\t3\r\n1\t0\t\t\t5,5\r\n2\t1\ty\t<= 5\t0,5\r\n"
    "3\t1\ty\t> 5\t5,0\r\n",
    "DecisionTree\r\ntarget\t1\tcls\r\nclasses\tyes\tno\r\nnodes\t3\r\n1\t0\t\t\t5,5\r\n2\t1\tz\tin red\t5,0\r\n"
    "3\t1\tz\tin blue\t0,5\r\n"};
std::string voteAwk(double a, double b, double c) {
  char buf[400];
  std::snprintf(buf, sizeof buf,
                "NR>1{s=($1<=5?%.17g:0)+($2>5?%.17g:0)+($3==\"red\"?%.17g:0);print (s>=0.5?\"yes\":\"no\") \",\" s \",\" 1-s}",
                a, b, c);
  return buf;
}
// The tree's shares and the first stump's, averaged.
const std::string kBlendAwk = std::string("NR>1{") + benchmodels::kTreeAwkWeights +
                              "y=(a/(a+b)+($1<=5?1:0))/2;print (y>=0.5?\"yes\":\"no\") \",\" y \",\" 1-y}";

void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string params(const std::string& dir, const std::string& name, const std::string& model,
                   const std::string& data = "") {
  const std::string path = dir + "/" + name + ".ifo";
  write(path, "##予測\r\nfunction=予測\r\nkey=1\r\nicon_name=n\r\nmemo=\r\nモデルタイプ=判別\r\n目的変数名=cls\r\n"
              "予測オプション=検証\r\n出力オプション=NO\r\n欠損値対処方法=中間ノードでの予測\r\n使用モデル数=-1\r\n"
              "判別閾値=0\r\ninput_qdt_file=" + data + "\r\ninput_mod_file=" + model + "\r\nmax_memory=" +
              std::to_string(benchrun::workMemoryMb()) + "\r\n");
  return path;
}

constexpr int kRuns = 3;

// One timed run of awk over the rows, its lines into `out`; -1 when it failed.
double awkSeconds(const std::string& program, const std::string& csv, const std::string& out) {
  write(out + ".awk", program);
  const auto t = benchrun::Clock::now();
  const std::string cmd = "awk -F, -f '" + out + ".awk' '" + csv + "' > '" + out + "'";
  if (std::system(cmd.c_str()) != 0) return -1;
  return benchrun::seconds(t);
}

// A result table (a data-sheet file) against awk's lines ("class,p,1-p"): a
// text column holds awk's class on every row and a real column its
// probability p or 1-p; "" when they agree.
std::string resultAgainstAwk(const std::string& qdt, const std::string& awkOut) {
  dslib::DataSheet sheet(int64_t(512));
  if (!sheet.read_from_binary_file(qdt)) return "the result table cannot be read";
  std::vector<std::pair<std::string, double>> awk;
  std::ifstream in(awkOut);
  for (std::string line; std::getline(in, line);) {
    const auto comma = line.find(',');
    if (comma == std::string::npos) return "awk's line \"" + line + "\"";
    awk.emplace_back(line.substr(0, comma), std::strtod(line.c_str() + comma + 1, nullptr));
  }
  if (sheet.row_count() != static_cast<int>(awk.size()))
    return std::to_string(sheet.row_count()) + " rows against awk's " + std::to_string(awk.size());
  bool classes = false, probabilities = false;
  std::string firstDifference;  // of the last real column, for the message
  for (int c = 0; c < sheet.column_count(); ++c) {
    bool all = true;
    for (int r = 0; all && r < sheet.row_count(); ++r) {
      if (sheet.column_type(c) == dslib::kStringColumn) {
        all = sheet.string_cell(r, c) == awk[r].first;
      } else if (sheet.column_type(c) == dslib::kRealColumn) {
        double v = 0;
        all = sheet.get_real_cell(r, c, &v) &&
              (std::fabs(v - awk[r].second) < 1e-6 || std::fabs(v - (1 - awk[r].second)) < 1e-6);
        if (!all)
          firstDifference = "; column " + sheet.column_name(c) + ", row " + std::to_string(r + 1) + ": " +
                            std::to_string(v) + " vs awk's " + std::to_string(awk[r].second);
      } else {
        all = false;
      }
    }
    (sheet.column_type(c) == dslib::kStringColumn ? classes : probabilities) |= all;
  }
  if (!classes) return "no column holds awk's class on every row";
  if (!probabilities) return "no column holds awk's probability on every row" + firstDifference;
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  benchrun::likeTheLoaderHost(argv);
  QCoreApplication app(argc, argv);
  const std::string dir = benchrun::scratchRoot("predict_bench");
  const std::string qdt = dir + "/rows.qdt", csv = dir + "/rows.csv";
  if (!benchmodels::writeRows(qdt, csv, kRows)) return std::printf("cannot write the rows\n"), 1;
  write(dir + "/tree.mod", kTree);
  write(dir + "/bayes.mod", kBayes);
  fs::create_directories(dir + "/bag/ModelListDirTemp");
  write(dir + "/bag/ModelListDirTemp/describe.txt", "Bagging\r\n判別モデル\r\ncls\r\n3\r\n0\r\nx\r\nx\r\nx\r\n");
  std::string boost = "Boosting\r\n";
  const double alpha[] = {0.5, 0.3, 0.2};
  for (int i = 0; i < 3; ++i) {
    write(dir + "/stump" + std::to_string(i) + ".mod", kStumps[i]);
    write(dir + "/bag/ModelListDirTemp/model" + std::to_string(i + 1) + ".mod", kStumps[i]);
    boost += std::to_string(alpha[i]) + "\tstump" + std::to_string(i) + ".mod\r\n";
  }
  write(dir + "/boost.mod", boost);

  struct Predictor {
    const char *library, *fn, *name;
    std::string model, awk;
    double seconds = 0, awkSeconds = 0;
  } predictors[] = {
      {"TreePredict", "predictTree1", "tree", dir + "/tree.mod", benchmodels::treeAwk()},
      {"IndepBayes", "nbayes_pred", "bayes", dir + "/bayes.mod", benchmodels::bayesAwk()},
      {"BoostVote", "boostingPrediction", "boosting", dir + "/boost.mod", voteAwk(0.5, 0.3, 0.2)},
      {"BagVote", "baggingPrediction", "bagging", dir + "/bag/ModelListDirTemp", voteAwk(1.0 / 3, 1.0 / 3, 1.0 / 3)},
  };
  for (auto& p : predictors) {
    PluginEntryFn* fn = benchrun::loadExport(KBX_CMD_DIR, p.library, p.fn);
    if (!fn) return 1;
    p.seconds = p.awkSeconds = 1e30;
    const std::string ours = dir + "/" + p.name + ".qdt", theirs = dir + "/" + p.name + ".awk.out";
    for (int run = 0; run < kRuns; ++run) {
      const auto t = benchrun::Clock::now();
      // The export takes the sheet over.
      auto* input = new dslib::DataSheet(int64_t(benchrun::workMemoryMb()));
      if (!input->read_from_binary_file(qdt)) return std::printf("the rows cannot be read\n"), 1;
      double unused = 0;
      dslib::DataSheet* out = benchrun::call(fn, dir, params(dir, p.name, p.model),
                                             {reinterpret_cast<intptr_t>(input)}, benchrun::workMemoryMb(), unused);
      const bool written = out && out->write_to_binary_file(ours);
      delete out;
      p.seconds = std::min(p.seconds, benchrun::seconds(t));
      if (!written) return std::printf("%s failed\n", p.fn), 1;
      const double awk = awkSeconds(p.awk, csv, theirs);
      if (awk < 0) return std::printf("awk failed\n"), 1;
      p.awkSeconds = std::min(p.awkSeconds, awk);
    }
    if (const std::string why = resultAgainstAwk(ours, theirs); !why.empty())
      return std::printf("%s and awk disagree: %s\n", p.fn, why.c_str()), 1;
  }

  // The model set: the tree and the first stump, each run by its library on
  // the node-run server, answers averaged.
  fs::create_directories(dir + "/set");
  write(dir + "/set/describe.txt",
        "Model_Set\r\n判別モデル\r\ncls\r\n2\r\n3\r\nx,0\r\ny,0\r\nz,1\r\nDecision Tree\r\nDecision Tree\r\n");
  write(dir + "/set/model1.mod", kTree);
  write(dir + "/set/model2.mod", kStumps[0]);
  double blendSeconds = 0, blendAwk = 0;
  {
    kbxtest::NodeRunTestKit kit(dir + "/user");
    write(dir + "/properties.txt", "==systemUserRoot==\r\n" + kit.root() + "\r\n==systemCmd==\r\n" +
                                       kit.commandFolder() + "\r\n==systemTemp==\r\n" + kit.temp() +
                                       "\r\n==max_work_memory==\r\n" +
                                       std::to_string(benchrun::workMemoryMb()) + "\r\n");
    using automation::Variant;
    automation::ObjectPtr blend = automation::createObjectOrThrow("MODELBLEND.clsStart");
    automation::call(blend, "loadObjectForPrediction", {Variant(dir + "/properties.txt")});
    automation::put(blend, "dllRunNode", Variant(kit.server()));
    blendSeconds = blendAwk = 1e30;
    for (int run = 0; run < kRuns; ++run) {
      const auto t = benchrun::Clock::now();
      const bool ok = automation::call(blend, "prediction",
                                       {Variant(dir + "/set"), Variant(qdt), Variant(dir + "/blend.qdt"),
                                        Variant(int32_t{1}), Variant(int32_t{0})})
                          .toBool();
      blendSeconds = std::min(blendSeconds, benchrun::seconds(t));
      if (!ok) {
        automation::tryCall(blend, "disconnection");
        return std::printf("the model set failed\n"), 1;
      }
      const double awk = awkSeconds(kBlendAwk, csv, dir + "/blend.awk.out");
      if (awk < 0) return std::printf("awk failed\n"), 1;
      blendAwk = std::min(blendAwk, awk);
    }
    automation::tryCall(blend, "disconnection");
  }
  const std::string blendDiffers = resultAgainstAwk(dir + "/blend.qdt", dir + "/blend.awk.out");
  if (!blendDiffers.empty()) return std::printf("the model set and awk disagree: %s\n", blendDiffers.c_str()), 1;

  for (const auto& p : predictors)
    std::printf("%s: %d rows in %.3f s; awk %.3f s\n", p.fn, kRows, p.seconds, p.awkSeconds);
  std::printf("MODELBLEND.prediction: %d rows in %.3f s; awk %.3f s\n", kRows, blendSeconds, blendAwk);
  for (const auto& p : predictors)
    std::printf("BENCH %s %.0f rows/s vs awk-%s %.0f rows/s (%s)\n", p.fn, kRows / p.seconds, p.name,
                kRows / p.awkSeconds, benchrun::workMemoryNote(benchrun::workMemoryMb()).c_str());
  std::printf("BENCH modelblend-prediction %.0f rows/s vs awk-modelset %.0f rows/s (%s)\n", kRows / blendSeconds,
              kRows / blendAwk, benchrun::workMemoryNote(benchrun::workMemoryMb()).c_str());
  int status = 0;
  for (const auto& p : predictors)
    if (p.seconds > p.awkSeconds) status = 1, std::printf("%s is behind awk\n", p.fn);
  if (blendSeconds > blendAwk) status = 1, std::printf("the model set is behind awk\n");
  return status;
}
