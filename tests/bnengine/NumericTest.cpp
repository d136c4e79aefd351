/*
 * Checks the vector and matrix helpers and the random index draw, mostly on inputs small enough to
 * work out by hand. The focus is on edge cases: totals that cannot be divided by, empty operands,
 * unequal lengths and ties. The draw tests seed the run-time generator just before drawing, since
 * its state is shared between calls.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "bnengine/core/Numeric.h"
#include "platform/CRand.h"

using namespace bn;

TEST(VectorTest, ConstructResizeFill) {
  EXPECT_EQ(Vector(3), (Vector{0, 0, 0}));
  Vector v{1, 2, 3};
  v.resize(5, true);
  EXPECT_EQ(v, (Vector{1, 2, 3, 0, 0}));
  v.resize(2, true);
  EXPECT_EQ(v, (Vector{1, 2}));
  // Resizing to the current size leaves the values alone even when keeping them is not requested.
  v.resize(2, false);
  EXPECT_EQ(v, (Vector{1, 2}));
  v.fill(7);
  EXPECT_EQ(v, (Vector{7, 7}));
  Vector copy = v;
  copy[0] = 1;
  EXPECT_EQ(v[0], 7);
}

TEST(VectorTest, NormalizeVectorAndWeights) {
  // The two functions differ when the total is not positive: normalizeVector falls back to equal
  // shares, normalizeWeights leaves the input as it is. For {-1, 0.5} the total is -0.5; {1, 3} is
  // divided by 4 in both.
  struct Case { Vector in, vec, weights; };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {{0, 0}, {0.5, 0.5}, {0, 0}},
      {{-1, 0.5}, {0.5, 0.5}, {-1, 0.5}},
      {{-1, 1}, {0.5, 0.5}, {-1, 1}},
      {{1, 3}, {0.25, 0.75}, {0.25, 0.75}},
  };
  for (const auto& c : cases) {
    Vector a = c.in, b = c.in;
    normalizeVector(a);
    EXPECT_EQ(a, c.vec);
    EXPECT_EQ(normalizeWeights(b), c.weights);
  }
  Vector withNan{1, nan};
  normalizeVector(withNan);
  EXPECT_EQ(withNan, (Vector{0.5, 0.5}));
}

TEST(MatrixTest, ProductsTransposeAndColumns) {
  Matrix m(2, 2);
  m(0, 0) = 0.9; m(0, 1) = 0.1; m(1, 0) = 0.2; m(1, 1) = 0.8;
  Vector half{0.5, 0.5};
  // Takes the largest term of each row where product would add them: max(0.45, 0.05) = 0.45 and
  // max(0.1, 0.4) = 0.4.
  Vector mp = maxProduct(m, half);
  EXPECT_DOUBLE_EQ(mp[0], 0.45);
  EXPECT_DOUBLE_EQ(mp[1], 0.4);
  Vector p = product(m, half);
  EXPECT_DOUBLE_EQ(p[0], 0.5);
  EXPECT_DOUBLE_EQ(p[1], 0.5);
  // With no columns there is no term to compare, so the lowest starting value is returned.
  EXPECT_EQ(maxProduct(Matrix(2, 0), Vector())[1], -DBL_MAX);

  Matrix t = transpose(m);
  EXPECT_EQ(t(0, 1), 0.2);
  EXPECT_EQ(t(1, 0), 0.1);

  Matrix c(2, 2);
  c(0, 0) = 1; c(1, 0) = 3; c(0, 1) = 0; c(1, 1) = 0;
  normalizeColumns(c);
  EXPECT_EQ(c(0, 0), 0.25);
  EXPECT_EQ(c(1, 0), 0.75);
  // A column that sums to zero becomes uniform.
  EXPECT_EQ(c(0, 1), 0.5);

  Matrix r(2, 3);
  r(0, 2) = 5;
  r.resize(3, 2, true);  // storage kept in order, rows not re-aligned
  // Cell (0, 2) is third in row order, and with two columns the third cell is (1, 0).
  EXPECT_EQ(r(1, 0), 5);
  EXPECT_EQ(r(2, 1), 0);
}

TEST(VectorTest, ElementOperations) {
  // The result stops at the shorter operand, so the 5 is not used.
  EXPECT_EQ(elementProduct(Vector{1, 2}, Vector{3, 4, 5}), (Vector{3, 8}));
  EXPECT_EQ(weightedSum(2, Vector{1, 2}, 0.5, Vector{4, 4}), (Vector{4, 6}));
  EXPECT_EQ(maxAbsDifference(Vector{1, 2}, Vector{1.5, 0}), 2.0);
  EXPECT_EQ(maxAbsDifference(Vector(), Vector()), 0.0);
  EXPECT_EQ(argMax(Vector{-2, -1}), 0u);
  // On a tie the first index wins.
  EXPECT_EQ(argMax(Vector{0.2, 0.5, 0.5}), 1u);
}

TEST(DrawIndexTest, FollowsTheRunTimeGenerator) {
  // Find seeds whose first draw gives u = 0.5 exactly, u = 1.0 and u = 0.
  auto seedFor = [](int wanted) {
    // Ends only when a seed is found, so wanted must be a value the generator can return.
    for (uint32_t s = 0;; ++s) {
      platform::CRand g(s);
      if (g.next() == wanted) return s;
    }
  };
  const std::vector<double> half{0.5, 0.5};
  platform::crtSrand(seedFor(16383));  // u just below 0.5
  EXPECT_EQ(drawIndex(half), 0);
  platform::crtSrand(seedFor(16384));  // u just above 0.5
  EXPECT_EQ(drawIndex(half), 1);
  // u = 1.0 falls beyond every interval: the last index that can be drawn,
  // never one whose probability is 0.
  platform::crtSrand(seedFor(32767));
  EXPECT_EQ(drawIndex(half), 1);
  platform::crtSrand(seedFor(32767));
  EXPECT_EQ(drawIndex(std::vector<double>{0.5, 0.5, 0.0}), 1);
  platform::crtSrand(seedFor(0));
  // A draw of 0 must still skip the leading entry, whose probability is 0.
  EXPECT_EQ(drawIndex(std::vector<double>{0.0, 1.0}), 1);
  EXPECT_EQ(drawIndex(std::vector<double>{}), -1);
  EXPECT_EQ(drawIndex(std::vector<double>{0.0, 0.0}), -1);
  platform::crtSrand(1);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(drawIndex(std::vector<double>{0.0, 1.0, 0.0}), 1);
}
