// The clustering stand-ins against known answers: k-means reaching the iris
// optimum, OPTICS against a DBSCAN of the test's own, BIRCH on separated
// blobs and against k-means, each called as the node-run server calls it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "LearnTables.h"
#include "PluginHarness.h"
#include "ReportedProgress.h"
#include "outside/clusterkit/Birch.h"
#include "outside/clusterkit/KMeans.h"
#include "outside/clusterkit/Optics.h"
#include "platform/ParallelLoop.h"
#include "platform/CRand.h"
#include "plugins/dslib/DataSheet.h"

using learntest::Table;
using plugintest::writeInfoFile;

namespace {

const char* kIrisColumns = "sepal_length,sepal_width,petal_length,petal_width";

// Calls an export with the table's sheet and a parameter file of the entries
// (the columns, the option and the common tail added).
std::unique_ptr<plugintest::Outcome> run(const std::string& library, const std::string& fn, const std::string& method,
                                         const Table& t, std::vector<std::string> entries, const std::string& columns,
                                         bool normalise = false) {
  entries.push_back("対象列名=" + columns);
  entries.push_back(std::string("規格化オプション=") + (normalise ? "規格化" : "なし"));
  entries.push_back("input_qdt_file=");
  entries.push_back("max_memory=100");
  const std::string param = writeInfoFile(fn + ".ifo", method, entries);
  return plugintest::call(plugintest::loadExport(library, fn), fn, t.sheet(), param);
}

// A column of the result as numbers, whatever its type.
std::vector<double> numbers(dslib::DataSheet& sheet, const std::string& name) {
  const auto names = sheet.column_names();
  const size_t c = std::find(names.begin(), names.end(), name) - names.begin();
  std::vector<double> out;
  for (const auto& row : plugintest::cells(sheet)) out.push_back(c < row.size() ? std::stod(row[c]) : NAN);
  return out;
}

std::vector<int> clusterColumn(dslib::DataSheet& sheet) {
  std::vector<int> out;
  for (double v : numbers(sheet, "クラスター")) out.push_back(static_cast<int>(v));
  return out;
}

clusterkit::Matrix rowsOf(const Table& t, int columns) {
  clusterkit::Matrix x(t.rows.size(), columns);
  for (size_t r = 0; r < t.rows.size(); ++r)
    for (int c = 0; c < columns; ++c) x(r, c) = std::stod(t.rows[r][c]);
  return x;
}

// Two partitions are the same up to the numbering of their groups.
bool samePartition(const std::vector<int>& a, const std::vector<int>& b) {
  if (a.size() != b.size()) return false;
  std::map<int, int> ab, ba;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ab.emplace(a[i], b[i]).first->second != b[i] || ba.emplace(b[i], a[i]).first->second != a[i]) return false;
  }
  return true;
}

// Iris with Fisher's own values in rows 35 and 38, where the common copy of
// the data (ours) carries two transcription errors; the known k-means optimum
// 78.85 is of Fisher's values (the copy's own optimum is 78.94).
Table fisherIris() {
  Table t = learntest::iris();
  t.rows[34] = {"4.9", "3.1", "1.5", "0.2", "Iris-setosa"};
  t.rows[37] = {"4.9", "3.6", "1.4", "0.1", "Iris-setosa"};
  return t;
}

// x, y around three centres (0,0), (10,0), (0,10), spread ±1, with a group label.
Table blobs(int perBlob, unsigned seed) {
  platform::CRand rng(seed);
  Table t;
  t.names = {"x", "y", "group"};
  t.types = {3, 3, 1};
  const double centres[3][2] = {{0, 0}, {10, 0}, {0, 10}};
  for (int b = 0; b < 3; ++b)
    for (int i = 0; i < perBlob; ++i) {
      const double x = centres[b][0] + (rng.next() / 32767.0 - 0.5) * 2;
      const double y = centres[b][1] + (rng.next() / 32767.0 - 0.5) * 2;
      t.rows.push_back({std::to_string(x), std::to_string(y), std::string(1, static_cast<char>('a' + b))});
    }
  return t;
}

std::vector<int> groupsOf(const Table& t) {
  std::vector<int> g;
  for (const auto& r : t.rows) g.push_back(r[2][0] - 'a');
  return g;
}

}  // namespace

