#include "outside/importkit/DbImport.h"

#include <climits>

#include "outside/importkit/CleanSheet.h"
#include "outside/importkit/SheetText.h"
#include "platform/CRand.h"
#include "platform/odbc/Odbc.h"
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

std::string firstDiagnostic(const odbc::Error& e) {
  std::string text;
  for (const auto& d : e.diagnostics()) text += (text.empty() ? "" : "\n") + ("[" + d.state + "] " + d.text);
  return text.empty() ? e.what() : text;
}

void addCell(odbc::Statement& st, int column, CleanColumn& c) {
  if (!c.numeric()) {
    c.addText(storableText(st.text(column).value_or("")));
  } else if (auto v = st.real(column)) {
    c.addNumber(*v);
  } else {
    c.addText("");  // NULL: missing
  }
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
  std::vector<CleanColumn> columns;
  for (const ColumnEntry& e : s.columns) {
    ColumnRule rule = e.rule;
    rule.name = storableText(e.key);
    columns.emplace_back(std::move(rule));
  }
  try {
    odbc::Connection db;
    db.open(connectionString);
    // The import only reads: whatever the statement did is rolled back.
    db.setAutocommit(false);
    struct Rollback {
      odbc::Connection& db;
      ~Rollback() { db.rollback(); }
    } rollback{db};

    std::string list;
    for (const ColumnEntry& e : s.columns) list += (list.empty() ? "" : ", ") + db.quoteIdentifier(e.key);
    const std::string table = db.quoteTableName(s.table);
    std::string sql = "SELECT " + list + " FROM " + table;
    if (sel.pick == Pick::Where) sql += " WHERE " + s.where;

    std::vector<uint8_t> chosen;
    if (sel.pick == Pick::Random) {
      odbc::Statement count(db);
      count.execute("SELECT COUNT(*) FROM " + table);
      const int64_t rows = count.fetch() ? count.integer(1).value_or(0) : 0;
      const int64_t take = std::min(rows, sel.count);
      if (take < rows) platform::crtSrand(static_cast<uint32_t>(sel.option));
      chosen = dslib::choose_positions(rows, take, 5.0 * static_cast<double>(rows));
    }

    odbc::Statement st(db);
    if (!st.execute(sql)) {
      out.code = dslib::kResultNoResult;
      return out;
    }
    int64_t row = 0, taken = 0;
    while (st.fetch()) {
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
        for (size_t k = 0; k < columns.size(); ++k) addCell(st, static_cast<int>(k) + 1, columns[k]);
      }
      if (status && row % 10000 == 0) status->add_progress(1);
      if ((sel.pick == Pick::FromTop || sel.pick == Pick::Where || sel.pick == Pick::Interval) &&
          taken >= sel.count && r >= sel.option - 1)
        break;
    }
  } catch (const odbc::Error& e) {
    out.code = dslib::kResultInputRead;
    out.diagnostic = firstDiagnostic(e);
    return out;
  }
  out.code = buildSheet(columns, budgetBytes, out.sheet);
  if (out.code) out.sheet.reset();
  return out;
}

}  // namespace importkit
