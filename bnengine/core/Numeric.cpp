/*
 * Arithmetic on vectors and matrices for the inference code: element-wise combinations,
 * normalising, matrix-vector products and a random draw. The normalising functions work in place,
 * while the products and transpose return new objects. Loops over two vectors take their length
 * from the first, or from the matrix columns, and check no sizes, so the caller must pass matching
 * ones.
 */
#include "bnengine/core/Numeric.h"

#include <cfloat>
#include <cmath>

#include "platform/CRand.h"

namespace bn {

Vector elementProduct(const Vector& a, const Vector& b) {
  Vector c(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) c[i] = a[i] * b[i];
  return c;
}

Vector weightedSum(double s, const Vector& a, double t, const Vector& b) {
  Vector c(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) c[i] = s * a[i] + t * b[i];
  return c;
}

void normalizeVector(Vector& v) {
  double sum = 0.0;
  for (double x : v) sum += x;
  // Written as a negated comparison so that a NaN sum also ends in the uniform vector.
  if (!(sum > 0.0)) {
    v.fill(1.0 / static_cast<double>(v.size()));
    return;
  }
  for (double& x : v) x /= sum;
}

Vector& normalizeWeights(Vector& v) {
  double sum = 0.0;
  for (double x : v) sum += x;
  if (sum > 0.0)
    for (double& x : v) x /= sum;
  return v;
}

void normalizeColumns(Matrix& m) {
  const std::size_t rows = m.rows(), cols = m.columns();
  for (std::size_t j = 0; j < cols; ++j) {
    double sum = 0.0;
    for (std::size_t i = 0; i < rows; ++i) sum += m(i, j);
    if (!(sum > 0.0)) {
      for (std::size_t i = 0; i < rows; ++i) m(i, j) = 1.0 / static_cast<double>(rows);
    } else {
      for (std::size_t i = 0; i < rows; ++i) m(i, j) /= sum;
    }
  }
}

Vector product(const Matrix& m, const Vector& v) {
  const std::size_t rows = m.rows(), cols = m.columns();
  Vector w(rows);
  for (std::size_t i = 0; i < rows; ++i) {
    const double* r = m.row(i);
    double sum = 0.0;
    for (std::size_t j = 0; j < cols; ++j) sum += r[j] * v[j];
    w[i] = sum;
  }
  return w;
}

Vector maxProduct(const Matrix& m, const Vector& v) {
  const std::size_t rows = m.rows(), cols = m.columns();
  Vector w(rows);
  for (std::size_t i = 0; i < rows; ++i) {
    const double* r = m.row(i);
    // Starts at the lowest finite double, not 0, so that a row of only negative products still
    // gives its true maximum.
    double best = -DBL_MAX;
    for (std::size_t j = 0; j < cols; ++j) {
      double x = r[j] * v[j];
      if (best < x) best = x;
    }
    w[i] = best;
  }
  return w;
}

Matrix transpose(const Matrix& m) {
  Matrix t(m.columns(), m.rows());
  for (std::size_t i = 0; i < m.rows(); ++i)
    for (std::size_t j = 0; j < m.columns(); ++j) t(j, i) = m(i, j);
  return t;
}

double maxAbsDifference(const Vector& a, const Vector& b) {
  double best = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    double d = std::fabs(a[i] - b[i]);
    if (d > best) best = d;
  }
  return best;
}

std::size_t argMax(const Vector& v) {
  double best = 0.0;
  std::size_t index = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    // The strict comparison keeps the first of equal maxima.
    if (v[i] > best) {
      best = v[i];
      index = i;
    }
  }
  return index;
}

// Walks the cumulative sum until u falls in an index's half-open interval. With p = {0.25, 0,
// 0.75} and u = 0.5, index 0 covers [0, 0.25), index 1 is skipped, and index 2 covers [0.25, 1),
// so 2 is returned.
int drawIndex(std::span<const double> p) {
  const double u = platform::crtRand() / 32767.0;
  double cumulative = 0.0;
  int lastPositive = -1;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] > 0.0) {
      if (cumulative <= u && u < cumulative + p[i]) return static_cast<int>(i);
      lastPositive = static_cast<int>(i);
    }
    cumulative += p[i];
  }
  // u beyond the cumulative sum (rounding, or u = 1.0): the last index that
  // can be drawn at all.
  return lastPositive;
}

}  // namespace bn