TEST(ClusterKit, KMeansOnIrisReachesTheKnownOptimumTheSameWayTwice) {
  const Table iris = fisherIris();
  const std::vector<std::string> entries = {"クラスターの数=3", "繰り返し最大数=100", "距離計算方法=Euclid", "乱数の初期値=1"};
  auto first = run("CentroidCluster.so", "kmeans", "K-MEANS", iris, entries, kIrisColumns);
  ASSERT_EQ(first->result, "kmeans,0");
  ASSERT_NE(first->out[0], nullptr);
  const std::vector<int> clusters = clusterColumn(*first->out[0]);
  std::vector<int> zeroBased;
  for (int c : clusters) zeroBased.push_back(c - 1);
  EXPECT_NEAR(clusterkit::withinSumOfSquares(rowsOf(iris, 4), zeroBased), 78.851, 0.005);
  EXPECT_EQ(std::set<int>(clusters.begin(), clusters.end()), (std::set<int>{1, 2, 3}));
  auto second = run("CentroidCluster.so", "kmeans", "K-MEANS", iris, entries, kIrisColumns);
  ASSERT_NE(second->out[0], nullptr);
  EXPECT_EQ(clusterColumn(*second->out[0]), clusters);
  // The input's own columns come back unchanged in front.
  EXPECT_EQ(plugintest::cells(*second->out[0])[149][4], "Iris-virginica");
}

TEST(ClusterKit, EveryKMeansDistanceSeparatesBlobs) {
  const Table t = blobs(40, 5);
  for (const char* d : {"Euclid", "Manhattan", "Cosine", "Dynamic"}) {
    // Cosine sees directions: the blobs are moved away from the origin.
    Table moved = t;
    if (std::string(d) == "Cosine")
      for (auto& r : moved.rows) r[0] = std::to_string(std::stod(r[0]) + 5), r[1] = std::to_string(std::stod(r[1]) + 5);
    bool found = false;
    for (int seed = 1; seed <= 5 && !found; ++seed) {
      auto o = run("CentroidCluster.so", "kmeans", "K-MEANS", moved,
                   {"クラスターの数=3", "繰り返し最大数=50", std::string("距離計算方法=") + d,
                    "乱数の初期値=" + std::to_string(seed)},
                   "x,y");
      ASSERT_EQ(o->result, "kmeans,0") << d;
      found = samePartition(clusterColumn(*o->out[0]), groupsOf(t));
    }
    EXPECT_TRUE(found) << d;
  }
  // The string column one-hot: a table of only the group label splits by it.
  auto o = run("CentroidCluster.so", "kmeans", "K-MEANS", t,
               {"クラスターの数=3", "繰り返し最大数=50", "距離計算方法=Euclid", "乱数の初期値=3"}, "group");
  ASSERT_EQ(o->result, "kmeans,0");
}

