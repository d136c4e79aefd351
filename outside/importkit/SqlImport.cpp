#include "outside/importkit/SqlImport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "outside/importkit/FetchThread.h"
#include "outside/importkit/PgCells.h"
#include "outside/importkit/PgTextCells.h"
#include "outside/importkit/QueryRows.h"
#include "outside/importkit/SheetRows.h"
#include "outside/importkit/SheetText.h"
#include "platform/Encoding.h"
#include "platform/ImportNotes.h"
#include "platform/NamedTask.h"
#include "platform/TextConvert.h"
#include "platform/odbc/ConnectionString.h"
#include "platform/odbc/Odbc.h"
#include "platform/odbc/PgCopy.h"
#include "platform/odbc/PgTextRows.h"
#include "platform/odbc/SqliteQuery.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/InformationReader.h"
#include "plugins/dslib/KbxRunStatus.h"
#include "platform/FailureLog.h"

namespace odbc = platform::odbc;

namespace importkit {
namespace {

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

// libpq's connection over the settings the driver completed, and the
// server's types of the query's result columns (the query parsed, not run),
// both had on a thread of their own while the driver prepares and describes
// the query; no connection where the settings ask for the driver's road,
// libpq does not connect or the server does not describe the query alone.
struct CopyConnection {
  std::unique_ptr<odbc::PgCopy> copy;
  std::vector<uint32_t> types;
};

platform::NamedTask<CopyConnection> connectCopy(const std::string& completed, const std::string& query) {
  return {"copy connect", [settings = odbc::libpqSettings(completed), query]() -> CopyConnection {
    CopyConnection out;
    if (settings) out.copy = odbc::PgCopy::connect(*settings);
    if (!out.copy) return out;
    std::optional<std::vector<uint32_t>> types = out.copy->resultTypes(query);
    if (types) out.types = std::move(*types);
    else out.copy.reset();
    return out;
  }};
}

// The COPY of a query on a PostgreSQL source, started on the connection
// when each column the driver describes (its kinds, statement prepared) has
// a cell of that form (PgCells.h); nullptr otherwise.
std::unique_ptr<odbc::PgCopy> startCopy(CopyConnection& connection, const std::string& query,
                                        const std::vector<odbc::RowBlocks::Kind>& kinds, std::vector<PgCell>& cells) {
  cells.clear();
  for (size_t c = 0; c < kinds.size(); ++c) {
    const std::optional<PgCell> cell = pgCellOf(connection.types[c], kinds[c]);
    if (!cell) return nullptr;
    cells.push_back(*cell);
  }
  return connection.copy->start(query, connection.types) ? std::move(connection.copy) : nullptr;
}

// The query's text rows on the connection, started when each column has a
// text cell of its kind (PgTextCells.h); nullptr otherwise, and the driver
// reads the rows.
std::unique_ptr<odbc::PgTextRows> startTextRows(CopyConnection& connection, const std::string& query,
                                                const std::vector<odbc::RowBlocks::Kind>& kinds,
                                                std::vector<PgTextCell>& cells) {
  cells.clear();
  for (size_t c = 0; c < kinds.size(); ++c) {
    const std::optional<PgTextCell> cell = pgTextCellOf(connection.types[c], kinds[c]);
    if (!cell) return nullptr;
    cells.push_back(*cell);
  }
  return odbc::PgTextRows::start(std::move(connection.copy), query);
}

// Where a query's rows come from: a SQLite data source's file read itself,
// a PostgreSQL source's COPY or text rows, or the driver's statement.
struct QuerySource {
  odbc::Connection db;
  // A driver that would read the whole result into memory first is
  // connected again with the options that make it read row by row.
  odbc::Connection streaming;
  std::unique_ptr<odbc::SqliteQuery> lite;
  // A query SQLite itself does not take goes through the driver, whose
  // reals may have lost digits: the import says so.
  bool driverRounds = false;
  std::optional<odbc::Statement> st;
  std::unique_ptr<odbc::PgCopy> copy;
  std::vector<PgCell> copyCells;
  // A query whose columns the COPY does not read comes as libpq's text rows.
  std::unique_ptr<odbc::PgTextRows> text;
  std::vector<PgTextCell> textCells;
  // The columns whose cells are PostgreSQL dates or timestamps in the
  // server's text, and the query's column names where the statement runs it
  // wrapped (serverTextQuery).
  std::vector<bool> serverTimes;
  std::vector<std::string> names;
};

// The COPY of the query over the settings the driver completed, or its text
// rows where the COPY does not read its columns, the driver describing the
// query (its columns' names and kinds) on `describer` while libpq connects
// and has the server describe it: the source's statement, prepared, and its
// copy or text rows where they start; neither otherwise.  The query runs
// once, through libpq.
void tryCopy(QuerySource& source, odbc::Connection& describer, const std::string& completed,
             const std::string& query) {
  platform::NamedTask<CopyConnection> connecting = connectCopy(completed, query);
  // The driver prepares and describes the query meanwhile (a failure waits
  // for the connection's thread as the task goes).
  std::vector<odbc::RowBlocks::Kind> kinds;
  std::vector<bool> times;
  source.st.emplace(describer);
  source.st->prepare(query);
  for (int c = 1, n = source.st->columnCount(); c <= n; ++c) {
    const int16_t ado = odbc::adoTypeOf(source.st->describe(c).sqlType);
    kinds.push_back(kindOf(fetchOf(ado)));
    times.push_back(dateOrTimestamp(ado));
  }
  CopyConnection connection = connecting.get();
  if (kinds.empty() || !connection.copy || connection.types.size() != kinds.size()) {
    source.st.reset();
    return;
  }
  source.copy = startCopy(connection, query, kinds, source.copyCells);
  if (source.copy) {
    for (const PgCell cell : source.copyCells) source.serverTimes.push_back(cell == PgCell::Date);
    return;
  }
  if (connection.copy) source.text = startTextRows(connection, query, kinds, source.textCells);
  if (source.text) source.serverTimes = std::move(times);
  else source.st.reset();
}

// A PostgreSQL query through the driver on a connection that prepares on
// the server (which describes a query without running it): its date and
// timestamp columns are read as the server's text, the query wrapped
// (serverTextQuery), as the copy reads dates; started, and false when it
// gives no result set.  A query the wrapper does not take, or the server
// does not describe alone, runs as it is, logged, and its dates come as the
// driver changes them (told by describeColumns).
bool startWithServerTimes(QuerySource& source, odbc::Connection& rows, const std::string& query) {
  std::vector<bool> times;
  std::vector<std::string> names;
  try {
    source.st.emplace(rows);
    source.st->prepare(query);
    for (int c = 1, n = source.st->columnCount(); c <= n; ++c) {
      const odbc::ResultColumn rc = source.st->describe(c);
      const int16_t ado = odbc::adoTypeOf(rc.sqlType);
      times.push_back(dateOrTimestamp(ado));
      names.push_back(rc.name);
    }
  } catch (const odbc::Error&) {
    // Not described alone (several statements, a fault the run tells).
    platform::logCaught("describing the query before it runs");
    source.st.emplace(rows);
    return source.st->execute(query);
  }
  if (std::find(times.begin(), times.end(), true) != times.end()) {
    bool wrapped = false;
    try {
      source.st.emplace(rows);
      source.st->prepare(odbc::serverTextQuery(query, times));
      wrapped = source.st->columnCount() == static_cast<int>(times.size());
    } catch (const odbc::Error&) {
      platform::logCaught("reading the query's dates as the server's text");
    }
    if (wrapped) {
      source.serverTimes = std::move(times);
      source.names = std::move(names);
    } else {
      source.st.emplace(rows);
      source.st->prepare(query);
    }
  }
  source.st->executePrepared();
  return source.st->columnCount() > 0;
}

// Connects and starts the query on its source; false when the query gives
// no result set.
bool startQuery(QuerySource& source, const std::string& connectionString, const std::string& query, PgRoad pgRoad) {
  const std::string opened = source.db.openCompleted(connectionString);  // the driver's settings as it connected
  // A query that only reads a SQLite data source's file is read from the
  // file itself: its driver would round every REAL to 15 digits.
  const std::string sqliteFile = source.db.sqliteDatabaseFile();
  if (!sqliteFile.empty()) source.lite = odbc::SqliteQuery::prepare(sqliteFile, query);
  source.driverRounds = !source.lite && !sqliteFile.empty();
  if (source.lite) return true;
  // A PostgreSQL source's rows come through COPY; a driver that prepares on
  // the server describes the query on the first connection.
  const bool copyRoad = pgRoad == PgRoad::Copy && source.db.postgresDriver();
  const bool copyFirst = copyRoad && odbc::preparesOnServer(opened);
  // libpq takes the password as the user typed it: the driver's record of
  // it in its settings loses the bytes beyond ASCII.
  const odbc::ConnectionParts parts = odbc::parseConnectionString(connectionString);
  const auto libpqOf = [&parts](const std::string& settings) {
    return parts.provider.empty() || parts.password.empty() ? settings : odbc::withPassword(settings, parts.password);
  };
  if (copyFirst) tryCopy(source, source.db, libpqOf(opened), query);
  if (source.copy || source.text) return true;
  std::string completed;  // the driver's settings as it connected again
  if (const std::string options = source.db.streamingOptions(); !options.empty()) {
    try {
      completed = source.streaming.driverConnect(odbc::toOdbcConnectionString(connectionString) + ";" + options);
    } catch (const odbc::Error&) {
      // The first connection serves as it is.
      platform::logCaught("connecting with the streaming options");
    }
  }
  odbc::Connection& rows = source.streaming.isOpen() ? source.streaming : source.db;
  if (copyRoad && !copyFirst && !completed.empty()) tryCopy(source, rows, libpqOf(completed), query);
  if (source.copy || source.text) return true;
  if (source.db.postgresDriver() && odbc::preparesOnServer(source.streaming.isOpen() ? completed : opened))
    return startWithServerTimes(source, rows, query);
  source.st.emplace(rows);
  return source.st->execute(query);
}

// The result's column names, cleaned as every import cleans them (told),
// and how each column is fetched.
void describeColumns(QuerySource& source, std::vector<std::string>& names, std::vector<ColumnState>& columns,
                     platform::ImportNotes& notes) {
  const int n = source.lite ? source.lite->columnCount() : source.st->columnCount();
  for (int c = 1; c <= n; ++c) {
    ColumnState state;
    std::string name;
    if (source.lite) {
      name = source.lite->name(c - 1);
      // A DECIMAL column's values are read as a decimal's are through a
      // driver that types it: a REAL as its double, a whole number by the
      // import's rule.
      state.fetch = source.lite->decimal(c - 1) ? Fetch::Decimal : fetchOf(source.lite->kind(c - 1));
    } else {
      const odbc::ResultColumn rc = source.st->describe(c);
      name = c <= static_cast<int>(source.names.size()) ? source.names[c - 1] : rc.name;
      state.fetch = fetchOf(odbc::adoTypeOf(rc.sqlType));
      state.serverTimes = c <= static_cast<int>(source.serverTimes.size()) && source.serverTimes[c - 1];
      // Where the server's text could not be had (a query not described or
      // wrapped, a connection that prepares on the client), PostgreSQL's
      // dates come as the driver changes them: told.
      const int16_t ado = odbc::adoTypeOf(rc.sqlType);
      state.driverTimes =
          !state.serverTimes && !source.copy && !source.text && source.db.postgresDriver() && dateOrTimestamp(ado);
    }
    names.push_back(storableText(name));
    notes.noteName(c - 1, name, names.back());
    columns.push_back(state);
  }
}

// The thread that fetches the source's rows, each column in its kind.
void startFetch(QuerySource& source, const std::vector<ColumnState>& columns, std::optional<FetchThread>& fetcher) {
  std::vector<odbc::RowBlocks::Kind> kinds;
  for (const ColumnState& col : columns) kinds.push_back(kindOf(col.fetch, source.lite != nullptr));
  if (source.lite) fetcher.emplace(*source.lite, kinds);
  else if (source.copy) fetcher.emplace(*source.copy, source.copyCells);
  else if (source.text) fetcher.emplace(*source.text, source.textCells);
  else fetcher.emplace(*source.st, kinds);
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
  std::unique_ptr<QueryRows> rows;
  try {
    QuerySource source;
    if (!startQuery(source, connectionString, query, pgRoad)) {
      out.code = dslib::kResultNoResult;
      return out;
    }
    describeColumns(source, names, columns, notes);
    rows = std::make_unique<QueryRows>(names, columns, notes, budgetBytes, source.lite != nullptr, source.driverRounds);
    if (!rows->ready()) {
      out.code = dslib::kResultOutputWrite;
      return out;
    }
    std::optional<FetchThread> fetcher;
    startFetch(source, columns, fetcher);
    out.copied = static_cast<bool>(source.copy);
    out.textRows = static_cast<bool>(source.text);
    CellBatch batch;
    while (fetcher->next(batch)) rows->take(batch, status);
  } catch (const odbc::Error& e) {
    out.code = dslib::kResultInputRead;
    out.diagnostic = e.recordLines();
    return out;
  }
  out.sheet = rows->finish();
  if (!out.sheet) {
    out.code = dslib::kResultOutputWrite;
    return out;
  }
  if (status)
    for (const std::string& line : notes.lines(names)) status->put_message_format("%s", line.c_str());
  return out;
}
}  // namespace importkit
