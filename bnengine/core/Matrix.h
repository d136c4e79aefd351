#pragma once
// A dense row-major matrix of doubles: element (i, j) is at i * columns + j.
#include <cstddef>
#include <vector>

namespace bn {

class Matrix {
 public:
  Matrix() = default;
  Matrix(std::size_t rows, std::size_t columns)
      : rows_(rows), columns_(columns), data_(rows * columns, 0.0) {}

  std::size_t rows() const { return rows_; }
  std::size_t columns() const { return columns_; }
  double& operator()(std::size_t i, std::size_t j) { return data_[i * columns_ + j]; }
  double operator()(std::size_t i, std::size_t j) const { return data_[i * columns_ + j]; }
  // Row i as contiguous storage of columns() doubles.
  double* row(std::size_t i) { return data_.data() + i * columns_; }
  const double* row(std::size_t i) const { return data_.data() + i * columns_; }
  double* data() { return data_.data(); }
  const double* data() const { return data_.data(); }

  // The storage is resized as a whole: with preserve the first elements in
  // storage order stay where they are (rows are not re-aligned).
  void resize(std::size_t rows, std::size_t columns, bool preserve = true) {
    rows_ = rows;
    columns_ = columns;
    if (!preserve && rows * columns != data_.size()) data_.clear();
    data_.resize(rows * columns, 0.0);
  }

 private:
  std::size_t rows_ = 0;
  std::size_t columns_ = 0;
  std::vector<double> data_;
};

}  // namespace bn
