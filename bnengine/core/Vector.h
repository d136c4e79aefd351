#pragma once
// A dense vector of doubles: beliefs, messages and weights of the inference code.
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace bn {

class Vector {
 public:
  Vector() = default;
  explicit Vector(std::size_t n) : data_(n, 0.0) {}
  Vector(std::initializer_list<double> values) : data_(values) {}

  std::size_t size() const { return data_.size(); }
  double& operator[](std::size_t i) { return data_[i]; }
  double operator[](std::size_t i) const { return data_[i]; }
  double* data() { return data_.data(); }
  const double* data() const { return data_.data(); }
  double* begin() { return data_.data(); }
  double* end() { return data_.data() + data_.size(); }
  const double* begin() const { return data_.data(); }
  const double* end() const { return data_.data() + data_.size(); }

  // With preserve the first min(n, size) elements stay and new ones are 0.0;
  // without it the elements are left for the caller to overwrite.
  void resize(std::size_t n, bool preserve = true) {
    if (!preserve && n != data_.size()) data_.clear();
    data_.resize(n, 0.0);
  }
  void fill(double x) { data_.assign(data_.size(), x); }

  bool operator==(const Vector&) const = default;

 private:
  std::vector<double> data_;
};

}  // namespace bn
