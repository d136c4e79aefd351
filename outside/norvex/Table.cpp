#include "outside/norvex/Table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "platform/FailureFrames.h"
#include "platform/RealText.h"
#include "platform/ParallelLoop.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/LargeFill.h"

namespace norvex {

std::string formatNumber(double v, Kind kind) {
  if (kind == Kind::Int || (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15))
    return platform::printfRealText(v, 'f', 0);
  return platform::printfRealText(v, 'g', 15);
}

double parseNumber(std::string_view s, bool* whole) {
  // A plain decimal number read whole gives strtod's value; anything else
  // (blanks, a "+", hexadecimal, a value out of range) goes through strtod.
  // Most cells are short decimals that double arithmetic converts exactly.
  double fast = 0;
  if (platform::plainDecimal(s, fast)) {
    if (whole) *whole = true;
    return fast;
  }
  const auto [stop, ec] = std::from_chars(s.data(), s.data() + s.size(), fast);
  if (ec == std::errc() && stop == s.data() + s.size() && !s.empty()) {
    if (whole) *whole = true;
    return fast;
  }
  const std::string text(s);
  const char* p = text.c_str();
  char* end = nullptr;
  double v = std::strtod(p, &end);
  if (end == p) v = 0;
  if (whole) {
    while (end && *end == ' ') ++end;
    *whole = end != p && end && *end == '\0';
  }
  return v;
}

std::string Column::text(int64_t i) const {
  return kind == Kind::Str ? str[i] : formatNumber(num[i], kind);
}

double Column::number(int64_t i) const { return kind == Kind::Str ? parseNumber(str[i]) : num[i]; }

ColPtr repeatCell(const Column& col, int64_t row, int64_t n) {
  auto out = std::make_shared<Column>();
  out->kind = col.kind;
  if (col.kind == Kind::Str)
    out->str.assign(n, col.str[row]);
  else
    out->num.assign(n, col.num[row]);
  return out;
}

ColPtr broadcast(const ColPtr& col, int64_t n) {
  if (col->size() == n || col->size() != 1) return col;
  return repeatCell(*col, 0, n);
}

ColPtr convert(const ColPtr& col, Kind kind) {
  if (col->kind == kind) return col;
  auto out = std::make_shared<Column>();
  out->kind = kind;
  const int64_t n = col->size();
  if (kind == Kind::Str) {
    out->str.resize(n);
    for (int64_t i = 0; i < n; ++i) out->str[i] = col->text(i);
  } else {
    out->num.resize(n);
    for (int64_t i = 0; i < n; ++i) {
      double v = col->number(i);
      out->num[i] = kind == Kind::Int ? std::trunc(v) : v;
    }
  }
  return out;
}

Table Table::number(double v, Kind kind) {
  auto c = std::make_shared<Column>();
  c->kind = kind;
  c->num.push_back(v);
  return fromColumn(c);
}

Table Table::text(const std::string& s) {
  auto c = std::make_shared<Column>();
  c->kind = Kind::Str;
  c->str.push_back(s);
  return fromColumn(c);
}

Table Table::fromColumn(ColPtr col, const std::string& name) {
  Table t;
  t.addColumn(std::move(col), name);
  return t;
}

Table Table::fromDerived(DerivedPtr derived, const std::string& name) {
  Table t;
  t.addDerivedColumn(std::move(derived), name);
  return t;
}

Table Table::fromSheet(std::shared_ptr<SheetRef> ref) {
  Table t;
  const dslib::DataSheet& s = *ref->sheet;
  t.rows_ = s.row_count();
  ref->cache.resize(s.column_count());
  ref->strings.resize(s.column_count());
  for (int c = 0; c < s.column_count(); ++c) {
    t.names_.push_back(s.column_name(c));
    t.cols_.push_back(nullptr);
    t.sheetCols_.push_back(c);
    t.derived_.push_back(nullptr);
  }
  t.sheet_ = std::move(ref);
  return t;
}

Kind Table::kind(int c) const {
  if (cols_[c]) return cols_[c]->kind;
  if (derived_[c]) return Kind::Str;
  switch (sheet_->sheet->column_type(sheetCols_[c])) {
    case dslib::kStringColumn: return Kind::Str;
    case dslib::kIntegerColumn: return Kind::Int;
    default: return Kind::Real;
  }
}

const std::vector<std::string>& sheetStrings(SheetRef& ref, int c) {
  std::lock_guard<std::mutex> hold(ref.lock);
  if (ref.strings.size() <= size_t(c)) ref.strings.resize(c + 1);
  auto& list = ref.strings[c];
  if (list.empty()) {
    const int n = ref.sheet->string_count(c);
    list.reserve(n);
    char buf[1024];
    for (int i = 0; i < n; ++i) {
      const char* s = ref.sheet->get_column_string(c, i, buf);
      list.emplace_back(s ? s : "");
    }
  }
  return list;
}

namespace {

// Cells [from, from + n) of sheet column sc into `values` (4-byte integers or
// string indices, 8-byte doubles), whole rows read a piece at a time (never a
// cell at a time) without moving the sheet's window, so that several threads
// may read one sheet at once.
bool readCells(const dslib::DataSheet& s, int sc, int64_t from, int64_t n, void* values) {
  const int64_t width = s.row_width();
  const int cell = dslib::cell_width(s.column_type(sc)), offset = s.cell_offset(sc);
  char* out = static_cast<char*>(values);
  auto pick = [&](const char* rows, int64_t count) {
    for (rows += offset; count-- > 0; rows += width, out += cell) std::memcpy(out, rows, size_t(cell));
  };
  if (const char* rows = s.rows_in_memory()) {
    pick(rows + from * width, n);
    return true;
  }
  const int64_t piece = std::clamp<int64_t>((int64_t(1) << 20) / std::max<int64_t>(width, 1), 1, std::max<int64_t>(n, 1));
  std::vector<char> read(size_t(piece * width));
  for (int64_t at = from, end = from + n; at < end; at += piece) {
    const int64_t count = std::min(piece, end - at);
    if (!s.read_rows(at, count, read.data())) return false;
    pick(read.data(), count);
  }
  return true;
}

}  // namespace

ColPtr Table::columnRange(int c, int64_t from, int64_t to) const {
  if (cols_[c]) {
    if (from == 0 && to == cols_[c]->size()) return cols_[c];
    auto out = std::make_shared<Column>();
    out->kind = cols_[c]->kind;
    if (out->kind == Kind::Str)
      out->str.assign(cols_[c]->str.begin() + from, cols_[c]->str.begin() + to);
    else
      out->num.assign(cols_[c]->num.begin() + from, cols_[c]->num.begin() + to);
    return out;
  }
  if (const DerivedText* d = derived_[c].get()) {
    std::vector<int32_t> codes;
    d->codesOf(from, to, codes);
    auto out = std::make_shared<Column>();
    out->kind = Kind::Str;
    out->str.reserve(codes.size());
    for (const int32_t code : codes) out->str.push_back(d->texts[size_t(code)]);
    return out;
  }
  SheetRef& ref = *sheet_;
  dslib::DataSheet& s = *ref.sheet;
  const int sc = sheetCols_[c];
  const bool whole = from == 0 && to == rows_;
  {
    std::lock_guard<std::mutex> hold(ref.lock);
    if (whole && ref.cache[sc]) return ref.cache[sc];
    s.reopen();
  }
  auto read = [&](void* values) { return readCells(s, sc, from, to - from, values); };
  auto out = std::make_shared<Column>();
  out->kind = kind(c);
  const int64_t n = to - from;
  const char* const kReadFailure = "データシートの読み込みに失敗しました";
  if (out->kind == Kind::Real) {
    out->num.reserve(n);
    dslib::prepareLargeFill(out->num.data(), n * 8);
    out->num.resize(n);
    if (!read(out->num.data())) throw std::runtime_error(kReadFailure);
  } else {
    std::vector<int32_t> v(n);
    if (!read(v.data())) throw std::runtime_error(kReadFailure);
    if (out->kind == Kind::Int) {
      out->num.reserve(n);
      dslib::prepareLargeFill(out->num.data(), n * 8);
      out->num.assign(v.begin(), v.end());
    } else {
      const auto& list = sheetStrings(ref, sc);
      out->str.reserve(n);
      dslib::prepareLargeFill(out->str.data(), n * int64_t(sizeof(std::string)));
      out->str.resize(n);
      for (int64_t i = 0; i < n; ++i)
        if (v[i] >= 0 && size_t(v[i]) < list.size()) out->str[i] = list[v[i]];
    }
  }
  if (whole) {
    std::lock_guard<std::mutex> hold(ref.lock);
    ref.cache[sc] = out;
  }
  return out;
}

ColPtr Table::column(int c) const { return columnRange(c, 0, rows_); }

bool Table::textCodes(int c, int64_t from, int64_t to, std::vector<int32_t>& codes,
                      const std::vector<std::string>** list) const {
  if (const DerivedText* d = derived_[c].get()) {
    codes.clear();
    if (to > from) d->codesOf(from, to, codes);
    *list = &d->texts;
    return true;
  }
  if (cols_[c] || !sheet_ || !sheet_->sheet || kind(c) != Kind::Str) return false;
  SheetRef& ref = *sheet_;
  const int sc = sheetCols_[c];
  {
    std::lock_guard<std::mutex> hold(ref.lock);
    ref.sheet->reopen();
  }
  codes.resize(size_t(to - from));
  if (to > from && !readCells(*ref.sheet, sc, from, to - from, codes.data()))
    throw std::runtime_error("データシートの読み込みに失敗しました");
  *list = &sheetStrings(ref, sc);
  return true;
}

void Table::addColumn(ColPtr col, const std::string& name) {
  if (names_.empty()) rows_ = col->size();
  names_.push_back(name);
  cols_.push_back(std::move(col));
  derived_.push_back(nullptr);
  if (sheet_) sheetCols_.push_back(-1);
}

void Table::addDerivedColumn(DerivedPtr derived, const std::string& name) {
  if (names_.empty()) rows_ = derived->rows;
  names_.push_back(name);
  cols_.push_back(nullptr);
  derived_.push_back(std::move(derived));
  if (sheet_) sheetCols_.push_back(-1);
}

bool Table::addSheetColumn(const Table& from, int c, const std::string& name) {
  const int sc = from.sheetColumn(c);
  if (sc < 0 || !from.sheet_->sheet || (sheet_ && sheet_ != from.sheet_)) return false;
  if (!names_.empty() && rows_ != from.rows_) return false;
  if (!sheet_) {
    sheet_ = from.sheet_;
    sheetCols_.assign(names_.size(), -1);
  }
  if (names_.empty()) rows_ = from.rows_;
  names_.push_back(name);
  cols_.push_back(nullptr);
  derived_.push_back(nullptr);
  sheetCols_.push_back(sc);
  return true;
}

Table Table::pick(const std::vector<int>& cols) const {
  Table t;
  t.rows_ = rows_;
  t.sheet_ = sheet_;
  for (int c : cols) {
    t.names_.push_back(names_[c]);
    t.cols_.push_back(cols_[c]);
    t.derived_.push_back(derived_[c]);
    if (sheet_) t.sheetCols_.push_back(sheetCols_[c]);
  }
  if (t.names_.empty()) t.rows_ = 0;
  return t;
}

Table Table::rowsRange(int64_t from, int64_t to) const {
  Table t;
  for (int c = 0; c < ncol(); ++c) t.addColumn(columnRange(c, from, to), names_[c]);
  t.rows_ = to - from;
  return t;
}

namespace {
int32_t typeCode(Kind k) {
  return k == Kind::Str ? dslib::kStringColumn : k == Kind::Int ? dslib::kIntegerColumn : dslib::kRealColumn;
}
}  // namespace

namespace {

// The sheet's string index of each text of a column met so far (up to
// kCapacity / 2 texts): a text of up to 7 bytes is found by its bytes and
// length packed into one number, a longer one through a map.
class KnownTexts {
 public:
  // -2 when the text is not known yet.
  int32_t find(const std::string& s) const {
    if (s.size() > 7) {
      auto it = longer_.find(s);
      return it == longer_.end() ? -2 : it->second;
    }
    if (keys_.empty()) return -2;
    const uint64_t key = pack(s);
    for (size_t i = slot(key);; i = (i + 1) & (kCapacity - 1)) {
      if (keys_[i] == key) return codes_[i];
      if (keys_[i] == 0) return -2;
    }
  }

