#pragma once
// Dimensions and bounds of arrays: the one-dimensional automation arrays and
// the module's two-dimensional string arrays (property pairs).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/automation/Variant.h"

namespace cvmodule {

// A two-dimensional array of strings with both bounds of both dimensions
// (Dim a(l1 To u1, l2 To u2)); a default-made one is not dimensioned.
class StringArray2D {
 public:
  StringArray2D() = default;
  StringArray2D(int32_t lower1, int32_t upper1, int32_t lower2, int32_t upper2);

  bool dimensioned() const { return dimensioned_; }
  int32_t lbound(int dimension) const;
  int32_t ubound(int dimension) const;
  // Element (i, j) by indexes counted from the lower bounds; throws the
  // subscript-out-of-range error when outside.
  std::string& at(int32_t i, int32_t j);
  const std::string& at(int32_t i, int32_t j) const;

 private:
  size_t offset(int32_t i, int32_t j) const;
  bool dimensioned_ = false;
  int32_t lower_[2] = {0, 0};
  int32_t upper_[2] = {-1, -1};
  std::vector<std::string> items_;
};

namespace modSafeArray {

// Number of dimensions; 0 for a value that is no array / not dimensioned.
int32_t getArrayDims(const automation::Variant& array);
int32_t getArrayDims(const StringArray2D& array);
// Lower bound of a dimension (counted from 1); 0 when the array has fewer.
int32_t getLowerBound(const automation::Variant& array, int32_t dimension);
int32_t getLowerBound(const StringArray2D& array, int32_t dimension);
// Upper bound of a dimension; -1 when the array has fewer.
int32_t getUpperBound(const automation::Variant& array, int32_t dimension);
int32_t getUpperBound(const StringArray2D& array, int32_t dimension);
// upper - lower + 1: 0 for a missing dimension.
int32_t getArrayCount(const automation::Variant& array, int32_t dimension);
int32_t getArrayCount(const StringArray2D& array, int32_t dimension);

}  // namespace modSafeArray
}  // namespace cvmodule
