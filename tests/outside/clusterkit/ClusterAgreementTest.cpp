// The clustering exports judged by their agreement (adjusted Rand index) with
// the true classes: on iris with missing values against the clean run, and
// BIRCH on wine and digits against scikit-learn's Birch, whose agreements
// tests/data/cluster/make_birch_reference.py stored beside the data.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "LearnTables.h"
#include "PluginHarness.h"
#include "outside/clusterkit/ClusterRun.h"
#include "outside/learnkit/LearnData.h"
#include "plugins/dslib/DataSheet.h"

using learntest::Table;

namespace {

// The adjusted Rand index of two labellings of the same rows.
double adjustedRand(const std::vector<int>& a, const std::vector<int>& b) {
  std::map<std::pair<int, int>, double> both;
  std::map<int, double> ra, rb;
  for (size_t i = 0; i < a.size(); ++i) ++both[{a[i], b[i]}], ++ra[a[i]], ++rb[b[i]];
  auto pairs = [](double n) { return n * (n - 1) / 2; };
  double index = 0, sa = 0, sb = 0;
  for (const auto& [k, n] : both) index += pairs(n);
  for (const auto& [k, n] : ra) sa += pairs(n);
  for (const auto& [k, n] : rb) sb += pairs(n);
  const double expected = sa * sb / pairs(static_cast<double>(a.size()));
  const double top = (sa + sb) / 2;
  return top == expected ? 1.0 : (index - expected) / (top - expected);
}

std::vector<int> clusterOf(dslib::DataSheet& sheet) {
  std::vector<int> out;
  learnkit::RawColumn c;
  EXPECT_TRUE(learnkit::readColumn(sheet, "クラスター", c));
  EXPECT_EQ(c.type, dslib::kIntegerColumn);
  for (double v : c.numbers) out.push_back(static_cast<int>(v));
  return out;
}

std::string parameterFile(const std::string& name, const std::string& method, std::vector<std::string> entries,
                          const std::string& columns, bool normalise = true) {
  entries.push_back("対象列名=" + columns);
  entries.push_back(std::string("規格化オプション=") + (normalise ? "規格化" : "なし"));
  entries.push_back("input_qdt_file=");
  entries.push_back("max_memory=100");
  return plugintest::writeInfoFile(name + ".ifo", method, entries);
}

struct Method {
  const char* name;
  learnkit::RunOutcome (*run)(const std::string&, std::unique_ptr<dslib::DataSheet>);
  const char* method;
  std::vector<std::string> entries;
};

const char* kIrisColumns = "sepal_length,sepal_width,petal_length,petal_width";

std::vector<int> speciesOf(const Table& t) {
  std::map<std::string, int> codes;
  std::vector<int> out;
  for (const auto& r : t.rows) out.push_back(codes.emplace(r[4], static_cast<int>(codes.size())).first->second);
  return out;
}

}  // namespace

