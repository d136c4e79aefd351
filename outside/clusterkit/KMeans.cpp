#include "outside/clusterkit/KMeans.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ParallelLoop.h"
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

// The nearest of k centres (row-major, k x d) for each of m rows given
// column by column (column c at columns + c * stride): best gets the first
// centre of the least squared distance, its columns' squares added in
// column order, and second the least squared distance to any other centre.
// Plain loops over the rows, which the compiler vectorises; a row width up
// to eight is a constant, so that a row's distance to a centre stays in
// registers.
template <int D>
__attribute__((always_inline)) inline void nearestOf(const double* columns, int stride, int m, int d,
                                                     const double* centres, int k, double* cost, double* bestCost,
                                                     double* second, int* best) {
  if constexpr (D > 0) {
    for (int j = 0; j < k; ++j) {
      double centre[D];
      for (int c = 0; c < D; ++c) centre[c] = centres[j * D + c];
      for (int i = 0; i < m; ++i) {
        double sum = 0;
        for (int c = 0; c < D; ++c) {
          const double diff = columns[c * stride + i] - centre[c];
          sum += diff * diff;
        }
        const bool nearer = sum < bestCost[i];
        second[i] = nearer ? bestCost[i] : std::min(second[i], sum);
        bestCost[i] = nearer ? sum : bestCost[i];
        best[i] = nearer ? j : best[i];
      }
    }
  } else {
    for (int j = 0; j < k; ++j) {
      for (int i = 0; i < m; ++i) cost[i] = 0;
      for (int c = 0; c < d; ++c) {
        const double centre = centres[j * d + c];
        const double* column = columns + static_cast<size_t>(c) * stride;
        for (int i = 0; i < m; ++i) {
          const double diff = column[i] - centre;
          cost[i] += diff * diff;
        }
      }
      for (int i = 0; i < m; ++i) {
        const bool nearer = cost[i] < bestCost[i];
        second[i] = nearer ? bestCost[i] : std::min(second[i], cost[i]);
        bestCost[i] = nearer ? cost[i] : bestCost[i];
        best[i] = nearer ? j : best[i];
      }
    }
  }
}

// Built for AVX2 beside the baseline and chosen when the processor has it.
__attribute__((target_clones("avx2", "default"))) void nearestCentres(const double* columns, int stride, int m,
                                                                      int d, const double* centres, int k,
                                                                      double* cost, double* bestCost,
                                                                      double* second, int* best) {
  for (int i = 0; i < m; ++i)
    bestCost[i] = second[i] = std::numeric_limits<double>::infinity(), best[i] = 0;
  switch (d) {
    case 1: return nearestOf<1>(columns, stride, m, d, centres, k, cost, bestCost, second, best);
    case 2: return nearestOf<2>(columns, stride, m, d, centres, k, cost, bestCost, second, best);
    case 3: return nearestOf<3>(columns, stride, m, d, centres, k, cost, bestCost, second, best);
    case 4: return nearestOf<4>(columns, stride, m, d, centres, k, cost, bestCost, second, best);
    case 5: return nearestOf<5>(columns, stride, m, d, centres, k, cost, bestCost, second, best);
    case 6: return nearestOf<6>(columns, stride, m, d, centres, k, cost, bestCost, second, best);
    case 7: return nearestOf<7>(columns, stride, m, d, centres, k, cost, bestCost, second, best);
    case 8: return nearestOf<8>(columns, stride, m, d, centres, k, cost, bestCost, second, best);
    default: return nearestOf<0>(columns, stride, m, d, centres, k, cost, bestCost, second, best);
  }
}

// Distance bounds kept a little wide, so that a rounding in their upkeep
// never lets a row keep a centre that Lloyd's own comparison of computed
// squared distances would leave: a row keeps its centre only when the bound
// of its own distance is below every other centre's by a relative margin
// far above the rounding of a squared distance.
constexpr double kBoundWiden = 1e-12, kKeepMargin = 1e-9;
double upperOf(double distance) { return distance * (1 + kBoundWiden); }
double lowerOf(double distance) { return distance > 0 ? distance * (1 - kBoundWiden) : distance; }

