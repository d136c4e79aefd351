/*
 * Reads a query's result over libpq as a binary COPY, with connection settings taken from a
 * psqlODBC connection string. libpqSettings translates the string or declines it, and
 * PgCopy::connect opens the connection. resultTypes then has the server parse and describe the
 * query and remembers in table_ whether a bare table can be copied instead; start builds the COPY
 * from that, so both must be given the same query. next pulls messages and has the stream read
 * rows from them until the COPY's closing result. An object reads one COPY: once ended_ is set
 * nothing clears it.
 */
#include "platform/odbc/PgCopy.h"

#include <libpq-fe.h>

#include <cctype>
#include <cstring>
#include <map>

#include "platform/FailureLog.h"
#include "platform/odbc/Odbc.h"

namespace platform::odbc {
namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The items of an ODBC connection string by their key in lower case; a
// value in braces may hold ";" ("}}" is a brace inside).
std::map<std::string, std::string> connectionItems(const std::string& text) {
  std::map<std::string, std::string> items;
  size_t at = 0;
  while (at < text.size()) {
    const size_t equals = text.find('=', at);
    if (equals == std::string::npos) break;
    std::string key = lower(text.substr(at, equals - at));
    key.erase(0, key.find_first_not_of(' '));
    std::string value;
    size_t end = equals + 1;
    if (end < text.size() && text[end] == '{') {
      // A braced value {a;b}}c} reads as a;b}c; what follows the closing brace up to the next
      // semicolon is skipped.
      for (++end; end < text.size(); ++end) {
        if (text[end] == '}' && end + 1 < text.size() && text[end + 1] == '}') value += '}', ++end;
        else if (text[end] == '}') break;
        else value += text[end];
      }
      end = text.find(';', end);
    } else {
      end = text.find(';', end);
      value = text.substr(equals + 1, end == std::string::npos ? std::string::npos : end - equals - 1);
    }
    // A later item of the same key replaces the earlier one, which withPassword relies on.
    items[key] = value;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return items;
}

// psqlODBC writes its password with "+" for a blank and "%xx" for every
// other byte but letters and digits.
std::string decodedPassword(const std::string& text) {
  std::string out;
  // "a%2Bb+c" gives "a+b c". A "%" without two hex digits after it stays as it is.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string valueOf(const std::map<std::string, std::string>& items, std::initializer_list<const char*> keys) {
  // The order of the keys decides: the first one present wins, even with an empty value. The
  // result is empty too when none is present.
  for (const char* key : keys)
    if (auto it = items.find(key); it != items.end()) return it->second;
  return "";
}

// The query as one statement in parentheses: its closing semicolons go,
// and a line comment at its end stays on its own line.
std::string inParentheses(const std::string& query) {
  std::string q = query;
  while (!q.empty() && (std::isspace(static_cast<unsigned char>(q.back())) || q.back() == ';')) q.pop_back();
  return "(" + q + "\n)";
}

// The length of an identifier at `at` (plain, or in double quotes with ""
// inside), 0 when there is none.
size_t identifierLength(const std::string& text, size_t at) {
  if (at >= text.size()) return 0;
  if (text[at] == '"') {
    // For "a""b".c the doubled quote is stepped over and the length is 6, quotes included. A name
    // whose quote is never closed counts as none.
    for (size_t i = at + 1; i < text.size(); ++i) {
      if (text[i] != '"') continue;
      if (i + 1 < text.size() && text[i + 1] == '"') ++i;
      else return i - at + 1;
    }
    return 0;
  }
  // Bytes from 0x80 up count as letters, so names in UTF-8 pass; digits and "$" count only after
  // the first character.
  const auto letter = [](unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; };
  if (!letter(static_cast<unsigned char>(text[at]))) return 0;
  size_t i = at + 1;
  while (i < text.size() && (letter(static_cast<unsigned char>(text[i])) || std::isdigit(static_cast<unsigned char>(text[i])) ||
                             text[i] == '$'))
    ++i;
  return i - at;
}

// The server's name of the plain table the query reads whole (see
// PgCopy::resultTypes), or "".
std::string copiedTable(pg_conn* connection, const std::string& query) {
  const std::string name = wholeTableName(query);
  if (name.empty()) return "";
  // to_regclass gives null for an unknown name, so such a query yields no row instead of an error.
  // Copying a table by name leaves out the rows of child tables and the generated columns, which
  // SELECT * would return, hence those conditions. The server's own spelling comes back quoted
  // where needed, fit to stand in the COPY text.
  const char* sql =
      "SELECT c.oid::pg_catalog.regclass::pg_catalog.text FROM pg_catalog.pg_class c "
      "WHERE c.oid = pg_catalog.to_regclass($1) AND c.relkind = 'r' AND NOT c.relhassubclass "
      "AND NOT c.relrowsecurity AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_attribute a "
      "WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped AND a.attgenerated <> '')";
  const char* values[] = {name.c_str()};
  PGresult* found = PQexecParams(connection, sql, 1, nullptr, values, nullptr, nullptr, 0);
  std::string table;
  if (PQresultStatus(found) != PGRES_TUPLES_OK)
    platform::logFailure("the server did not say whether the query reads a plain table whole: " +
                         libpqError("", found, connection).recordLines());
  else if (PQntuples(found) == 1)
    table = PQgetvalue(found, 0, 0);
  PQclear(found);
  return table;
}

}  // namespace

// The result must not be cleared yet: its state and message are read from it here. Without a
// result, or without a SQLSTATE in it, the state is HY000.
Error libpqError(const std::string& what, PGresult* result, pg_conn* connection) {
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  std::string text = result ? PQresultErrorMessage(result) : PQerrorMessage(connection);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return Error(what, {{state ? state : "HY000", 0, text}});
}

std::string wholeTableName(const std::string& query) {
  size_t at = 0;
  const auto blanks = [&] {
    const size_t from = at;
    while (at < query.size() && std::isspace(static_cast<unsigned char>(query[at]))) ++at;
    return at > from;
  };
  const auto keyword = [&](const char* word) {
    const size_t n = std::strlen(word);
    if (lower(query.substr(at, n)) != word) return false;
    at += n;
    return true;
  };
  blanks();
  if (!keyword("select") || !blanks() || !keyword("*") || !blanks() || !keyword("from") || !blanks()) return "";
  const size_t from = at;
  size_t n = identifierLength(query, at);
  if (n == 0) return "";
  at += n;
  if (at < query.size() && query[at] == '.') {
    n = identifierLength(query, at + 1);
    if (n == 0) return "";
    at += 1 + n;
  }
  const std::string name = query.substr(from, at - from);
  while (at < query.size() && (std::isspace(static_cast<unsigned char>(query[at])) || query[at] == ';')) ++at;
  // Anything left over, such as an alias, a WHERE or a second table, means the query does not
  // simply read the whole table.
  return at == query.size() ? name : "";
}

namespace {

std::string copyStatement(const std::string& query, const std::string& table) {
  return "COPY " + (table.empty() ? inParentheses(query) : table) + " TO STDOUT (FORMAT binary)";
}

}  // namespace

std::optional<std::vector<std::pair<std::string, std::string>>> libpqSettings(const std::string& completed) {
  const auto items = connectionItems(completed);
  for (const char* own : {"pqopt", "connsettings"})
    if (!valueOf(items, {own}).empty()) return std::nullopt;
  for (const char* flag : {"readonly", "lfconversion", "trueisminus1"})
    if (valueOf(items, {flag}) == "1") return std::nullopt;
  std::vector<std::pair<std::string, std::string>> settings;
  const auto add = [&](const char* keyword, const std::string& value) {
    if (!value.empty()) settings.emplace_back(keyword, value);
  };
  add("host", valueOf(items, {"server", "servername"}));
  add("port", valueOf(items, {"port"}));
  add("dbname", valueOf(items, {"database"}));
  add("user", valueOf(items, {"uid", "username"}));
  add("password", decodedPassword(valueOf(items, {"pwd", "password"})));
  add("sslmode", valueOf(items, {"sslmode"}));
  add("client_encoding", "UTF8");
  return settings;
}

std::string serverTextQuery(const std::string& query, const std::vector<bool>& asText) {
  std::string columns, names;
  // Every result column needs its entry in asText: with fewer, the last columns would drop out of
  // the SELECT. Numbered names let columns be picked even where the query's own are missing or
  // repeated.
  for (size_t c = 0; c < asText.size(); ++c) {
    const std::string name = "k" + std::to_string(c + 1);
    columns += (c ? ", " : "") + name + (asText[c] ? "::text" : "");
    names += (c ? ", " : "") + name;
  }
  return "SELECT " + columns + " FROM " + inParentheses(query) + " AS q(" + names + ")";
}

std::string withPassword(const std::string& completed, const std::string& password) {
  // In the completed string's own form: letters and digits as they are,
  // every other byte "%xx".
  std::string encoded;
  for (const char c : password) {
    const auto byte = static_cast<unsigned char>(c);
    // The test for ASCII comes first because isalnum may take higher bytes for letters in some
    // locales. "é1" in UTF-8 becomes "%c3%a91", which decodedPassword turns back.
    if (byte < 0x80 && std::isalnum(byte)) {
      encoded += c;
    } else {
      static const char kHex[] = "0123456789abcdef";
      encoded += {'%', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  // Put last, this item wins over a password already in the string, as connectionItems keeps the
  // last and libpqSettings looks for pwd before password.
  return completed + (completed.empty() || completed.back() == ';' ? "" : ";") + "PWD=" + encoded;
}

bool preparesOnServer(const std::string& completed) {
  return valueOf(connectionItems(completed), {"useserversideprepare"}) == "1";
}

std::unique_ptr<PgCopy> PgCopy::connect(const std::vector<std::pair<std::string, std::string>>& settings) {
  std::vector<const char*> keys, values;
  for (const auto& [k, v] : settings) keys.push_back(k.c_str()), values.push_back(v.c_str());
  keys.push_back(nullptr), values.push_back(nullptr);
  // The closing 0 keeps libpq from expanding a database name that looks like a connection string.
  pg_conn* connection = PQconnectdbParams(keys.data(), values.data(), 0);
  if (!connection || PQstatus(connection) != CONNECTION_OK) {
    platform::logFailure(std::string("libpq did not connect where psqlODBC did: ") +
                         (connection ? PQerrorMessage(connection) : "no memory"));
    PQfinish(connection);
    return nullptr;
  }
  if (PQserverVersion(connection) < 120000) {
    PQfinish(connection);
    return nullptr;
  }
  return std::unique_ptr<PgCopy>(new PgCopy(connection));
}

PgCopy::~PgCopy() {
  if (message_) PQfreemem(message_);
  PQfinish(connection_);  // a COPY not read to its end ends with the connection
}

std::optional<std::vector<uint32_t>> PgCopy::resultTypes(const std::string& query) {
  // The unnamed statement is parsed but not run. Preparing takes a single command only, so text
  // holding several is refused here before start puts it inside a COPY.
  PGresult* prepared = PQprepare(connection_, "", query.c_str(), 0, nullptr);
  const bool ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
  if (!ok) platform::logFailure("the server did not parse the query alone: " + libpqError("", prepared, connection_).recordLines());
  PQclear(prepared);
  if (!ok) return std::nullopt;
  PGresult* described = PQdescribePrepared(connection_, "");
  std::optional<std::vector<uint32_t>> types;
  if (PQresultStatus(described) == PGRES_COMMAND_OK) {
    types.emplace();
    for (int c = 0; c < PQnfields(described); ++c) types->push_back(PQftype(described, c));
  } else {
    platform::logFailure("the server did not describe the query: " + libpqError("", described, connection_).recordLines());
  }
  PQclear(described);
  if (types) table_ = copiedTable(connection_, query);
  return types;
}

bool PgCopy::start(const std::string& query, const std::vector<uint32_t>& types) {
  PGresult* result = PQexec(connection_, copyStatement(query, table_).c_str());
  const bool started = PQresultStatus(result) == PGRES_COPY_OUT;
  if (!started) platform::logFailure("the server did not copy the query's rows: " + libpqError("", result, connection_).recordLines());
  PQclear(result);
  if (started) stream_.emplace(query, types);
  return started;
}

bool PgCopy::nextMessage() {
  if (message_) PQfreemem(message_), message_ = nullptr;
  size_ = 0;
  // With 0 as its last argument the call waits for a whole message; it returns the length, -1 when
  // the data is over, or -2 on failure.
  const int got = PQgetCopyData(connection_, &message_, 0);
  if (got > 0) {
    size_ = static_cast<size_t>(got);
    return true;
  }
  if (got == -2) throw libpqError("COPY", nullptr, connection_);
  // The data being over does not mean success: an error of the query shows only in the closing
  // result.
  finish();
  return false;
}

// The COPY's closing result: a failure of the query throws.
void PgCopy::finish() {
  // Set before anything can throw, so that a call to next after a failure returns false.
  ended_ = true;
  PGresult* result = PQgetResult(connection_);
  const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
  // The error is built before PQclear frees the text it is read from, and thrown only after the
  // remaining results are drained, which leaves the connection ready for another command.
  Error error = ok ? Error("", {}) : libpqError("COPY", result, connection_);
  PQclear(result);
  while ((result = PQgetResult(connection_))) PQclear(result);
  if (!ok) throw error;
}

Error PgCopy::refusal(const std::string& why) const {
  return stream_ ? stream_->refusal(why) : Error("COPY", {{"HY000", 0, why}});
}

bool PgCopy::next(std::vector<CopyField>& fields) {
  if (!stream_ || ended_) return false;
  while (nextMessage())
    if (stream_->read(message_, size_, fields)) return true;
  // The server may close the COPY without error while the stream has not met its end mark; the
  // rows then cannot be taken as complete.
  if (!stream_->ended()) throw stream_->refusal("終わりの印の前にデータが終わりました");
  return false;
}

}  // namespace platform::odbc
