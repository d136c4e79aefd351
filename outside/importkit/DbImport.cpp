#include "outside/importkit/DbImport.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>

#include "outside/importkit/PgCells.h"
#include "outside/importkit/RuleSheet.h"
#include "outside/importkit/SheetRows.h"
#include "outside/importkit/SheetText.h"
#include "platform/CRand.h"
#include "platform/Encoding.h"
#include "platform/ImportNotes.h"
#include "platform/odbc/Odbc.h"
#include "platform/odbc/SqliteQuery.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"
#include "plugins/dslib/RandomChoice.h"

namespace odbc = platform::odbc;

namespace importkit {
namespace {

enum class Pick { All, FromTop, Interval, Random, Where };

struct Selection {
  Pick pick = Pick::All;
  int64_t count = 0;  // rows wanted
  int64_t option = 0;
};

bool wholeText(const std::string& text, int64_t& out) {
  double v = 0;
  if (!parseNumber(text, v) || v != static_cast<double>(static_cast<int64_t>(v))) return false;
  out = static_cast<int64_t>(v);
  return true;
}

// 0 or 102.
int32_t readSelection(const ImportSettings& s, bool withSelection, Selection& out) {
  if (!withSelection || s.rowChoice == "全件選択") return 0;
  if (s.rowChoice == "先頭から") out.pick = Pick::FromTop;
  else if (s.rowChoice == "一定間隔") out.pick = Pick::Interval;
  else if (s.rowChoice == "ランダム") out.pick = Pick::Random;
  else if (s.rowChoice == "SQL") out.pick = Pick::Where;
  else return 102;
  if (!wholeText(s.count, out.count) || out.count < 0) return 102;
  if (out.pick == Pick::Where) return isOneStatement(s.where) && !s.where.empty() ? 0 : 102;
  if (!wholeText(s.option, out.option)) return 102;
  if (out.pick != Pick::Random && out.option < 1) return 102;
  return 0;
}

// What a missing cell of the column becomes, for the notes.
std::string missingText(const ColumnRule& rule) {
  switch (rule.completion) {
    case Completion::User: return rule.userValue;
    case Completion::Drop: return "除外";
    case Completion::Mean: return "平均値";
    case Completion::Median: return "中央値";
    case Completion::Max: return "最大値";
    case Completion::Min: return "最小値";
    case Completion::Mode: return "最頻値";
  }
  return rule.userValue;
}

// One chosen column as read: its rule so far and where its cells go in the
// sheet of the cells as read.  A number column has a text column beside its
// numbers there, empty until the column is taken as text.
struct ReadColumn {
  ColumnRule rule;
  int number = -1, text = -1;  // columns of the cells as read; -1 for none
  // Written into the sheet at once, in the type `laid`: a missing cell as
  // the user value.
  bool direct = false;
  int32_t laid = 0;
  bool numeric() const { return rule.type != dslib::kStringColumn; }
  // Written at once, the column changed its type: its cells go nowhere (the
  // table is read again).
  bool retyped() const { return direct && rule.type != laid; }
  // A number cell; a value the column type cannot hold is missing (NaN).
  void addNumber(SheetRows& rows, double value) const {
    if (retyped()) return;
    if (direct) {
      const double v = fitsType(rule.type, value) ? value : userNumber(rule);
      if (rule.type == dslib::kIntegerColumn) return rows.integer(static_cast<size_t>(number), static_cast<int32_t>(v));
      return rows.real(static_cast<size_t>(number), v);
    }
    rows.real(static_cast<size_t>(number),
              fitsType(rule.type, value) ? value : std::numeric_limits<double>::quiet_NaN());
    if (text >= 0) rows.text(static_cast<size_t>(text), std::string_view());
  }
  // A cell from its text: empty or (numeric) unreadable is missing.
  void addText(SheetRows& rows, const std::string& cell) const {
    if (retyped()) return;
    if (numeric()) {
      double v = 0;
      if (!parseNumber(cell, v)) v = std::numeric_limits<double>::quiet_NaN();
      return addNumber(rows, v);
    }
    rows.text(static_cast<size_t>(text), direct && cell.empty() ? std::string_view(rule.userValue) : cell);
    if (number >= 0) rows.real(static_cast<size_t>(number), std::numeric_limits<double>::quiet_NaN());
  }
};

// A number column that met a value it would not give back as written is
// taken as text: the cells so far read as the shortest texts of their
// numbers (missing cells stay missing), and a missing cell becomes "NA".
void takeAsText(ReadColumn& c) {
  c.rule.type = dslib::kStringColumn;
  c.rule.detection = Detection::None;
  c.rule.completion = Completion::User;
  c.rule.userValue = "NA";
}

// The memory of a sheet of cells as read: a window of rows, not the budget.
int64_t passingBytes(int64_t budget) { return std::min(kPassingSheetBytes, std::max<int64_t>(budget, 1)); }

// The sheet of the cells as read: a number column's values (NaN when
// missing) and, beside them, its texts once it is taken as text; a text
// column's texts (empty when missing).  It is read again in order, so a
// window of rows is all it keeps in memory.
std::unique_ptr<SheetRows> cellsAsRead(std::vector<ReadColumn>& columns, int64_t budget) {
  std::vector<std::string> names;
  std::vector<int32_t> types;
  for (ReadColumn& c : columns) {
    if (c.numeric()) {
      c.number = static_cast<int>(types.size());
      names.push_back(c.rule.name), types.push_back(dslib::kRealColumn);
    }
    c.text = static_cast<int>(types.size());
    names.push_back(c.rule.name), types.push_back(dslib::kStringColumn);
  }
  return std::make_unique<SheetRows>(names, types, passingBytes(budget));
}

// The cells as read with one column a rule: a column taken as text reads
// its numbers before that as their shortest texts.  Null when a row cannot
// be read or written (`why` its words).
std::unique_ptr<dslib::DataSheet> oneColumnEach(dslib::DataSheet& in, const std::vector<ReadColumn>& columns,
                                                int64_t budget, std::string& why) {
  if (!in.reopen()) return why = in.last_error(), nullptr;
  std::vector<std::string> names;
  std::vector<int32_t> types;
  for (const ReadColumn& c : columns)
    names.push_back(c.rule.name), types.push_back(c.numeric() ? dslib::kRealColumn : dslib::kStringColumn);
  SheetRows out(names, types, passingBytes(budget));
  const int width = std::max(in.row_width(), 1), rows = in.row_count();
  const int block = static_cast<int>(std::clamp<int64_t>((int64_t{4} << 20) / width, 1, 1 << 16));
  std::vector<char> bytes(static_cast<size_t>(block) * static_cast<size_t>(width));
  char buffer[1024];
  std::string number;
  for (int first = 0; first < rows; first += block) {
    const int count = std::min(block, rows - first);
    if (!in.read_rows(first, count, bytes.data())) return why = in.last_error(), nullptr;
    for (int i = 0; i < count; ++i) {
      const char* row = bytes.data() + static_cast<size_t>(i) * static_cast<size_t>(width);
      for (size_t k = 0; k < columns.size(); ++k) {
        const ReadColumn& c = columns[k];
        double value = std::numeric_limits<double>::quiet_NaN();
        if (c.number >= 0) std::memcpy(&value, row + in.cell_offset(c.number), 8);
        if (c.numeric()) {
          out.real(k, value);
          continue;
        }
        int32_t index = -1;
        std::memcpy(&index, row + in.cell_offset(c.text), 4);
        const char* text = in.get_column_string(c.text, index, buffer);
        if (!text) return why = in.last_error(), nullptr;
        if (*text == '\0' && !std::isnan(value)) text = (number = platform::realText(value)).c_str();
        out.text(k, text);
      }
      if (!out.endRow()) return why = out.error(), nullptr;
    }
  }
  std::unique_ptr<dslib::DataSheet> sheet = out.finish();
  if (!sheet) why = out.error();
  return sheet;
}

// The sheet of rules that need no statistic, each row written at once in
// the rules' types.
std::unique_ptr<SheetRows> rowsAtOnce(std::vector<ReadColumn>& columns, int64_t budget) {
  std::vector<std::string> names;
  std::vector<int32_t> types;
  for (ReadColumn& c : columns) {
    (c.numeric() ? c.number : c.text) = static_cast<int>(types.size());
    c.laid = c.rule.type;
    names.push_back(c.rule.name), types.push_back(c.rule.type);
  }
  return std::make_unique<SheetRows>(names, types, budget);
}

// The rules applied to the cells as read, into the sheet; 0 or 109.
int32_t ruledSheet(SheetRows& read, const std::vector<ReadColumn>& columns, int64_t budget,
                   std::unique_ptr<dslib::DataSheet>& sheet, std::string& why) {
  std::unique_ptr<dslib::DataSheet> cells = read.finish();
  if (!cells) return why = read.error(), 109;
  bool taken = false;
  for (const ReadColumn& c : columns) taken = taken || (c.number >= 0 && !c.numeric());
  if (taken && !(cells = oneColumnEach(*cells, columns, budget, why))) return 109;
  std::vector<ColumnRule> rules;
  std::vector<int> source;
  for (const ReadColumn& c : columns) {
    source.push_back(taken ? static_cast<int>(rules.size()) : c.numeric() ? c.number : c.text);
    rules.push_back(c.rule);
  }
  if (applyRulesInSheet(*cells, source, rules, budget, sheet, why) == 0) return 0;
  // The cells as read that could not be read back are a failed write too.
  if (why.empty()) why = cells->last_error();
  return 109;
}

// The cells of the current row, through ODBC or, for a SQLite source, from
// its file (columns 1-based).
struct RowCells {
  odbc::Statement* st = nullptr;
  odbc::SqliteQuery* lite = nullptr;
  odbc::SqliteQuery::Cell cell = odbc::SqliteQuery::Cell::Null;  // of the file's cell being read
  // The cell about to be read: its class in the file is looked up once.
  void at(int column) {
    if (lite) cell = lite->cell(column - 1);
  }
  // Whether the cell reads exactly as a double: a REAL or NULL of the
  // file; through ODBC, any cell of a floating-point column.
  bool realCell() const {
    return !lite || cell == odbc::SqliteQuery::Cell::Real || cell == odbc::SqliteQuery::Cell::Null;
  }
  std::optional<double> real(int column) const {
    if (!lite) return st->real(column);
    if (cell == odbc::SqliteQuery::Cell::Null) return std::nullopt;
    return lite->real(column - 1);
  }
  // A whole number of the file that a double holds exactly (within 2^53),
  // which reads the same as its decimal text.
  std::optional<int64_t> exactInteger(int column) const {
    if (!lite || cell != odbc::SqliteQuery::Cell::Integer) return std::nullopt;
    const int64_t v = lite->integer(column - 1);
    if (platform::numberNeedsText(v)) return std::nullopt;
    return v;
  }
  // A TEXT cell of the file: its bytes as stored.
  bool storedTextCell() const { return lite && cell == odbc::SqliteQuery::Cell::Text; }
  std::string_view storedText(int column) const { return lite->storedText(column - 1); }
  // The cell's text into `out` (its buffer kept from row to row); false
  // for NULL.
  bool text(int column, std::string& out) const {
    if (!lite) {
      auto v = st->text(column);
      if (!v) return false;
      out = std::move(*v);
      return true;
    }
    if (cell == odbc::SqliteQuery::Cell::Null) return false;
    out.assign(lite->text(column - 1));
    return true;
  }
};

// One cell of the row.  Numbers are read as the database writes them, so
// that a value a number column would not give back is seen.
// Floating-point columns are read as doubles, whose text a driver may round.
// `textColumn`: a column taken as text from the start; `serverTimes`: a
// PostgreSQL date or timestamp read as the server's text.
void addCell(RowCells& st, int column, bool floating, bool textColumn, bool serverTimes, bool driverRounds,
             ReadColumn& c, SheetRows& rows, platform::ImportNotes& notes, size_t k, size_t row,
             std::string& scratch) {
  static const std::string none;
  st.at(column);
  if (floating && c.numeric() && st.realCell()) {
    if (auto v = st.real(column)) {
      if (driverRounds && platform::realMayBeRounded(*v))
        notes.note(k, platform::ImportNotes::DriverRounded, row, platform::realText(*v));
      return c.addNumber(rows, *v);
    }
    notes.note(k, platform::ImportNotes::NullAsMissing, row, missingText(c.rule));
    return c.addText(rows, none);
  }
  if (c.numeric()) {
    // An integer of the file goes in as the number its text would give.
    if (const auto whole = st.exactInteger(column)) {
      const double number = static_cast<double>(*whole);
      if (c.rule.type == dslib::kIntegerColumn && !fitsType(dslib::kIntegerColumn, number))
        c.rule.type = dslib::kRealColumn;
      c.addNumber(rows, number);
      return;
    }
  }
  // A stored text of a text column that is UTF-8 without a comma, line end
  // or NUL byte goes in as it is, with nothing to convert or note (an empty
  // one is missing).
  if (textColumn && st.storedTextCell()) {
    const std::string_view stored = st.storedText(column);
    if (!stored.empty() && stored.find_first_of(std::string_view(",\r\n\0", 4)) == std::string_view::npos &&
        platform::isValidUtf8(stored))
      return rows.text(static_cast<size_t>(c.text), stored);
  }
  if (!st.text(column, scratch)) {
    notes.note(k, platform::ImportNotes::NullAsMissing, row, missingText(c.rule));
    c.addText(rows, none);  // NULL: missing
    return;
  }
  // A PostgreSQL date or timestamp: as the driver gives it where a sheet
  // holds it as a date (a prefix of the server's text), else the server's
  // text, told.
  if (serverTimes) {
    if (const std::optional<std::string_view> date = sheetDateText(scratch)) scratch.resize(date->size());
    else notes.note(k, platform::ImportNotes::NotADateAsText, row, scratch);
  }
  const std::string* v = &scratch;
  const bool needsText = platform::numberNeedsText(*v);
  if (needsText && (c.numeric() || notes.count(k, platform::ImportNotes::KeptAsText) > 0)) {
    if (c.numeric()) takeAsText(c);
    notes.note(k, platform::ImportNotes::KeptAsText, row, *v);
  }
  if (c.numeric()) {
    // A whole number beyond the sheet's 32-bit integers makes an integer
    // column real, so that no value is cut.
    double number = 0;
    if (c.rule.type == dslib::kIntegerColumn && parseNumber(*v, number) && number == std::floor(number) &&
        !fitsType(dslib::kIntegerColumn, number) && std::isfinite(number))
      c.rule.type = dslib::kRealColumn;
    c.addText(rows, *v);
    return;
  }
  // A comma, a line break or a NUL byte: the text goes in changed, and told.
  notes.noteText(k, row, *v);
  c.addText(rows, v->find_first_of(std::string_view(",\r\n\0", 4)) != std::string::npos ? storableText(*v) : *v);
}

// The chosen columns for a SELECT, those marked read as text.
std::string selectList(odbc::Connection& db, const std::vector<ColumnEntry>& columns,
                       const std::vector<uint8_t>& asText) {
  std::string list;
  for (size_t k = 0; k < columns.size(); ++k)
    list += (k ? ", " : "") + db.quoteIdentifier(columns[k].key) + (asText[k] ? "::text" : "");
  return list;
}

// Which of the chosen columns of a PostgreSQL table the driver describes as
// dates or timestamps: they are read as the server's text, since the driver
// changes those a data sheet cannot hold as dates (before year 1, after
// 9999, infinite) without a word.  All false on other sources.
std::vector<uint8_t> serverTimeColumns(odbc::Connection& db, const std::vector<ColumnEntry>& columns,
                                       const std::string& table) {
  std::vector<uint8_t> times(columns.size(), 0);
  if (!db.postgresDriver()) return times;
  odbc::Statement described(db);
  if (!described.execute("SELECT " + selectList(db, columns, times) + " FROM " + table + " WHERE false"))
    return times;
  for (size_t k = 0; k < columns.size(); ++k) {
    const int16_t ado = odbc::adoTypeOf(described.describe(static_cast<int>(k) + 1).sqlType);
    times[k] = dateOrTimestamp(ado) ? 1 : 0;
  }
  return times;
}

}  // namespace

bool isOneStatement(const std::string& t) {
  // Quoting that a database could read in more than one way (a backslash
  // in a quoted text, a dollar-quoted text) is refused with the ";".
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c == ';' || c == '$' || c == '\\') return false;
    if (c == '\'' || c == '"') {
      for (++i;; ++i) {
        if (i >= t.size()) return false;  // unclosed
        if (t[i] == '\\') return false;
        if (t[i] == c) {
          if (i + 1 < t.size() && t[i + 1] == c) {
            ++i;
            continue;
          }
          break;
        }
      }
    } else if (c == '-' && i + 1 < t.size() && t[i + 1] == '-') {
      while (i < t.size() && t[i] != '\n' && t[i] != '\r') ++i;
    } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
      const size_t end = t.find("*/", i + 2);
      if (end == std::string::npos) return false;
      i = end + 1;
    }
  }
  return true;
}