// Lloyd passes with squared Euclidean distances, each row's assignment
// skipped while Hamerly's bounds show it cannot change: an upper bound of the
// distance to the row's centre, a lower bound of the distance to every other
// centre, moved each pass by how far the centres moved, and half the gap of
// the row's centre to its nearest other centre.  A row whose bounds do not
// settle it has its distances to all centres computed as Lloyd's pass
// computes them, so the clusters and centres are Lloyd's own.  Each block of
// such rows is copied column by column into a small buffer, so that the
// distances of the block's rows to one centre are a loop over contiguous
// values that the compiler vectorises; the block's sums per cluster are
// taken in row order beside it, and the centres are the block sums added in
// block order, so the result does not depend on how many threads share the
// blocks.
void euclidPasses(const Matrix& x, int passes, KMeansResult& res) {
  const int n = static_cast<int>(x.rows()), d = static_cast<int>(x.cols()), k = static_cast<int>(res.centres.rows());
  const int blocks = platform::rowBlockCount(n);
  std::vector<double> blockSums(static_cast<size_t>(blocks) * k * d);
  std::vector<int64_t> blockCounts(static_cast<size_t>(blocks) * k);
  std::vector<char> blockChanged(blocks);
  std::vector<double> upper(n), lower(n);
  // Per centre: how far it moved in the last update, the farthest move of
  // the others, and half its distance to the nearest other centre.
  std::vector<double> moved(k, 0.0), othersMoved(k, 0.0), halfGap(k, 0.0);
  const auto centreDistance = [&](const double* a, const double* b) {
    double sum = 0;
    for (int c = 0; c < d; ++c) sum += (a[c] - b[c]) * (a[c] - b[c]);
    return std::sqrt(sum);
  };
  for (int pass = 0; pass < passes; ++pass) {
    std::fill(blockChanged.begin(), blockChanged.end(), 0);
    // Centres that are not all finite leave every bound in doubt.
    const bool bounded = pass > 0 && res.centres.allFinite();
    for (int j = 0; j < k; ++j) {
      double gap = std::numeric_limits<double>::infinity();
      for (int o = 0; o < k; ++o)
        if (o != j) gap = std::min(gap, centreDistance(&res.centres(j, 0), &res.centres(o, 0)));
      halfGap[j] = lowerOf(gap / 2);
    }
    platform::forEachRowBlock(n, [&](int b, int from, int to) {
      learnkit::runStep(10, 90, static_cast<long long>(pass) * n + from, static_cast<long long>(passes) * n);
      constexpr int kChunk = 256;
      std::vector<double> columns(static_cast<size_t>(kChunk) * d);
      double cost[kChunk], bestCost[kChunk], second[kChunk];
      int best[kChunk], rowOf[kChunk];
      double* sums = &blockSums[static_cast<size_t>(b) * k * d];
      int64_t* counts = &blockCounts[static_cast<size_t>(b) * k];
      std::fill(sums, sums + static_cast<size_t>(k) * d, 0.0);
      std::fill(counts, counts + k, 0);
      for (int first = from; first < to; first += kChunk) {
        const int end = std::min(first + kChunk, to);
        // The rows whose bounds leave their centre in doubt.
        int m = 0;
        for (int r = first; r < end; ++r) {
          if (bounded) {
            const int j = res.cluster[r];
            upper[r] = upperOf(upper[r] + moved[j]);
            lower[r] = lowerOf(lower[r] - othersMoved[j]);
            if (upper[r] * (1 + kKeepMargin) < std::max(lower[r], halfGap[j])) continue;
          }
          for (int c = 0; c < d; ++c) columns[static_cast<size_t>(c) * kChunk + m] = x(r, c);
          rowOf[m++] = r;
        }
        if (m > 0) nearestCentres(columns.data(), kChunk, m, d, &res.centres(0, 0), k, cost, bestCost, second, best);
        for (int i = 0; i < m; ++i) {
          const int r = rowOf[i], j = best[i];
          upper[r] = upperOf(std::sqrt(bestCost[i]));
          lower[r] = lowerOf(std::sqrt(second[i]));
          if (res.cluster[r] != j) res.cluster[r] = j, blockChanged[b] = 1;
        }
        for (int r = first; r < end; ++r) {
          const int j = res.cluster[r];
          double* sum = sums + static_cast<size_t>(j) * d;
          for (int c = 0; c < d; ++c) sum[c] += x(r, c);
          ++counts[j];
        }
      }
    });
    res.passes = pass + 1;
    if (pass > 0 && std::find(blockChanged.begin(), blockChanged.end(), 1) == blockChanged.end()) {
      res.converged = true;
      return;
    }
    // New centres; a cluster left without rows keeps its centre.
    Matrix sums = Matrix::Zero(k, d);
    std::vector<int64_t> count(k, 0);
    for (int b = 0; b < blocks; ++b)
      for (int j = 0; j < k; ++j) {
        count[j] += blockCounts[static_cast<size_t>(b) * k + j];
        for (int c = 0; c < d; ++c) sums(j, c) += blockSums[(static_cast<size_t>(b) * k + j) * d + c];
      }
    const Matrix old = res.centres;
    for (int j = 0; j < k; ++j)
      if (count[j] > 0) res.centres.row(j) = sums.row(j) / static_cast<double>(count[j]);
    for (int j = 0; j < k; ++j) moved[j] = upperOf(centreDistance(&old(j, 0), &res.centres(j, 0)));
    if (!old.allFinite()) std::fill(moved.begin(), moved.end(), std::numeric_limits<double>::infinity());
    for (int j = 0; j < k; ++j) {
      othersMoved[j] = 0;
      for (int o = 0; o < k; ++o)
        if (o != j) othersMoved[j] = std::max(othersMoved[j], moved[o]);
    }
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
  const int passes = std::max(1, maxPasses);
  if (distance == KMeansDistance::Euclid) {
    euclidPasses(x, passes, res);
    return res;
  }
  // Dynamic: each cluster's per-column variance, none before the first pass.
  Matrix variance;
  Eigen::RowVectorXd overall, floor;
  if (distance == KMeansDistance::Dynamic) {
    overall = ((x.rowwise() - x.colwise().mean()).array().square().colwise().sum() / std::max(1, n)).matrix();
    floor = (overall.array() * 1e-6).max(1e-12).matrix();
  }
  for (int pass = 0; pass < passes; ++pass) {
    // Each row's nearest centre, blocks of rows on several threads.
    std::vector<char> blockChanged(platform::rowBlockCount(n), 0);
    platform::forEachRowBlock(n, [&](int b, int from, int to) {
      // each pass a share of the run; the last passes seldom come
      learnkit::runStep(10, 90, static_cast<long long>(pass) * n + from, static_cast<long long>(passes) * n);
      for (int r = from; r < to; ++r) {
        int best = 0;
        double bestCost = std::numeric_limits<double>::infinity();
        for (int j = 0; j < k; ++j) {
          double cost = 0;
          switch (distance) {
            case KMeansDistance::Euclid: break;  // taken by euclidPasses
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
    if (distance == KMeansDistance::Cosine) {
      Matrix sums = Matrix::Zero(k, d);
      std::vector<int> count(k, 0);
      for (int r = 0; r < n; ++r) sums.row(res.cluster[r]) += x.row(r), ++count[res.cluster[r]];
      for (int j = 0; j < k; ++j) {
        if (count[j] == 0) continue;
        res.centres.row(j) = sums.row(j) / static_cast<double>(count[j]);
        if (res.centres.row(j).norm() > 0) res.centres.row(j).normalize();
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