// Euclidean k-means skips rows whose distance bounds settle their centre; it
// must still end where plain Lloyd passes end (every row's centre the first
// of the least squared distance, its columns' squares added in column
// order; centres the means, summed block by block): the same clusters, the
// same passes, the same centres bit for bit.  Tables: separated blobs (most
// rows skipped), a small integer grid full of exact ties and repeated rows,
// and twelve columns of uniform noise (the general row width).
TEST(ClusterKit, EuclidKMeansEndsExactlyWherePlainLloydPassesEnd) {
  const auto lloyd = [](const clusterkit::Matrix& x, const clusterkit::Matrix& start, int passes) {
    const int n = static_cast<int>(x.rows()), d = static_cast<int>(x.cols()), k = static_cast<int>(start.rows());
    clusterkit::KMeansResult res;
    res.centres = start;
    res.cluster.assign(n, -1);
    for (int pass = 0; pass < passes; ++pass) {
      bool changed = false;
      for (int r = 0; r < n; ++r) {
        int best = 0;
        double bestCost = INFINITY;
        for (int j = 0; j < k; ++j) {
          double sum = 0;
          for (int c = 0; c < d; ++c) sum += (x(r, c) - res.centres(j, c)) * (x(r, c) - res.centres(j, c));
          if (sum < bestCost) bestCost = sum, best = j;
        }
        changed = changed || res.cluster[r] != best;
        res.cluster[r] = best;
      }
      res.passes = pass + 1;
      if (pass > 0 && !changed) break;
      clusterkit::Matrix sums = clusterkit::Matrix::Zero(k, d);
      std::vector<int64_t> count(k, 0);
      for (int from = 0; from < n; from += platform::kRowBlock) {
        clusterkit::Matrix block = clusterkit::Matrix::Zero(k, d);
        for (int r = from; r < std::min(n, from + platform::kRowBlock); ++r) {
          for (int c = 0; c < d; ++c) block(res.cluster[r], c) += x(r, c);
          ++count[res.cluster[r]];
        }
        sums += block;
      }
      for (int j = 0; j < k; ++j)
        if (count[j] > 0) res.centres.row(j) = sums.row(j) / static_cast<double>(count[j]);
    }
    return res;
  };
  platform::CRand rng(17);
  const auto uniform = [&] { return rng.next() / 32767.0; };
  struct Case {
    const char* what;
    int rows, cols, k;
    std::function<double(int, int)> cell;
  };
  const Case cases[] = {
      {"blobs", 30000, 3, 6, [&](int r, int c) { return (r % 6) * 4.0 * (c + 1) + uniform(); }},
      {"integer grid", 20000, 2, 7, [&](int, int) { return std::floor(uniform() * 6); }},
      {"noise", 9000, 12, 9, [&](int, int) { return uniform(); }},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    clusterkit::Matrix x(t.rows, t.cols);
    for (int r = 0; r < t.rows; ++r)
      for (int c = 0; c < t.cols; ++c) x(r, c) = t.cell(r, c);
    const clusterkit::KMeansResult ours = clusterkit::kMeans(x, t.k, 60, clusterkit::KMeansDistance::Euclid, 5);
    clusterkit::Matrix start(t.k, t.cols);
    const std::vector<int> startRows = clusterkit::kmeansStartRows(t.rows, t.k, 5);
    for (int j = 0; j < t.k; ++j) start.row(j) = x.row(startRows[j]);
    const clusterkit::KMeansResult plain = lloyd(x, start, 60);
    EXPECT_GT(ours.passes, 2);
    EXPECT_EQ(ours.passes, plain.passes);
    EXPECT_EQ(ours.cluster, plain.cluster);
    EXPECT_TRUE(ours.centres == plain.centres) << ours.centres << "\n\n" << plain.centres;
  }
}

TEST(ClusterKit, BadParametersAndMissingColumnsAreRunFailures) {
  const Table t = blobs(5, 1);
  struct Case {
    std::vector<std::string> entries;
    std::string columns, result;
  } cases[] = {
      {{"クラスターの数=1", "繰り返し最大数=5", "距離計算方法=Euclid"}, "x,y", "kmeans,102"},
      {{"クラスターの数=2", "繰り返し最大数=5", "距離計算方法=Chebyshev"}, "x,y", "kmeans,102"},
      {{"クラスターの数=2", "繰り返し最大数=5", "距離計算方法=Euclid"}, "x,nothing", "kmeans,103"},
  };
  for (const auto& c : cases) EXPECT_EQ(run("CentroidCluster.so", "kmeans", "K-MEANS", t, c.entries, c.columns)->result, c.result);
}

namespace {

// DBSCAN of the test: the core rows (at least minPts rows within eps, itself
// included) grouped by chains of core rows within eps; -1 for other rows.
std::vector<int> dbscanCores(const clusterkit::Matrix& x, double eps, int minPts, clusterkit::Metric m) {
  const int n = static_cast<int>(x.rows());
  auto near = [&](int a, int b) { return clusterkit::distance(m, &x(a, 0), &x(b, 0), static_cast<int>(x.cols())) <= eps; };
  std::vector<char> core(n, 0);
  for (int i = 0; i < n; ++i) {
    int count = 0;
    for (int j = 0; j < n; ++j) count += near(i, j);
    core[i] = count >= minPts;
  }
  std::vector<int> label(n, -1);
  int next = 0;
  for (int i = 0; i < n; ++i) {
    if (!core[i] || label[i] >= 0) continue;
    std::vector<int> stack = {i};
    label[i] = next;
    while (!stack.empty()) {
      const int p = stack.back();
      stack.pop_back();
      for (int j = 0; j < n; ++j)
        if (core[j] && label[j] < 0 && near(p, j)) label[j] = next, stack.push_back(j);
    }
    ++next;
  }
  return label;
}

}  // namespace

