#include "outside/importkit/SqlImport.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <optional>
#include <string_view>

#include "outside/importkit/FetchThread.h"
#include "outside/importkit/PgCells.h"
#include "outside/importkit/SheetRows.h"
#include "outside/importkit/SheetText.h"
#include "platform/Encoding.h"
#include "platform/ImportNotes.h"
#include "platform/TextConvert.h"
#include "platform/odbc/ConnectionString.h"
#include "platform/odbc/Odbc.h"
#include "platform/odbc/PgCopy.h"
#include "platform/odbc/SqliteQuery.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/InformationReader.h"
#include "plugins/dslib/KbxRunStatus.h"
#include "platform/FailureLog.h"

namespace odbc = platform::odbc;

namespace importkit {
namespace {

// How a result column is fetched, and what its values asked for.
enum class Fetch { Integer, Real, Decimal, Text };

struct ColumnState {
  Fetch fetch = Fetch::Text;
  bool beyond32Bits = false;  // an integer outside the sheet's 32-bit integers
  bool fraction = false;      // a real in an integer column (SQLite keeps any value in any column)
  bool needsText = false;     // a value a number column would not give back
  int32_t type() const {
    if (fetch == Fetch::Text || needsText) return dslib::kStringColumn;
    if (fetch == Fetch::Integer && !beyond32Bits && !fraction) return dslib::kIntegerColumn;
    return dslib::kRealColumn;
  }
};

// The fetched rows wait in an unnamed temporary file until the column types
// are known: per cell a tag (0 NULL, 1 integer, 2 real, 3 text) and its
// bytes, as the fetch thread hands them over.
enum Tag : char { kNull = 0, kInteger = 1, kReal = 2, kText = 3 };

class Spill {
 public:
  Spill() : f_(std::tmpfile()) { buffer_.reserve(kBlock + 4096); }
  ~Spill() {
    if (f_) std::fclose(f_);
  }
  bool ok() const { return f_ && !failed_; }
  void text(std::string_view t) {
    const auto n = static_cast<uint32_t>(t.size());
    put(kText, &n, 4);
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
  bool read(Tag& tag, int64_t& i, double& r, std::string& t) {
    char c = 0;
    if (!take(&c, 1)) return false;
    tag = static_cast<Tag>(c);
    switch (tag) {
      case kNull: return true;
      case kInteger: return take(&i, 8);
      case kReal: return take(&r, 8);
      case kText: {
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
  void put(Tag tag, const void* bytes, size_t n) {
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

Fetch fetchOf(odbc::RowBlocks::Kind kind) {
  switch (kind) {
    case odbc::RowBlocks::Kind::Integer: return Fetch::Integer;
    case odbc::RowBlocks::Kind::Real: return Fetch::Real;
    case odbc::RowBlocks::Kind::Text: break;
  }
  return Fetch::Text;
}

Fetch fetchOf(int16_t ado) {
  switch (ado) {
    case 21: case 14: case 131: return Fetch::Decimal;  // unsigned 64-bit, decimals: as text
    default: break;
  }
  switch (columnTypeOfAdoCode(ado)) {
    case dslib::kIntegerColumn: return Fetch::Integer;
    case dslib::kRealColumn: return Fetch::Real;
    default: return Fetch::Text;
  }
}

// One cell into the sheet by its column's type; a NULL is the missing value
// of its column ("NA", 0), and noted.
void putCell(SheetRows& sheet, platform::ImportNotes& notes, size_t c, int32_t type, int row, Tag tag, int64_t i,
             double r, std::string_view t) {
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

// A SQLite file's decimal cells come as SQLite holds them (a REAL as its
// double); a driver's as their texts.
odbc::RowBlocks::Kind kindOf(Fetch fetch, bool fromSqlite = false) {
  return fetch == Fetch::Integer                   ? odbc::RowBlocks::Kind::Integer
         : fetch == Fetch::Real                    ? odbc::RowBlocks::Kind::Real
         : fetch == Fetch::Decimal && fromSqlite   ? odbc::RowBlocks::Kind::Real
                                                   : odbc::RowBlocks::Kind::Text;
}

// libpq's connection over the settings the driver completed, made on a
// thread of its own while the driver describes the query; nullptr where the
// settings ask for the driver's road or libpq does not connect.
std::future<std::unique_ptr<odbc::PgCopy>> connectCopy(const std::string& completed) {
  return std::async(std::launch::async, [settings = odbc::libpqSettings(completed)]() -> std::unique_ptr<odbc::PgCopy> {
    return settings ? odbc::PgCopy::connect(*settings) : nullptr;
  });
}

// The COPY of a query on a PostgreSQL source, started on the connection
// when each column the driver describes (statement, prepared) has a cell of
// that form (PgCells.h); nullptr otherwise, and the driver reads the rows.
std::unique_ptr<odbc::PgCopy> startCopy(std::unique_ptr<odbc::PgCopy> copy, const std::string& query,
                                        odbc::Statement& st, std::vector<PgCell>& cells) {
  const int n = st.columnCount();
  if (n == 0 || !copy) return nullptr;
  const std::optional<std::vector<uint32_t>> types = copy->resultTypes(query);
  if (!types || types->size() != static_cast<size_t>(n)) return nullptr;
  cells.clear();
  for (int c = 1; c <= n; ++c) {
    const std::optional<PgCell> cell =
        pgCellOf((*types)[c - 1], kindOf(fetchOf(odbc::adoTypeOf(st.describe(c).sqlType))));
    if (!cell) return nullptr;
    cells.push_back(*cell);
  }
  return copy->start(query) ? std::move(copy) : nullptr;
}

}  // namespace

int32_t readSqlParameters(const std::string& path, std::string& query, int32_t& memory) {
  memory = 0;
  if (!dslib::InformationReader::is_info_form(path)) {
    auto text = platform::readTextFile(path);
    if (!text) return 101;
    query = *text;
  } else {
    dslib::InformationReader reader;
    if (reader.read_information_file(path) != 0) return 101;
    query = reader.get_full_value("SQL").value_or("");
    int32_t m = 0;
    if (reader.get_int("max_memory", 0, &m)) memory = m;
  }
  return query.find_first_not_of(" \t\r\n") == std::string::npos ? 102 : 0;
}

int32_t columnTypeOfAdoCode(int16_t ado) {
  switch (ado) {
    case 2: case 3: case 16: case 17: case 18: case 19: case 20: case 21:
      return dslib::kIntegerColumn;
    case 4: case 5: case 6: case 14: case 131:
      return dslib::kRealColumn;
    default:
      return dslib::kStringColumn;
  }
}

SqlImportOutcome importQuery(const std::string& connectionString, const std::string& query, int64_t memoryBytes,
                             dslib::KbxRunStatus* status, PgRoad pgRoad) {
  SqlImportOutcome out;
  // The rows on their way from the driver to the sheet take part of the
  // memory setting; the sheet keeps the rest.
  const int64_t budgetBytes =
      std::max(memoryBytes / 2, memoryBytes - static_cast<int64_t>(FetchThread::kBytesInFlight));
  std::vector<std::string> names;
  std::vector<ColumnState> columns;
  platform::ImportNotes notes("SQLの結果");
  std::optional<Spill> spill;
  std::optional<SheetRows> direct;
  int rows = 0;
  try {
    odbc::Connection db;
    const std::string opened = db.openCompleted(connectionString);  // the driver's settings as it connected
    // A query that only reads a SQLite data source's file is read from the
    // file itself: its driver would round every REAL to 15 digits.
    std::unique_ptr<odbc::SqliteQuery> lite;
    const std::string sqliteFile = db.sqliteDatabaseFile();
    if (!sqliteFile.empty()) lite = odbc::SqliteQuery::prepare(sqliteFile, query);
    // A query SQLite itself does not take goes through the driver, whose
    // reals may have lost digits: the import says so.
    const bool driverRounds = !lite && !sqliteFile.empty();
    // A driver that would read the whole result into memory first is
    // connected again with the options that make it read row by row.
    odbc::Connection streaming;
    std::optional<odbc::Statement> st;
    // A PostgreSQL source's rows through COPY, where it reads them (below).
    std::unique_ptr<odbc::PgCopy> copy;
    std::vector<PgCell> copyCells;
    if (!lite) {
      // A PostgreSQL source's driver describes the columns (their names and
      // kinds), COPY reads the rows; the query runs once, in the COPY.  A
      // driver that prepares on the server describes the query on this
      // connection while libpq connects.
      const bool copyRoad = pgRoad == PgRoad::Copy && db.postgresDriver();
      bool copyTried = false;
      if (copyRoad && odbc::preparesOnServer(opened)) {
        copyTried = true;
        std::future<std::unique_ptr<odbc::PgCopy>> connecting = connectCopy(opened);
        st.emplace(db);
        st->prepare(query);
        copy = startCopy(connecting.get(), query, *st, copyCells);
        if (!copy) st.reset();
      }
      std::string completed;  // the driver's settings as it connected again
      if (const std::string options = !copy ? db.streamingOptions() : ""; !options.empty()) {
        try {
          completed = streaming.driverConnect(odbc::toOdbcConnectionString(connectionString) + ";" + options);
        } catch (const odbc::Error&) {
          // The first connection serves as it is.
          platform::logCaught("connecting with the streaming options");
        }
      }
      odbc::Connection& source = streaming.isOpen() ? streaming : db;
      if (copyRoad && !copyTried && !completed.empty()) {
        std::future<std::unique_ptr<odbc::PgCopy>> connecting = connectCopy(completed);
        st.emplace(source);
        st->prepare(query);
        copy = startCopy(connecting.get(), query, *st, copyCells);
        if (!copy) st.reset();
      }
      if (!st) {
        st.emplace(source);
        if (!st->execute(query)) {
          out.code = dslib::kResultNoResult;
          return out;
        }
      }
    }
    const int n = lite ? lite->columnCount() : st->columnCount();
    for (int c = 1; c <= n; ++c) {
      ColumnState state;
      std::string name;
      if (lite) {
        name = lite->name(c - 1);
        // A DECIMAL column's values are read as a decimal's are through a
        // driver that types it: a REAL as its double, a whole number by the
        // import's rule.
        state.fetch = lite->decimal(c - 1) ? Fetch::Decimal : fetchOf(lite->kind(c - 1));
      } else {
        const odbc::ResultColumn rc = st->describe(c);
        name = rc.name;
        state.fetch = fetchOf(odbc::adoTypeOf(rc.sqlType));
      }
      // Names are cleaned as every import cleans them.
      names.push_back(storableText(name));
      notes.noteName(c - 1, name, names.back());
      columns.push_back(state);
    }
    std::vector<odbc::RowBlocks::Kind> kinds;
    for (const ColumnState& col : columns) kinds.push_back(kindOf(col.fetch, lite != nullptr));
    // The rows go straight into a sheet of the types the result declares.
    // Through the driver a cell has its column's kind, so a column changes
    // type only as an integer column whose values a number column cannot
    // keep: the rows so far are then made again from the sheet, into one of
    // the new types.  A SQLite file's cells may be of any kind in any
    // column, and a decimal may be a whole number a real column does not
    // keep: for those results the spill file keeps every row, for a sheet
    // of other types.
    std::vector<int32_t> declared;
    for (const ColumnState& col : columns) declared.push_back(col.type());
    direct.emplace(names, declared, budgetBytes);
    bool needsSpill = static_cast<bool>(lite);
    for (const ColumnState& col : columns) needsSpill = needsSpill || col.fetch == Fetch::Decimal;
    if (needsSpill && !spill.emplace().ok()) {
      out.code = dslib::kResultOutputWrite;
      return out;
    }
    const auto dropDirect = [&]() {
      direct.reset();
      for (size_t c = 0; c < columns.size(); ++c) notes.forget(c, platform::ImportNotes::NullAsMissing);
    };
    // The rows of NULLs of each integer column, for a sheet made again.
    std::vector<std::vector<bool>> nulls(columns.size());
    // The rows before the current one again, into a sheet of the columns'
    // types: a changed (integer) column's whole numbers as its new type
    // keeps them, its NULLs as the new type's missing value, told again.
    const auto remake = [&]() {
      std::unique_ptr<dslib::DataSheet> old = direct->finish();
      direct.reset();
      if (!old || !old->reopen()) return false;
      std::vector<int32_t> types;
      for (const ColumnState& col : columns) types.push_back(col.type());
      direct.emplace(names, types, budgetBytes);
      for (size_t c = 0; c < columns.size(); ++c) {
        if (types[c] == declared[c]) continue;
        if (columns[c].fetch != Fetch::Integer) return false;  // no other column changes through the driver
        notes.forget(c, platform::ImportNotes::NullAsMissing);
      }
      const std::string none;
      for (int r = 0; r + 1 < rows; ++r) {
        for (size_t c = 0; c < columns.size(); ++c) {
          const int column = static_cast<int>(c);
          int32_t whole = 0;
          double real = 0;
          if (declared[c] == dslib::kIntegerColumn && !old->get_int_cell(r, column, &whole)) return false;
          if (declared[c] == dslib::kRealColumn && !old->get_real_cell(r, column, &real)) return false;
          if (types[c] != declared[c]) {
            const int64_t i = declared[c] == dslib::kIntegerColumn ? whole : static_cast<int64_t>(real);
            putCell(*direct, notes, c, types[c], r + 1, nulls[c][r] ? kNull : kInteger, i, 0, none);
          } else if (types[c] == dslib::kIntegerColumn) {
            direct->integer(c, whole);
          } else if (types[c] == dslib::kRealColumn) {
            direct->real(c, real);
          } else {
            direct->text(c, old->string_cell(r, column));
          }
        }
        if (!direct->endRow()) return false;
      }
      declared = std::move(types);
      return true;
    };
    // The current row's cells, put into the sheet when the row is whole: a
    // text where it lies in the batch, or, made storable, in the cell.
    struct Cell {
      Tag tag = kNull;
      int64_t i = 0;
      double r = 0;
      std::string_view text;
      std::string made;
    };
    std::vector<Cell> row(columns.size());
    std::string_view text;
    std::string made;
    std::optional<FetchThread> fetcher;
    if (lite) fetcher.emplace(*lite, kinds);
    else if (copy) fetcher.emplace(*copy, copyCells);
    else fetcher.emplace(*st, kinds);
    out.copied = static_cast<bool>(copy);
    CellBatch batch;
    while (fetcher->next(batch)) {
      // The batch's cells are in the spill's form: they go to it as they
      // are (when it is kept), but for the texts the sheet cannot keep as
      // they stand.
      const char* at = batch.bytes.data();
      const char* kept = at;  // the first byte not yet in the spill
      const auto take = [&at](auto& value) {
        std::memcpy(&value, at, sizeof value);
        at += sizeof value;
      };
      for (int b = 0; b < batch.rows; ++b) {
        if (rows == INT_MAX) throw odbc::Error("行数が多すぎます", {});
        ++rows;
        for (int c = 0; c < n; ++c) {
          ColumnState& col = columns[c];
          const char* cell = at;
          const Tag tag = static_cast<Tag>(*at++);
          int64_t i = 0;
          double r = 0;
          // A cell has its column's kind, but for a value of another kind
          // that a SQLite column holds.
          const bool number = col.fetch != Fetch::Text;
          switch (tag) {
            case kNull: break;
            case kInteger:
              take(i);
              if (!number) break;
              if (i < INT32_MIN || i > INT32_MAX) col.beyond32Bits = true;
              if (platform::numberNeedsText(i)) {
                col.needsText = true;
                notes.note(c, platform::ImportNotes::KeptAsText, rows, std::to_string(i));
              }
              break;
            case kReal:
              take(r);
              if (col.fetch == Fetch::Integer) col.fraction = true;
              if (driverRounds && platform::realMayBeRounded(r))
                notes.note(c, platform::ImportNotes::DriverRounded, rows, platform::realText(r));
              break;
            case kText: {
              uint32_t length = 0;
              take(length);
              const std::string_view v(at, length);
              at += length;
              // A real the driver handed over as text (a column without a
              // declared type) went through the same rounding.
              if (driverRounds) {
                double x = 0;
                const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), x);
                if (error == std::errc() && end == v.data() + v.size() && platform::realMayBeRounded(x))
                  notes.note(c, platform::ImportNotes::DriverRounded, rows, v);
              }
              if (col.fetch == Fetch::Decimal) {
                // A decimal is a number by the import's rule; a text that is
                // no finite number (a NaN, a SQLite column's word) makes the
                // column text too.
                const bool isNumber = platform::parseNumber(v).has_value();
                if (!isNumber || platform::numberNeedsText(v)) {
                  col.needsText = true;
                  const bool word = !isNumber && platform::notFiniteText(v);
                  notes.note(c, word ? platform::ImportNotes::NotFiniteAsText : platform::ImportNotes::KeptAsText, rows, v);
                }
                text = v;
                break;
              }
              if (number) {
                col.needsText = true;
                notes.note(c, platform::ImportNotes::KeptAsText, rows, v);
              }
              // Most texts hold neither a comma nor a line break nor a NUL byte.
              if (std::none_of(v.begin(), v.end(), [](char ch) {
                    return ch == ',' || ch == '\r' || ch == '\n' || ch == '\0';
                  })) {
                text = v;
                break;
              }
              notes.noteText(c, rows, v);
              made = platform::storableText(v);
              text = {};
              if (spill) {
                spill->cells({kept, static_cast<size_t>(cell - kept)});
                spill->text(made);
              }
              kept = at;
              break;
            }
          }
          if (!spill && col.fetch == Fetch::Integer) nulls[c].push_back(tag == kNull);
          if (!direct) continue;
          Cell& held = row[c];
          held.tag = tag, held.i = i, held.r = r;
          if (tag == kText && text.data()) {
            held.text = text;
          } else if (tag == kText) {
            held.made.swap(made);
            held.text = held.made;
          }
          text = {};
        }
        if (direct) {
          bool changed = false;
          for (int c = 0; c < n; ++c) changed = changed || columns[c].type() != declared[c];
          if (changed && spill) dropDirect();
          else if (changed && !remake()) direct.reset();
        }
        if (direct) {
          for (int c = 0; c < n; ++c) {
            Cell& held = row[c];
            putCell(*direct, notes, c, declared[c], rows, held.tag, held.i, held.r, held.text);
          }
          if (!direct->endRow()) {
            if (spill) dropDirect();
            else direct.reset();
          }
        }
        // Progress (and the stop request) every 10,000 rows.
        if (status && rows % 10000 == 0) status->add_progress(1);
      }
      if (spill) spill->cells({kept, static_cast<size_t>(at - kept)});
    }
  } catch (const odbc::Error& e) {
    out.code = dslib::kResultInputRead;
    out.diagnostic = e.recordLines();
    return out;
  }

  if (direct) {
    out.sheet = direct->finish();
    direct.reset();
    if (!out.sheet)
      for (size_t c = 0; c < columns.size(); ++c) notes.forget(c, platform::ImportNotes::NullAsMissing);
  }
  // Otherwise the rows from the spill file into a sheet of the column types
  // the values asked for.
  if (!out.sheet && spill) {
    std::vector<int32_t> types;
    for (const ColumnState& c : columns) types.push_back(c.type());
    SheetRows sheet(names, types, budgetBytes);
    bool ok = spill->ok() && spill->rewind();
    Tag tag = kNull;
    int64_t i = 0;
    double r = 0;
    std::string t;
    for (int row = 1; ok && row <= rows; ++row) {
      for (size_t c = 0; ok && c < columns.size(); ++c) {
        ok = spill->read(tag, i, r, t);
        if (ok) putCell(sheet, notes, c, types[c], row, tag, i, r, t);
      }
      ok = ok && sheet.endRow();
    }
    out.sheet = ok ? sheet.finish() : nullptr;
  }
  if (!out.sheet) {
    out.code = dslib::kResultOutputWrite;
    return out;
  }
  if (status)
    for (const std::string& line : notes.lines(names)) status->put_message_format("%s", line.c_str());
  return out;
}

}  // namespace importkit