// Missing values never enter a mean, a spread or a distance: every method
// clusters the complete rows as it clusters the clean table, gives the rows
// with a missing value the "not clustered" code and says how many there were.
// With the numbers as read (the dialog's default) the agreement with the
// classes on the complete rows stays within 0.05 of the clean run's; with
// z-scores, where one NaN used to poison every column's mean, it stays a
// clustering (hierarchical joins on z-scores shift more when a tenth of the
// rows go).
TEST(ClusterMissingValues, EveryMethodLeavesOutTheRowsWithAMissingValue) {
  std::vector<Method> all = {
      {"kmeans", clusterkit::runKMeans, "K-MEANS",
       {"クラスターの数=3", "繰り返し最大数=100", "乱数の初期値=2", "距離計算方法=Euclid"}},
      {"kmeans", clusterkit::runKMeans, "K-MEANS",
       {"クラスターの数=3", "繰り返し最大数=100", "乱数の初期値=2", "距離計算方法=Manhattan"}},
      {"kmeans", clusterkit::runKMeans, "K-MEANS",
       {"クラスターの数=3", "繰り返し最大数=100", "乱数の初期値=2", "距離計算方法=Cosine"}},
      {"kmeans", clusterkit::runKMeans, "K-MEANS",
       {"クラスターの数=3", "繰り返し最大数=100", "乱数の初期値=2", "距離計算方法=Dynamic"}},
      {"optics", clusterkit::runOptics, "OPTICS", {"近傍値=1", "最小データ数=5", "閾値=0.8", "距離計算方法=Manhattan"}},
      {"optics", clusterkit::runOptics, "OPTICS", {"近傍値=1", "最小データ数=5", "閾値=0.5", "距離計算方法=Euclid"}},
      {"optics", clusterkit::runOptics, "OPTICS", {"近傍値=1", "最小データ数=5", "閾値=0.02", "距離計算方法=Cosine"}},
  };
  for (const char* d : {"Euclid", "Manhattan", "Cosine", "Inter Cluster", "Intra Cluster", "Variance Increase"})
    all.push_back({"birch", clusterkit::runBirch, "BIRCH",
                   {"閾値=0", "クラスターの数=3", "繰り返し最大数=100", std::string("距離計算方法=") + d}});

  const Table clean = learntest::iris();
  Table holed = clean;
  std::vector<char> hole(clean.rows.size(), 0);
  for (int i = 0; i < 15; ++i) hole[5 + 10 * i] = 1, holed.rows[5 + 10 * i][2] = "nan";
  const std::vector<int> species = speciesOf(clean);
  std::vector<int> truth;
  for (size_t r = 0; r < hole.size(); ++r)
    if (!hole[r]) truth.push_back(species[r]);

  for (bool normalise : {false, true})
    for (const auto& m : all) {
      const std::string label = std::string(m.name) + " " + m.entries.back() + (normalise ? " z-scores" : "");
      const std::string file = parameterFile(m.name, m.method, m.entries, kIrisColumns, normalise);
      const learnkit::RunOutcome a = m.run(file, std::unique_ptr<dslib::DataSheet>(clean.sheet()));
      const learnkit::RunOutcome b = m.run(file, std::unique_ptr<dslib::DataSheet>(holed.sheet()));
      ASSERT_EQ(a.code, 0) << label << a.message;
      ASSERT_EQ(b.code, 0) << label << b.message;
      EXPECT_EQ(a.message, "") << label;
      EXPECT_NE(b.message.find("15行"), std::string::npos) << label << ": " << b.message;
      const std::vector<int> cleanClusters = clusterOf(*a.scored), holedClusters = clusterOf(*b.scored);
      ASSERT_EQ(holedClusters.size(), 150u);
      std::vector<int> cleanKept, holedKept;
      for (size_t r = 0; r < hole.size(); ++r) {
        if (hole[r]) {
          EXPECT_EQ(holedClusters[r], -1) << label << " row " << r;
          continue;
        }
        EXPECT_GE(holedClusters[r], 0) << label << " row " << r;
        cleanKept.push_back(cleanClusters[r]);
        holedKept.push_back(holedClusters[r]);
      }
      // A clustering, not one group or all noise.
      const double cleanAgreement = adjustedRand(cleanKept, truth), holedAgreement = adjustedRand(holedKept, truth);
      EXPECT_GT(cleanAgreement, 0.3) << label;
      EXPECT_GT(holedAgreement, 0.3) << label;
      if (!normalise) EXPECT_NEAR(holedAgreement, cleanAgreement, 0.05) << label;
    }
}

TEST(ClusterMissingValues, AMissingTextIsMissingAndNoCompleteRowIsARunFailure) {
  // An empty text in a string column is a missing value as NaN is.
  const Table t{{"x", "g"}, {3, 1}, {{"1", "a"}, {"1.2", ""}, {"5", "b"}, {"5.1", "b"}, {"nan", "a"}}};
  const std::string file = parameterFile("text", "BIRCH", {"閾値=0", "クラスターの数=2", "繰り返し最大数=10", "距離計算方法=Euclid"}, "x,g");
  const learnkit::RunOutcome o = clusterkit::runBirch(file, std::unique_ptr<dslib::DataSheet>(t.sheet()));
  ASSERT_EQ(o.code, 0) << o.message;
  EXPECT_NE(o.message.find("2行"), std::string::npos) << o.message;
  const std::vector<int> c = clusterOf(*o.scored);
  EXPECT_EQ(c[1], -1);
  EXPECT_EQ(c[4], -1);
  EXPECT_EQ(c[2], c[3]);
  EXPECT_NE(c[0], c[2]);
  // Missing everywhere: nothing to cluster is a failure, never an empty success.
  const Table none{{"x"}, {3}, {{"nan"}, {"nan"}}};
  const learnkit::RunOutcome n =
      clusterkit::runKMeans(parameterFile("none", "K-MEANS", {"クラスターの数=2", "繰り返し最大数=10", "距離計算方法=Euclid"}, "x"),
                            std::unique_ptr<dslib::DataSheet>(none.sheet()));
  EXPECT_NE(n.code, 0);
  EXPECT_EQ(n.scored, nullptr);
}

