#include "outside/importkit/SheetRows.h"

#include <climits>
#include <cstring>

#include "plugins/dslib/DataSheet.h"

namespace importkit {

// The sheet's index of each text a column has met, looked up before the
// sheet's own dictionary: most text columns repeat a few texts, found here
// by one hash of their bytes.  Short texts only, and at most kMostTexts a
// column: past that the column goes to the sheet alone.
struct SheetRows::Memo {
  static constexpr size_t kMostTexts = size_t{1} << 16;
  static constexpr size_t kLongest = 64;
  struct Entry {
    uint64_t hash;
    uint32_t at, length;
    int32_t index;
  };
  bool open = false;
  std::vector<uint32_t> slots;  // an entry's number + 1, 0 for none
  std::vector<Entry> entries;
  std::string bytes;

  static uint64_t hashOf(std::string_view t) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ t.size();
    size_t i = 0;
    for (; i + 8 <= t.size(); i += 8) {
      uint64_t chunk;
      std::memcpy(&chunk, t.data() + i, 8);
      h = (h ^ chunk) * 0xFF51AFD7ED558CCDull;
      h ^= h >> 29;
    }
    uint64_t tail = 0;  // byte by byte: a copy of a varying length is a call
    for (size_t k = t.size(); k > i; --k) tail = tail << 8 | static_cast<unsigned char>(t[k - 1]);
    h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 32);
  }
  static bool same(const char* a, std::string_view t) {
    for (size_t k = 0; k < t.size(); ++k)
      if (a[k] != t[k]) return false;
    return true;
  }
  // The index of the text; -1 when it is not here.
  int32_t find(uint64_t hash, std::string_view t) const {
    const size_t mask = slots.size() - 1;
    for (size_t s = hash & mask; slots[s] != 0; s = (s + 1) & mask) {
      const Entry& e = entries[slots[s] - 1];
      if (e.hash == hash && e.length == t.size() && same(bytes.data() + e.at, t)) return e.index;
    }
    return -1;
  }
  void add(uint64_t hash, std::string_view t, int32_t index) {
    if (entries.size() >= kMostTexts) {
      open = false;
      slots = {}, entries = {}, bytes = {};
      return;
    }
    entries.push_back({hash, static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(t.size()), index});
    bytes.append(t);
    if (2 * entries.size() > slots.size()) {
      slots.assign(slots.size() * 2, 0);
      for (size_t e = 0; e < entries.size(); ++e) place(entries[e].hash, e);
    } else {
      place(hash, entries.size() - 1);
    }
  }
  void place(uint64_t hash, size_t entry) {
    const size_t mask = slots.size() - 1;
    size_t s = hash & mask;
    while (slots[s] != 0) s = (s + 1) & mask;
    slots[s] = static_cast<uint32_t>(entry + 1);
  }
};

SheetRows::SheetRows(const std::vector<std::string>& names, const std::vector<int32_t>& types, int64_t budgetBytes)
    : sheet_(std::make_unique<dslib::DataSheet>(budgetBytes)) {
  // No expected rows: the window is the budget and rows are appended.
  ok_ = sheet_->create(static_cast<int>(types.size()), names, types, 0);
  sheet_->begin_strings();
  row_.assign(static_cast<size_t>(std::max(sheet_->row_width(), 1)), 0);
  for (int c = 0; c < sheet_->column_count(); ++c) offsets_.push_back(sheet_->cell_offset(c));
  memos_.resize(static_cast<size_t>(sheet_->column_count()));
  for (int c = 0; c < sheet_->column_count(); ++c) {
    Memo& memo = memos_[static_cast<size_t>(c)];
    memo.open = sheet_->column_type(c) == dslib::kStringColumn;
    if (memo.open) memo.slots.assign(1024, 0);
  }
}

SheetRows::~SheetRows() = default;

void SheetRows::text(size_t column, std::string_view value) {
  Memo* memo = column < memos_.size() && memos_[column].open && value.size() <= Memo::kLongest ? &memos_[column] : nullptr;
  const uint64_t hash = memo ? Memo::hashOf(value) : 0;
  int32_t index = memo ? memo->find(hash, value) : -1;
  if (index < 0) {
    scratch_.assign(value);
    index = sheet_->intern_string(scratch_.c_str(), static_cast<int>(column));
    if (index < 0) ok_ = false;
    else if (memo) memo->add(hash, value, index);
  }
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

std::unique_ptr<dslib::DataSheet> SheetRows::finish(const std::function<bool(dslib::DataSheet&)>& settle) {
  ok_ = ok_ && sheet_->set_row_count(rows_);
  // Rows that all fit the memory budget are not written to the row store.
  if (ok_) sheet_->keep_rows_in_memory();
  if (ok_ && settle) ok_ = settle(*sheet_);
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
