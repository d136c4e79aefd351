/*
 * Finds the password for a pair of data source and user by asking three places in turn: a map in
 * memory, an environment variable, and a text file that is read afresh for each search. obtain
 * puts the prompt behind these and hands its answer to remember, which fills the map and, if
 * asked, rewrites the file. The variable and the file share one line format, written by entryLine
 * and read by parseEntry. The map, the prompt and the path override are state of the whole
 * process.
 */
#include "platform/odbc/DbCredentials.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/FileWrite.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace platform::dbcred {
namespace {

using Key = std::pair<std::string, std::string>;

std::map<Key, std::string>& session() {
  static std::map<Key, std::string> s;
  return s;
}

PasswordPrompt& prompt() {
  static PasswordPrompt p;
  return p;
}

std::string& filePathOverride() {
  static std::string p;
  return p;
}

// Fields are kept one a line, escaped so that no field holds a tab or a
// line break.
std::string escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    // The percent sign is escaped too, so that unescape can tell an escape from a literal one:
    // "a%b" becomes "a%25b".
    if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A percent sign without two hex digits after it is kept as it stands: "%41" gives "A", while
    // "%4" stays "%4".
    const bool hex = s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
                     std::isxdigit(static_cast<unsigned char>(s[i + 2]));
    if (hex) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      // Steps over the two digits; the loop's own increment steps over the percent sign.
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// "<source>\t<user>\t<password>" with escaped fields: the line of the
// credentials file and the handed-over text.
std::string entryLine(const Key& key, const std::string& password) {
  return escape(key.first) + '\t' + escape(key.second) + '\t' + escape(password);
}

bool parseEntry(const std::string& line, Key& key, std::string& password) {
  const auto a = line.find('\t');
  // Without a first tab b is npos as well, so the one test below refuses a line with no tab or
  // only one.
  const auto b = a == std::string::npos ? a : line.find('\t', a + 1);
  if (b == std::string::npos) return false;
  key = {unescape(line.substr(0, a)), unescape(line.substr(a + 1, b - a - 1))};
  password = unescape(line.substr(b + 1));
  return true;
}

std::map<Key, std::string> readFile() {
  std::map<Key, std::string> entries;
  std::ifstream in(credentialsFilePath(), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    Key key;
    std::string password;
    // A line that does not parse is skipped, and a later line for the same key replaces an earlier
    // one. A file that cannot be opened gives an empty map.
    if (parseEntry(line, key, password)) entries[key] = password;
  }
  return entries;
}

// Written to a new file of mode 0600 that then replaces the old one, so the
// passwords are never readable by others, not even for a moment.
bool writeFile(const std::map<Key, std::string>& entries) {
  const fs::path path = credentialsFilePath();
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  ::chmod(path.parent_path().c_str(), 0700);
  std::ostringstream text;
  for (const auto& [key, password] : entries) text << entryLine(key, password) << '\n';
  return platform::replaceWholeFile(path.string(), text.str(), 0600) == 0;
}

}  // namespace

const char* const handOverVariable = "KBX_DB_CREDENTIAL";

std::string handOverText(const std::string& dataSource, const std::string& user, const std::string& password) {
  return entryLine({dataSource, user}, password);
}

void setPasswordPrompt(PasswordPrompt p) { prompt() = std::move(p); }

std::string credentialsFilePath() {
  if (!filePathOverride().empty()) return filePathOverride();
  return platform::userConfigFolder() + "/dbcredentials";
}

void setCredentialsFilePath(const std::string& path) { filePathOverride() = path; }

std::optional<std::string> lookup(const std::string& dataSource, const std::string& user) {
  const Key key{dataSource, user};
  if (auto it = session().find(key); it != session().end()) return it->second;
  // An empty variable counts as none, which is how the hand-over ends after a run.
  if (const char* handed = std::getenv(handOverVariable); handed && *handed) {
    Key handedKey;
    std::string password;
    // The handed password serves its own pair only; another pair goes on to the file. It is not
    // put into the session map, so it is gone once the variable is emptied.
    if (parseEntry(handed, handedKey, password) && handedKey == key) return password;
  }
  const auto entries = readFile();
  if (auto it = entries.find(key); it != entries.end()) {
    // Later lookups of this pair are answered from memory and no longer see changes to the file
    // until forgetSession.
    session()[key] = it->second;
    return it->second;
  }
  return std::nullopt;
}

bool remember(const std::string& dataSource, const std::string& user, const std::string& password, bool persist) {
  session()[{dataSource, user}] = password;
  if (!persist) return true;
  // The file is rewritten whole, so its other entries are read first and written back with this
  // one.
  auto entries = readFile();
  entries[{dataSource, user}] = password;
  return writeFile(entries);
}

std::optional<std::string> obtain(const std::string& dataSource, const std::string& user) {
  if (auto known = lookup(dataSource, user)) return known;
  if (!prompt()) return std::nullopt;
  auto answer = prompt()(dataSource, user);
  if (!answer) return std::nullopt;
  remember(dataSource, user, answer->password, answer->remember);
  return answer->password;
}

// lookup may still find a password afterwards, in the variable or the file.
void forgetSession() { session().clear(); }

}  // namespace platform::dbcred
