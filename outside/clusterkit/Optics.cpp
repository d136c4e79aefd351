/*
 * Orders the rows of a matrix by density and cuts that ordering into clusters. The optics function
 * builds one neighbourhood query for the metric and walks outward from each row not yet processed,
 * a queue of seeds leading to the row of least reachability next. extractClusters then reads the
 * finished result once in its order, so several values of eps' can be tried without another
 * neighbour search.
 */
#include "outside/clusterkit/Optics.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <nanoflann.hpp>
#include <queue>

#include "outside/clusterkit/RowSource.h"
#include "outside/learnkit/RunSteps.h"

namespace clusterkit {

namespace {

using Neighbours = std::vector<std::pair<size_t, double>>;  // row, distance
using Query = std::function<void(int row, Neighbours& out)>;

// The rows within eps of a row (the row itself included), by true distance.
template <class Distance>
Query treeQuery(const Matrix& x, double eps, bool squared, std::shared_ptr<void>& keep) {
  using Tree = nanoflann::KDTreeSingleIndexAdaptor<Distance, RowSource, -1, size_t>;
  auto source = std::make_shared<RowSource>(RowSource{x});
  auto tree = std::make_shared<Tree>(static_cast<int>(x.cols()), *source, nanoflann::KDTreeSingleIndexAdaptorParams(10));
  tree->buildIndex();
  // The tree refers to the source, but the query below holds only the tree: keep must live as long
  // as the query, and so must x.
  keep = std::make_shared<std::pair<std::shared_ptr<RowSource>, std::shared_ptr<Tree>>>(source, tree);
  // nanoflann keeps distances strictly below its radius: widen a little and
  // filter by the exact bound.
  const double radius = (squared ? eps * eps : eps) * (1 + 1e-9) + 1e-300;
  return [&x, tree, eps, squared, radius](int row, Neighbours& out) {
    out.clear();
    std::vector<std::pair<size_t, double>> found;
    nanoflann::SearchParams params;
    params.sorted = false;
    tree->radiusSearch(&x(row, 0), radius, found, params);
    for (auto& [i, d] : found) {
      // The L2 adaptor yields squared distances, the L1 adaptor plain ones. With eps 3 a squared 9
      // becomes 3 and stays.
      const double dist = squared ? std::sqrt(d) : d;
      if (dist <= eps) out.emplace_back(i, dist);
    }
  };
}

Query scanQuery(const Matrix& x, double eps, Metric metric) {
  return [&x, eps, metric](int row, Neighbours& out) {
    out.clear();
    for (int i = 0; i < x.rows(); ++i) {
      const double dist = distance(metric, &x(row, 0), &x(i, 0), static_cast<int>(x.cols()));
      if (dist <= eps) out.emplace_back(i, dist);
    }
  };
}

}  // namespace

OpticsResult optics(const Matrix& x, double eps, int minPts, Metric metric) {
  const int n = static_cast<int>(x.rows());
  std::shared_ptr<void> keep;
  Query query = metric == Metric::Euclid      ? treeQuery<nanoflann::L2_Adaptor<double, RowSource>>(x, eps, true, keep)
                : metric == Metric::Manhattan ? treeQuery<nanoflann::L1_Adaptor<double, RowSource>>(x, eps, false, keep)
                                              : scanQuery(x, eps, metric);
  OpticsResult o;
  o.core.assign(n, kUndefined);
  o.reach.assign(n, kUndefined);
  o.order.reserve(n);
  std::vector<char> processed(n, 0);
  Neighbours nb;
  std::vector<double> dists;
  auto coreOf = [&](const Neighbours& list) {
    // Too short a list has no element minPts - 1 to select. Distances 0, 1, 2, 5 with minPts 3
    // give a core distance of 2.
    if (static_cast<int>(list.size()) < minPts || minPts < 1) return kUndefined;
    dists.clear();
    for (const auto& p : list) dists.push_back(p.second);
    std::nth_element(dists.begin(), dists.begin() + (minPts - 1), dists.end());
    return dists[minPts - 1];
  };
  // Seeds by reachability, then row number; stale entries are skipped.
  using Seed = std::pair<double, int>;
  std::priority_queue<Seed, std::vector<Seed>, std::greater<Seed>> seeds;
  auto update = [&](int p, const Neighbours& list) {
    // Needs core[p] set beforehand. With a core distance of 2, a neighbour at 1 gets reachability
    // 2 and one at 3 gets 3. A lowered reach adds a second queue entry, as the queue cannot change
    // the old one.
    for (const auto& [i, d] : list) {
      if (processed[i]) continue;
      const double r = std::max(o.core[p], d);
      if (r < o.reach[i]) {
        o.reach[i] = r;
        seeds.emplace(r, static_cast<int>(i));
      }
    }
  };
  for (int start = 0; start < n; ++start) {
    learnkit::runStep(10, 80, static_cast<long long>(o.order.size()), n);
    if (processed[start]) continue;
    // Marked before update, because the row is in its own neighbourhood and would otherwise become
    // its own seed.
    processed[start] = 1;
    o.order.push_back(start);
    query(start, nb);
    o.core[start] = coreOf(nb);
    // A row that is no core keeps its place in the order but leads to no others.
    if (o.core[start] == kUndefined) continue;
    update(start, nb);
    while (!seeds.empty()) {
      const auto [r, q] = seeds.top();
      seeds.pop();
      if (processed[q] || r > o.reach[q]) continue;
      processed[q] = 1;
      o.order.push_back(q);
      // One walk can take in nearly all rows before the outer loop reports again, so progress is
      // also given at each 1024th row.
      if ((o.order.size() & 1023) == 0) learnkit::runStep(10, 80, static_cast<long long>(o.order.size()), n);
      query(q, nb);
      o.core[q] = coreOf(nb);
      if (o.core[q] != kUndefined) update(q, nb);
    }
  }
  return o;
}

std::vector<int> extractClusters(const OpticsResult& o, double epsPrime) {
  std::vector<int> cluster(o.core.size(), 0);
  int current = 0, next = 0;
  for (int row : o.order) {
    // In order, reaches of infinity, 1, 4, 1 with core distances of 1 and eps' 2 give clusters 1,
    // 1, 2, 2. An infinite eps' would open no cluster at all.
    if (o.reach[row] > epsPrime) {
      // Not density-reachable from the cluster so far: a new cluster when the
      // row is a core row at eps', else noise.
      if (o.core[row] <= epsPrime) {
        current = ++next;
        cluster[row] = current;
      } else {
        cluster[row] = 0;  // the current cluster goes on after its noise
      }
    } else {
      // A border row joins here too, without being a core row itself.
      cluster[row] = current;
    }
  }
  return cluster;
}

}  // namespace clusterkit
