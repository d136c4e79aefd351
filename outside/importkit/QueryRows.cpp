#include "outside/importkit/QueryRows.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "outside/importkit/FetchThread.h"
#include "outside/importkit/PgCells.h"
#include "outside/importkit/SheetText.h"
#include "platform/Encoding.h"
#include "platform/ImportNotes.h"
#include "platform/TextConvert.h"
#include "platform/odbc/Odbc.h"
#include "platform/odbc/SqliteQuery.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"

namespace odbc = platform::odbc;

namespace importkit {

int32_t ColumnState::type() const {
  if (fetch == Fetch::Text || needsText) return dslib::kStringColumn;
  if (fetch == Fetch::Integer && !beyond32Bits && !fraction) return dslib::kIntegerColumn;
  return dslib::kRealColumn;
}

odbc::RowBlocks::Kind kindOf(Fetch fetch, bool fromSqlite) {
  return fetch == Fetch::Integer                   ? odbc::RowBlocks::Kind::Integer
         : fetch == Fetch::Real                    ? odbc::RowBlocks::Kind::Real
         : fetch == Fetch::Decimal && fromSqlite   ? odbc::RowBlocks::Kind::Real
                                                   : odbc::RowBlocks::Kind::Text;
}

// The fetched rows wait in an unnamed temporary file until the column types
// are known: per cell a tag and its bytes, as the fetch thread hands them
// over.
class Spill {
 public:
  Spill() : f_(std::tmpfile()) { buffer_.reserve(kBlock + 4096); }
  ~Spill() {
    if (f_) std::fclose(f_);
  }
  bool ok() const { return f_ && !failed_; }
  void text(std::string_view t) {
    const auto n = static_cast<uint32_t>(t.size());
    put(QueryRows::kText, &n, 4);
    buffer_.append(t);
    if (buffer_.size() >= kBlock) flush();
  }
  // Cells already in this form (a fetched batch's).
  void cells(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kBlock) flush();
  }
  // Back to the first cell, for reading.
  bool rewind() {
    flush();
    buffer_.clear();
    at_ = 0;
    return ok() && std::fflush(f_) == 0 && std::fseek(f_, 0, SEEK_SET) == 0;
  }
  // The next cell; false at a read error.
  bool read(QueryRows::Tag& tag, int64_t& i, double& r, std::string& t) {
    char c = 0;
    if (!take(&c, 1)) return false;
    tag = static_cast<QueryRows::Tag>(c);
    switch (tag) {
      case QueryRows::kNull: return true;
      case QueryRows::kInteger: return take(&i, 8);
      case QueryRows::kReal: return take(&r, 8);
      case QueryRows::kText: {
        uint32_t n = 0;
        if (!take(&n, 4)) return false;
        t.resize(n);
        return n == 0 || take(t.data(), n);
      }
    }
    return false;
  }

 private:
  static constexpr size_t kBlock = 1 << 20;
  void put(QueryRows::Tag tag, const void* bytes, size_t n) {
    buffer_ += static_cast<char>(tag);
    buffer_.append(static_cast<const char*>(bytes), n);
    if (buffer_.size() >= kBlock) flush();
  }
  void flush() {
    if (!f_ || buffer_.empty()) return;
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), f_) != buffer_.size()) failed_ = true;
    buffer_.clear();
  }
  bool take(void* out, size_t n) {
    char* to = static_cast<char*>(out);
    while (n > 0) {
      if (at_ == buffer_.size()) {
        buffer_.resize(kBlock);
        const size_t got = std::fread(buffer_.data(), 1, kBlock, f_);
        buffer_.resize(got);
        at_ = 0;
        if (got == 0) return false;
      }
      const size_t k = std::min(n, buffer_.size() - at_);
      std::memcpy(to, buffer_.data() + at_, k);
      at_ += k, to += k, n -= k;
    }
    return true;
  }
  std::FILE* f_;
  std::string buffer_;  // cells not yet written, or read and not yet taken
  size_t at_ = 0;
  bool failed_ = false;
};


