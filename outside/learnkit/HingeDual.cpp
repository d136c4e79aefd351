#include "outside/learnkit/HingeDual.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

namespace learnkit {
namespace {

// The C library's rand() seeded 1 (its additive generator of 128 bytes of
// state), drawn from a state of its own: no lock is taken per draw and the
// process's own sequence is left as it was.
class LibcRandom {
 public:
  LibcRandom() { ::initstate_r(1, state_, sizeof state_, &data_); }
  int next() {
    int32_t r = 0;
    ::random_r(&data_, &r);
    return r;
  }

 private:
  char state_[128] = {};
  random_data data_{};
};

// The rows with their dual variables: row i's values, then its alpha, its
// squared norm and its side, in one stride.
class RowBlock {
 public:
  explicit RowBlock(const HingeProblem& p) : cols_(p.cols), stride_(p.cols + 3) {
    // 64 bytes over to start the block at a cache line.
    storage_ = std::make_unique<double[]>(static_cast<size_t>(p.rows) * stride_ + 8);
    const auto address = reinterpret_cast<uintptr_t>(storage_.get());
    base_ = storage_.get() + ((64 - address % 64) % 64) / sizeof(double);
    for (int i = 0; i < p.rows; ++i) {
      double* r = row(i);
      double norm = 0;
      for (int c = 0; c < cols_; ++c) {
        r[c] = p.x[static_cast<size_t>(i) * cols_ + c];
        norm += r[c] * r[c];
      }
      r[cols_] = 0;
      r[cols_ + 1] = norm;
      r[cols_ + 2] = p.side[i] > 0 ? 1 : -1;
    }
  }
  double* row(int i) { return base_ + static_cast<size_t>(i) * stride_; }

 private:
  int cols_, stride_;
  std::unique_ptr<double[]> storage_;
  double* base_ = nullptr;
};

// liblinear's own min and max, which differ from the standard ones in the
// sign of a zero they return.
double least(double a, double b) { return a < b ? a : b; }
double most(double a, double b) { return a > b ? a : b; }

}  // namespace

HingeSolution hingeDualDescent(const HingeProblem& p, const std::function<void()>& everyTenPasses) {
  const int l = p.rows, n = p.cols;
  HingeSolution out;
  out.w.assign(n, 0.0);
  if (l == 0) return out;
  RowBlock block(p);
  double* w = out.w.data();
  std::vector<int> index(l);
  for (int i = 0; i < l; ++i) index[i] = i;
  LibcRandom random;
  constexpr double kInf = HUGE_VAL;
  constexpr int kAhead = 6;  // rows of the order fetched ahead of the one worked
  double pgMaxOld = kInf, pgMinOld = -kInf;
  int active = l, pass = 0;
  while (pass < p.maxPasses) {
    double pgMaxNew = -kInf, pgMinNew = kInf;
    for (int i = 0; i < active; ++i) std::swap(index[i], index[i + random.next() % (active - i)]);
    for (int s = 0; s < active; ++s) {
      if (s + kAhead < active) __builtin_prefetch(block.row(index[s + kAhead]));
      double* r = block.row(index[s]);
      double& alpha = r[n];
      const double norm = r[n + 1], side = r[n + 2];
      double dot = 0;
      for (int c = 0; c < n; ++c) dot += w[c] * r[c];
      const double g = side * dot - 1;
      const double upper = side > 0 ? p.cPositive : p.cNegative;
      double pg = 0;
      if (alpha == 0) {
        if (g > pgMaxOld) {  // at the lower bound and staying there: shrunk
          std::swap(index[s], index[--active]);
          --s;
          continue;
        }
        if (g < 0) pg = g;
      } else if (alpha == upper) {
        if (g < pgMinOld) {
          std::swap(index[s], index[--active]);
          --s;
          continue;
        }
        if (g > 0) pg = g;
      } else {
        pg = g;
      }
      pgMaxNew = most(pgMaxNew, pg);
      pgMinNew = least(pgMinNew, pg);
      if (std::fabs(pg) > 1.0e-12) {
        const double old = alpha;
        alpha = least(most(alpha - g / norm, 0.0), upper);
        const double d = (alpha - old) * side;
        for (int c = 0; c < n; ++c) w[c] += d * r[c];
      }
    }
    ++pass;
    if (pass % 10 == 0 && everyTenPasses) everyTenPasses();
    if (pgMaxNew - pgMinNew <= p.tolerance) {
      if (active == l) break;
      // Converged on the rows left: every row again before the end.
      active = l;
      pgMaxOld = kInf;
      pgMinOld = -kInf;
      continue;
    }
    pgMaxOld = pgMaxNew <= 0 ? kInf : pgMaxNew;
    pgMinOld = pgMinNew >= 0 ? -kInf : pgMinNew;
  }
  out.passes = pass;
  return out;
}

}  // namespace learnkit
