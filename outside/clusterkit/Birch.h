#pragma once
// BIRCH: the rows summarised in a CF-tree (clustering features N, LS, SS;
// leaf entries whose radius stays within the threshold), then the global step
// that merges the leaf entries bottom-up into the wanted number of clusters
// (see mergeCost); each row takes the cluster of its nearest leaf entry.
#include <Eigen/Core>
#include <string>
#include <vector>

#include "outside/clusterkit/ClusterData.h"

namespace clusterkit {

// D0 centroid Euclid, D1 centroid Manhattan, D2 average inter-cluster, D3
// average intra-cluster, D4 variance increase; Cosine between centroids.
enum class CfDistance { D0, D1, D2, D3, D4, Cosine };
bool cfDistanceOf(const std::string& text, CfDistance& out);

struct Cf {
  double n = 0;
  Eigen::VectorXd ls;
  double ss = 0;
  void add(const Cf& o);
  Eigen::VectorXd centroid() const { return ls / n; }
  double radius() const;
};
Cf cfOfRow(const Matrix& x, int row);
double cfDistance(CfDistance m, const Cf& a, const Cf& b);

struct BirchOptions {
  double threshold = 0;
  int clusters = 2;
  CfDistance distance = CfDistance::D0;
  int branching = 50;          // entries of an inner node
  int leafEntries = 50;        // entries of a leaf
  int maxLeafEntries = 4000;   // above this the tree is rebuilt with a larger threshold
};

struct BirchResult {
  std::vector<int> cluster;  // 0-based per row
  std::vector<Cf> leaves;    // the final tree's leaf entries
  double threshold = 0;      // the threshold the tree ended with
  Matrix centres;            // each cluster's centroid
};

// The CF-tree's leaf entries of the rows (the threshold may grow).
std::vector<Cf> buildLeafEntries(const Matrix& x, BirchOptions& options);
// The cost of joining two entries in the global step: the rise of the squared
// error (D4) for "Euclid" and "Variance Increase", the same weight
// n_a n_b / (n_a + n_b) on D1² for "Manhattan", on D2² for "Inter Cluster"
// and on the cosine distance for "Cosine"; for "Intra Cluster" the rise of
// n D3² / 2 from the two entries to the joined one.  Weighted by the entries'
// sizes, a lone outlier joins a group long before two large groups join.
double mergeCost(CfDistance m, const Cf& a, const Cf& b);
// The global step: bottom-up merging of the entries by mergeCost into k
// groups; the entry numbers per group.
std::vector<std::vector<int>> mergeEntries(const std::vector<Cf>& entries, int k, CfDistance m);

BirchResult birch(const Matrix& x, BirchOptions options);

}  // namespace clusterkit
