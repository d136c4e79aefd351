/*
 * Runs K-Means, OPTICS or BIRCH on a data sheet and returns that sheet with result columns added.
 * The three entry points differ only in the function they pass to runWith, which checks the
 * method's own parameters and fills the added columns. runWith does the shared work around it:
 * reading the parameters and rows, spreading results back over the sheet and writing notes.
 * Methods see only complete rows and return one value per such row, with the cluster column first,
 * because the closing note takes its name from that position.
 */
#include "outside/clusterkit/ClusterRun.h"

#include <functional>
#include <string>

#include "outside/clusterkit/Birch.h"
#include "outside/clusterkit/KMeans.h"
#include "outside/clusterkit/Optics.h"
#include "platform/FailureFrames.h"
#include "plugins/dslib/DataSheet.h"

namespace clusterkit {

using learnkit::failure;
using learnkit::RunOutcome;

namespace {

// The frame of every run: the spec, the sheet, the rows; the method gives the
// added columns or the reason it cannot run.
// The method sees the rows of x and, for each, its sheet row (kept) among the
// sheet's rows.
using Method = std::function<std::string(const ClusterSpec& spec, const Matrix& x, const std::vector<int>& kept,
                                         int rows, std::vector<AddedColumn>& out)>;

// Takes ownership of the input sheet. Each stage stops the run with its own result code, and a
// non-empty text from a stage means failure.
RunOutcome runWith(const std::string& parameterFile, std::unique_ptr<dslib::DataSheet> input, const Method& method) {
  ClusterSpec spec;
  std::string why = readClusterSpec(parameterFile, spec);
  if (!why.empty()) return failure(dslib::kResultParameterRead, why);
  // The parameter file has to be read first, since it supplies the input path and the memory
  // budget.
  std::unique_ptr<dslib::DataSheet> sheet = learnkit::inputSheet(std::move(input), spec.inputPath, spec.memoryMB);
  if (!sheet) return failure(dslib::kResultInputRead, platform::frameText<platform::Frame::InputNotRead>());
  Matrix x;
  std::vector<int> kept;
  int infinite = 0;
  // Afterwards row i of x is sheet row kept[i]; the two can differ as soon as one row is left out.
  why = buildRows(*sheet, spec, x, kept, &infinite);
  if (!why.empty()) return failure(dslib::kResultInputRead, why);
  std::vector<AddedColumn> added;
  const int rows = sheet->row_count();
  why = method(spec, x, kept, rows, added);
  if (!why.empty()) return failure(dslib::kResultParameterContent, why);
  // withColumns reads a value for each sheet row, so the shorter columns must be stretched first.
  // With rows 0 and 2 kept out of three, values 5 and 6 become 5, -1, 6 in an integer column.
  for (auto& c : added) c = spreadOver(c, kept, rows);
  RunOutcome o;
  std::vector<std::string> renamed;
  // The raw pointer returned is owned by the outcome from here on; null means the sheet could not
  // be made.
  o.scored.reset(withColumns(*sheet, added, spec.memoryMB, &renamed));
  if (!o.scored) return failure(dslib::kResultOutputWrite, "結果のデータシートを作れません。");
  for (const std::string& line : renamed) learnkit::addNote(o, line);
  // The cluster column under the name it has in the result.
  const std::string clusterName = o.scored->column_name(sheet->column_count());
  // With 100 sheet rows and 97 kept, the note reports 3 rows and the number that marks them in the
  // cluster column.
  if (const int left = rows - static_cast<int>(kept.size()); left > 0)
    learnkit::addNote(o, "対象列に欠損値のある" + std::to_string(left) + "行はクラスタリングから除きました（" +
                             clusterName + " = " + std::to_string(kNotClustered) + "）。" +
                             learnkit::infiniteNote(infinite));
  return o;
}

// The shift turns numbers counted from 0 into numbers counted from 1; a shift of 0 passes labels
// through unchanged.
AddedColumn clusterColumn(const std::vector<int>& cluster, int shift) {
  AddedColumn c{kClusterColumn, dslib::kIntegerColumn, {}};
  c.values.reserve(cluster.size());
  for (int v : cluster) c.values.push_back(v + shift);
  return c;
}

}  // namespace

RunOutcome runKMeans(const std::string& parameterFile, std::unique_ptr<dslib::DataSheet> input) {
  return runWith(parameterFile, std::move(input), [](const ClusterSpec& spec, const Matrix& x, const std::vector<int>& kept, int rows,
                                                   std::vector<AddedColumn>& out) {
    int64_t k = 0, passes = 0;
    KMeansDistance d;
    if (!wholeEntry(spec, "クラスターの数", 2, k)) return std::string("クラスターの数が正しくありません。");
    if (!wholeEntry(spec, "繰り返し最大数", 1, passes)) return std::string("繰り返し最大数が正しくありません。");
    if (!kmeansDistanceOf(spec.distance, d)) return "距離計算方法が正しくありません: " + spec.distance;
    // An automatic seed comes from the clock, so it changes between runs, while a number in the
    // parameter file passes the same seed each time.
    const KMeansResult r = kMeans(x, static_cast<int>(k), static_cast<int>(passes), d, seedEntry(spec), kept, rows);
    out.push_back(clusterColumn(r.cluster, 1));
    return std::string();
  });
}

RunOutcome runOptics(const std::string& parameterFile, std::unique_ptr<dslib::DataSheet> input) {
  return runWith(parameterFile, std::move(input), [](const ClusterSpec& spec, const Matrix& x, const std::vector<int>&, int,
                                                   std::vector<AddedColumn>& out) {
    double eps = 0, epsPrime = 0;
    int64_t minPts = 0;
    if (!numberEntry(spec, "近傍値", eps) || !(eps > 0)) return std::string("近傍値が正しくありません。");
    if (!wholeEntry(spec, "最小データ数", 1, minPts)) return std::string("最小データ数が正しくありません。");
    // The OPTICS ordering describes density only up to the neighbourhood radius, so clusters can
    // be cut from it only at a threshold no larger. A radius of 0.5 with a threshold of 0.6 is
    // refused.
    if (!numberEntry(spec, "閾値", epsPrime) || !(epsPrime > 0) || epsPrime > eps)
      return std::string("閾値が正しくありません。");
    // Starting from Manhattan means the last branch only has to refuse unknown names.
    Metric m = Metric::Manhattan;
    if (spec.distance == "Euclid") m = Metric::Euclid;
    else if (spec.distance == "Cosine") m = Metric::Cosine;
    else if (spec.distance != "Manhattan") return "距離計算方法が正しくありません: " + spec.distance;
    const OpticsResult o = optics(x, eps, static_cast<int>(minPts), m);
    out.push_back(clusterColumn(extractClusters(o, epsPrime), 0));
    AddedColumn order{"順序", dslib::kIntegerColumn, std::vector<double>(o.order.size())};
    // Inverts the visiting order, which lists rows by position, into a position per row counted
    // from 1. The order 2, 0, 1 gives rows 0, 1 and 2 the positions 2, 3 and 1.
    for (size_t i = 0; i < o.order.size(); ++i) order.values[o.order[i]] = static_cast<double>(i + 1);
    // An undefined distance is written as -1.
    auto distances = [](const char* name, const std::vector<double>& v) {
      // Works on a copy, so the marker is replaced in the output column and not in the OPTICS
      // result. Rows left out of the run get NaN later, which keeps them apart from the -1 of an
      // undefined distance.
      AddedColumn c{name, dslib::kRealColumn, v};
      for (double& d : c.values)
        if (d == kUndefined) d = -1;
      return c;
    };
    out.push_back(order);
    out.push_back(distances("コア距離", o.core));
    out.push_back(distances("到達距離", o.reach));
    return std::string();
  });
}

RunOutcome runBirch(const std::string& parameterFile, std::unique_ptr<dslib::DataSheet> input) {
  return runWith(parameterFile, std::move(input), [](const ClusterSpec& spec, const Matrix& x, const std::vector<int>&, int,
                                                   std::vector<AddedColumn>& out) {
    BirchOptions o;
    int64_t k = 0, passes = 0;
    // Zero is accepted here, unlike in OPTICS: the tree then merges only where the radius computes
    // to exactly 0, and it can still raise the threshold if entries become too many.
    if (!numberEntry(spec, "閾値", o.threshold) || o.threshold < 0) return std::string("閾値が正しくありません。");
    if (!wholeEntry(spec, "クラスターの数", 2, k)) return std::string("クラスターの数が正しくありません。");
    // Checked as the dialog writes it; the method ends with its global step and makes no passes.
    if (!wholeEntry(spec, "繰り返し最大数", 1, passes)) return std::string("繰り返し最大数が正しくありません。");
    if (!cfDistanceOf(spec.distance, o.distance)) return "距離計算方法が正しくありません: " + spec.distance;
    o.clusters = static_cast<int>(k);
    // Only the cluster numbers are used; the leaf entries, centres and final threshold are
    // dropped. There can be fewer clusters than asked for when the tree ends with fewer leaf
    // entries.
    out.push_back(clusterColumn(birch(x, o).cluster, 1));
    return std::string();
  });
}

}  // namespace clusterkit
