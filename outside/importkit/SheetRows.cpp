#include "outside/importkit/SheetRows.h"

#include <climits>
#include <cstring>

#include "plugins/dslib/DataSheet.h"

namespace importkit {

SheetRows::SheetRows(const std::vector<std::string>& names, const std::vector<int32_t>& types, int64_t budgetBytes)
    : sheet_(std::make_unique<dslib::DataSheet>(budgetBytes)) {
  // No expected rows: the window is the budget and rows are appended.
  ok_ = sheet_->create(static_cast<int>(types.size()), names, types, 0);
  sheet_->begin_strings();
  row_.assign(static_cast<size_t>(std::max(sheet_->row_width(), 1)), 0);
  for (int c = 0; c < sheet_->column_count(); ++c) offsets_.push_back(sheet_->cell_offset(c));
}

SheetRows::~SheetRows() = default;

void SheetRows::text(size_t column, const std::string& value) {
  const int32_t index = sheet_->intern_string(value.c_str(), static_cast<int>(column));
  if (index < 0) ok_ = false;
  std::memcpy(row_.data() + offsets_[column], &index, 4);
}

void SheetRows::integer(size_t column, int32_t value) {
  if (sheet_->column_type(static_cast<int>(column)) != dslib::kIntegerColumn) ok_ = false;
  std::memcpy(row_.data() + offsets_[column], &value, 4);
}

void SheetRows::real(size_t column, double value) {
  if (sheet_->column_type(static_cast<int>(column)) != dslib::kRealColumn) ok_ = false;
  std::memcpy(row_.data() + offsets_[column], &value, 8);
}

bool SheetRows::endRow() {
  if (!ok_ || rows_ == INT_MAX || !sheet_->append_row(row_.data())) return ok_ = false;
  ++rows_;
  return true;
}

std::unique_ptr<dslib::DataSheet> SheetRows::finish() {
  ok_ = ok_ && sheet_->set_row_count(rows_);
  sheet_->end_strings();
  ok_ = sheet_->finish() && ok_;
  if (!ok_) {
    error_ = sheet_->last_error();
    return nullptr;
  }
  return std::move(sheet_);
}

std::string SheetRows::error() const { return sheet_ ? sheet_->last_error() : error_; }

}  // namespace importkit
