#include "outside/clusterkit/KMeans.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "outside/learnkit/RowBlocks.h"
#include "outside/learnkit/RunSteps.h"
#include "platform/CRand.h"

namespace clusterkit {

bool kmeansDistanceOf(const std::string& text, KMeansDistance& out) {
  static const std::pair<const char*, KMeansDistance> names[] = {{"Euclid", KMeansDistance::Euclid},
                                                                 {"Manhattan", KMeansDistance::Manhattan},
                                                                 {"Cosine", KMeansDistance::Cosine},
                                                                 {"Dynamic", KMeansDistance::Dynamic}};
  for (const auto& [name, d] : names)
    if (text == name) return out = d, true;
  return false;
}

namespace {

// k distinct rows of n drawn by the generator (30-bit draws) among the sheet
// rows, each a row number of rowNumbers or, without them, of n.
std::vector<int> drawRows(int n, int k, uint32_t seed, const std::vector<int>& rowNumbers, int sheetRows) {
  const bool placed = !rowNumbers.empty();
  const int range = placed ? std::max(sheetRows, rowNumbers.back() + 1) : n;
  std::vector<int> rowAt(placed ? range : 0, -1);
  for (int i = 0; placed && i < n; ++i) rowAt[rowNumbers[i]] = i;
  platform::CRand rng(seed);
  std::vector<int> picked;
  std::vector<char> taken(n, 0);
  while (static_cast<int>(picked.size()) < k) {
    const int64_t draw = (static_cast<int64_t>(rng.next()) << 15) | rng.next();
    const int r = placed ? rowAt[draw % range] : static_cast<int>(draw % n);
    if (r >= 0 && !taken[r]) taken[r] = 1, picked.push_back(r);
  }
  return picked;
}

// The per-column median of the cluster's rows.
void medianCentre(const Matrix& x, const std::vector<int>& rows, double* centre) {
  std::vector<double> v(rows.size());
  for (int c = 0; c < x.cols(); ++c) {
    for (size_t i = 0; i < rows.size(); ++i) v[i] = x(rows[i], c);
    auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    double m = *mid;
    if (v.size() % 2 == 0) m = (m + *std::max_element(v.begin(), mid)) / 2;
    centre[c] = m;
  }
}

}  // namespace

std::vector<int> kmeansStartRows(int n, int k, uint32_t seed) {
  return drawRows(n, std::max(1, std::min(k, n)), seed, {}, 0);
}

KMeansResult kMeans(const Matrix& x, int k, int maxPasses, KMeansDistance distance, uint32_t seed,
                    const std::vector<int>& rowNumbers, int sheetRows) {
  const int n = static_cast<int>(x.rows()), d = static_cast<int>(x.cols());
  k = std::max(1, std::min(k, n));
  KMeansResult res;
  res.centres.resize(k, d);
  const std::vector<int> start =
      drawRows(n, k, seed, static_cast<int>(rowNumbers.size()) == n ? rowNumbers : std::vector<int>(), sheetRows);
  for (int j = 0; j < k; ++j) res.centres.row(j) = x.row(start[j]);
  if (distance == KMeansDistance::Cosine)
    for (int j = 0; j < k; ++j)
      if (res.centres.row(j).norm() > 0) res.centres.row(j).normalize();
  res.cluster.assign(n, -1);
  // Dynamic: each cluster's per-column variance, none before the first pass.
  Matrix variance;
  const Eigen::RowVectorXd overall =
      ((x.rowwise() - x.colwise().mean()).array().square().colwise().sum() / std::max(1, n)).matrix();
  const Eigen::RowVectorXd floor = (overall.array() * 1e-6).max(1e-12).matrix();
  const int passes = std::max(1, maxPasses);
  for (int pass = 0; pass < passes; ++pass) {
    // Each row's nearest centre, blocks of rows on several threads.
    std::vector<char> blockChanged(learnkit::rowBlockCount(n), 0);
    learnkit::forEachRowBlock(n, [&](int b, int from, int to) {
      // each pass a share of the run; the last passes seldom come
      learnkit::runStep(10, 90, static_cast<long long>(pass) * n + from, static_cast<long long>(passes) * n);
      for (int r = from; r < to; ++r) {
        int best = 0;
        double bestCost = std::numeric_limits<double>::infinity();
        for (int j = 0; j < k; ++j) {
          double cost = 0;
          switch (distance) {
            case KMeansDistance::Euclid: cost = (x.row(r) - res.centres.row(j)).squaredNorm(); break;
            case KMeansDistance::Manhattan: cost = (x.row(r) - res.centres.row(j)).lpNorm<1>(); break;
            case KMeansDistance::Cosine:
              cost = clusterkit::distance(Metric::Cosine, &x(r, 0), &res.centres(j, 0), d);
              break;
            case KMeansDistance::Dynamic:
              if (variance.rows() == 0)
                cost = (x.row(r) - res.centres.row(j)).squaredNorm();
              else
                cost = ((x.row(r) - res.centres.row(j)).array().square() / variance.row(j).array() +
                        variance.row(j).array().log())
                           .sum();
              break;
          }
          if (cost < bestCost) bestCost = cost, best = j;
        }
        if (res.cluster[r] != best) res.cluster[r] = best, blockChanged[b] = 1;
      }
    });
    const bool changed = std::find(blockChanged.begin(), blockChanged.end(), 1) != blockChanged.end();
    res.passes = pass + 1;
    if (!changed && pass > 0) {
      res.converged = true;
      break;
    }
    // New centres; a cluster left without rows keeps its centre.  The means
    // add their rows in row order.
    if (distance == KMeansDistance::Euclid || distance == KMeansDistance::Cosine) {
      Matrix sums = Matrix::Zero(k, d);
      std::vector<int> count(k, 0);
      for (int r = 0; r < n; ++r) sums.row(res.cluster[r]) += x.row(r), ++count[res.cluster[r]];
      for (int j = 0; j < k; ++j) {
        if (count[j] == 0) continue;
        res.centres.row(j) = sums.row(j) / static_cast<double>(count[j]);
        if (distance == KMeansDistance::Cosine && res.centres.row(j).norm() > 0) res.centres.row(j).normalize();
      }
      continue;
    }
    std::vector<std::vector<int>> members(k);
    for (int r = 0; r < n; ++r) members[res.cluster[r]].push_back(r);
    if (distance == KMeansDistance::Dynamic) variance = Matrix::Zero(k, d);
    for (int j = 0; j < k; ++j) {
      if (members[j].empty()) {
        if (distance == KMeansDistance::Dynamic) variance.row(j) = overall.cwiseMax(floor);
        continue;
      }
      if (distance == KMeansDistance::Manhattan) {
        medianCentre(x, members[j], &res.centres(j, 0));
        continue;
      }
      Eigen::RowVectorXd sum = Eigen::RowVectorXd::Zero(d);
      for (int r : members[j]) sum += x.row(r);
      res.centres.row(j) = sum / static_cast<double>(members[j].size());
      if (distance == KMeansDistance::Cosine && res.centres.row(j).norm() > 0) res.centres.row(j).normalize();
      if (distance == KMeansDistance::Dynamic) {
        Eigen::RowVectorXd ss = Eigen::RowVectorXd::Zero(d);
        for (int r : members[j]) ss += (x.row(r) - res.centres.row(j)).array().square().matrix();
        variance.row(j) = (ss / static_cast<double>(members[j].size())).cwiseMax(floor);
      }
    }
  }
  return res;
}

double withinSumOfSquares(const Matrix& x, const std::vector<int>& cluster) {
  int k = 0;
  for (int c : cluster) k = std::max(k, c + 1);
  Matrix sum = Matrix::Zero(k, x.cols());
  std::vector<int> count(k, 0);
  for (int r = 0; r < x.rows(); ++r)
    if (cluster[r] >= 0) sum.row(cluster[r]) += x.row(r), ++count[cluster[r]];
  double w = 0;
  for (int r = 0; r < x.rows(); ++r)
    if (cluster[r] >= 0) w += (x.row(r) - sum.row(cluster[r]) / count[cluster[r]]).squaredNorm();
  return w;
}

}  // namespace clusterkit