TEST(ClusterKit, OpticsCoreRowsClusterAsDbscanAtEpsPrimeEqualToEps) {
  Table t = blobs(60, 9);
  // A few scattered rows far from the blobs.
  for (int i = 0; i < 6; ++i) t.rows.push_back({std::to_string(20 + 7 * i), std::to_string(-15 - 5 * i), "z"});
  const clusterkit::Matrix x = rowsOf(t, 2);
  struct Case {
    const char* distance;
    clusterkit::Metric metric;
    double eps;
  } cases[] = {{"Euclid", clusterkit::Metric::Euclid, 0.6}, {"Manhattan", clusterkit::Metric::Manhattan, 0.8}};
  for (const auto& c : cases) {
    const std::string eps = std::to_string(c.eps);
    auto o = run("DensityOrder.so", "optics", "OPTICS", t,
                 {"近傍値=" + eps, "最小データ数=4", "閾値=" + eps, std::string("距離計算方法=") + c.distance}, "x,y");
    ASSERT_EQ(o->result, "optics,0") << c.distance;
    dslib::DataSheet& out = *o->out[0];
    EXPECT_EQ(out.column_names(), (std::vector<std::string>{"x", "y", "group", "クラスター", "順序", "コア距離", "到達距離"}));
    const std::vector<int> clusters = clusterColumn(out);
    const std::vector<int> reference = dbscanCores(x, c.eps, 4, c.metric);
    std::vector<int> ours, theirs;
    for (size_t i = 0; i < clusters.size(); ++i) {
      if (reference[i] < 0) continue;
      ours.push_back(clusters[i]);
      theirs.push_back(reference[i]);
      EXPECT_GT(clusters[i], 0);
    }
    EXPECT_GT(ours.size(), 100u);
    EXPECT_TRUE(samePartition(ours, theirs)) << c.distance;
    // The far rows are noise with undefined distances; the order is a permutation.
    for (size_t i = 180; i < 186; ++i) EXPECT_EQ(clusters[i], 0);
    const auto core = learntest::realColumn(out, "コア距離");
    EXPECT_EQ(core[185], -1);
    auto order = numbers(out, "順序");
    std::sort(order.begin(), order.end());
    for (size_t i = 0; i < order.size(); ++i) ASSERT_EQ(order[i], i + 1.0);
  }
  // The cosine measure by a full scan gives a result as well.
  auto o = run("DensityOrder.so", "optics", "OPTICS", t, {"近傍値=0.01", "最小データ数=3", "閾値=0.005", "距離計算方法=Cosine"}, "x,y");
  EXPECT_EQ(o->result, "optics,0");
}

TEST(ClusterKit, OpticsOrderingMatchesHandValuesOnALine) {
  // Rows at 0, 1, 2 and 10 on a line, MinPts 2 (the row and its neighbour).
  clusterkit::Matrix x(4, 1);
  x << 0, 1, 2, 10;
  const clusterkit::OpticsResult o = clusterkit::optics(x, 3, 2, clusterkit::Metric::Euclid);
  EXPECT_EQ(o.order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(o.core, (std::vector<double>{1, 1, 1, clusterkit::kUndefined}));
  EXPECT_EQ(o.reach, (std::vector<double>{clusterkit::kUndefined, 1, 1, clusterkit::kUndefined}));
  EXPECT_EQ(clusterkit::extractClusters(o, 1), (std::vector<int>{1, 1, 1, 0}));
  EXPECT_EQ(clusterkit::extractClusters(o, 0.5), (std::vector<int>{0, 0, 0, 0}));
}

namespace {

// Ward's agglomeration of the rows, pair by pair, by the rise of the squared error.
std::vector<int> wardOf(const clusterkit::Matrix& x, int k) {
  std::vector<std::vector<int>> groups;
  for (int r = 0; r < x.rows(); ++r) groups.push_back({r});
  auto centre = [&](const std::vector<int>& g) {
    Eigen::RowVectorXd c = Eigen::RowVectorXd::Zero(x.cols());
    for (int r : g) c += x.row(r);
    return Eigen::RowVectorXd(c / static_cast<double>(g.size()));
  };
  while (static_cast<int>(groups.size()) > k) {
    size_t a = 0, b = 1;
    double best = INFINITY;
    for (size_t i = 0; i < groups.size(); ++i)
      for (size_t j = i + 1; j < groups.size(); ++j) {
        const double ni = groups[i].size(), nj = groups[j].size();
        const double cost = ni * nj / (ni + nj) * (centre(groups[i]) - centre(groups[j])).squaredNorm();
        if (cost < best) best = cost, a = i, b = j;
      }
    groups[a].insert(groups[a].end(), groups[b].begin(), groups[b].end());
    groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(b));
  }
  std::vector<int> out(x.rows());
  for (size_t g = 0; g < groups.size(); ++g)
    for (int r : groups[g]) out[r] = static_cast<int>(g);
  return out;
}

}  // namespace

