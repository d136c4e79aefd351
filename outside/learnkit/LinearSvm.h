#pragma once
// Classes by the linear kernel trained as the fast linear SVMs train it:
// liblinear's dual coordinate descent on the hinge loss (HingeDual.h; C as for libsvm),
// the intercept learnt as the weight of a constant column.  The result is
// written as a libsvm model of the linear kernel whose support vectors are
// the weight vectors (one per pair of classes, coefficient 1), so that the
// model file, its readers and libsvm's own predict stay as they are.  A
// regression stays with libsvm: the dual descent of the epsilon-insensitive
// loss ends at liblinear's pass limit far from the optimum when C is large.
#include <string>
#include <vector>

#include "outside/learnkit/Svm.h"

namespace learnkit {

// The constant column's value for classes: the intercept's weight is kept
// small by the regularisation as the other weights are, so a larger value
// lets it move more freely (libsvm's intercept is not regularised at all).
inline constexpr double kInterceptColumn = 10;
// The solver stops when no row's projected gradient is further than this
// from the others' (liblinear's stopping test).
inline constexpr double kLinearTolerance = 0.01;

// Trains on the rows of positive weight (labels = class indices); class
// weights by class index (empty: none) scale C.  Sets libsvmText; "" or
// the reason.
std::string linearSvmTrain(const Dataset& data, const SvmSettings& settings, const std::vector<double>& classWeights,
                           std::string& libsvmText);

}  // namespace learnkit
