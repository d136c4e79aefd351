#pragma once
// Element-wise and matrix-vector operations of the inference code.
#include <span>

#include "bnengine/core/Matrix.h"
#include "bnengine/core/Vector.h"

namespace bn {

// c[i] = a[i] * b[i] over a's size (b at least as long as a).
Vector elementProduct(const Vector& a, const Vector& b);
// c[i] = s * a[i] + t * b[i].
Vector weightedSum(double s, const Vector& a, double t, const Vector& b);
// Divides by the sum; a sum <= 0 or not a number makes the vector uniform.
void normalizeVector(Vector& v);
// Divides by the sum when it is > 0; otherwise leaves v as it is.
Vector& normalizeWeights(Vector& v);
// Each column normalised like normalizeVector (uniform value 1 / rows).
void normalizeColumns(Matrix& m);
// w[i] = sum over j of m(i, j) * v[j], summed in increasing j.
Vector product(const Matrix& m, const Vector& v);
// w[i] = max over j of m(i, j) * v[j]; -DBL_MAX for a matrix without columns.
Vector maxProduct(const Matrix& m, const Vector& v);
Matrix transpose(const Matrix& m);
double maxAbsDifference(const Vector& a, const Vector& b);
// Index of the first largest element above 0.0; 0 when none is above 0.0.
std::size_t argMax(const Vector& v);
// A random index drawn from the probabilities p with the process-wide C
// run-time generator.  An index whose probability is 0 is never returned;
// -1 when no probability is above 0 (an empty list included).
int drawIndex(std::span<const double> p);

}  // namespace bn