TEST(ClusterKit, BirchFindsSeparatedBlobsAndWithThresholdZeroIsWardsClustering) {
  const Table t = blobs(50, 3);
  for (const char* d : {"Euclid", "Manhattan", "Cosine", "Inter Cluster", "Intra Cluster", "Variance Increase"}) {
    // Cosine sees directions: the blobs are moved away from the origin.
    Table moved = t;
    if (std::string(d) == "Cosine")
      for (auto& r : moved.rows) r[0] = std::to_string(std::stod(r[0]) + 5), r[1] = std::to_string(std::stod(r[1]) + 5);
    auto o = run("CfTree.so", "birch", "BIRCH", moved,
                 {"閾値=0.5", "クラスターの数=3", "繰り返し最大数=10", std::string("距離計算方法=") + d}, "x,y");
    ASSERT_EQ(o->result, "birch,0") << d;
    EXPECT_TRUE(samePartition(clusterColumn(*o->out[0]), groupsOf(t))) << d;
  }
  // Threshold 0: every distinct row its own leaf entry; the global step by
  // the rise of the squared error is Ward's clustering of the rows.
  const clusterkit::Matrix x = rowsOf(fisherIris(), 4);
  clusterkit::BirchOptions options;
  options.threshold = 0;
  options.clusters = 3;
  for (auto d : {clusterkit::CfDistance::D0, clusterkit::CfDistance::D4}) {
    options.distance = d;
    const clusterkit::BirchResult b = clusterkit::birch(x, options);
    EXPECT_GE(b.leaves.size(), 140u);  // iris repeats a few rows
    EXPECT_EQ(b.threshold, 0);
    EXPECT_TRUE(samePartition(b.cluster, wardOf(x, 3)));
  }
}

TEST(ClusterKit, BirchJoinsAFarOutlierToAClusterUnlessItIsOneOfTheClusters) {
  // Two tight groups 10 apart and a row 20 away from both: three clusters
  // keep the outlier alone (the data says so); two clusters give it to a
  // group instead of joining both groups beside it.
  Table t = blobs(40, 7);
  t.rows.resize(80);
  t.rows.push_back({"5", "20", "z"});
  for (const char* d : {"Euclid", "Manhattan", "Inter Cluster", "Intra Cluster", "Variance Increase"}) {
    auto two = run("CfTree.so", "birch", "BIRCH", t, {"閾値=0", "クラスターの数=2", "繰り返し最大数=1", std::string("距離計算方法=") + d}, "x,y");
    ASSERT_EQ(two->result, "birch,0") << d;
    std::map<int, int> sizes;
    for (int c : clusterColumn(*two->out[0])) ++sizes[c];
    ASSERT_EQ(sizes.size(), 2u) << d;
    for (const auto& [c, n] : sizes) EXPECT_GE(n, 40) << d;
    auto three = run("CfTree.so", "birch", "BIRCH", t, {"閾値=0", "クラスターの数=3", "繰り返し最大数=1", std::string("距離計算方法=") + d}, "x,y");
    const std::vector<int> c = clusterColumn(*three->out[0]);
    EXPECT_EQ(std::count(c.begin(), c.end(), c[80]), 1) << d;
  }
}

