// Rows per second of the Network class's RepeatedPropagation over 1,000
// evidence rows of the alarm network (beliefs and most probable states
// written to files), beside pomegranate's predict_proba (loopy propagation)
// on the same rows in the same run.  The rows are forward samples of the
// network with every third node observed.  Our timer holds reading the
// evidence file, the propagation and writing both files, best of three (one
// thread); pomegranate's the predict_proba call alone on the rows in memory,
// once (about a minute; n_jobs left at its default of one).
// - loopy propagation races pomegranate's loopy propagation: every node's
//   first-state belief in every row within 1e-3 of pomegranate's;
// - stratified sampling (10,000 points a row) is a limit: no peer samples
//   these rows, and a sampler beside a loopy propagation answers at another
//   precision; pomegranate's figure prints beside it, and its beliefs are
//   held to pomegranate's cell by cell: the mean difference over every
//   node's first-state belief in every row within 0.005, and no more than
//   1 % of the cells further than 0.05 (likelihood weights thin out in the
//   rows of unlikely evidence; the largest difference prints).
//   bn_repeated_bench [alarm.xml]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/ScratchFolder.h"
#include "bnengine/com/ErrorInfo.h"
#include "bnengine/com/Network.h"
#include "bnengine/com/ParamLoopyBP.h"
#include "bnengine/com/ParamSmpM.h"
#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/NetNode.h"
#include "bnengine/core/TopologicalSort.h"
#include "bnengine/files/XmlBifReader.h"
#include "bench/ForwardSamples.h"

using namespace cvapi;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

constexpr int kRows = 1000;
constexpr int kMssmPoints = 10000;
constexpr int kRuns = 3;
// Largest difference of a first-state belief from the anchor's: both loopy
// propagations answer alike; sampling with kMssmPoints points lies near them.
// Per row and node; sampling's on the mean over every cell and on the share
// of cells beyond kMssmTolerance.
constexpr double kLoopyTolerance = 1e-3;
constexpr double kMssmTolerance = 0.05;
constexpr double kMssmMeanTolerance = 0.005;
constexpr double kMssmFarShare = 0.01;

// Seconds of one repeated propagation; negative when it failed.
double repeated(CNetwork& net, int32_t method, const automation::Variant& param, const std::string& dir) {
  const auto start = Clock::now();
  const HRESULT hr = net.RepeatedPropagation(method, param, dir + "/evidence.csv", dir + "/beliefs.csv",
                                             automation::Variant(dir + "/states.csv"));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (failed(hr)) {
    std::optional<ErrorInfo> info = takeErrorInfo();
    std::fprintf(stderr, "RepeatedPropagation failed: %s\n", info ? info->description.c_str() : "");
    return -1.0;
  }
  return seconds;
}

// Every node's first-state belief in every row of the belief file.
std::map<std::string, std::vector<double>> firstBeliefs(bn::BayesianNet& net, const std::string& path) {
  std::ifstream in(path);
  std::string header, line;
  std::getline(in, header);
  std::vector<std::vector<double>> rows;
  while (std::getline(in, line)) {
    std::stringstream s(line);
    rows.emplace_back();
    for (std::string cell; std::getline(s, cell, ',');) rows.back().push_back(std::strtod(cell.c_str(), nullptr));
  }
  std::map<std::string, std::vector<double>> out;
  size_t column = 0;
  for (bn::NetNode* node : net.nodes()) {
    auto& beliefs = out[node->name()];
    for (const auto& row : rows) beliefs.push_back(column < row.size() ? row[column] : -1.0);
    column += static_cast<size_t>(node->states().stateCount());
  }
  return out;
}

// How far one side's beliefs lie from the anchor's, cell by cell.
struct Apart {
  double largest = 0, sum = 0;
  size_t cells = 0, far = 0;  // far: cells beyond kMssmTolerance
  bool complete = true;  // every node and row of the anchor's found
  double mean() const { return cells ? sum / double(cells) : 0; }
  double farShare() const { return cells ? double(far) / double(cells) : 0; }
};