  // No more texts are kept.
  bool full() const { return count_ >= kCapacity / 2; }

  void add(const std::string& s, int32_t code) {
    if (full()) return;
    ++count_;
    if (s.size() > 7) {
      longer_.emplace(s, code);
      return;
    }
    if (keys_.empty()) keys_.assign(kCapacity, 0), codes_.assign(kCapacity, 0);
    const uint64_t key = pack(s);
    size_t i = slot(key);
    while (keys_[i] != 0) i = (i + 1) & (kCapacity - 1);
    keys_[i] = key;
    codes_[i] = code;
  }

 private:
  static constexpr size_t kCapacity = 8192;
  static uint64_t pack(const std::string& s) {
    uint64_t bytes = 0;
    std::memcpy(&bytes, s.data(), s.size());
    return (bytes << 8) | (s.size() + 1);
  }
  static size_t slot(uint64_t key) { return size_t((key * 0x9E3779B97F4A7C15ULL) >> 51); }

  std::vector<uint64_t> keys_;
  std::vector<int32_t> codes_;
  std::unordered_map<std::string_view, int32_t> longer_;
  size_t count_ = 0;
};

}  // namespace

namespace {

// The texts of one block of a text column held in memory, numbered in the
// order of their first row: each row's number and the texts.
class BlockTexts {
 public:
  int32_t number(const std::string& s) {
    int32_t id = known_.find(s);
    if (id != -2) return id;
    if (auto it = more_.find(s); it != more_.end()) return it->second;
    id = int32_t(texts_.size());
    texts_.push_back(&s);
    if (known_.full()) more_.emplace(s, id);
    else known_.add(s, id);
    return id;
  }
  const std::vector<const std::string*>& texts() const { return texts_; }

