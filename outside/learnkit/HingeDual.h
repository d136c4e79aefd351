#pragma once
// The dual coordinate descent of the L2-regularised hinge loss (the
// standard linear SVM), step for step as liblinear's solver takes it: the
// rows visited in an order drawn from the C library's generator seeded 1,
// the same shrinking of rows at a bound, the same stopping test and pass
// limit, the same sums in the same order, so that the same rows give the
// very weights liblinear gives.  The rows are held dense, each with its dual
// variable and its squared norm beside its values, so that a visit reads
// one block of memory rather than a row pointer, a node list and three
// arrays, and the next rows of the order are fetched while one is worked.
#include <functional>
#include <vector>

namespace learnkit {

struct HingeProblem {
  int rows = 0, cols = 0;          // cols: the constant column included
  std::vector<double> x;           // rows x cols, row-major
  std::vector<signed char> side;   // +1 or -1 by row
  double cPositive = 1, cNegative = 1;  // C of each side
  double tolerance = 0.1;          // the projected gradients' spread that ends it
  int maxPasses = 1000;
};

struct HingeSolution {
  std::vector<double> w;  // by column, the constant column's last
  int passes = 0;
};

// Solves the problem with its rows in the order given (liblinear's order is
// the rows of the positive side first, then the others, each as they came).
// `everyTenPasses` is called after every tenth pass (a stop request is seen
// there).
HingeSolution hingeDualDescent(const HingeProblem& p, const std::function<void()>& everyTenPasses = {});

}  // namespace learnkit