QueryRows::QueryRows(const std::vector<std::string>& names, std::vector<ColumnState>& columns,
                     platform::ImportNotes& notes, int64_t budgetBytes, bool fromSqlite, bool driverRounds)
    : names_(names), columns_(columns), notes_(notes), budgetBytes_(budgetBytes), driverRounds_(driverRounds) {
  for (const ColumnState& col : columns_) declared_.push_back(col.type());
  direct_.emplace(names_, declared_, budgetBytes_);
  bool needsSpill = fromSqlite;
  for (const ColumnState& col : columns_) needsSpill = needsSpill || col.fetch == Fetch::Decimal;
  if (needsSpill) spill_ = std::make_unique<Spill>();
  nulls_.resize(columns_.size());
  row_.resize(columns_.size());
}

QueryRows::~QueryRows() = default;

bool QueryRows::ready() const { return !spill_ || spill_->ok(); }

void QueryRows::take(const CellBatch& batch, dslib::KbxRunStatus* status) {
  // The batch's cells are in the spill's form: they go to it as they are
  // (when it is kept), but for the texts the sheet cannot keep as they
  // stand.
  const char* at = batch.bytes.data();
  const char* kept = at;  // the first byte not yet in the spill
  for (int b = 0; b < batch.rows; ++b) {
    if (rows_ == INT_MAX) throw odbc::Error("行数が多すぎます", {});
    ++rows_;
    for (size_t c = 0; c < columns_.size(); ++c) readCell(at, kept, c);
    putRow();
    // Progress (and the stop request) every 10,000 rows.
    if (status && rows_ % 10000 == 0) status->add_progress(1);
  }
  if (spill_) spill_->cells({kept, static_cast<size_t>(at - kept)});
}

// The cell at `at` of column c, `at` moved past it: the column's state and
// the notes told what its value asks for, and the cell held for its row.
void QueryRows::readCell(const char*& at, const char*& kept, size_t c) {
  const auto take = [&at](auto& value) {
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
  };
  ColumnState& col = columns_[c];
  const char* cell = at;
  const Tag tag = static_cast<Tag>(*at++);
  int64_t i = 0;
  double r = 0;
  std::string_view text;
  std::string made;
  // A cell has its column's kind, but for a value of another kind that a
  // SQLite column holds.
  const bool number = col.fetch != Fetch::Text;
  switch (tag) {
    case kNull: break;
    case kInteger:
      take(i);
      if (!number) break;
      if (i < INT32_MIN || i > INT32_MAX) col.beyond32Bits = true;
      if (platform::numberNeedsText(i)) {
        col.needsText = true;
        notes_.note(c, platform::ImportNotes::KeptAsText, rows_, std::to_string(i));
      }
      break;
    case kReal:
      take(r);
      if (col.fetch == Fetch::Integer) col.fraction = true;
      if (driverRounds_ && platform::realMayBeRounded(r))
        notes_.note(c, platform::ImportNotes::DriverRounded, rows_, platform::realText(r));
      break;
    case kText: {
      uint32_t length = 0;
      take(length);
      const std::string_view v(at, length);
      at += length;
      noteText(c, v, cell, kept, at, text, made);
      break;
    }
  }
  if (!spill_ && col.fetch == Fetch::Integer) nulls_[c].push_back(tag == kNull);
  if (!direct_) return;
  Cell& held = row_[c];
  held.tag = tag, held.i = i, held.r = r;
  if (tag == kText && text.data()) {
    held.text = text;
  } else if (tag == kText) {
    held.made.swap(made);
    held.text = held.made;
  }
}

