// Time and BIC of structure learning (System.LearnStructure, hill climbing)
// from 5,000, 20,000 and 50,000 rows sampled from the alarm network, with
// the BIC settings (BIC pair filter at threshold 0, BIC quality) and with
// the parameter object's defaults, beside Weka 3.6's BayesNet with its hill
// climber, arc reversal and the MDL (BIC) score on the same rows, in the
// same run.  Every structure is scored with the same BIC scorer on the rows
// and set against the true structure's score; Weka's time is its own "time
// taken to build model" (the Java start-up and the ARFF parse left out; ours
// includes reading the CSV file).  Best of two runs of each side, in turns.
// The lines with the BIC settings are races (ours no slower and its BIC no
// lower than Weka's); the defaults (AIC pair filter, Cooper-Herskovits
// quality) climb another score than Weka's MDL, so their lines are limits:
// their time and their BIC print as figures with no goal.
//   bn_learning_bench [alarm.xml]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/ScratchFolder.h"
#include "bnengine/com/ErrorInfo.h"
#include "bnengine/com/Network.h"
#include "bnengine/com/ParamLearning.h"
#include "bnengine/com/System.h"
#include "bnengine/core/BayesianNet.h"
#include "bnengine/files/XmlBifReader.h"
#include "bnengine/inference/Samplers.h"
#include "bnengine/learning/LearningJob.h"
#include "outside/lernix/FamilyScore.h"
#include "platform/CRand.h"

using namespace cvapi;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

constexpr const char* kWekaJar = "/usr/share/java/weka.jar";
constexpr int kRuns = 2;

using Structure = std::map<std::string, std::vector<std::string>>;

struct Sample {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> labels;  // per node, the network's states
  std::vector<std::vector<int>> rows;            // state numbers
};

Sample sample(bn::BayesianNet& net, int n) {
  const std::vector<bn::NetNode*> nodes = net.nodes();
  bn::GibbsSampler sampler(nodes);
  platform::crtSrand(1);
  Sample s;
  for (const bn::NetNode* node : nodes) {
    s.names.push_back(node->name());
    s.labels.push_back(node->states().labels());
  }
  for (int r = 0; r < n; ++r) {
    sampler.forwardSample();
    std::vector<int> row;
    for (size_t i = 0; i < nodes.size(); ++i) row.push_back(static_cast<int>(sampler.configuration()->stateAt(i)));
    s.rows.push_back(std::move(row));
  }
  return s;
}

void writeCsv(const Sample& s, size_t n, const std::string& file) {
  std::ofstream out(file, std::ios::binary);
  for (size_t i = 0; i < s.names.size(); ++i) out << (i ? "," : "") << s.names[i];
  out << "\r\n";
  for (size_t r = 0; r < n; ++r) {
    for (size_t i = 0; i < s.names.size(); ++i) out << (i ? "," : "") << s.labels[i][static_cast<size_t>(s.rows[r][i])];
    out << "\r\n";
  }
}

void writeArff(const Sample& s, size_t n, const std::string& file) {
  std::ofstream out(file, std::ios::binary);
  out << "@relation alarm\n";
  for (size_t i = 0; i < s.names.size(); ++i) {
    out << "@attribute '" << s.names[i] << "' {";
    for (size_t k = 0; k < s.labels[i].size(); ++k) out << (k ? "," : "") << "'" << s.labels[i][k] << "'";
    out << "}\n";
  }
  out << "@data\n";
  for (size_t r = 0; r < n; ++r) {
    for (size_t i = 0; i < s.names.size(); ++i)
      out << (i ? "," : "") << "'" << s.labels[i][static_cast<size_t>(s.rows[r][i])] << "'";
    out << "\n";
  }
}

// The BIC of the structure on the first n rows, with the learning library's
// family scorer (state counts as the rows hold them).
double bic(const Sample& s, size_t n, const Structure& structure) {
  lernix::DataTable t;
  t.names = s.names;
  t.rows = n;
  t.labels.resize(s.names.size());
  t.codes.resize(s.names.size());
  for (size_t i = 0; i < s.names.size(); ++i) {
    std::map<int, uint16_t> number;
    for (size_t r = 0; r < n; ++r) {
      auto [it, added] = number.try_emplace(s.rows[r][i], static_cast<uint16_t>(number.size()));
      if (added) t.labels[i].push_back(s.labels[i][static_cast<size_t>(s.rows[r][i])]);
      t.codes[i].push_back(it->second);
    }
  }
  std::map<std::string, int> column;
  for (size_t i = 0; i < s.names.size(); ++i) column[s.names[i]] = static_cast<int>(i);
  double score = 0.0;
  for (const auto& [node, parents] : structure) {
    std::vector<int> p;
    for (const auto& name : parents) p.push_back(column.at(name));
    score += lernix::familyScore(t, column.at(node), p, lernix::kBIC);
  }
  return score;
}

