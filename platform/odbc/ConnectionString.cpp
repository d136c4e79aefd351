/*
 * Translates OLE DB style connection strings into ODBC ones. toOdbcConnectionString returns a
 * string without a provider unchanged; otherwise parseConnectionString splits it into parts and
 * the result is put together anew, as a driver with a file or as a data source with user and
 * password. Each value passes through odbcValue or odbcPassword, which add braces where a
 * character would end or change it.
 */
#include "platform/odbc/ConnectionString.h"

#include <algorithm>
#include <cctype>

#include "platform/odbc/Odbc.h"
#include "platform/TextCase.h"
#include "platform/Encoding.h"

namespace platform::odbc {
namespace {

// Expects the key trimmed and in lower case, as the parser makes it.
bool isPasswordKey(const std::string& key) {
  return key == "password" || key == "pwd" || key == "jet oledb:database password";
}

}  // namespace

// Walks from "=" to ";": in "Provider=MSDASQL;DSN=src" the first "=" is at 8 and the ";" at 16, so
// the value is "MSDASQL" and the next key starts at 17. Unknown keys are skipped, and of a
// repeated key the last value counts.
ConnectionParts parseConnectionString(const std::string& text) {
  ConnectionParts parts;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t eq = text.find('=', pos);
    if (eq == std::string::npos) break;
    const std::string rawKey = text.substr(pos, eq - pos);
    const std::string key = lowerAscii(trimBlanks(rawKey));
    // The password is the last part of every string the workbench builds and
    // may itself hold ";": it runs to the end.
    size_t end = isPasswordKey(key) ? text.size() : text.find(';', eq + 1);
    if (end == std::string::npos) end = text.size();
    std::string value = text.substr(eq + 1, end - eq - 1);
    // "Key = value": the blank written after "=" is not part of the value.
    if (!rawKey.empty() && rawKey.back() == ' ' && !value.empty() && value.front() == ' ') value.erase(0, 1);
    if (key == "provider") parts.provider = value;
    else if (key == "dsn" || key == "data source") parts.dataSource = value;
    else if (key == "user id" || key == "uid") parts.user = value;
    else if (isPasswordKey(key)) parts.password = value;
    // After a password this lies past the end of the text and ends the loop.
    pos = end + 1;
  }
  parts.accessFile = lowerAscii(parts.provider).rfind("microsoft.jet.oledb", 0) == 0;
  return parts;
}

std::string odbcValue(const std::string& value) {
  // Checked before the braces are considered, so "}" is refused in any position.
  if (value.find('}') != std::string::npos)
    throw Error("接続文字列の値に \"}\" は使えません", {});
  const bool plain = value.find_first_of(";{") == std::string::npos &&
                     (value.empty() || (value.front() != ' ' && value.back() != ' '));
  return plain ? value : "{" + value + "}";
}

std::string odbcPassword(const std::string& password) {
  const bool plain = password.find_first_of(";{}+%") == std::string::npos &&
                     (password.empty() || (password.front() != ' ' && password.back() != ' '));
  if (plain) return password;
  std::string braced = "{";
  // "a}b;" becomes "{a}}b;}".
  for (const char c : password) braced += c == '}' ? std::string("}}") : std::string(1, c);
  return braced + "}";
}

std::string toOdbcConnectionString(const std::string& text) {
  if (lowerAscii(text).find("provider=") == std::string::npos) return text;
  const ConnectionParts parts = parseConnectionString(text);
  if (parts.accessFile)
    return std::string("DRIVER={") + kAccessDriver + "};DBQ=" + odbcValue(parts.dataSource);
  return "DSN=" + odbcValue(parts.dataSource) + ";UID=" + odbcValue(parts.user) + ";PWD=" + odbcPassword(parts.password);
}

// Looks for the key exactly as written, upper and lower case included, and takes the first place
// it occurs. The value is left untouched when the key is absent.
bool connectionValue(const std::string& text, const std::string& key, std::string& value) {
  const size_t at = text.find(key);
  if (at == std::string::npos) return false;
  const size_t from = at + key.size();
  const size_t end = text.find(';', from);
  value = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
  return true;
}

}  // namespace platform::odbc