// A text cell's value v (its cell at `cell`, the next at `at`): what it asks
// of its column told; text is v where the sheet keeps it as it stands, else
// made holds it made storable (and the spill gets the cells before it and
// the made text).
void QueryRows::noteText(size_t c, std::string_view v, const char* cell, const char*& kept, const char* at,
                         std::string_view& text, std::string& made) {
  ColumnState& col = columns_[c];
  // A real the driver handed over as text (a column without a declared
  // type) went through the same rounding.
  if (driverRounds_) {
    double x = 0;
    const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), x);
    if (error == std::errc() && end == v.data() + v.size() && platform::realMayBeRounded(x))
      notes_.note(c, platform::ImportNotes::DriverRounded, rows_, v);
  }
  if (col.fetch == Fetch::Decimal) {
    // A decimal is a number by the import's rule; a text that is no finite
    // number (a NaN, a SQLite column's word) makes the column text too.
    const bool isNumber = platform::parseNumber(v).has_value();
    if (!isNumber || platform::numberNeedsText(v)) {
      col.needsText = true;
      const bool word = !isNumber && platform::notFiniteText(v);
      notes_.note(c, word ? platform::ImportNotes::NotFiniteAsText : platform::ImportNotes::KeptAsText, rows_, v);
    }
    text = v;
    return;
  }
  if (col.fetch != Fetch::Text) {
    col.needsText = true;
    notes_.note(c, platform::ImportNotes::KeptAsText, rows_, v);
  }
  if (col.driverTimes) notes_.note(c, platform::ImportNotes::DriverDates, rows_, v);
  // A PostgreSQL date or timestamp: as the driver gives it where a sheet
  // holds it as a date, else the server's text, told.
  if (col.serverTimes) {
    const std::optional<std::string_view> date = sheetDateText(v);
    if (!date) notes_.note(c, platform::ImportNotes::NotADateAsText, rows_, v);
    if (date && date->size() < v.size()) {
      made.assign(*date);
      text = {};
      keepMade(made, cell, kept, at);
      return;
    }
  }
  // Most texts hold neither a comma nor a line break nor a NUL byte.
  if (std::none_of(v.begin(), v.end(), [](char ch) { return ch == ',' || ch == '\r' || ch == '\n' || ch == '\0'; })) {
    text = v;
    return;
  }
  notes_.noteText(c, rows_, v);
  made = platform::storableText(v);
  text = {};
  keepMade(made, cell, kept, at);
}

// A text cell (at `cell`, the next at `at`) made anew: the spill gets the
// cells before it and the made text.
void QueryRows::keepMade(const std::string& made, const char* cell, const char*& kept, const char* at) {
  if (spill_) {
    spill_->cells({kept, static_cast<size_t>(cell - kept)});
    spill_->text(made);
  }
  kept = at;
}

// The row's cells into the direct sheet, made again first when a column's
// type changed (or given up for the spill's sheet).
void QueryRows::putRow() {
  if (direct_) {
    bool changed = false;
    for (size_t c = 0; c < columns_.size(); ++c) changed = changed || columns_[c].type() != declared_[c];
    if (changed && spill_) dropDirect();
    else if (changed && !remake()) direct_.reset();
  }
  if (!direct_) return;
  for (size_t c = 0; c < columns_.size(); ++c) {
    Cell& held = row_[c];
    putCell(*direct_, notes_, c, declared_[c], rows_, held.tag, held.i, held.r, held.text);
  }
  if (!direct_->endRow()) {
    if (spill_) dropDirect();
    else direct_.reset();
  }
}

void QueryRows::dropDirect() {
  direct_.reset();
  for (size_t c = 0; c < columns_.size(); ++c) notes_.forget(c, platform::ImportNotes::NullAsMissing);
}