size_t linkCount(const Structure& s) {
  size_t n = 0;
  for (const auto& [node, parents] : s) n += parents.size();
  return n;
}

struct Figures {
  double seconds = -1.0;
  double bic = 0.0;
  size_t links = 0;
};

// bicSettings: the BIC pair filter and quality; else the defaults.
Figures ours(const std::string& csv, const Sample& s, size_t n, bool bicSettings) {
  auto param = std::make_shared<CParamLearning>();
  if (bicSettings) {
    param->put_QualityMeasure(eQualityMeasureTypeBIC);
    param->put_InfoCriterion(eInfoCriterionTypeBIC);
    param->put_InfoThreshold(0.0);
  }
  CSystem system;
  std::shared_ptr<CNetwork> net;
  const auto t = Clock::now();
  const HRESULT hr = system.LearnStructure(csv, param, &net);
  Figures f;
  if (failed(hr)) {
    std::optional<ErrorInfo> info = takeErrorInfo();
    std::printf("LearnStructure failed: %s\n", info ? info->description.c_str() : "");
    return f;
  }
  f.seconds = std::chrono::duration<double>(Clock::now() - t).count();
  Structure st;
  for (const bn::NetNode* node : net->engine().nodes()) {
    auto& parents = st[node->name()];
    for (const bn::NetNode* p : node->parents()) parents.push_back(p->name());
  }
  f.bic = bic(s, n, st);
  f.links = linkCount(st);
  return f;
}

