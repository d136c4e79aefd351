/*
 * Scores rows by searching a k-d tree built over the training rows, and stores those rows as a
 * text model. The tree is rebuilt from the model on each scoring call and is not saved. The
 * distance is chosen once per call as a template argument, so the search loop has no branch on it.
 * Writer and reader share one fixed field order, and the reader checks class numbers because
 * scoring uses them directly as array indices.
 */
#include "outside/learnkit/Knn.h"
#include "outside/learnkit/RunSteps.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nanoflann.hpp>

namespace learnkit {

namespace {

// The training rows as nanoflann's data source.
struct RowSource {
  // A reference, not a copy: the dataset must outlive the tree that reads through it.
  const Dataset& d;
  size_t kdtree_get_point_count() const { return static_cast<size_t>(d.rows); }
  double kdtree_get_pt(size_t i, size_t dim) const { return d.x[i * d.cols + dim]; }
  template <class Box>
  bool kdtree_get_bbox(Box&) const {
    // False tells nanoflann to compute the bounding box from the points itself.
    return false;
  }
};

template <class Distance>
void score(const KnnModel& m, const Dataset& q, Scores& s) {
  using Tree = nanoflann::KDTreeSingleIndexAdaptor<Distance, RowSource, -1, size_t>;
  RowSource source{m.train};
  Tree tree(m.train.cols, source, nanoflann::KDTreeSingleIndexAdaptorParams(10));
  tree.buildIndex();
  // Keeps k between 1 and the number of training rows: k = 5 with 3 rows searches for 3.
  const size_t k = std::min<size_t>(std::max(1, m.k), m.train.rows);
  const bool isClass = m.header.target.isClass();
  const int K = static_cast<int>(m.header.target.classes.size());
  std::vector<size_t> idx(k);
  std::vector<double> dist(k);
  s = Scores{};
  if (isClass) {
    s.predicted.resize(q.rows);
    s.confidence.resize(q.rows);
    s.perClass.assign(static_cast<size_t>(q.rows) * K, 0.0);
  } else {
    s.value.resize(q.rows);
  }
  for (int r = 0; r < q.rows; ++r) {
    if (r % 1024 == 0) runStep(10, 95, r, q.rows);
    // The search reads as many coordinates as the training set has columns, so the query must be
    // encoded to the same width.
    const size_t found = tree.knnSearch(&q.x[static_cast<size_t>(r) * q.cols], k, idx.data(), dist.data());
    if (isClass) {
      // Points into perClass, so the division below turns the summed weights into shares in place.
      double* votes = &s.perClass[static_cast<size_t>(r) * K];
      double total = 0;
      for (size_t j = 0; j < found; ++j) {
        votes[static_cast<int>(m.train.y[idx[j]])] += m.train.w[idx[j]];
        total += m.train.w[idx[j]];
      }
      // Only a strictly larger vote replaces the best, so a tie goes to the lower class index:
      // neighbours of classes 0, 0, 1 with weights 1, 1, 2 tie at 2 and give class 0 with
      // confidence 0.5.
      int best = 0;
      for (int c = 1; c < K; ++c)
        if (votes[c] > votes[best]) best = c;
      // When all neighbours weigh 0 the votes stay 0, which gives class 0 with confidence 0.
      if (total > 0)
        for (int c = 0; c < K; ++c) votes[c] /= total;
      s.predicted[r] = best;
      s.confidence[r] = votes[best];
    } else {
      double sw = 0, swy = 0, sy = 0;
      for (size_t j = 0; j < found; ++j) {
        sw += m.train.w[idx[j]];
        swy += m.train.w[idx[j]] * m.train.y[idx[j]];
        sy += m.train.y[idx[j]];
      }
      // Values 10 and 20 with weights 1 and 3 give 70 / 4 = 17.5. If the weights sum to 0 the
      // plain mean is used.
      s.value[r] = sw > 0 ? swy / sw : (found ? sy / found : 0.0);
    }
  }
}

}  // namespace

void knnScore(const KnnModel& model, const Dataset& query, Scores& scores) {
  // L2_Adaptor yields squared distances, which rank neighbours as the true ones do; only the
  // ranking is used here.
  if (model.euclid)
    score<nanoflann::L2_Adaptor<double, RowSource>>(model, query, scores);
  else
    score<nanoflann::L1_Adaptor<double, RowSource>>(model, query, scores);
}

bool writeKnnModel(const std::string& path, const KnnModel& m) {
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  writeHeader(out, m.header);
  out << "k\t" << m.k << '\n' << "distance\t" << (m.euclid ? "Euclid" : "Manhattan") << '\n';
  out << "rows\t" << m.train.rows << '\t' << m.train.cols << '\n';
  // One line per row: the encoded values, then the target, then the weight, the order readKnnModel
  // expects.
  for (int r = 0; r < m.train.rows; ++r) {
    for (int c = 0; c < m.train.cols; ++c) out << number(m.train.at(r, c)) << '\t';
    out << number(m.train.y[r]) << '\t' << number(m.train.w[r]) << '\n';
  }
  return static_cast<bool>(out);
}

// On false the model may already be partly filled, so the caller must not use it.
bool readKnnModel(const std::string& path, KnnModel& m) {
  std::ifstream in(path, std::ios::binary);
  if (!in || !readHeader(in, m.header)) return false;
  std::string value, line;
  if (!readField(in, "k", value)) return false;
  m.k = std::atoi(value.c_str());
  if (!readField(in, "distance", value)) return false;
  m.euclid = value == "Euclid";
  if (!readField(in, "rows", value)) return false;
  char* end = nullptr;
  // The field holds two numbers; end marks where the first stopped, and the second is parsed from
  // there.
  m.train.rows = static_cast<int>(std::strtol(value.c_str(), &end, 10));
  m.train.cols = static_cast<int>(std::strtol(end, nullptr, 10));
  if (m.train.rows <= 0 || m.train.cols <= 0 || m.train.cols != m.header.encoder.width()) return false;
  // Row by row: a row count the file has no lines for ends at its last line.
  m.train.x.clear();
  m.train.y.clear();
  m.train.w.clear();
  const bool isClass = m.header.target.isClass();
  const double classes = static_cast<double>(m.header.target.classes.size());
  for (int r = 0; r < m.train.rows; ++r) {
    if (!readLine(in, line)) return false;
    const char* p = line.c_str();
    // strtod moves p past each number, so the target and weight are read from where the columns
    // end.
    for (int c = 0; c < m.train.cols; ++c) m.train.x.push_back(std::strtod(p, const_cast<char**>(&p)));
    const double y = std::strtod(p, const_cast<char**>(&p));
    // A class target's value is the number of one of its classes.
    if (isClass && !(y >= 0 && y < classes && y == std::floor(y))) return false;
    m.train.y.push_back(y);
    m.train.w.push_back(std::strtod(p, const_cast<char**>(&p)));
  }
  return true;
}

}  // namespace learnkit