 private:
  KnownTexts known_;
  std::unordered_map<std::string_view, int32_t> more_;
  std::vector<const std::string*> texts_;
};

}  // namespace

std::unique_ptr<dslib::DataSheet> tableToSheet(const Table& t, int64_t budget, int threads) {
  auto sheet = std::make_unique<dslib::DataSheet>(budget);
  std::vector<int32_t> types;
  for (int c = 0; c < t.ncol(); ++c) types.push_back(typeCode(t.kind(c)));
  const int64_t rows = t.nrow();
  if (!sheet->create(t.ncol(), t.names(), types, int(rows)))
    throw std::runtime_error("データシートを作成できません");
  const size_t ncol = size_t(t.ncol());
  // A text column still held in a data sheet is copied by its string
  // indices, each index's text looked up once; the others from memory.
  std::vector<ColPtr> cols(ncol);
  std::vector<std::vector<int32_t>> remap(ncol);
  std::vector<const std::vector<std::string>*> lists(ncol, nullptr);
  std::vector<int32_t> probe;
  // A number column still in its data sheet and not read yet is read a block
  // of rows at a time, never whole.
  std::vector<char> blocked(ncol, 0);
  for (size_t c = 0; c < ncol; ++c) {
    const int sc = t.sheetColumn(int(c));
    if (t.textCodes(int(c), 0, 0, probe, &lists[c]))
      remap[c].assign(lists[c]->size() + 1, -2);  // the last: an index outside the list
    else if (sc >= 0 && !(size_t(sc) < t.sheet()->cache.size() && t.sheet()->cache[size_t(sc)]))
      blocked[c] = 1;
    else
      cols[c] = t.column(int(c));
  }
  sheet->begin_strings();
  // A text column mostly repeats a few texts: each is looked up in the
  // sheet's string list once.
  std::vector<KnownTexts> known(ncol);
  const int width = std::max(sheet->row_width(), 1);
  // Rows are made a round of blocks at a time: the columns still in their
  // data sheet read block by block on this thread, then every block's rows
  // made on several threads (a text held in memory numbered among its
  // block's texts), then on this thread, block after block, the texts given
  // their string indices in the order of their first rows and the rows
  // appended: the same sheet as one thread making row after row.
  constexpr int64_t kBlock = 1 << 16;
  if (threads <= 0) threads = platform::loopThreads();
  // One block a thread a round: a round's blocks are all the memory the rows
  // take beside the sheets, whatever their number.
  const int64_t blocksAtOnce = std::max(threads, 1);
  struct Block {
    std::vector<std::vector<int32_t>> codes;  // per column held as string indices in its sheet
    std::vector<ColPtr> cells;                // per number column read from its sheet
    std::vector<BlockTexts> texts;            // per text column held in memory
    std::vector<char> rows;
  };
  std::vector<Block> blocks(static_cast<size_t>(blocksAtOnce));
  std::vector<int32_t> codeOf;
  for (int64_t first = 0; first < rows; first += blocksAtOnce * kBlock) {
    const int64_t end = std::min(rows, first + blocksAtOnce * kBlock);
    const int count = int((end - first + kBlock - 1) / kBlock);
    for (int b = 0; b < count; ++b) {
      Block& block = blocks[size_t(b)];
      const int64_t from = first + b * kBlock, to = std::min(end, from + kBlock);
      block.codes.resize(ncol);
      block.cells.assign(ncol, nullptr);
      for (size_t c = 0; c < ncol; ++c)
        if (lists[c]) t.textCodes(int(c), from, to, block.codes[c], &lists[c]);
        else if (blocked[c]) block.cells[c] = t.columnRange(int(c), from, to);
    }
    platform::forEachRowBlockOn(threads, int(end - first), [&](int b, int, int) {
      Block& block = blocks[size_t(b)];
      const int64_t from = first + b * kBlock, to = std::min(end, from + kBlock);
      block.rows.resize(size_t((to - from) * width));
      block.texts.assign(ncol, BlockTexts());
      for (size_t c = 0; c < ncol; ++c) {
        char* cell = block.rows.data() + sheet->cell_offset(int(c));
        if (lists[c]) {
          for (int64_t r = 0; r < to - from; ++r, cell += width) std::memcpy(cell, &block.codes[c][size_t(r)], 4);
          continue;
        }
        const Column& col = blocked[c] ? *block.cells[c] : *cols[c];
        const int64_t base = blocked[c] ? 0 : from;
        for (int64_t r = 0; r < to - from; ++r, cell += width) {
          if (col.kind == Kind::Real) {
            std::memcpy(cell, &col.num[size_t(base + r)], 8);
          } else if (col.kind == Kind::Int) {
            const int32_t v = static_cast<int32_t>(col.num[size_t(base + r)]);
            std::memcpy(cell, &v, 4);
          } else {
            const int32_t v = block.texts[c].number(col.str[size_t(base + r)]);
            std::memcpy(cell, &v, 4);
          }
        }
      }
    }, int(kBlock));
    for (int b = 0; b < count; ++b) {
      Block& block = blocks[size_t(b)];
      const int64_t n = int64_t(block.rows.size()) / width;
      for (size_t c = 0; c < ncol; ++c) {
        if (lists[c]) {
          const auto* list = lists[c];
          char* cell = block.rows.data() + sheet->cell_offset(int(c));
          for (int64_t r = 0; r < n; ++r, cell += width) {
            uint32_t code;
            std::memcpy(&code, cell, 4);
            const size_t at = code < list->size() ? code : list->size();
            int32_t& v = remap[c][at];
            if (v == -2) v = sheet->intern_string(at < list->size() ? (*list)[at].c_str() : "", int(c));
            std::memcpy(cell, &v, 4);
          }
          continue;
        }
        const Column& col = blocked[c] ? *block.cells[c] : *cols[c];
        if (col.kind != Kind::Str) continue;
        // The block's texts in the order of their first rows, as row after
        // row would meet them.
        codeOf.clear();
        KnownTexts& texts = known[c];
        for (const std::string* text : block.texts[c].texts()) {
          int32_t v = texts.find(*text);
          if (v == -2) {
            v = sheet->intern_string(text->c_str(), int(c));
            texts.add(*text, v);
          }
          codeOf.push_back(v);
        }
        char* cell = block.rows.data() + sheet->cell_offset(int(c));
        for (int64_t r = 0; r < n; ++r, cell += width) {
          int32_t local;
          std::memcpy(&local, cell, 4);
          std::memcpy(cell, &codeOf[size_t(local)], 4);
        }
      }
      for (int64_t r = 0; r < n; ++r)
        if (!sheet->append_row(block.rows.data() + r * width))
          throw std::runtime_error(platform::frameText<platform::Frame::SheetNotWritten>());
    }
  }
  sheet->end_strings();
  sheet->finish();
  return sheet;
}

std::unique_ptr<dslib::DataSheet> releaseSheet(Table& t, int64_t budget) {
  auto& ref = t.sheet();
  if (ref && ref->owned && ref.use_count() == 1) {
    bool whole = t.ncol() == ref->sheet->column_count();
    for (int c = 0; whole && c < t.ncol(); ++c)
      whole = t.sheetColumn(c) == c && t.name(c) == ref->sheet->column_name(c);
    if (whole) {
      auto out = std::move(ref->owned);
      ref->sheet = nullptr;
      out->finish();
      return out;
    }
  }
  return tableToSheet(t, budget);
}

void fail(const std::string& what) { throw std::runtime_error(what); }

}  // namespace norvex