// The rows before the current one again, into a sheet of the columns'
// types: a changed (integer) column's whole numbers as its new type keeps
// them, its NULLs as the new type's missing value, told again.
bool QueryRows::remake() {
  std::unique_ptr<dslib::DataSheet> old = direct_->finish();
  direct_.reset();
  if (!old || !old->reopen()) return false;
  std::vector<int32_t> types;
  for (const ColumnState& col : columns_) types.push_back(col.type());
  direct_.emplace(names_, types, budgetBytes_);
  for (size_t c = 0; c < columns_.size(); ++c) {
    if (types[c] == declared_[c]) continue;
    if (columns_[c].fetch != Fetch::Integer) return false;  // no other column changes through the driver
    notes_.forget(c, platform::ImportNotes::NullAsMissing);
  }
  const std::string none;
  for (int r = 0; r + 1 < rows_; ++r) {
    for (size_t c = 0; c < columns_.size(); ++c) {
      const int column = static_cast<int>(c);
      int32_t whole = 0;
      double real = 0;
      if (declared_[c] == dslib::kIntegerColumn && !old->get_int_cell(r, column, &whole)) return false;
      if (declared_[c] == dslib::kRealColumn && !old->get_real_cell(r, column, &real)) return false;
      if (types[c] != declared_[c]) {
        const int64_t i = declared_[c] == dslib::kIntegerColumn ? whole : static_cast<int64_t>(real);
        putCell(*direct_, notes_, c, types[c], r + 1, nulls_[c][r] ? kNull : kInteger, i, 0, none);
      } else if (types[c] == dslib::kIntegerColumn) {
        direct_->integer(c, whole);
      } else if (types[c] == dslib::kRealColumn) {
        direct_->real(c, real);
      } else {
        direct_->text(c, old->string_cell(r, column));
      }
    }
    if (!direct_->endRow()) return false;
  }
  declared_ = std::move(types);
  return true;
}

// One cell into the sheet by its column's type; a NULL is the missing value
// of its column ("NA", 0), and noted.
void QueryRows::putCell(SheetRows& sheet, platform::ImportNotes& notes, size_t c, int32_t type, int row, Tag tag,
                        int64_t i, double r, std::string_view t) {
  if (tag == kNull) {
    notes.note(c, platform::ImportNotes::NullAsMissing, row, type == dslib::kStringColumn ? "NA" : "0");
    if (type == dslib::kStringColumn) sheet.text(c, "NA");
    else if (type == dslib::kIntegerColumn) sheet.integer(c, 0);
    else sheet.real(c, 0.0);
  } else if (type == dslib::kStringColumn) {
    sheet.text(c, tag == kInteger ? std::to_string(i) : tag == kReal ? odbc::exactRealText(r) : t);
  } else if (type == dslib::kIntegerColumn) {
    sheet.integer(c, static_cast<int32_t>(i));
  } else {
    sheet.real(c, tag == kInteger ? static_cast<double>(i) : tag == kReal ? r : std::strtod(std::string(t).c_str(), nullptr));
  }
}

std::unique_ptr<dslib::DataSheet> QueryRows::finish() {
  std::unique_ptr<dslib::DataSheet> sheet;
  if (direct_) {
    sheet = direct_->finish();
    direct_.reset();
    if (!sheet)
      for (size_t c = 0; c < columns_.size(); ++c) notes_.forget(c, platform::ImportNotes::NullAsMissing);
  }
  return sheet || !spill_ ? std::move(sheet) : fromSpill();
}

// The rows from the spill file into a sheet of the column types the values
// asked for; null when it cannot be written.
std::unique_ptr<dslib::DataSheet> QueryRows::fromSpill() {
  std::vector<int32_t> types;
  for (const ColumnState& c : columns_) types.push_back(c.type());
  SheetRows sheet(names_, types, budgetBytes_);
  bool ok = spill_->ok() && spill_->rewind();
  Tag tag = kNull;
  int64_t i = 0;
  double r = 0;
  std::string t;
  for (int row = 1; ok && row <= rows_; ++row) {
    for (size_t c = 0; ok && c < columns_.size(); ++c) {
      ok = spill_->read(tag, i, r, t);
      if (ok) putCell(sheet, notes_, c, types[c], row, tag, i, r, t);
    }
    ok = ok && sheet.endRow();
  }
  return ok ? sheet.finish() : nullptr;
}

}  // namespace importkit
