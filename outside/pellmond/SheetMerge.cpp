#include "outside/pellmond/SheetMerge.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/ParallelLoop.h"
#include "outside/pellmond/KeyRecords.h"
#include "outside/pellmond/SheetSort.h"
#include "platform/RealText.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"

namespace pellmond {

using dslib::DataSheet;

namespace {

struct Cell {
  int type = dslib::kIntegerColumn;
  int32_t i = 0;
  double d = 0;
  std::string s;
};

// Row-by-row reader of one input with its string lists at hand.
class Reader {
 public:
  explicit Reader(DataSheet& sheet) : sheet_(sheet), row_(std::max(sheet.row_width(), 1)) {
    texts_.resize(sheet.column_count());
    char buffer[1024];
    for (int c = 0; c < sheet.column_count(); ++c) {
      if (sheet.column_type(c) != dslib::kStringColumn) continue;
      for (int k = 0; k < sheet.string_count(c); ++k) {
        const char* t = sheet.get_column_string(c, k, buffer);
        texts_[c].push_back(t ? t : "");
      }
    }
  }
  int64_t rows() const { return sheet_.row_count(); }
  bool read(int64_t r) { return sheet_.get_row(static_cast<int>(r), row_.data()) != nullptr; }
  Cell cell(int c) const {
    Cell out;
    out.type = sheet_.column_type(c);
    const char* at = row_.data() + sheet_.cell_offset(c);
    if (out.type == dslib::kRealColumn) {
      std::memcpy(&out.d, at, 8);
    } else {
      std::memcpy(&out.i, at, 4);
      if (out.type == dslib::kStringColumn)
        out.s = out.i >= 0 && static_cast<size_t>(out.i) < texts_[c].size() ? texts_[c][out.i] : "";
    }
    return out;
  }
  DataSheet& sheet() { return sheet_; }

 private:
  DataSheet& sheet_;
  std::vector<char> row_;
  std::vector<std::vector<std::string>> texts_;
};

std::string numberText(const Cell& c) {
  if (c.type == dslib::kStringColumn) return c.s;
  if (c.type == dslib::kIntegerColumn) return std::to_string(c.i);
  return platform::realText(c.d);
}

// A number cell of the column type `type` at `at`, converted from the cell
// (null gives 0).
void putNumber(int32_t type, const Cell* c, char* at) {
  if (type == dslib::kRealColumn) {
    const double v = !c ? 0 : c->type == dslib::kRealColumn ? c->d : c->type == dslib::kIntegerColumn ? c->i
                                                                                                     : std::atof(c->s.c_str());
    std::memcpy(at, &v, 8);
  } else {
    const int32_t v = !c ? 0 : c->type == dslib::kIntegerColumn ? c->i : static_cast<int32_t>(c->d);
    std::memcpy(at, &v, 4);
  }
}

// The result sheet, filled row by row; a cell is converted to its column's type.
class Writer {
 public:
  // The result holds up to resultBytes of rows in memory, the rest on disk.
  Writer(const std::vector<std::string>& names, const std::vector<int32_t>& types, int64_t resultBytes)
      : types_(types), sheet_(std::make_unique<DataSheet>()) {
    sheet_->set_memory(std::max<int64_t>(resultBytes, 1 << 20));
    ok_ = sheet_->create(static_cast<int>(names.size()), names, types, 0);
    sheet_->reset_strings();
    row_.assign(std::max(sheet_->row_width(), 1), 0);
  }
  // Missing cells (null) are "" or 0.
  bool append(const std::vector<const Cell*>& cells) {
    for (size_t k = 0; k < types_.size(); ++k) put(k, cells[k]);
    return add_row();
  }
  // Column k's cell converted to the column's type; null gives "" or 0.
  void put(size_t k, const Cell* c) {
    char* at = row_.data() + sheet_->cell_offset(static_cast<int>(k));
    if (types_[k] == dslib::kStringColumn) {
      const int32_t code = intern(k, c ? numberText(*c).c_str() : "");
      std::memcpy(at, &code, 4);
    } else {
      putNumber(types_[k], c, at);
    }
  }
  // Column k's cell as the bytes of its type (for a string column, a code of
  // the result's list).
  void put_bytes(size_t k, const void* bytes) {
    std::memcpy(row_.data() + sheet_->cell_offset(static_cast<int>(k)), bytes, dslib::cell_width(types_[k]));
  }
  int32_t intern(size_t k, const char* text) {
    const int32_t code = sheet_->intern_string(text, static_cast<int>(k));
    ok_ = ok_ && code >= 0;
    return code;
  }
  // Appends the cells put since the last row.
  bool add_row() {
    ok_ = ok_ && sheet_->append_row(row_.data());
    if (ok_) ++rows_;
    return ok_;
  }
  // Appends rows made whole elsewhere, in the result's row layout.
  bool add_rows(const std::vector<char>& rows) {
    const int64_t count = int64_t(rows.size()) / std::max(sheet_->row_width(), 1);
    ok_ = ok_ && sheet_->append_rows(rows.data(), count);
    if (ok_) rows_ += count;
    return ok_;
  }
  // Room for `rows` more rows in the result's window, for threads each
  // filling rows of their own; null (nothing appended) when the window has
  // not that room.
  char* append_space(int64_t rows) {
    char* room = ok_ ? sheet_->append_space(rows) : nullptr;
    if (room) rows_ += rows;
    return room;
  }
  int row_width() const { return std::max(sheet_->row_width(), 1); }
  int cell_offset(size_t k) const { return sheet_->cell_offset(static_cast<int>(k)); }
  std::unique_ptr<DataSheet> finish() {
    sheet_->end_strings();
    if (!ok_ || !sheet_->set_row_count(static_cast<int>(rows_))) return nullptr;
    // Rows that all fit the window stay in memory, not written to the row store.
    sheet_->keep_rows_in_memory();
    if (!sheet_->finish()) return nullptr;
    return std::move(sheet_);
  }

