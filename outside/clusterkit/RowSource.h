#pragma once
// The rows of a matrix as nanoflann's point source (no bounding box given).
#include <cstddef>

#include "outside/clusterkit/ClusterData.h"

namespace clusterkit {

struct RowSource {
  const Matrix& x;
  size_t kdtree_get_point_count() const { return static_cast<size_t>(x.rows()); }
  double kdtree_get_pt(size_t i, size_t dim) const { return x(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(dim)); }
  template <class Box>
  bool kdtree_get_bbox(Box&) const {
    return false;
  }
};

}  // namespace clusterkit
