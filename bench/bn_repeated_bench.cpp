// Rows per second of the Network class's RepeatedPropagation over 1,000
// evidence rows of the alarm network (loopy propagation and stratified
// sampling, beliefs and most probable states written to files), beside
// pomegranate's predict_proba (loopy propagation) on the same rows in the
// same run.  The rows are forward samples of the network with every third
// node observed.  Our timer holds reading the evidence file, the
// propagation and writing both files, best of three (one thread);
// pomegranate's the predict_proba call alone on the rows in memory, once
// (about a minute; n_jobs left at its default of one).  The check: every
// node's mean first-state belief over the rows against pomegranate's.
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
// Largest difference of a mean first-state belief from the anchor's: both loopy
// propagations answer alike; sampling with kMssmPoints points lies near them.
constexpr double kLoopyTolerance = 1e-3;
constexpr double kMssmTolerance = 0.02;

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

// Mean belief of every node's first state over the rows of the belief file.
std::map<std::string, double> meanFirstBeliefs(bn::BayesianNet& net, const std::string& path) {
  std::ifstream in(path);
  std::string header, line;
  std::getline(in, header);
  std::vector<double> sums;
  int rows = 0;
  while (std::getline(in, line)) {
    std::stringstream s(line);
    size_t i = 0;
    for (std::string cell; std::getline(s, cell, ','); ++i) {
      if (sums.size() <= i) sums.resize(i + 1, 0.0);
      sums[i] += std::strtod(cell.c_str(), nullptr);
    }
    ++rows;
  }
  std::map<std::string, double> out;
  size_t column = 0;
  for (bn::NetNode* node : net.nodes()) {
    if (column < sums.size() && rows > 0) out[node->name()] = sums[column] / rows;
    column += static_cast<size_t>(node->states().stateCount());
  }
  return out;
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
  const auto loopyMeans = meanFirstBeliefs(net->engine(), dir + "/beliefs.csv");
  auto mssm = std::make_shared<CParamSmpM>();
  mssm->put_ApproxType(eInferenceApproxTypeCount);
  mssm->put_Value(kMssmPoints);
  for (int run = 0; run < kRuns; ++run)
    mssmSeconds = std::min(mssmSeconds, repeated(*net, eInferenceMethodTypeMSSM, automation::Variant(mssm), dir));
  if (loopySeconds < 0 || mssmSeconds < 0) return 1;
  const auto mssmMeans = meanFirstBeliefs(net->engine(), dir + "/beliefs.csv");

  const std::string anchorOut = dir + "/anchor.txt";
  const std::string command = "/usr/bin/python3 '" KBX_BENCH_DIR "/pomegranate_predict.py' '" + xml + "' '" + dir +
                              "/evidence.csv' > '" + anchorOut + "'";
  if (std::system(command.c_str()) != 0) return std::printf("pomegranate failed (python3-pomegranate)\n"), 1;
  std::ifstream anchor(anchorOut);
  std::string word;
  int anchorRows = 0;
  double anchorSeconds = 0.0;
  anchor >> word >> anchorRows >> word >> anchorSeconds;
  // How far apart the two loopy propagations' answers lie.
  double largest = 0.0, largestMssm = 0.0;
  size_t compared = 0;
  for (std::string name; anchor >> word >> name;) {
    double mean = 0.0;
    anchor >> mean;
    const auto it = loopyMeans.find(name);
    const auto sampled = mssmMeans.find(name);
    if (it == loopyMeans.end() || sampled == mssmMeans.end()) continue;
    largest = std::max(largest, std::fabs(it->second - mean));
    largestMssm = std::max(largestMssm, std::fabs(sampled->second - mean));
    ++compared;
  }
  fs::remove_all(dir);

  const double anchorRate = anchorRows / anchorSeconds;
  std::printf("rows %d: loopy %.3f s, stratified sampling (%d points) %.3f s, pomegranate %.3f s\n", kRows,
              loopySeconds, kMssmPoints, mssmSeconds, anchorSeconds);
  std::printf("largest difference of a node's mean first-state belief against pomegranate over %zu nodes: "
              "loopy %.2g, sampling %.2g\n",
              compared, largest, largestMssm);
  if (compared == 0 || compared != loopyMeans.size() || largest > kLoopyTolerance || largestMssm > kMssmTolerance) {
    std::printf("the beliefs disagree with the anchor's (tolerances %.2g and %.2g)\n", kLoopyTolerance,
                kMssmTolerance);
    return 1;
  }
  std::printf("BENCH repeated_propagation_loopybp_alarm %.1f rows/s vs pomegranate_predict_proba_alarm %.1f rows/s\n",
              kRows / loopySeconds, anchorRate);
  std::printf("BENCH repeated_propagation_mssm_alarm %.1f rows/s vs pomegranate_predict_proba_alarm %.1f rows/s "
              "(ours samples %d points a row, beliefs within %.2g of the anchor's loopy ones)\n",
              kRows / mssmSeconds, anchorRate, kMssmPoints, kMssmTolerance);
  return kRows / loopySeconds >= anchorRate && kRows / mssmSeconds >= anchorRate ? 0 : 1;
}