DbImportOutcome importTable(const ImportSettings& s, const std::string& connectionString, bool withSelection,
                            int64_t budgetBytes, dslib::KbxRunStatus* status) {
  DbImportOutcome out;
  Selection sel;
  if ((out.code = readSelection(s, withSelection, sel)) != 0) return out;
  if (s.table.empty() || s.columns.empty()) {
    out.code = 102;
    return out;
  }
  // Rules that need no statistic have each row written into the sheet at
  // once; the others, and a column that changes its type on the way (which
  // has the table read again), the cells as read.
  bool direct = true;
  for (const ColumnEntry& e : s.columns) direct = direct && needsNoStatistic(e.rule);
  std::vector<ReadColumn> columns;
  std::optional<platform::ImportNotes> notes;
  std::unique_ptr<SheetRows> rows;
  try {
    odbc::Connection db;
    db.open(connectionString);
    // The import only reads: whatever the statement did is rolled back.
    db.setAutocommit(false);
    struct Rollback {
      odbc::Connection& db;
      ~Rollback() { db.rollback(); }
    } rollback{db};

    const std::string table = db.quoteTableName(s.table);
    const std::vector<uint8_t> serverTimes = serverTimeColumns(db, s.columns, table);
    std::string sql = "SELECT " + selectList(db, s.columns, serverTimes) + " FROM " + table;
    if (sel.pick == Pick::Where) sql += " WHERE " + s.where;

    std::vector<uint8_t> chosen;
    if (sel.pick == Pick::Random) {
      odbc::Statement count(db);
      count.execute("SELECT COUNT(*) FROM " + table);
      const int64_t total = count.fetch() ? count.integer(1).value_or(0) : 0;
      const int64_t take = std::min(total, sel.count);
      if (take < total) platform::crtSrand(static_cast<uint32_t>(sel.option));
      chosen = dslib::choose_positions(total, take, 5.0 * static_cast<double>(total));
    }
    const std::string sqliteFile = db.sqliteDatabaseFile();

    // The chosen rows into `rows`: 0, kResultNoResult, 109, or kRetyped when
    // a column written at once changed its type.
    constexpr int32_t kRetyped = -1;
    const auto readRows = [&]() -> int32_t {
      // A SELECT on a SQLite source is read from its file: its driver would
      // round every REAL to 15 digits.
      std::unique_ptr<odbc::SqliteQuery> lite;
      if (!sqliteFile.empty()) lite = odbc::SqliteQuery::prepare(sqliteFile, sql);
      // Read through the driver instead, its reals may have lost digits.
      const bool driverRounds = !lite && !sqliteFile.empty();
      std::optional<odbc::Statement> st;
      if (!lite) {
        st.emplace(db);
        if (!st->execute(sql)) return dslib::kResultNoResult;
      }
      RowCells cells{st ? &*st : nullptr, lite.get()};
      std::vector<uint8_t> floating, textColumn;
      for (const ReadColumn& c : columns) textColumn.push_back(c.numeric() ? 0 : 1);
      for (size_t k = 0; k < columns.size(); ++k) {
        // A REAL of a SQLite file is its double whatever the column's
        // declared type (NUMERIC, DECIMAL, none).
        if (lite) {
          floating.push_back(1);
          continue;
        }
        const int16_t ado = odbc::adoTypeOf(st->describe(static_cast<int>(k) + 1).sqlType);
        floating.push_back(ado == 4 || ado == 5 ? 1 : 0);
      }
      int64_t row = 0, taken = 0;
      std::string scratch;
      while (lite ? lite->step() : st->fetch()) {
        const int64_t r = row++;  // from 0
        bool keep = true;
        switch (sel.pick) {
          case Pick::All: break;
          case Pick::FromTop: keep = r >= sel.option - 1 && r < sel.option - 1 + sel.count; break;
          case Pick::Interval: keep = r % sel.option == 0 && taken < sel.count; break;
          case Pick::Random: keep = r < static_cast<int64_t>(chosen.size()) && chosen[r]; break;
          case Pick::Where: keep = taken < sel.count; break;
        }
        if (keep) {
          if (taken == INT_MAX) throw odbc::Error("行数が多すぎます", {});
          ++taken;
          for (size_t k = 0; k < columns.size(); ++k) {
            ReadColumn& c = columns[k];
            addCell(cells, static_cast<int>(k) + 1, floating[k], textColumn[k], serverTimes[k], driverRounds, c,
                    *rows, *notes, k, static_cast<size_t>(row), scratch);
            if (c.retyped()) return kRetyped;
          }
          if (!rows->endRow()) return 109;
        }
        if (status && row % 10000 == 0) status->add_progress(1);
        if ((sel.pick == Pick::FromTop || sel.pick == Pick::Where || sel.pick == Pick::Interval) &&
            taken >= sel.count && r >= sel.option - 1)
          break;
      }
      return 0;
    };
    for (int32_t code = kRetyped; code == kRetyped; direct = false) {
      columns.clear();
      notes.emplace("テーブル「" + s.table + "」");
      for (const ColumnEntry& e : s.columns) {
        ReadColumn c{e.rule};
        c.rule.name = storableText(e.key);
        c.direct = direct;
        notes->noteName(columns.size(), e.key, c.rule.name);
        columns.push_back(std::move(c));
      }
      rows.reset();
      rows = direct ? rowsAtOnce(columns, budgetBytes) : cellsAsRead(columns, budgetBytes);
      code = readRows();
      if (code == kRetyped) continue;
      if (code == 109) out.diagnostic = rows->error();
      if ((out.code = code) != 0) return out;
      break;
    }
  } catch (const odbc::Error& e) {
    out.code = dslib::kResultInputRead;
    out.diagnostic = e.recordLines();
    return out;
  }
  std::string why;
  if (direct) {
    out.sheet = rows->finish();
    if (!out.sheet) why = rows->error(), out.code = 109;
  } else {
    out.code = ruledSheet(*rows, columns, budgetBytes, out.sheet, why);
  }
  rows.reset();
  if (out.code) {
    out.sheet.reset();
    out.diagnostic = why;
    return out;
  }
  std::vector<std::string> names;
  for (const ReadColumn& c : columns) names.push_back(c.rule.name);
  if (status)
    for (const std::string& line : notes->lines(names)) status->put_message_format("%s", line.c_str());
  return out;
}

}  // namespace importkit