TEST(ClusterMissingValues, TheExportTellsTheCountInTheMessages) {
  Table t = learntest::iris();
  for (int r : {3, 60, 120}) t.rows[r][0] = "nan";
  testing::internal::CaptureStdout();
  auto o = plugintest::call(plugintest::loadExport("CfTree.so", "birch"), "birch", t.sheet(),
                            parameterFile("export", "BIRCH", {"閾値=0.5", "クラスターの数=3", "繰り返し最大数=100", "距離計算方法=Euclid"},
                                          kIrisColumns));
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(o->result, "birch,0");
  EXPECT_NE(printed.find("欠損値のある3行"), std::string::npos) << printed;
}

namespace {

// A data set of the reference folder: real columns, the class in the last.
Table referenceData(const std::string& name) {
  std::ifstream in(std::string(CLUSTER_TEST_DATA) + "/" + name + ".csv");
  std::string line;
  Table t;
  std::getline(in, line);
  t.names = learnkit::splitComma(line);
  t.types.assign(t.names.size(), dslib::kRealColumn);
  t.types.back() = dslib::kIntegerColumn;
  while (std::getline(in, line))
    if (!line.empty()) t.rows.push_back(learnkit::splitComma(line));
  return t;
}

// data -> (clusters, threshold, scikit-learn's agreement)
struct Reference {
  int clusters;
  std::string threshold;
  double agreement;
};
std::map<std::string, Reference> references() {
  std::ifstream in(std::string(CLUSTER_TEST_DATA) + "/birch_reference.csv");
  std::string line;
  std::getline(in, line);
  std::map<std::string, Reference> out;
  while (std::getline(in, line)) {
    const auto f = learnkit::splitComma(line);
    if (f.size() == 4) out[f[0]] = {std::stoi(f[1]), f[2], std::stod(f[3])};
  }
  return out;
}

}  // namespace

// The global step joins the leaf entries into the wanted clusters so that an
// outlier joins a cluster instead of becoming one: every distance agrees with
// the true classes at least nine tenths as well as scikit-learn's Birch.
TEST(BirchReference, EveryDistanceAgreesWithTheClassesNearlyAsWellAsScikitLearn) {
  const auto refs = references();
  ASSERT_EQ(refs.size(), 2u);
  for (const auto& [name, ref] : refs) {
    const Table t = referenceData(name);
    ASSERT_GT(t.rows.size(), 100u) << name;
    std::vector<int> truth;
    for (const auto& r : t.rows) truth.push_back(std::stoi(r.back()));
    std::string columns;
    for (size_t c = 0; c + 1 < t.names.size(); ++c) columns += (c ? "," : "") + t.names[c];
    for (const char* d : {"Euclid", "Manhattan", "Cosine", "Inter Cluster", "Intra Cluster", "Variance Increase"}) {
      const std::string file =
          parameterFile(name, "BIRCH",
                        {"閾値=" + ref.threshold, "クラスターの数=" + std::to_string(ref.clusters), "繰り返し最大数=100",
                         std::string("距離計算方法=") + d},
                        columns);
      const learnkit::RunOutcome o = clusterkit::runBirch(file, std::unique_ptr<dslib::DataSheet>(t.sheet()));
      ASSERT_EQ(o.code, 0) << name << " " << d << ": " << o.message;
      const std::vector<int> c = clusterOf(*o.scored);
      const double agreement = adjustedRand(c, truth);
      std::map<int, int> sizes;
      for (int v : c) ++sizes[v];
      std::string shown;
      for (const auto& [k, n] : sizes) shown += " " + std::to_string(n);
      EXPECT_GE(agreement, 0.9 * ref.agreement) << name << " " << d << ": sizes" << shown;
      std::printf("%s %s: %.3f (scikit-learn %.3f), sizes%s\n", name.c_str(), d, agreement, ref.agreement, shown.c_str());
    }
  }
}
