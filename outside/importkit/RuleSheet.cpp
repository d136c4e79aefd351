#include "outside/importkit/RuleSheet.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "outside/importkit/NumberStatistics.h"
#include "outside/importkit/SheetRows.h"
#include "plugins/dslib/DataSheet.h"

namespace importkit {
namespace {

// The input's rows a block at a time, from where the sheet keeps them.
class RowBlocks {
 public:
  explicit RowBlocks(dslib::DataSheet& in) : in_(in) {
    const int64_t width = std::max(in.row_width(), 1);
    rows_ = static_cast<int>(std::clamp<int64_t>((int64_t{4} << 20) / width, 1, 1 << 16));
    bytes_.resize(static_cast<size_t>(rows_ * width));
  }
  // visit(rows, count) for every block in order.
  template <typename Visit>
  bool each(Visit visit) {
    const int total = in_.row_count();
    for (int first = 0; first < total; first += rows_) {
      const int count = std::min(rows_, total - first);
      if (!in_.read_rows(first, count, bytes_.data())) return false;
      visit(static_cast<const char*>(bytes_.data()), count);
    }
    return true;
  }
  int blockRows() const { return rows_; }

 private:
  dslib::DataSheet& in_;
  int rows_ = 1;
  std::vector<char> bytes_;
};

// A numeric cell of a row as a double.
double numberAt(const char* cell, int type) {
  if (type == dslib::kRealColumn) {
    double v;
    std::memcpy(&v, cell, 8);
    return v;
  }
  int32_t v;
  std::memcpy(&v, cell, 4);
  return v;
}

// The passes over one numeric column of the input, for NumberStatistics.
class NumberPasses {
 public:
  NumberPasses(RowBlocks& blocks, int offset, int type, int width)
      : blocks_(blocks), offset_(offset), type_(type), width_(width) {
    values_.resize(static_cast<size_t>(blocks.blockRows()));
  }
  template <typename Visit>
  bool operator()(Visit visit) {
    return blocks_.each([&](const char* rows, int count) {
      for (int i = 0; i < count; ++i) values_[static_cast<size_t>(i)] = numberAt(rows + i * width_ + offset_, type_);
      visit(values_.data(), count);
    });
  }

 private:
  RowBlocks& blocks_;
  int offset_, type_, width_;
  std::vector<double> values_;
};

// One text column of the input: its texts by their index in the input's
// list, one more slot for an index the list lacks (an empty text).  A text
// the list holds twice counts as one, met first where its first index is.
class TextColumn {
 public:
  TextColumn(dslib::DataSheet& in, int column, const ColumnRule& rule) : in_(in), column_(column), rule_(rule) {
    const size_t slots = static_cast<size_t>(in.string_count(column)) + 1;
    state_.assign(slots, 0);
    frequency_ = rule.detection == Detection::Frequency && parseNumber(rule.criterion, share_);
    if (frequency_ || rule.completion == Completion::Mode) first_.assign(slots, -1), count_.assign(slots, 0);
  }
  int slot(int32_t index) const {
    const int last = static_cast<int>(state_.size()) - 1;
    return index >= 0 && index < last ? index : last;
  }
  // The text of a slot, valid until the next text is read.
  const char* text(int s) {
    if (s + 1 == static_cast<int>(state_.size())) return "";
    const char* t = in_.get_column_string(column_, s, buffer_);
    return t ? t : "";
  }
  bool counts() const { return !count_.empty(); }
  // Counts a cell of the slot: its text's cells, and the order the texts
  // are first met in.
  void count(int s) {
    if (first_[s] < 0) first_[s] = firstOf(s);
    ++count_[first_[s]];
  }
  // The detection marks the cell: empty, rarer than the share of the rows,
  // or the user's text.
  bool missing(int s, int rows) {
    uint8_t& st = state_[s];
    if (st == 0) {
      const char* t = text(s);
      bool marked = *t == '\0';
      if (!marked && frequency_)
        marked = static_cast<double>(count_[first_[s]]) * 100.0 < share_ * static_cast<double>(rows);
      if (!marked && rule_.detection == Detection::User) marked = rule_.criterion == t;
      st = marked ? 2 : 1;
    }
    return st == 2;
  }
  // The completion's text: the user's, the most frequent unmarked text (the
  // first met among equals), or "NA".
  std::string fill(int rows) {
    if (rule_.completion == Completion::User) return rule_.userValue;
    if (rule_.completion != Completion::Mode) return "NA";
    int best = -1;
    for (size_t s = 0; s < order_.size(); ++s) {
      const int t = order_[s];
      if (count_[t] > 0 && !missing(t, rows) && (best < 0 || count_[t] > count_[best])) best = t;
    }
    return best < 0 ? "NA" : text(best);
  }