 private:
  std::vector<int32_t> types_;
  std::unique_ptr<DataSheet> sheet_;
  std::vector<char> row_;
  int64_t rows_ = 0;
  bool ok_ = false;
};

std::unique_ptr<DataSheet> byRows(const std::vector<DataSheet*>& inputs, const MergeRequest& request) {
  // Names in order of first appearance, with the widest type and how many
  // inputs hold them.
  std::vector<std::string> names;
  std::vector<int32_t> types;
  std::vector<int> holders;
  std::map<std::string, size_t> index;
  for (DataSheet* in : inputs) {
    std::map<std::string, bool> seen;
    for (int c = 0; c < in->column_count(); ++c) {
      const std::string& name = in->column_name(c);
      if (seen[name]) continue;
      seen[name] = true;
      auto [it, added] = index.emplace(name, names.size());
      if (added) {
        names.push_back(name);
        types.push_back(in->column_type(c));
        holders.push_back(0);
      }
      const size_t k = it->second;
      ++holders[k];
      const int t = in->column_type(c);
      // integer -> real -> text
      if (t == dslib::kStringColumn || types[k] == dslib::kStringColumn) types[k] = dslib::kStringColumn;
      else if (t == dslib::kRealColumn) types[k] = dslib::kRealColumn;
    }
  }
  std::vector<std::string> keptNames;
  std::vector<int32_t> keptTypes;
  for (size_t k = 0; k < names.size(); ++k) {
    if (!request.fill && holders[k] != static_cast<int>(inputs.size())) continue;
    keptNames.push_back(names[k]);
    keptTypes.push_back(types[k]);
  }
  if (keptNames.empty()) return nullptr;
  Writer out(keptNames, keptTypes, request.budgetBytes / 4);
  for (DataSheet* in : inputs) {
    if (!in->reopen()) return nullptr;
    std::vector<int> source(keptNames.size(), -1);  // first column of that name
    for (size_t k = 0; k < keptNames.size(); ++k)
      for (int c = 0; c < in->column_count() && source[k] < 0; ++c)
        if (in->column_name(c) == keptNames[k]) source[k] = c;
    Reader reader(*in);
    std::vector<Cell> cells(keptNames.size());
    std::vector<const Cell*> given(keptNames.size());
    for (int64_t r = 0; r < reader.rows(); ++r) {
      if (!reader.read(r)) return nullptr;
      for (size_t k = 0; k < keptNames.size(); ++k) {
        given[k] = source[k] < 0 ? nullptr : &(cells[k] = reader.cell(source[k]));
      }
      if (!out.append(given)) return nullptr;
    }
    in->finish();
  }
  return out.finish();
}

// The output columns of a column merge: names, types and where each comes from.
struct Layout {
  std::vector<std::string> names;
  std::vector<int32_t> types;
  std::vector<std::pair<int, int>> source;  // input, column
  std::vector<int> firstKey;                // key number of a first-input key column, else -1
};

Layout columnLayout(const std::vector<DataSheet*>& inputs, const MergeRequest& request) {
  Layout layout;
  for (size_t i = 0; i < inputs.size(); ++i) {
    for (size_t j = 0; j < request.outputColumns[i].size(); ++j) {
      const int c = request.outputColumns[i][j];
      layout.names.push_back(request.outputNames[i][j]);
      layout.types.push_back(inputs[i]->column_type(c));
      layout.source.emplace_back(static_cast<int>(i), c);
      int key = -1;
      if (i == 0 && request.withKeys)
        for (size_t k = 0; k < request.keys[0].size(); ++k)
          if (request.keys[0][k] == c) key = static_cast<int>(k);
      layout.firstKey.push_back(key);
    }
  }
  return layout;
}

std::unique_ptr<DataSheet> sideBySide(const std::vector<DataSheet*>& inputs, const MergeRequest& request) {
  const Layout layout = columnLayout(inputs, request);
  if (layout.names.empty()) return nullptr;
  Writer out(layout.names, layout.types, request.budgetBytes / 4);
  std::vector<std::unique_ptr<Reader>> readers;
  int64_t rows = -1, longest = 0;
  for (DataSheet* in : inputs) {
    if (!in->reopen()) return nullptr;
    readers.push_back(std::make_unique<Reader>(*in));
    rows = rows < 0 ? in->row_count() : std::min<int64_t>(rows, in->row_count());
    longest = std::max<int64_t>(longest, in->row_count());
  }
  if (std::find(request.keepUnmatched.begin(), request.keepUnmatched.end(), true) != request.keepUnmatched.end())
    rows = longest;
  std::vector<Cell> cells(layout.names.size());
  std::vector<const Cell*> given(layout.names.size());
  for (int64_t r = 0; r < rows; ++r) {
    std::vector<bool> present(inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
      present[i] = r < readers[i]->rows();
      if (present[i] && !readers[i]->read(r)) return nullptr;
    }
    for (size_t k = 0; k < layout.names.size(); ++k) {
      const auto [i, c] = layout.source[k];
      given[k] = present[i] ? &(cells[k] = readers[i]->cell(c)) : nullptr;
    }
    if (!out.append(given)) return nullptr;
  }
  for (DataSheet* in : inputs) in->finish();
  return out.finish();
}

// The key coders of the inputs, one record layout for all so that keys of
// different inputs compare: integers meeting reals compare as reals, texts by
// their rank among the texts of every input's key column.  False when a key
// holds texts in one input and numbers in another.
struct MergeKeys {
  std::vector<std::vector<std::vector<int32_t>>> ranks;  // input, key: string code -> rank
  std::vector<KeyCoder> coders;
};

bool mergeKeys(const std::vector<DataSheet*>& inputs, const MergeRequest& request, MergeKeys& keys) {
  const size_t n = inputs.size(), count = request.keys[0].size();
  keys.ranks.assign(n, std::vector<std::vector<int32_t>>(count));
  std::vector<std::vector<KeyField>> fields(n, std::vector<KeyField>(count));
  char buffer[1024];
  for (size_t k = 0; k < count; ++k) {
    size_t texts = 0, reals = 0;
    for (size_t i = 0; i < n; ++i) {
      const int type = inputs[i]->column_type(request.keys[i][k]);
      texts += type == dslib::kStringColumn;
      reals += type == dslib::kRealColumn;
    }
    if (texts != 0 && texts != n) return false;
    std::vector<std::vector<std::string>> lists(n);
    std::vector<std::string> all;
    for (size_t i = 0; texts && i < n; ++i) {
      const int c = request.keys[i][k];
      for (int code = 0; code < inputs[i]->string_count(c); ++code) {
        const char* t = inputs[i]->get_column_string(c, code, buffer);
        lists[i].push_back(t ? t : "");
        all.push_back(lists[i].back());
      }
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    for (size_t i = 0; i < n; ++i) {
      const int c = request.keys[i][k];
      KeyField& f = fields[i][k];
      f.offset = inputs[i]->cell_offset(c);
      if (texts) {
        f.kind = KeyKind::rank;
        for (const std::string& t : lists[i])
          keys.ranks[i][k].push_back(static_cast<int32_t>(std::lower_bound(all.begin(), all.end(), t) - all.begin()));
        f.ranks = &keys.ranks[i][k];
      } else if (reals) {
        f.kind = inputs[i]->column_type(c) == dslib::kRealColumn ? KeyKind::real : KeyKind::integerAsReal;
      }
    }
  }
  for (size_t i = 0; i < n; ++i) keys.coders.emplace_back(std::move(fields[i]));
  return true;
}

// The rows of one input in key order with their key records: records sorted
// in memory over a sheet held in memory, or a sorted copy of the sheet read
// row by row.
class SortedRows {
 public:
  SortedRows(DataSheet& sheet, const KeyCoder& coder)
      : sheet_(sheet), coder_(coder), count_(sheet.row_count()), row_(std::max(sheet.row_width(), 1)),
        key_(coder.words()) {}
  // The key records made from blocks of rows on several threads, then sorted.
  void sort_in_memory(int threads) {
    const int words = coder_.words();
    RecordRoom scratch;
    scratch.fit(count_ * words);
    records_.fit(count_ * words);
    const int width = std::max(sheet_.row_width(), 1);
    std::vector<uint8_t> read(static_cast<size_t>(platform::rowBlockCount(static_cast<int>(count_))), 1);
    const char* inMemory = sheet_.rows_in_memory();
    platform::forEachRowBlockOn(threads, static_cast<int>(count_), [&](int b, int from, int to) {
      std::vector<char> rows(inMemory ? 0 : static_cast<size_t>(int64_t(to - from) * width));
      if (!inMemory && !sheet_.read_rows(from, to - from, rows.data())) {
        read[static_cast<size_t>(b)] = 0;
        return;
      }
      const char* first = inMemory ? inMemory + int64_t(from) * width : rows.data();
      for (int r = from; r < to; ++r)
        coder_.encode(first + int64_t(r - from) * width, static_cast<uint32_t>(r), records_.data() + int64_t(r) * words);
    });
    if (std::find(read.begin(), read.end(), 0) != read.end()) {
      failed_ = true;
      return;
    }
    if (sort_records(records_.data(), scratch.data(), count_, words, coder_.key_halves(), threads) != records_.data())
      records_.swap(scratch);
  }
  bool sort_on_disk(int64_t budget, dslib::KbxRunStatus* status, int threads) {
    sorted_ = sortSheet(sheet_, coder_, budget, status, threads);
    return sorted_ && sorted_->reopen();
  }
  // Moves to the next row; false at the end or when the row cannot be read.
  bool next() {
    if (at_ >= count_ || failed_) return false;
    const int words = coder_.words();
    if (sorted_) {
      failed_ = !sorted_->get_row(static_cast<int>(at_), row_.data());
      if (!failed_) coder_.encode(row_.data(), 0, key_.data());
    } else {
      const uint64_t* record = records_.data() + at_ * words;
      std::copy(record, record + words, key_.data());
      failed_ = !sheet_.get_row(static_cast<int>(coder_.tag(record)), row_.data());
    }
    ++at_;
    return !failed_;
  }
  const char* row() const { return row_.data(); }
  const uint64_t* key() const { return key_.data(); }
  bool failed() const { return failed_; }
  // The sorted key records when ordered in memory, else null.
  const uint64_t* records() const { return sorted_ ? nullptr : records_.data(); }
  int64_t count() const { return count_; }

 private:
  DataSheet& sheet_;
  const KeyCoder& coder_;
  int64_t count_;
  std::unique_ptr<DataSheet> sorted_;
  RecordRoom records_;
  int64_t at_ = 0;
  std::vector<char> row_;
  std::vector<uint64_t> key_;
  bool failed_ = false;
};

// The live source whose key is the lowest, -1 when none is live.
template <class Source>
int lowestKey(const std::vector<Source*>& sources, const std::vector<bool>& live, const KeyCoder& coder) {
  int lowest = -1;
  for (size_t i = 0; i < sources.size(); ++i)
    if (live[i] && (lowest < 0 || coder.compare_keys(sources[i]->key(), sources[lowest]->key()) < 0))
      lowest = static_cast<int>(i);
  return lowest;
}

// Walks the sources' rows in key order: the rows of one key value in every
// source are gathered into `groups` (rows of `widths` bytes, `groupRows` of
// them), then emit(pick) is called with a row number per source (-1 = none)
// for every pairing when every source has the key, else for each row of
// each source that keeps its unmatched rows.  False when emit fails.
template <class Source, class Emit>
bool walkKeys(const std::vector<Source*>& sources, const KeyCoder& coder, const std::vector<bool>& keepUnmatched,
              const std::vector<int>& widths, std::vector<std::vector<char>>& groups, std::vector<int>& groupRows,
              Emit&& emit) {
  const size_t n = sources.size();
  const int words = coder.words();
  std::vector<bool> live(n);
  for (size_t i = 0; i < n; ++i) live[i] = sources[i]->next();
  std::vector<uint64_t> key(words);
  std::vector<int> pick(n);
  for (;;) {
    const int lowest = lowestKey(sources, live, coder);
    if (lowest < 0) return true;
    std::copy(sources[lowest]->key(), sources[lowest]->key() + words, key.begin());
    // The group of rows of this key in every input.
    bool everywhere = true;
    for (size_t i = 0; i < n; ++i) {
      groups[i].clear();
      groupRows[i] = 0;
      while (live[i] && coder.compare_keys(sources[i]->key(), key.data()) == 0) {
        groups[i].insert(groups[i].end(), sources[i]->row(), sources[i]->row() + widths[i]);
        ++groupRows[i];
        live[i] = sources[i]->next();
      }
      everywhere = everywhere && groupRows[i] > 0;
    }
    if (everywhere) {
      std::fill(pick.begin(), pick.end(), 0);
      for (bool more = true; more;) {
        if (!emit(pick)) return false;
        more = false;
        for (size_t i = n; i > 0 && !more;) {
          --i;
          if (++pick[i] < groupRows[i]) more = true;
          else pick[i] = 0;
        }
      }
    } else {
      for (size_t i = 0; i < n; ++i) {
        if (groupRows[i] == 0 || !keepUnmatched[i]) continue;
        std::fill(pick.begin(), pick.end(), -1);
        for (int r = 0; r < groupRows[i]; ++r) {
          pick[i] = r;
          if (!emit(pick)) return false;
        }
      }
    }
  }
}

Cell cellOf(DataSheet& sheet, int c, const char* row) {
  Cell out;
  out.type = sheet.column_type(c);
  const char* at = row + sheet.cell_offset(c);
  if (out.type == dslib::kRealColumn) {
    std::memcpy(&out.d, at, 8);
  } else {
    std::memcpy(&out.i, at, 4);
    if (out.type == dslib::kStringColumn) {
      char buffer[1024];
      const char* t = sheet.get_column_string(c, out.i, buffer);
      out.s = t ? t : "";
    }
  }
  return out;
}

// The output row of a pick, for outputs of numbers only, into `row` (in the
// result's row layout): rows[i] the picked row of input i (null = none); a
// cell of a picked row as it is, a first-input key column without a row from
// the key of the row's own input, others 0.
void numberRow(const std::vector<DataSheet*>& given, const MergeRequest& request, const Layout& layout,
               const std::vector<int>& offsets, const std::vector<int>& outOffsets, const char* const* rows,
               char* row) {
  int keySource = -1;
  for (size_t i = 0; i < given.size() && keySource < 0; ++i)
    if (rows[i]) keySource = static_cast<int>(i);
  for (size_t k = 0; k < layout.names.size(); ++k) {
    const int i = layout.source[k].first;
    char* at = row + outOffsets[k];
    if (rows[i]) {
      std::memcpy(at, rows[i] + offsets[k], dslib::cell_width(layout.types[k]));
    } else if (layout.firstKey[k] >= 0) {
      const int c = request.keys[keySource][layout.firstKey[k]];
      const Cell cell = cellOf(*given[keySource], c, rows[keySource]);
      putNumber(layout.types[k], &cell, at);
    } else {
      putNumber(layout.types[k], nullptr, at);
    }
  }
}

// One range of the key walk over inputs held in memory: records [from[i],
// to[i]) of each input's sorted key records, the rows read in place through
// their tags.  Counts the rows the range gives (as walkKeys gives them) and,
// with `into`, makes them there, at most `room` of them; -1 when they are
// more than the room.
class RangeWalk {
 public:
  RangeWalk(const std::vector<DataSheet*>& given, const MergeRequest& request, const Layout& layout,
            const KeyCoder& coder, const std::vector<const uint64_t*>& records, const std::vector<int>& widths,
            const std::vector<int>& offsets, const std::vector<int>& outOffsets, int outWidth)
      : given_(given), request_(request), layout_(layout), coder_(coder), records_(records), widths_(widths),
        offsets_(offsets), outOffsets_(outOffsets), outWidth_(outWidth), words_(coder.words()) {
    for (DataSheet* in : given) rows_.push_back(in->rows_in_memory());
    // Every column a plain copy of 4 or 8 bytes from its input's row: the
    // pairings' rows are made without numberRow's conversions.
    for (size_t k = 0; k < layout.names.size(); ++k)
      copies_.push_back({layout.source[k].first, offsets[k], outOffsets[k], dslib::cell_width(layout.types[k])});
  }

  int64_t walk(const std::vector<int64_t>& from, const std::vector<int64_t>& to, char* into, int64_t room) const {
    const size_t n = records_.size();
    if (n == 2 && !request_.keepUnmatched[0] && !request_.keepUnmatched[1]) return pairs(from, to, into, room);
    std::vector<int64_t> at(from), end(n), pick(n);
    std::vector<const char*> picked(n);
    int64_t made = 0;
    for (;;) {
      const uint64_t* key = nullptr;
      for (size_t i = 0; i < n; ++i)
        if (at[i] < to[i] && (!key || coder_.compare_keys(record(i, at[i]), key) < 0)) key = record(i, at[i]);
      if (!key) return made;
      bool everywhere = true;
      int64_t pairings = 1, alone = 0;
      for (size_t i = 0; i < n; ++i) {
        end[i] = at[i];
        while (end[i] < to[i] && coder_.compare_keys(record(i, end[i]), key) == 0) ++end[i];
        pairings *= end[i] - at[i];
        everywhere = everywhere && end[i] > at[i];
        if (request_.keepUnmatched[i]) alone += end[i] - at[i];
      }
      const int64_t rows = everywhere ? pairings : alone;
      if (into && made + rows > room) return -1;
      // The rows lie in input order, the records in key order: the rows a
      // few keys ahead are asked for now, so that their reads overlap.
      if (into)
        for (size_t i = 0; i < n; ++i)
          if (end[i] + kAhead < to[i]) __builtin_prefetch(rowOf(i, end[i] + kAhead));
      if (into && everywhere) {
        pick = at;
        for (bool more = true; more;) {
          for (size_t i = 0; i < n; ++i) picked[i] = rowOf(i, pick[i]);
          copy(picked.data(), into + (made++) * outWidth_);
          more = false;
          for (size_t i = n; i > 0 && !more;) {
            --i;
            if (++pick[i] < end[i]) more = true;
            else pick[i] = at[i];
          }
        }
      } else if (into) {
        for (size_t i = 0; i < n; ++i) {
          if (end[i] == at[i] || !request_.keepUnmatched[i]) continue;
          std::fill(picked.begin(), picked.end(), nullptr);
          for (int64_t r = at[i]; r < end[i]; ++r) {
            picked[i] = rowOf(i, r);
            numberRow(given_, request_, layout_, offsets_, outOffsets_, picked.data(), into + (made++) * outWidth_);
          }
        }
      } else {
        made += rows;
      }
      at.swap(end);
    }
  }

 private:
  // The walk of two inputs keeping no unmatched rows: a key's rows in both
  // give every pairing, the second input's rows changing fastest.
  int64_t pairs(const std::vector<int64_t>& from, const std::vector<int64_t>& to, char* into, int64_t room) const {
    int64_t a = from[0], b = from[1], made = 0;
    const int64_t endA = to[0], endB = to[1];
    while (a < endA && b < endB) {
      const int order = coder_.compare_keys(record(0, a), record(1, b));
      if (order != 0) {
        a += order < 0;
        b += order > 0;
        continue;
      }
      int64_t lastA = a + 1, lastB = b + 1;
      while (lastA < endA && coder_.compare_keys(record(0, lastA), record(0, a)) == 0) ++lastA;
      while (lastB < endB && coder_.compare_keys(record(1, lastB), record(1, b)) == 0) ++lastB;
      const int64_t rows = (lastA - a) * (lastB - b);
      if (!into) {
        made += rows;
      } else {
        if (made + rows > room) return -1;
        if (lastA + kAhead < endA) __builtin_prefetch(rowOf(0, lastA + kAhead));
        if (lastB + kAhead < endB) __builtin_prefetch(rowOf(1, lastB + kAhead));
        for (int64_t x = a; x < lastA; ++x) {
          const char* rows2[2] = {rowOf(0, x), nullptr};
          for (int64_t y = b; y < lastB; ++y) {
            rows2[1] = rowOf(1, y);
            copy(rows2, into + (made++) * outWidth_);
          }
        }
      }
      a = lastA;
      b = lastB;
    }
    return made;
  }
  // The output row of a pairing: every cell copied from its input's row.
  void copy(const char* const* picked, char* out) const {
    for (const Copy& c : copies_) {
      if (c.width == 8) std::memcpy(out + c.to, picked[size_t(c.input)] + c.from, 8);
      else std::memcpy(out + c.to, picked[size_t(c.input)] + c.from, 4);
    }
  }
  struct Copy {
    int input, from, to, width;
  };
  static constexpr int64_t kAhead = 16;
  const uint64_t* record(size_t i, int64_t r) const { return records_[i] + r * words_; }
  const char* rowOf(size_t i, int64_t r) const {
    return rows_[i] + int64_t(coder_.tag(record(i, r))) * widths_[i];
  }
  const std::vector<DataSheet*>& given_;
  const MergeRequest& request_;
  const Layout& layout_;
  const KeyCoder& coder_;
  const std::vector<const uint64_t*>& records_;
  const std::vector<int>& widths_;
  const std::vector<int>& offsets_;
  const std::vector<int>& outOffsets_;
  const int outWidth_, words_;
  std::vector<const char*> rows_;
  std::vector<Copy> copies_;
};

// The key walk over inputs sorted in memory, for outputs of numbers only, on
// several threads: the keys are cut into ranges at the keys of evenly spaced
// records of the largest input (never inside one key's rows), and a round of
// ranges at a time is walked, a range on a thread of its own.  Each range's
// rows are first counted on its keys alone, then made straight into the
// result's window at their place in key order; only when the window has not
// the room are they made into rows of their own and appended, as many ranges
// at a time as fit the room the finished sort left (its scratch records).
// The same rows as the walk on one thread.
bool walkKeyRanges(const std::vector<DataSheet*>& given, const MergeRequest& request, const Layout& layout,
                   const MergeKeys& keys, const std::vector<std::unique_ptr<SortedRows>>& sources,
                   const std::vector<int>& widths, int threads, Writer& out) {
  const size_t n = given.size(), columns = layout.names.size();
  const KeyCoder& coder = keys.coders[0];
  const int words = coder.words();
  std::vector<int> offsets(columns), outOffsets(columns);
  for (size_t k = 0; k < columns; ++k) {
    offsets[k] = given[layout.source[k].first]->cell_offset(layout.source[k].second);
    outOffsets[k] = out.cell_offset(k);
  }
  size_t largest = 0;
  for (size_t i = 1; i < n; ++i)
    if (sources[i]->count() > sources[largest]->count()) largest = i;
  const int64_t total = sources[largest]->count();
  // Four ranges a thread in a round, so that a thread the scheduler sets
  // aside holds up no round while the others walk its ranges.
  const int perRound = threads * 4;
  const int width = out.row_width();
  const int64_t roundRows = std::max<int64_t>(1, request.budgetBytes / 4 / width);
  const int64_t rangeRows =
      std::max<int64_t>(1 << 14, std::min<int64_t>(roundRows / perRound, (total + perRound - 1) / perRound));
  // Rows of their own, when made, stay within the sort's scratch records,
  // freed before the walk.
  const int64_t spareBytes =
      std::min<int64_t>(request.budgetBytes / 4, total * words * int64_t(sizeof(uint64_t)));
  // Where range r starts in input i: the first record whose key is not below
  // the key of the largest input's record r * rangeRows.
  auto startOf = [&](size_t i, int64_t r) -> int64_t {
    if (r == 0) return 0;
    if (r * rangeRows >= total) return sources[i]->count();
    const uint64_t* splitter = sources[largest]->records() + r * rangeRows * words;
    int64_t lo = 0, hi = sources[i]->count();
    while (lo < hi) {
      const int64_t mid = lo + (hi - lo) / 2;
      if (coder.compare_keys(sources[i]->records() + mid * words, splitter) < 0) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  };
  const int64_t ranges = (total + rangeRows - 1) / rangeRows;
  std::vector<std::vector<int64_t>> starts(size_t(ranges) + 1, std::vector<int64_t>(n));
  for (int64_t r = 0; r <= ranges; ++r)
    for (size_t i = 0; i < n; ++i) starts[size_t(r)][i] = startOf(i, r);
  std::vector<const uint64_t*> records(n);
  for (size_t i = 0; i < n; ++i) records[i] = sources[i]->records();
  const RangeWalk ranged(given, request, layout, coder, records, widths, offsets, outOffsets, width);
  // Range r walked: counted, or with `into` made there.
  auto walkRange = [&](size_t r, char* into, int64_t room) {
    return ranged.walk(starts[r], starts[r + 1], into, room);
  };
  std::vector<int64_t> counts(static_cast<size_t>(perRound));
  std::vector<char*> into(static_cast<size_t>(perRound));
  std::vector<uint8_t> walked(static_cast<size_t>(perRound));
  // Makes ranges [from, to) of the round beginning at range `first` into
  // into[b], counts[b] rows each.
  auto make = [&](int64_t first, int from, int to) {
    platform::forEachRowBlockOn(threads, to - from, [&](int b, int, int) {
      const size_t at = size_t(from + b);
      walked[at] = walkRange(size_t(first) + at, into[at], counts[at]) == counts[at];
    }, 1);
    for (int b = from; b < to; ++b)
      if (!walked[size_t(b)]) return false;
    return true;
  };
  std::vector<std::vector<char>> own(static_cast<size_t>(perRound));
  for (int64_t first = 0; first < ranges; first += perRound) {
    const int count = static_cast<int>(std::min<int64_t>(perRound, ranges - first));
    platform::forEachRowBlockOn(threads, count, [&](int b, int, int) {
      counts[size_t(b)] = walkRange(size_t(first + b), nullptr, 0);
    }, 1);
    int64_t roundRowsMade = 0;
    for (int b = 0; b < count; ++b) roundRowsMade += counts[size_t(b)];
    if (char* room = out.append_space(roundRowsMade)) {
      for (int b = 0; b < count; ++b) {
        into[size_t(b)] = room;
        room += counts[size_t(b)] * width;
      }
      if (!make(first, 0, count)) return false;
      continue;
    }
    for (int from = 0; from < count;) {
      int to = from + 1;
      int64_t bytes = counts[size_t(from)] * width;
      while (to < count && bytes + counts[size_t(to)] * width <= spareBytes) bytes += counts[size_t(to++)] * width;
      for (int b = from; b < to; ++b) {
        own[size_t(b)].assign(size_t(counts[size_t(b)] * width), 0);
        into[size_t(b)] = own[size_t(b)].data();
      }
      if (!make(first, from, to)) return false;
      for (int b = from; b < to; ++b) {
        if (!out.add_rows(own[size_t(b)])) return false;
        std::vector<char>().swap(own[size_t(b)]);
      }
      from = to;
    }
  }
  return true;
}

// Key merge over the inputs in key order: the rows of one key value in every
// input give every pairing; a key value missing from some input gives the
// rows of each input that keeps its unmatched rows, alone.  The inputs are
// ordered in memory when they are held there and their key records fit the
// budget beside them (what the inputs hold counts against it), else through
// sorted copies on disk.
std::unique_ptr<DataSheet> onKeys(const std::vector<DataSheet*>& given, const MergeRequest& request,
                                  dslib::KbxRunStatus* status) {
  const size_t n = given.size();
  MergeKeys keys;
  if (!mergeKeys(given, request, keys)) return nullptr;
  const int words = keys.coders[0].words();
  int64_t recordBytes = 0, largest = 0, held = 0;
  bool inMemory = true;
  for (DataSheet* in : given) {
    if (!in->reopen()) return nullptr;
    inMemory = inMemory && (in->row_count() == 0 || in->all_in_memory());
    const int64_t bytes = int64_t(in->row_count()) * words * int64_t(sizeof(uint64_t));
    recordBytes += bytes;
    largest = std::max(largest, bytes);
    held += in->all_in_memory() ? int64_t(in->row_count()) * in->row_width() : in->memory_budget();
  }
  inMemory = inMemory && held + recordBytes + largest <= request.budgetBytes;
  const int threads = request.threads > 0 ? request.threads : platform::loopThreads();
  std::vector<std::unique_ptr<SortedRows>> sources;
  for (size_t i = 0; i < n; ++i) {
    sources.push_back(std::make_unique<SortedRows>(*given[i], keys.coders[i]));
    if (inMemory) sources.back()->sort_in_memory(threads);
    else if (!sources.back()->sort_on_disk(request.budgetBytes / 2, status, threads)) return nullptr;
    if (status) status->add_progress(25);
  }
  const Layout layout = columnLayout(given, request);
  if (layout.names.empty()) return nullptr;
  // The result keeps in memory what the budget leaves beside the inputs and
  // the key records, or a quarter of it beside sorted copies on disk.
  Writer out(layout.names, layout.types,
             inMemory ? request.budgetBytes - held - recordBytes : request.budgetBytes / 4);
  const size_t columns = layout.names.size();
  // Per output column: where its cell lies in its input's row, its width, and
  // for a string column the result's code of each input code (-1 = not yet
  // interned) and of the empty text.
  std::vector<int> offsets(columns);
  std::vector<std::vector<int32_t>> codes(columns);
  std::vector<int32_t> emptyCode(columns, -1);
  for (size_t k = 0; k < columns; ++k) {
    const auto [i, c] = layout.source[k];
    offsets[k] = given[i]->cell_offset(c);
    if (layout.types[k] == dslib::kStringColumn) codes[k].assign(given[i]->string_count(c), -1);
  }
  std::vector<int> widths(n);
  for (size_t i = 0; i < n; ++i) widths[i] = std::max(given[i]->row_width(), 1);
  char buffer[1024];
  auto empty = [&](size_t k) {
    if (emptyCode[k] < 0) emptyCode[k] = out.intern(k, "");
    return emptyCode[k];
  };
  std::vector<std::vector<char>> groups(n);
  std::vector<int> groupRows(n);
  auto emit = [&](const std::vector<int>& pick) {  // row number per input, -1 = none
    int keySource = -1;
    for (size_t i = 0; i < n && keySource < 0; ++i)
      if (pick[i] >= 0) keySource = static_cast<int>(i);
    for (size_t k = 0; k < columns; ++k) {
      const int i = layout.source[k].first;
      if (pick[i] < 0 && layout.firstKey[k] >= 0) {  // the key from the row's own input
        const int c = request.keys[keySource][layout.firstKey[k]];
        const Cell cell = cellOf(*given[keySource], c, groups[keySource].data() + int64_t(pick[keySource]) * widths[keySource]);
        out.put(k, &cell);
      } else if (pick[i] < 0) {
        if (layout.types[k] != dslib::kStringColumn) {
          out.put(k, nullptr);
        } else {
          const int32_t code = empty(k);
          out.put_bytes(k, &code);
        }
      } else {
        const char* at = groups[i].data() + int64_t(pick[i]) * widths[i] + offsets[k];
        if (layout.types[k] != dslib::kStringColumn) {
          out.put_bytes(k, at);
          continue;
        }
        int32_t code;
        std::memcpy(&code, at, 4);
        if (code < 0 || static_cast<size_t>(code) >= codes[k].size()) {
          code = empty(k);
        } else {
          int32_t& mapped = codes[k][code];
          if (mapped < 0) {
            const char* t = given[i]->get_column_string(layout.source[k].second, code, buffer);
            mapped = out.intern(k, t ? t : "");
          }
          code = mapped;
        }
        out.put_bytes(k, &code);
      }
    }
    return out.add_row();
  };
  const KeyCoder& coder = keys.coders[0];
  const bool numbersOnly = std::find(layout.types.begin(), layout.types.end(), int32_t(dslib::kStringColumn)) ==
                           layout.types.end();
  if (inMemory && numbersOnly && threads > 1) {
    if (!walkKeyRanges(given, request, layout, keys, sources, widths, threads, out)) return nullptr;
  } else {
    std::vector<SortedRows*> walked;
    for (const auto& s : sources) walked.push_back(s.get());
    if (!walkKeys(walked, coder, request.keepUnmatched, widths, groups, groupRows, emit)) return nullptr;
  }
  for (const auto& s : sources)
    if (s->failed()) return nullptr;
  for (DataSheet* in : given) in->finish();
  return out.finish();
}

}  // namespace

std::unique_ptr<DataSheet> mergeSheets(const std::vector<DataSheet*>& inputs, const MergeRequest& request,
                                       dslib::KbxRunStatus* status) {
  if (inputs.empty()) return nullptr;
  for (DataSheet* in : inputs)
    if (!in) return nullptr;
  if (request.byRows) return byRows(inputs, request);
  if (request.outputColumns.size() != inputs.size() || request.outputNames.size() != inputs.size() ||
      request.keepUnmatched.size() != inputs.size())
    return nullptr;
  if (!request.withKeys) return sideBySide(inputs, request);
  if (request.keys.size() != inputs.size() || request.keys[0].empty()) return nullptr;
  for (const auto& k : request.keys)
    if (k.size() != request.keys[0].size()) return nullptr;
  return onKeys(inputs, request, status);
}

}  // namespace pellmond
