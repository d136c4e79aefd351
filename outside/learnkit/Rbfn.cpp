/*
 * Clusters rows into centres, gives each centre a width, and turns rows into one Gaussian
 * activation per centre. The order matters: the centres from kMeans go into the model along with
 * units and dims, then rbfnWidths derives the widths, and only then can rbfnFeatures divide by
 * them. Saving and loading carry the centres, widths and output network together, since the
 * network's inputs are those activations.
 */
#include "outside/learnkit/Rbfn.h"
#include "platform/ParallelLoop.h"
#include "outside/learnkit/RunSteps.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include "platform/CRand.h"

namespace learnkit {

namespace {

double squared(const double* a, const double* b, int d) {
  double s = 0;
  for (int i = 0; i < d; ++i) s += (a[i] - b[i]) * (a[i] - b[i]);
  return s;
}

}  // namespace

// The rounded square root of the row count, held to 2..30 but never above the rows: 100 rows give
// 10, 2000 give 30 (from 45), and 1 row gives 1.
int rbfnUnitCount(int rows) {
  const int k = static_cast<int>(std::lround(std::sqrt(static_cast<double>(std::max(rows, 0)))));
  return std::min(rows, std::clamp(k, 2, 30));
}

// Returns min(k, rows) centres, so the caller must take the count from the result's size when rows
// are few.
std::vector<double> kMeans(const Dataset& data, int k, int maxIter, uint32_t seed) {
  const int d = data.cols, n = data.rows;
  k = std::min(k, n);
  // k distinct starting rows: a partial shuffle driven by the generator.
  platform::CRand rng(seed);
  std::vector<int> order(n);
  for (int i = 0; i < n; ++i) order[i] = i;
  for (int i = 0; i < k; ++i) {
    // The remainder picks among positions i..n-1 only, so no row is drawn twice; k <= n keeps the
    // divisor at least 1.
    const int64_t draw = (static_cast<int64_t>(rng.next()) << 15) | rng.next();
    std::swap(order[i], order[i + draw % (n - i)]);
  }
  std::vector<double> c(static_cast<size_t>(k) * d);
  for (int j = 0; j < k; ++j) std::copy_n(&data.x[static_cast<size_t>(order[j]) * d], d, &c[static_cast<size_t>(j) * d]);
  // No centre has index -1, so the first pass marks every row as changed and the centres are
  // averaged at least once.
  std::vector<int> assign(n, -1);
  for (int it = 0; it < std::max(1, maxIter); ++it) {
    runStep(5, 40, it, maxIter);
    // Each row's nearest centre, the rows shared among threads.
    std::vector<char> blockChanged(platform::rowBlockCount(n), 0);
    platform::forEachRowBlock(n, [&](int b, int from, int to) {
      for (int r = from; r < to; ++r) {
        int best = 0;
        double bestD = std::numeric_limits<double>::infinity();
        for (int j = 0; j < k; ++j) {
          const double s = squared(&data.x[static_cast<size_t>(r) * d], &c[static_cast<size_t>(j) * d], d);
          // The strict comparison gives a tie to the lower centre index, which keeps assignments
          // from flipping between equal centres.
          if (s < bestD) bestD = s, best = j;
        }
        // Each block writes only its own rows and its own flag, so the threads need no lock.
        if (assign[r] != best) assign[r] = best, blockChanged[b] = 1;
      }
    });
    const bool changed = std::find(blockChanged.begin(), blockChanged.end(), 1) != blockChanged.end();
    if (!changed) break;
    // Summed on one thread in row order, so rounding does not depend on the thread count.
    std::vector<double> sum(c.size(), 0.0);
    std::vector<int> count(k, 0);
    for (int r = 0; r < n; ++r) {
      ++count[assign[r]];
      for (int i = 0; i < d; ++i) sum[static_cast<size_t>(assign[r]) * d + i] += data.x[static_cast<size_t>(r) * d + i];
    }
    // A centre that no row chose stays where it was, which also avoids dividing by zero.
    for (int j = 0; j < k; ++j)
      if (count[j] > 0)
        for (int i = 0; i < d; ++i) c[static_cast<size_t>(j) * d + i] = sum[static_cast<size_t>(j) * d + i] / count[j];
  }
  return c;
}

// With coefficient 1.2 and one-dimensional centres 0, 0 and 3, the nearest distances 0, 0 and 3
// give widths 0, 0 and 3.6; the two zeros then become 3.6. A lone unit has no neighbour and gets
// the coefficient itself.
void rbfnWidths(RbfnModel& m) {
  m.widths.assign(m.units, 0.0);
  double sum = 0;
  int positive = 0;
  for (int j = 0; j < m.units; ++j) {
    double nearest = std::numeric_limits<double>::infinity();
    for (int l = 0; l < m.units; ++l)
      if (l != j)
        nearest = std::min(nearest, squared(&m.centres[static_cast<size_t>(j) * m.dims],
                                            &m.centres[static_cast<size_t>(l) * m.dims], m.dims));
    m.widths[j] = std::isfinite(nearest) ? m.coefficient * std::sqrt(nearest) : 0.0;
    if (m.widths[j] > 0) sum += m.widths[j], ++positive;
  }
  // Coinciding centres take the mean width (the coefficient when none has one).
  const double fallback = positive ? sum / positive : m.coefficient;
  for (double& w : m.widths)
    if (!(w > 0)) w = fallback;
}

Dataset rbfnFeatures(const RbfnModel& m, const Dataset& data) {
  Dataset f;
  f.rows = data.rows;
  f.cols = m.units;
  f.y = data.y;
  f.w = data.w;
  f.x.resize(static_cast<size_t>(f.rows) * f.cols);
  platform::forEachRowBlock(data.rows, [&](int, int from, int to) {
    for (int r = from; r < to; ++r)
      for (int j = 0; j < m.units; ++j) {
        const double s =
            squared(&data.x[static_cast<size_t>(r) * data.cols], &m.centres[static_cast<size_t>(j) * m.dims], m.dims);
        // A row at a centre gives 1, and one a full width away gives exp(-0.5), about 0.61.
        f.x[static_cast<size_t>(r) * f.cols + j] = std::exp(-s / (2 * m.widths[j] * m.widths[j]));
      }
  });
  return f;
}

// The fields must be written in the order readRbfnModel asks for them.
bool writeRbfnModel(const std::string& path, const RbfnModel& m) {
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  writeHeader(out, m.header);
  out << "units\t" << m.units << '\t' << m.dims << '\n';
  out << "coefficient\t" << number(m.coefficient) << '\n';
  writeNumbers(out, "centres", m.centres);
  writeNumbers(out, "widths", m.widths);
  writeNetwork(out, m.out);
  return static_cast<bool>(out);
}

// On false the model may already be partly overwritten, so it must not be used.
bool readRbfnModel(const std::string& path, RbfnModel& m) {
  std::ifstream in(path, std::ios::binary);
  std::string value;
  if (!in || !readHeader(in, m.header) || !readField(in, "units", value)) return false;
  if (std::sscanf(value.c_str(), "%d\t%d", &m.units, &m.dims) != 2) return false;
  if (!readField(in, "coefficient", value)) return false;
  m.coefficient = std::strtod(value.c_str(), nullptr);
  if (!readNumbers(in, "centres", m.centres) || !readNumbers(in, "widths", m.widths) || !readNetwork(in, m.out))
    return false;
  // rbfnFeatures indexes centres and widths by units and dims without checks, so the sizes must
  // agree here.
  return m.units > 0 && m.dims == m.header.encoder.width() &&
         m.centres.size() == static_cast<size_t>(m.units) * m.dims && m.widths.size() == static_cast<size_t>(m.units) &&
         m.out.inputs == m.units;
}

}  // namespace learnkit