// Weka's BayesNet: its structure ("name(k): parents" lines) and its build time.
Figures weka(const std::string& arff, const std::string& dir, const Sample& s, size_t n) {
  Figures f;
  const std::string out = dir + "/weka.txt";
  const std::string command = std::string("java -Xmx2g -cp ") + kWekaJar +
                              " weka.classifiers.bayes.BayesNet -t '" + arff +
                              "' -no-cv -Q weka.classifiers.bayes.net.search.local.HillClimber -- -P 100000 -N -R -S MDL > '" +
                              out + "' 2>&1";
  if (std::system(command.c_str()) != 0) {
    std::printf("weka failed; its output is in %s\n", out.c_str());
    return f;
  }
  std::ifstream in(out);
  Structure st;
  std::string line;
  bool inStructure = false;
  while (std::getline(in, line)) {
    if (line.rfind("Network structure", 0) == 0) {
      inStructure = true;
      continue;
    }
    if (inStructure) {
      const size_t colon = line.find("): ");
      const size_t open = line.rfind('(', colon);
      if (colon == std::string::npos || open == std::string::npos) {
        inStructure = false;
      } else {
        auto& parents = st[line.substr(0, open)];
        std::istringstream rest(line.substr(colon + 3));
        for (std::string p; rest >> p;) parents.push_back(p);
        continue;
      }
    }
    const std::string timeText = "Time taken to build model: ";
    if (line.rfind(timeText, 0) == 0 && f.seconds < 0) f.seconds = std::atof(line.c_str() + timeText.size());
  }
  if (st.size() != s.names.size()) {
    std::printf("weka's structure could not be read from %s\n", out.c_str());
    f.seconds = -1.0;
    return f;
  }
  f.bic = bic(s, n, st);
  f.links = linkCount(st);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string xml = argc > 1 ? argv[1] : KBX_TEST_DATA_DIR "/bn/alarm.xml";
  std::unique_ptr<bn::BayesianNet> net = bn::XmlBifReader().read(bn::XmlBifReader::kFormatXmlBif03, xml);
  if (!net) return std::printf("cannot read %s\n", xml.c_str()), 1;
  const std::string dir = (fs::temp_directory_path() / ("bn_learning_bench." + std::to_string(::getpid()))).string();
  benchscratch::removeAtEnd(dir);
  fs::create_directories(dir);
  ::setenv("TEMP", dir.c_str(), 1);
  bn::setLearningLibraryFolder(KBX_BUILD_ROOT);
  const bool haveWeka = fs::exists(kWekaJar) && std::system("java -version > /dev/null 2>&1") == 0;
  if (!haveWeka) std::printf("Weka is not installed (Debian packages weka and a Java runtime): only our figures\n");

  const Sample s = sample(*net, 50000);
  Structure truth;
  for (const bn::NetNode* node : net->nodes()) {
    auto& parents = truth[node->name()];
    for (const bn::NetNode* p : node->parents()) parents.push_back(p->name());
  }
  // How far below the true structure's BIC a score is, in percent.
  const auto gap = [](double score, double trueScore) { return 100.0 * (trueScore - score) / std::fabs(trueScore); };
  int status = 0;
  for (size_t n : {size_t{5000}, size_t{20000}, size_t{50000}}) {
    const std::string csv = dir + "/alarm-" + std::to_string(n) + ".csv";
    const std::string arff = dir + "/alarm-" + std::to_string(n) + ".arff";
    writeCsv(s, n, csv);
    if (haveWeka) writeArff(s, n, arff);
    // Best of kRuns of each side, in turns (the structures come out the same
    // each run).
    Figures a, d, w;
    for (int run = 0; run < kRuns; ++run) {
      const Figures ab = ours(csv, s, n, true), db = ours(csv, s, n, false);
      if (ab.seconds < 0 || db.seconds < 0) status = 1;
      if (run == 0 || (ab.seconds >= 0 && ab.seconds < a.seconds)) a = ab;
      if (run == 0 || (db.seconds >= 0 && db.seconds < d.seconds)) d = db;
      if (!haveWeka) continue;
      const Figures wb = weka(arff, dir, s, n);
      if (run == 0 || (wb.seconds >= 0 && (w.seconds < 0 || wb.seconds < w.seconds))) w = wb;
    }
    const bool wekaRan = haveWeka && w.seconds >= 0;
    const double trueBic = bic(s, n, truth);
    std::printf("%zu rows: true structure BIC %.1f, %zu links\n", n, trueBic, linkCount(truth));
    std::printf("  ours, BIC settings: %.3f s, BIC %.1f (%.2f %% below the true), %zu links\n", a.seconds, a.bic,
                gap(a.bic, trueBic), a.links);
    std::printf("  ours, defaults:     %.3f s, BIC %.1f (%.2f %% below the true), %zu links\n", d.seconds, d.bic,
                gap(d.bic, trueBic), d.links);
    if (wekaRan)
      std::printf("  weka:               %.3f s, BIC %.1f (%.2f %% below the true), %zu links\n", w.seconds, w.bic,
                  gap(w.bic, trueBic), w.links);
    else
      std::printf("  weka:               did not run\n");
    // An anchor that cannot run fails the benchmark; with the BIC settings
    // ours is to be no slower than weka and to score no lower.
    if (!wekaRan) {
      status = 1;
      continue;
    }
    if (a.seconds > w.seconds) status = 1, std::printf("behind: the learning with the BIC settings is slower\n");
    if (a.bic < w.bic) status = 1, std::printf("behind: the structure with the BIC settings scores lower\n");
    char wekaSeconds[32], wekaBic[32];
    std::snprintf(wekaSeconds, sizeof wekaSeconds, "%.3f", w.seconds);
    std::snprintf(wekaBic, sizeof wekaBic, "%.1f", w.bic);
    std::printf("BENCH bn-learn-structure-alarm-%zu-time %.3f s vs weka-bayesnet-hillclimber %s s\n", n, a.seconds,
                wekaSeconds);
    std::printf("BENCH bn-learn-structure-alarm-%zu-bic %.1f BIC vs weka-bayesnet-hillclimber %s BIC\n", n, a.bic,
                wekaBic);
    std::printf("BENCH bn-learn-structure-alarm-%zu-defaults-time %.3f s (limit: our defaults climb the "
                "Cooper-Herskovits score after an AIC pair filter, not Weka's MDL; Weka %s s beside it)\n",
                n, d.seconds, wekaSeconds);
    std::printf("BENCH bn-learn-structure-alarm-%zu-defaults-bic %.1f BIC (limit: a quality figure of our defaults, "
                "no goal; the true structure %.1f, Weka's MDL climb %s beside it)\n",
                n, d.bic, trueBic, wekaBic);
  }
  fs::remove_all(dir);
  return status;
}
