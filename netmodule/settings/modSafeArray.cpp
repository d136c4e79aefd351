/*
 * Answers bounds and element counts of arrays without throwing for a missing dimension, and keeps
 * the two-dimensional string array in one flat vector. Lower bound 0 with upper bound -1 stands
 * for a missing dimension, so that upper - lower + 1 comes to 0. Element access goes through
 * offset(), the one place that checks indexes.
 */
#include "netmodule/settings/modSafeArray.h"

#include "platform/automation/Object.h"

namespace cvmodule {

StringArray2D::StringArray2D(int32_t lower1, int32_t upper1, int32_t lower2, int32_t upper2)
    : dimensioned_(true), lower_{lower1, lower2}, upper_{upper1, upper2} {
  // An upper bound one below the lower is allowed and makes an empty dimension: 1 to 0 holds 0 - 1
  // + 1 = 0 elements. Anything lower would give a negative count, which the cast to size_t below
  // would turn into a huge one.
  if (upper1 < lower1 - 1 || upper2 < lower2 - 1)
    throw automation::Error(automation::kSubscriptOutOfRange, "Subscript out of range");
  items_.resize(static_cast<size_t>(upper1 - lower1 + 1) * static_cast<size_t>(upper2 - lower2 + 1));
}

int32_t StringArray2D::lbound(int dimension) const {
  return dimensioned_ && (dimension == 1 || dimension == 2) ? lower_[dimension - 1] : 0;
}

int32_t StringArray2D::ubound(int dimension) const {
  return dimensioned_ && (dimension == 1 || dimension == 2) ? upper_[dimension - 1] : -1;
}

size_t StringArray2D::offset(int32_t i, int32_t j) const {
  if (!dimensioned_ || i < lower_[0] || i > upper_[0] || j < lower_[1] || j > upper_[1])
    throw automation::Error(automation::kSubscriptOutOfRange, "Subscript out of range");
  // Elements lie row by row: with bounds 0 to 2 and 1 to 2 the width is 2, so (1, 2) is item 1 * 2
  // + 1 = 3.
  const size_t width = static_cast<size_t>(upper_[1] - lower_[1] + 1);
  return static_cast<size_t>(i - lower_[0]) * width + static_cast<size_t>(j - lower_[1]);
}

std::string& StringArray2D::at(int32_t i, int32_t j) { return items_[offset(i, j)]; }
const std::string& StringArray2D::at(int32_t i, int32_t j) const { return items_[offset(i, j)]; }

namespace modSafeArray {

int32_t getArrayDims(const automation::Variant& array) { return array.isArray() ? 1 : 0; }
int32_t getArrayDims(const StringArray2D& array) { return array.dimensioned() ? 2 : 0; }

int32_t getLowerBound(const automation::Variant& array, int32_t dimension) {
  return array.isArray() && dimension == 1 ? array.array().lbound() : 0;
}
int32_t getLowerBound(const StringArray2D& array, int32_t dimension) { return array.lbound(dimension); }

int32_t getUpperBound(const automation::Variant& array, int32_t dimension) {
  return array.isArray() && dimension == 1 ? array.array().ubound() : -1;
}
int32_t getUpperBound(const StringArray2D& array, int32_t dimension) { return array.ubound(dimension); }

int32_t getArrayCount(const automation::Variant& array, int32_t dimension) {
  if (getArrayDims(array) < dimension || dimension < 1) return 0;
  return getUpperBound(array, dimension) - getLowerBound(array, dimension) + 1;
}
int32_t getArrayCount(const StringArray2D& array, int32_t dimension) {
  if (getArrayDims(array) < dimension || dimension < 1) return 0;
  return array.ubound(dimension) - array.lbound(dimension) + 1;
}

}  // namespace modSafeArray
}  // namespace cvmodule
