// The clustering methods on infinities and on values whose squares do not fit
// a double.  An infinity is a missing value: its row is left out exactly as a
// NaN's row is (cluster -1), the message says so, and the other rows cluster
// as scikit-learn clusters the rows it accepts (it refuses the whole table;
// tests/data/learn/make_infinity_reference.py stored its figures).  A value
// near the largest double is refused with the column named.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LearnTables.h"
#include "PluginHarness.h"
#include "outside/clusterkit/ClusterRun.h"
#include "outside/learnkit/LearnData.h"
#include "plugins/dslib/DataSheet.h"

using learntest::Table;

namespace {

double reference(const std::string& method) {
  std::ifstream in(std::string(LEARN_TEST_DATA) + "/infinity_reference.csv");
  std::string line;
  while (std::getline(in, line)) {
    const auto f = learnkit::splitComma(line);
    if (f.size() == 3 && f[0] == method) return std::stod(f[2]);
  }
  ADD_FAILURE() << "no reference for " << method;
  return 0;
}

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
  learnkit::RawColumn c;
  EXPECT_TRUE(learnkit::readColumn(sheet, "クラスター", c));
  return std::vector<int>(c.numbers.begin(), c.numbers.end());
}

bool isHole(size_t row) { return row % 10 == 3; }  // 15 of iris's 150 rows

struct Method {
  const char* name;
  learnkit::RunOutcome (*run)(const std::string&, std::unique_ptr<dslib::DataSheet>);
  const char* method;
  std::vector<std::string> entries;
  bool normalise;
  const char* sklearn;  // the reference's method; null for none
  double share;         // of scikit-learn's agreement that the run reaches at least
};

std::string parameterFile(const Method& m) {
  std::vector<std::string> entries = m.entries;
  entries.push_back("対象列名=sepal_length,sepal_width,petal_length,petal_width");
  entries.push_back(std::string("規格化オプション=") + (m.normalise ? "規格化" : "なし"));
  entries.push_back("input_qdt_file=");
  entries.push_back("max_memory=100");
  return plugintest::writeInfoFile(std::string(m.name) + "_inf.ifo", m.method, entries);
}

}  // namespace

TEST(ClusterInfinities, AreMissingValuesAndTheRestClustersAsScikitLearnClustersIt) {
  // k-means runs one start (seed 1, which reaches iris's optimum), where
  // scikit-learn keeps the best of ten.
  const Method methods[] = {
      {"kmeans", clusterkit::runKMeans, "K-MEANS",
       {"クラスターの数=3", "繰り返し最大数=100", "乱数の初期値=1", "距離計算方法=Euclid"}, false, "kmeans", 0.95},
      {"birch", clusterkit::runBirch, "BIRCH",
       {"閾値=0.5", "クラスターの数=3", "繰り返し最大数=100", "距離計算方法=Euclid"}, true, "birch", 0.9},
      {"optics", clusterkit::runOptics, "OPTICS",
       {"近傍値=1", "最小データ数=5", "閾値=0.5", "距離計算方法=Euclid"}, false, nullptr, 0},
  };
  const Table clean = learntest::iris();
  std::map<std::string, int> codes;
  std::vector<int> species;
  for (size_t r = 0; r < clean.rows.size(); ++r)
    if (!isHole(r)) species.push_back(codes.emplace(clean.rows[r][4], static_cast<int>(codes.size())).first->second);
  auto holed = [&](const std::string& value) {
    Table t = clean;
    for (size_t r = 0; r < t.rows.size(); ++r)
      if (isHole(r)) t.rows[r][2] = value;
    return t;
  };

  for (const Method& m : methods) {
    SCOPED_TRACE(m.name);
    const std::string file = parameterFile(m);
    const learnkit::RunOutcome nan = m.run(file, std::unique_ptr<dslib::DataSheet>(holed("nan").sheet()));
    ASSERT_EQ(nan.code, 0) << nan.message;
    for (const char* value : {"inf", "-inf"}) {
      SCOPED_TRACE(value);
      const learnkit::RunOutcome o = m.run(file, std::unique_ptr<dslib::DataSheet>(holed(value).sheet()));
      ASSERT_EQ(o.code, 0) << o.message;
      EXPECT_EQ(o.message, nan.message + "無限大の値のある15行は欠損値として扱いました。");
      const std::vector<int> clusters = clusterOf(*o.scored);
      EXPECT_EQ(clusters, clusterOf(*nan.scored));
      std::vector<int> kept;
      for (size_t r = 0; r < clusters.size(); ++r) {
        if (isHole(r)) EXPECT_EQ(clusters[r], -1) << r;
        else kept.push_back(clusters[r]);
      }
      if (m.sklearn) EXPECT_GE(adjustedRand(kept, species), m.share * reference(m.sklearn));
    }

    // Values whose squares overflow: no clustering, the column named, whether
    // the numbers are read as they stand or z-scored.
    Table huge = clean;
    huge.rows[3][1] = "1e308";
    huge.rows[13][1] = "-1.7976931348623157e308";
    const learnkit::RunOutcome refused = m.run(file, std::unique_ptr<dslib::DataSheet>(huge.sheet()));
    EXPECT_NE(refused.code, 0);
    EXPECT_EQ(refused.scored, nullptr);
    EXPECT_NE(refused.message.find("列(sepal_width)に大きすぎる値(1e+308)があります。"), std::string::npos)
        << refused.message;
  }
}
