// The linear SVM's solver against liblinear itself: on the same rows, the
// same C and tolerance, it ends in liblinear's very weights after the same
// number of passes, whichever side the first row is on, with C differing
// by side, with zero values (which liblinear's rows leave out), and both
// when the descent converges and when it ends at the pass limit.
#include <gtest/gtest.h>
#include <linear.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "outside/learnkit/HingeDual.h"

namespace {

// The passes liblinear reports for its last run ("#iter = N").
std::string liblinearLog;
void keepLog(const char* text) { liblinearLog += text; }
int liblinearPasses() {
  const auto at = liblinearLog.rfind("#iter = ");
  return at == std::string::npos ? -1 : std::atoi(liblinearLog.c_str() + at + 8);
}

struct Rows {
  int cols = 0;
  std::vector<double> x;  // the constant column last
  std::vector<signed char> side;
};

// n rows of `cols` values in [-1, 1) (every third value 0 when `zeros`),
// the side by a linear rule with noise, the constant column 10 last; the
// first row's side as asked.
Rows makeRows(int n, int cols, double noise, bool zeros, signed char firstSide) {
  Rows r;
  r.cols = cols + 1;
  uint64_t state = 7;
  auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return double(state >> 11) / double(1ULL << 53);
  };
  for (int i = 0; i < n; ++i) {
    double s = 0;
    for (int c = 0; c < cols; ++c) {
      const double v = zeros && (i * cols + c) % 3 == 0 ? 0 : next() * 2 - 1;
      r.x.push_back(v);
      s += (c + 1) * v;
    }
    r.x.push_back(10);
    r.side.push_back(s + noise * (next() - 0.5) > 0 ? 1 : -1);
  }
  if (r.side[0] != firstSide)
    for (auto& side : r.side) side = static_cast<signed char>(-side);
  return r;
}

// liblinear's weights on the rows as its users give them: nodes with the
// zeros left out, the labels in the rows' order, rand() seeded 1.
std::vector<double> liblinearWeights(const Rows& r, double cPositive, double cNegative, double tolerance) {
  const int n = static_cast<int>(r.side.size());
  std::vector<feature_node> nodes;
  std::vector<size_t> start;
  std::vector<double> labels;
  for (int i = 0; i < n; ++i) {
    start.push_back(nodes.size());
    for (int c = 0; c < r.cols; ++c)
      if (const double v = r.x[static_cast<size_t>(i) * r.cols + c]; v != 0) nodes.push_back({c + 1, v});
    nodes.push_back({-1, 0});
    labels.push_back(r.side[i]);
  }
  std::vector<feature_node*> rows;
  for (size_t s : start) rows.push_back(&nodes[s]);
  problem prob{};
  prob.l = n;
  prob.n = r.cols;
  prob.y = labels.data();
  prob.x = rows.data();
  prob.bias = 10;
  parameter param{};
  param.solver_type = L2R_L1LOSS_SVC_DUAL;
  param.eps = tolerance;
  param.C = 1;
  int weightLabel[2] = {1, -1};
  double weight[2] = {cPositive, cNegative};
  param.nr_weight = 2;
  param.weight_label = weightLabel;
  param.weight = weight;
  liblinearLog.clear();
  set_print_string_function(keepLog);
  std::srand(1);
  model* m = train(&prob, &param);
  const double sign = m->label[0] == 1 ? 1 : -1;
  std::vector<double> w;
  for (int c = 0; c < r.cols; ++c) w.push_back(sign * m->w[c]);
  free_and_destroy_model(&m);
  return w;
}

TEST(HingeDual, EndsInLiblinearsWeightsAfterItsPasses) {
  struct Case {
    const char* name;
    int rows, cols;
    double noise;
    bool zeros;
    signed char firstSide;
    double cPositive, cNegative, tolerance;
  } cases[] = {
      {"noisy, to the pass limit", 3000, 4, 1, false, 1, 1, 1, 0.01},
      {"first row negative", 3000, 4, 1, false, -1, 1, 1, 0.01},
      {"C by side", 2000, 3, 2, false, -1, 0.5, 4, 0.01},
      {"zero values", 2000, 5, 1, true, 1, 1, 1, 0.01},
      {"converges early", 500, 2, 0, false, 1, 1, 1, 0.1},
  };
  for (const Case& c : cases) {
    const Rows r = makeRows(c.rows, c.cols, c.noise, c.zeros, c.firstSide);
    const std::vector<double> expected = liblinearWeights(r, c.cPositive, c.cNegative, c.tolerance);
    // The positive side's rows first, each side's in the rows' order.
    learnkit::HingeProblem p;
    p.cols = r.cols;
    p.cPositive = c.cPositive;
    p.cNegative = c.cNegative;
    p.tolerance = c.tolerance;
    for (const signed char side : {1, -1})
      for (size_t i = 0; i < r.side.size(); ++i)
        if (r.side[i] == side) {
          p.x.insert(p.x.end(), r.x.begin() + static_cast<long>(i * r.cols),
                     r.x.begin() + static_cast<long>((i + 1) * r.cols));
          p.side.push_back(side);
          ++p.rows;
        }
    int calls = 0;
    const learnkit::HingeSolution got = learnkit::hingeDualDescent(p, [&calls] { ++calls; });
    EXPECT_EQ(got.w, expected) << c.name;
    EXPECT_EQ(got.passes, liblinearPasses()) << c.name;
    EXPECT_EQ(calls, got.passes / 10) << c.name;
  }
}

}  // namespace