 private:
  // The first slot of the slot's text.
  int firstOf(int s) {
    const std::string t = text(s);
    const uint64_t h = std::hash<std::string_view>{}(t);
    for (auto [at, end] = firsts_.equal_range(h); at != end; ++at)
      if (t == text(at->second)) return at->second;
    firsts_.emplace(h, s);
    order_.push_back(s);
    return s;
  }

  dslib::DataSheet& in_;
  int column_;
  const ColumnRule& rule_;
  bool frequency_ = false;
  double share_ = 0;
  std::vector<uint8_t> state_;    // per slot: 0 not known, 1 kept, 2 missing
  std::vector<int32_t> first_;    // per slot: the first slot of its text, -1 before it is met
  std::vector<int64_t> count_;    // per first slot: the cells of its text
  std::vector<int32_t> order_;    // the first slots in the order met
  std::unordered_multimap<uint64_t, int32_t> firsts_;  // a text's hash -> its first slot
  char buffer_[1024];
};

}  // namespace

int32_t applyRulesInSheet(dslib::DataSheet& input, const std::vector<int>& source,
                          const std::vector<ColumnRule>& rules, int64_t budgetBytes,
                          std::unique_ptr<dslib::DataSheet>& sheet, std::string& why) {
  if (!input.reopen()) return 103;
  const size_t columns = rules.size();
  const int rows = input.row_count(), width = input.row_width();
  RowBlocks blocks(input);
  std::vector<int> offsets, types;
  std::vector<NumberMarks> marks(columns);
  std::vector<double> fills(columns, 0);
  std::vector<std::unique_ptr<TextColumn>> texts(columns);
  std::vector<std::string> textFills(columns);
  for (size_t k = 0; k < columns; ++k) {
    const int col = source[k];
    if (col < 0 || col >= input.column_count()) return 103;
    offsets.push_back(input.cell_offset(col));
    types.push_back(input.column_type(col));
    const bool text = rules[k].type == dslib::kStringColumn;
    if (text != (types[k] == dslib::kStringColumn)) return 103;
    if (text) {
      texts[k] = std::make_unique<TextColumn>(input, col, rules[k]);
      continue;
    }
    NumberPasses passes(blocks, offsets[k], types[k], width);
    if (!numberMarks(rules[k], passes, marks[k]) || !numberFill(rules[k], marks[k], passes, fills[k])) return 103;
  }
  // The texts counted, all columns in one pass.
  std::vector<size_t> counted;
  for (size_t k = 0; k < columns; ++k)
    if (texts[k] && texts[k]->counts()) counted.push_back(k);
  if (!counted.empty()) {
    const bool read = blocks.each([&](const char* block, int count) {
      for (int i = 0; i < count; ++i)
        for (size_t k : counted) {
          int32_t index;
          std::memcpy(&index, block + i * width + offsets[k], 4);
          texts[k]->count(texts[k]->slot(index));
        }
    });
    if (!read) return 103;
  }
  for (size_t k = 0; k < columns; ++k)
    if (texts[k]) textFills[k] = texts[k]->fill(rows);

  std::vector<std::string> names;
  std::vector<int32_t> outTypes;
  for (const ColumnRule& r : rules) names.push_back(r.name), outTypes.push_back(r.type);
  SheetRows out(names, outTypes, budgetBytes);
  std::vector<uint8_t> missing(columns);
  std::vector<double> values(columns);
  std::vector<int> slots(columns);
  bool written = true;
  const bool read = blocks.each([&](const char* block, int count) {
    for (int i = 0; i < count && written; ++i) {
      const char* row = block + i * width;
      bool drop = false;
      for (size_t k = 0; k < columns; ++k) {
        if (texts[k]) {
          int32_t index;
          std::memcpy(&index, row + offsets[k], 4);
          slots[k] = texts[k]->slot(index);
          missing[k] = texts[k]->missing(slots[k], rows);
        } else {
          values[k] = numberAt(row + offsets[k], types[k]);
          missing[k] = marks[k].missing(values[k]);
        }
        drop = drop || (missing[k] && rules[k].completion == Completion::Drop);
      }
      if (drop) continue;
      for (size_t k = 0; k < columns; ++k) {
        if (texts[k]) out.text(k, missing[k] ? std::string_view(textFills[k]) : texts[k]->text(slots[k]));
        else if (outTypes[k] == dslib::kIntegerColumn) out.integer(k, static_cast<int32_t>(missing[k] ? fills[k] : values[k]));
        else out.real(k, missing[k] ? fills[k] : values[k]);
      }
      written = out.endRow();
    }
  });
  if (!read) return 103;
  if (written) sheet = out.finish();
  if (!sheet) why = out.error();
  return sheet ? 0 : 109;
}

}  // namespace importkit
