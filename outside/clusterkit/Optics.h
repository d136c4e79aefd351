#pragma once
// OPTICS: the cluster ordering of the rows with their core and reachability
// distances (radius ε, MinPts), and the DBSCAN-wise extraction of clusters at
// ε' ≤ ε.  Neighbourhoods come from nanoflann's radius queries for "Euclid"
// and "Manhattan", from a full scan for "Cosine".
#include <limits>
#include <vector>

#include "outside/clusterkit/ClusterData.h"

namespace clusterkit {

inline constexpr double kUndefined = std::numeric_limits<double>::infinity();

struct OpticsResult {
  std::vector<int> order;         // row numbers in cluster order
  std::vector<double> core;       // per row; kUndefined for a row that is no core
  std::vector<double> reach;      // per row; kUndefined when never reached
};

// The ordering; minPts counts the row itself.
OpticsResult optics(const Matrix& x, double eps, int minPts, Metric metric);
// Clusters 1.. per row in the ordering's sense, 0 = noise.
std::vector<int> extractClusters(const OpticsResult& o, double epsPrime);

}  // namespace clusterkit
