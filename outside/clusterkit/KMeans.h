#pragma once
// k-means by Lloyd passes from k rows drawn by the platform generator.
// "Euclid" moves each centre to its rows' mean, "Manhattan" to their
// per-column median, "Cosine" to their mean scaled to unit length (rows
// compared by one minus the cosine), "Dynamic" measures each row against a
// cluster by the cluster's own per-column spread (see README.md).
#include <cstdint>
#include <string>
#include <vector>

#include "outside/clusterkit/ClusterData.h"

namespace clusterkit {

enum class KMeansDistance { Euclid, Manhattan, Cosine, Dynamic };
// The measure of a "距離計算方法" text; false for an unknown one.
bool kmeansDistanceOf(const std::string& text, KMeansDistance& out);

struct KMeansResult {
  std::vector<int> cluster;  // 0-based per row
  Matrix centres;            // k x d
  int passes = 0;
  bool converged = false;
};

// The k distinct starting rows that kMeans draws from n rows with the seed
// (no row numbers given).
std::vector<int> kmeansStartRows(int n, int k, uint32_t seed);

// k clusters of the rows (k at most the row count).  The starting rows are
// drawn among `sheetRows` sheet rows, x's row i being sheet row rowNumbers[i]
// (ascending; none: x's own rows), and a sheet row not in x is drawn again:
// rows left out of x do not change which of the others start the clusters.
KMeansResult kMeans(const Matrix& x, int k, int maxPasses, KMeansDistance distance, uint32_t seed,
                    const std::vector<int>& rowNumbers = {}, int sheetRows = 0);

// The within-cluster sum of squared Euclidean distances to each cluster's mean.
double withinSumOfSquares(const Matrix& x, const std::vector<int>& cluster);

}  // namespace clusterkit