Apart apart(const std::map<std::string, std::vector<double>>& ours,
            const std::map<std::string, std::vector<double>>& anchor) {
  Apart a;
  a.complete = !anchor.empty() && anchor.size() == ours.size();
  for (const auto& [name, theirs] : anchor) {
    const auto it = ours.find(name);
    if (it == ours.end() || it->second.size() != theirs.size()) {
      a.complete = false;
      continue;
    }
    for (size_t r = 0; r < theirs.size(); ++r) {
      const double d = std::fabs(it->second[r] - theirs[r]);
      a.largest = std::max(a.largest, d);
      a.sum += d;
      ++a.cells;
      a.far += d > kMssmTolerance;
    }
  }
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string xml = argc > 1 ? argv[1] : KBX_TEST_DATA_DIR "/bn/alarm.xml";
  const std::string dir = (fs::temp_directory_path() / ("kbx_bn_repeated_bench_" + std::to_string(::getpid()))).string();
  benchscratch::removeAtEnd(dir);
  fs::create_directories(dir);

  std::shared_ptr<CNetwork> net;
  makeObject(&net);
  auto engine = bn::XmlBifReader().read(bn::XmlBifReader::kFormatXmlBif03, xml);
  if (!engine || failed(net->attach(std::move(engine)))) return std::printf("cannot read %s\n", xml.c_str()), 1;
  benchsamples::writeForwardSamples(net->engine(), kRows, 4711, "", dir + "/evidence.csv");

  auto loopy = std::make_shared<CParamLoopyBP>();
  loopy->put_ApproxType(eInferenceApproxTypePrecision);
  loopy->put_Value(6);
  // Best of kRuns of ours; pomegranate's one call takes about a minute.
  double loopySeconds = 1e30, mssmSeconds = 1e30;
  for (int run = 0; run < kRuns; ++run)
    loopySeconds = std::min(loopySeconds, repeated(*net, eInferenceMethodTypeLoopyBP, automation::Variant(loopy), dir));
  const auto loopyBeliefs = firstBeliefs(net->engine(), dir + "/beliefs.csv");
  auto mssm = std::make_shared<CParamSmpM>();
  mssm->put_ApproxType(eInferenceApproxTypeCount);
  mssm->put_Value(kMssmPoints);
  for (int run = 0; run < kRuns; ++run)
    mssmSeconds = std::min(mssmSeconds, repeated(*net, eInferenceMethodTypeMSSM, automation::Variant(mssm), dir));
  if (loopySeconds < 0 || mssmSeconds < 0) return 1;
  const auto mssmBeliefs = firstBeliefs(net->engine(), dir + "/beliefs.csv");

  const std::string anchorOut = dir + "/anchor.txt";
  const std::string command = "/usr/bin/python3 '" KBX_BENCH_DIR "/pomegranate_predict.py' '" + xml + "' '" + dir +
                              "/evidence.csv' > '" + anchorOut + "'";
  if (std::system(command.c_str()) != 0) return std::printf("pomegranate failed (python3-pomegranate)\n"), 1;
  std::ifstream anchor(anchorOut);
  std::string word;
  int anchorRows = 0;
  double anchorSeconds = 0.0;
  anchor >> word >> anchorRows >> word >> anchorSeconds;
  // The anchor's beliefs, row by row.
  std::vector<std::string> names;
  std::map<std::string, std::vector<double>> anchorBeliefs;
  std::string line;
  std::getline(anchor, line);
  while (std::getline(anchor, line)) {
    std::istringstream f(line);
    f >> word;
    if (word == "names")
      for (std::string name; f >> name;) names.push_back(name);
    else if (word == "row")
      for (size_t i = 0; i < names.size(); ++i) {
        double b = -1.0;
        f >> b;
        anchorBeliefs[names[i]].push_back(b);
      }
  }
  fs::remove_all(dir);
  const Apart loopyApart = apart(loopyBeliefs, anchorBeliefs), mssmApart = apart(mssmBeliefs, anchorBeliefs);
  const bool complete = anchorRows == kRows && loopyApart.complete && mssmApart.complete &&
                        loopyApart.cells == size_t(kRows) * names.size();

  const double anchorRate = anchorRows / anchorSeconds;
  std::printf("rows %d: loopy %.3f s, stratified sampling (%d points) %.3f s, pomegranate %.3f s\n", kRows,
              loopySeconds, kMssmPoints, mssmSeconds, anchorSeconds);
  std::printf("first-state beliefs against pomegranate's, %zu cells (%zu nodes x %d rows): loopy largest %.2g, "
              "mean %.2g; sampling largest %.2g, mean %.2g, %.3f %% of the cells beyond %.2g\n",
              loopyApart.cells, names.size(), anchorRows, loopyApart.largest, loopyApart.mean(), mssmApart.largest,
              mssmApart.mean(), 100 * mssmApart.farShare(), kMssmTolerance);
  if (!complete || loopyApart.largest > kLoopyTolerance || mssmApart.mean() > kMssmMeanTolerance ||
      mssmApart.farShare() > kMssmFarShare) {
    std::printf("the beliefs disagree with the anchor's (tolerances: loopy %.2g a cell; sampling %.2g on the mean, "
                "at most %.0f %% of the cells beyond %.2g)%s\n",
                kLoopyTolerance, kMssmMeanTolerance, 100 * kMssmFarShare, kMssmTolerance,
                complete ? "" : "; a node or row is missing");
    return 1;
  }
  std::printf("BENCH repeated_propagation_loopybp_alarm %.1f rows/s vs pomegranate_predict_proba_alarm %.1f rows/s "
              "(loopy propagation both, one thread both)\n",
              kRows / loopySeconds, anchorRate);
  std::printf("BENCH repeated_propagation_mssm_alarm %.1f rows/s vs pomegranate_predict_proba_alarm %.1f rows/s "
              "(limit: stratified sampling of %d points a row, no peer samples these rows; pomegranate's loopy "
              "propagation beside it; beliefs %.2g from its on the mean over the cells)\n",
              kRows / mssmSeconds, anchorRate, kMssmPoints, mssmApart.mean());
  if (kRows / loopySeconds < anchorRate) return std::printf("behind: the loopy propagation\n"), 1;
  return 0;
}