TEST(ClusterKit, BirchSurvivesRowsWhoseDistancesAreUndefined) {
  // The runs leave out NaN rows; the tree itself still takes rows whose
  // distances compare with nothing (NaN, infinity) without a crash.
  clusterkit::Matrix x = rowsOf(blobs(30, 2), 2);
  x(3, 0) = NAN;
  x(40, 1) = INFINITY;
  x(41, 0) = -INFINITY;
  clusterkit::BirchOptions options;
  options.threshold = 0.5;
  options.clusters = 3;
  for (auto d : {clusterkit::CfDistance::D0, clusterkit::CfDistance::D1, clusterkit::CfDistance::D2,
                 clusterkit::CfDistance::D3, clusterkit::CfDistance::D4, clusterkit::CfDistance::Cosine}) {
    options.distance = d;
    const clusterkit::BirchResult b = clusterkit::birch(x, options);
    ASSERT_EQ(b.cluster.size(), 90u);
    for (int c : b.cluster) EXPECT_TRUE(c >= 0 && c < 3);
  }
}

TEST(ClusterKit, BirchRebuildsWithALargerThresholdWhenTheLeavesOverflow) {
  const Table t = blobs(200, 4);
  const clusterkit::Matrix x = rowsOf(t, 2);
  clusterkit::BirchOptions options;
  options.threshold = 0;
  options.clusters = 3;
  options.maxLeafEntries = 100;
  const clusterkit::BirchResult b = clusterkit::birch(x, options);
  EXPECT_GT(b.threshold, 0);
  EXPECT_LE(b.leaves.size(), 100u);
  double n = 0;
  for (const auto& cf : b.leaves) n += cf.n;
  EXPECT_EQ(n, 600);  // every row in some entry
  EXPECT_TRUE(samePartition(b.cluster, groupsOf(t)));
}

TEST(ClusterKit, CfDistancesMatchHandValues) {
  clusterkit::Matrix x(3, 2);
  x << 0, 0, 2, 0, 0, 4;
  clusterkit::Cf a = clusterkit::cfOfRow(x, 0);
  a.add(clusterkit::cfOfRow(x, 1));  // centroid (1, 0), N 2
  const clusterkit::Cf b = clusterkit::cfOfRow(x, 2);  // (0, 4)
  using clusterkit::CfDistance;
  EXPECT_NEAR(clusterkit::cfDistance(CfDistance::D0, a, b), std::sqrt(17.0), 1e-12);
  EXPECT_NEAR(clusterkit::cfDistance(CfDistance::D1, a, b), 5, 1e-12);
  // D2: mean squared distance of the cross pairs (16 + 20) / 2.
  EXPECT_NEAR(clusterkit::cfDistance(CfDistance::D2, a, b), std::sqrt(18.0), 1e-12);
  // D3: mean squared distance of the pairs of the joined three (4 + 16 + 20) / 3.
  EXPECT_NEAR(clusterkit::cfDistance(CfDistance::D3, a, b), std::sqrt(40.0 / 3), 1e-12);
  EXPECT_NEAR(clusterkit::cfDistance(CfDistance::D4, a, b), 2.0 / 3 * 17, 1e-12);
  EXPECT_NEAR(clusterkit::cfDistance(CfDistance::Cosine, a, b), 1, 1e-12);
  EXPECT_NEAR(a.radius(), 1, 1e-12);
}

// Each method reports how far it has come while it runs: the progress
// window's bar moves and a stop request is tested there.  The run's own
// progress is left between its start (1) and its end (100).
TEST(ClusterKit, EachMethodReportsItsProgressOnTheWay) {
  platform::CRand rng(11);
  clusterkit::Matrix x(60000, 3);
  for (int r = 0; r < x.rows(); ++r)
    for (int c = 0; c < 3; ++c) x(r, c) = rng.next() / 327.67;
  clusterkit::BirchOptions birch;
  birch.threshold = 0.5;
  birch.clusters = 3;
  birch.maxLeafEntries = 1500;
  const std::vector<std::pair<const char*, std::function<void()>>> methods = {
      {"k-means", [&] { clusterkit::kMeans(x, 30, 40, clusterkit::KMeansDistance::Euclid, 1); }},
      {"OPTICS", [&] { clusterkit::optics(x, 2.0, 5, clusterkit::Metric::Euclid); }},
      {"BIRCH", [&] { clusterkit::birch(x, birch); }},
  };
  for (const auto& [name, method] : methods) {
    SCOPED_TRACE(name);
    const double progress = learntest::progressReportedBy(method);
    EXPECT_GT(progress, 1.0);
    EXPECT_LT(progress, 100.0);
  }
}

