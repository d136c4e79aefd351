#include "outside/pellmond/SheetMerge.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "outside/pellmond/SheetSort.h"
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
  const std::vector<char>& bytes() const { return row_; }
  void load(const std::vector<char>& bytes) { row_ = bytes; }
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

int compareCells(const Cell& a, const Cell& b) {
  if (a.type == dslib::kStringColumn) return a.s < b.s ? -1 : b.s < a.s ? 1 : 0;
  const double x = a.type == dslib::kRealColumn ? a.d : a.i;
  const double y = b.type == dslib::kRealColumn ? b.d : b.i;
  return x < y ? -1 : y < x ? 1 : 0;
}

std::string numberText(const Cell& c) {
  if (c.type == dslib::kStringColumn) return c.s;
  if (c.type == dslib::kIntegerColumn) return std::to_string(c.i);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15g", c.d);
  return buffer;
}

// The result sheet, filled row by row; a cell is converted to its column's type.
class Writer {
 public:
  Writer(const std::vector<std::string>& names, const std::vector<int32_t>& types, int64_t budget)
      : types_(types), sheet_(std::make_unique<DataSheet>()) {
    sheet_->set_memory(std::max<int64_t>(budget / 4, 1 << 20));
    ok_ = sheet_->create(static_cast<int>(names.size()), names, types, 0);
    sheet_->reset_strings();
    row_.assign(std::max(sheet_->row_width(), 1), 0);
  }
  // Missing cells (null) are "" or 0.
  bool append(const std::vector<const Cell*>& cells) {
    std::fill(row_.begin(), row_.end(), 0);
    for (size_t k = 0; k < types_.size() && ok_; ++k) {
      char* at = row_.data() + sheet_->cell_offset(static_cast<int>(k));
      const Cell* c = cells[k];
      if (types_[k] == dslib::kStringColumn) {
        const int32_t code = sheet_->intern_string(c ? numberText(*c).c_str() : "", static_cast<int>(k));
        ok_ = code >= 0;
        std::memcpy(at, &code, 4);
      } else if (types_[k] == dslib::kRealColumn) {
        const double v = !c ? 0 : c->type == dslib::kRealColumn ? c->d : c->type == dslib::kIntegerColumn ? c->i
                                                                                                         : std::atof(c->s.c_str());
        std::memcpy(at, &v, 8);
      } else {
        const int32_t v = !c ? 0 : c->type == dslib::kIntegerColumn ? c->i : static_cast<int32_t>(c->d);
        std::memcpy(at, &v, 4);
      }
    }
    ok_ = ok_ && sheet_->append_row(row_.data());
    if (ok_) ++rows_;
    return ok_;
  }
  std::unique_ptr<DataSheet> finish() {
    sheet_->end_strings();
    if (!ok_ || !sheet_->set_row_count(static_cast<int>(rows_))) return nullptr;
    sheet_->finish();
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
  Writer out(keptNames, keptTypes, request.budgetBytes);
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
  Writer out(layout.names, layout.types, request.budgetBytes);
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

// Key merge over inputs sorted by their keys: the rows of one key value in
// every input give every pairing; a key value missing from some input gives
// the rows of each input that keeps its unmatched rows, alone.
std::unique_ptr<DataSheet> onKeys(const std::vector<DataSheet*>& given, const MergeRequest& request,
                                  dslib::KbxRunStatus* status) {
  const size_t n = given.size();
  std::vector<std::unique_ptr<DataSheet>> sorted;
  for (size_t i = 0; i < n; ++i) {
    std::vector<SortKey> keys;
    for (int c : request.keys[i]) keys.push_back({c, false});
    auto s = sortSheet(*given[i], keys, request.budgetBytes / 2, status);
    if (!s || !s->reopen()) return nullptr;
    sorted.push_back(std::move(s));
  }
  const Layout layout = columnLayout(given, request);
  if (layout.names.empty()) return nullptr;
  Writer out(layout.names, layout.types, request.budgetBytes);
  std::vector<std::unique_ptr<Reader>> readers;
  for (auto& s : sorted) readers.push_back(std::make_unique<Reader>(*s));
  std::vector<int64_t> next(n, 0);
  const size_t keyCount = request.keys[0].size();
  auto keyOf = [&](size_t i) {
    std::vector<Cell> key;
    for (int c : request.keys[i]) key.push_back(readers[i]->cell(c));
    return key;
  };
  auto compareKeys = [&](const std::vector<Cell>& a, const std::vector<Cell>& b) {
    for (size_t k = 0; k < keyCount; ++k)
      if (const int c = compareCells(a[k], b[k])) return c;
    return 0;
  };
  std::vector<std::vector<Cell>> heads(n);
  std::vector<bool> live(n);
  for (size_t i = 0; i < n; ++i) {
    live[i] = next[i] < readers[i]->rows() && readers[i]->read(next[i]);
    if (live[i]) heads[i] = keyOf(i);
  }
  std::vector<Cell> cells(layout.names.size());
  std::vector<const Cell*> pass(layout.names.size());
  for (;;) {
    int lowest = -1;
    for (size_t i = 0; i < n; ++i)
      if (live[i] && (lowest < 0 || compareKeys(heads[i], heads[lowest]) < 0)) lowest = static_cast<int>(i);
    if (lowest < 0) break;
    const std::vector<Cell> key = heads[lowest];
    // The group of rows of this key in every input.
    std::vector<std::vector<std::vector<char>>> groups(n);
    for (size_t i = 0; i < n; ++i) {
      while (live[i] && compareKeys(heads[i], key) == 0) {
        groups[i].push_back(readers[i]->bytes());
        ++next[i];
        live[i] = next[i] < readers[i]->rows() && readers[i]->read(next[i]);
        if (live[i]) heads[i] = keyOf(i);
      }
    }
    auto emit = [&](const std::vector<int>& pick) {  // row number per input, -1 = none
      int keySource = -1;
      for (size_t i = 0; i < n && keySource < 0; ++i)
        if (pick[i] >= 0) keySource = static_cast<int>(i);
      for (size_t k = 0; k < layout.names.size(); ++k) {
        auto [i, c] = layout.source[k];
        if (pick[i] < 0 && layout.firstKey[k] >= 0) {  // the key from the row's own input
          i = keySource;
          c = request.keys[i][layout.firstKey[k]];
        }
        if (pick[i] < 0) {
          pass[k] = nullptr;
          continue;
        }
        readers[i]->load(groups[i][pick[i]]);
        pass[k] = &(cells[k] = readers[i]->cell(c));
      }
      return out.append(pass);
    };
    bool everywhere = true;
    for (size_t i = 0; i < n; ++i) everywhere = everywhere && !groups[i].empty();
    if (everywhere) {
      std::vector<int> pick(n, 0);
      for (bool more = true; more;) {
        if (!emit(pick)) return nullptr;
        more = false;
        for (size_t i = n; i > 0 && !more;) {
          --i;
          if (++pick[i] < static_cast<int>(groups[i].size())) more = true;
          else pick[i] = 0;
        }
      }
    } else {
      for (size_t i = 0; i < n; ++i) {
        if (groups[i].empty() || !request.keepUnmatched[i]) continue;
        std::vector<int> pick(n, -1);
        for (size_t r = 0; r < groups[i].size(); ++r) {
          pick[i] = static_cast<int>(r);
          if (!emit(pick)) return nullptr;
        }
      }
    }
    // Reading a group moved the readers' rows: bring back each head.
    for (size_t i = 0; i < n; ++i)
      if (live[i] && !readers[i]->read(next[i])) return nullptr;
  }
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