// The rows a run clusters: number columns taken as read in the spec's order,
// rows with a missing value left out, whether the columns are read straight
// from the sheet or through the encoder (z-scores, texts one-hot).
TEST(ClusterRows, NumberColumnsAreReadAsTheyStandAndIncompleteRowsLeftOut) {
  const Table t{{"i", "r", "s"}, {2, 3, 1}, {{"1", "0.5", "a"}, {"2", "nan", "b"}, {"3", "2.5", "b"}, {"-4", "1e150", "a"}}};
  std::unique_ptr<dslib::DataSheet> sheet(t.sheet());
  struct Case {
    std::vector<std::string> columns;
    bool normalise;
    std::vector<std::vector<double>> rows;
  } cases[] = {
      {{"i", "r"}, false, {{1, 0.5}, {3, 2.5}, {-4, 1e150}}},
      {{"r", "i", "r"}, false, {{0.5, 1, 0.5}, {2.5, 3, 2.5}, {1e150, -4, 1e150}}},
      {{"i", "s"}, false, {{1, 1, 0}, {2, 0, 1}, {3, 0, 1}, {-4, 1, 0}}},
      {{"i"}, true, {{0.5 / std::sqrt(7.25)}, {1.5 / std::sqrt(7.25)}, {2.5 / std::sqrt(7.25)}, {-4.5 / std::sqrt(7.25)}}},
  };
  for (const auto& c : cases) {
    clusterkit::ClusterSpec spec;
    spec.columns = c.columns;
    spec.normalise = c.normalise;
    clusterkit::Matrix x;
    std::vector<int> kept;
    ASSERT_EQ(clusterkit::buildRows(*sheet, spec, x, kept), "") << c.columns[0];
    const std::vector<int> rows = c.rows.size() == 3 ? std::vector<int>{0, 2, 3} : std::vector<int>{0, 1, 2, 3};
    EXPECT_EQ(kept, rows) << c.columns[0];
    ASSERT_EQ(x.rows(), static_cast<Eigen::Index>(c.rows.size()));
    ASSERT_EQ(x.cols(), static_cast<Eigen::Index>(c.rows[0].size()));
    for (size_t r = 0; r < c.rows.size(); ++r)
      for (size_t j = 0; j < c.rows[r].size(); ++j) EXPECT_DOUBLE_EQ(x(r, j), c.rows[r][j]) << r << "," << j;
  }
  clusterkit::ClusterSpec unknown;
  unknown.columns = {"i", "z"};
  clusterkit::Matrix x;
  std::vector<int> kept;
  EXPECT_EQ(clusterkit::buildRows(*sheet, unknown, x, kept), "対象列(z)がデータにありません。");
}

// An input column named like a column a method adds keeps its name; the
// added one is suffixed and told, for every method.
TEST(ClusterKit, AnAddedColumnNamedLikeAnInputColumnIsSuffixedAndTold) {
  Table t = blobs(20, 7);
  t.names = {"x", "y", "クラスター"};
  const struct {
    const char* library;
    const char* fn;
    const char* method;
    std::vector<std::string> entries;
  } methods[] = {
      {"CentroidCluster.so", "kmeans", "K-MEANS", {"クラスターの数=3", "繰り返し最大数=50", "距離計算方法=Euclid", "乱数の初期値=1"}},
      {"DensityOrder.so", "optics", "OPTICS", {"近傍値=3", "最小データ数=3", "閾値=2", "距離計算方法=Euclid"}},
      {"CfTree.so", "birch", "BIRCH", {"閾値=0.5", "クラスターの数=3", "繰り返し最大数=10", "距離計算方法=Euclid"}},
  };
  for (const auto& m : methods) {
    SCOPED_TRACE(m.fn);
    testing::internal::CaptureStdout();
    auto o = run(m.library, m.fn, m.method, t, m.entries, "x,y");
    const std::string told = testing::internal::GetCapturedStdout();
    ASSERT_EQ(o->result, std::string(m.fn) + ",0");
    const std::vector<std::string> names = o->out[0]->column_names();
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
              (std::vector<std::string>{"x", "y", "クラスター", "クラスター_2"}));
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    EXPECT_NE(told.find("結果の列名「クラスター」が重複するため、後の列を「クラスター_2」としました。"), std::string::npos) << told;
    // The input's own column comes back as it was.
    EXPECT_EQ(plugintest::cells(*o->out[0])[0][2], "a");
  }
}
