/*
 * Keeps each hive as a text file and no parsed copy between calls. Every operation loads the file
 * into a map keyed by lower-case path, and a change edits that map and writes the whole file back.
 * A Key therefore carries just a hive and a path, and each call on it sees what has been stored
 * since it was opened. Paths from callers go through normaliseKey first, and lowerAscii then gives
 * the form used for lookups, while the spelling for display stays in KeyData.
 */
#include "platform/Registry.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/TextCase.h"

namespace fs = std::filesystem;

namespace platform::registry {
namespace {

// Turns slashes into backslashes, drops the outer ones and shrinks inner runs to one:
// "/Software//Quillon/" gives "Software\Quillon". Case is kept, and a text of separators alone
// gives "".
std::string normaliseKey(std::string k) {
  std::replace(k.begin(), k.end(), '/', '\\');
  while (!k.empty() && k.front() == '\\') k.erase(k.begin());
  while (!k.empty() && k.back() == '\\') k.pop_back();
  std::string out;
  for (char c : k)
    if (!(c == '\\' && !out.empty() && out.back() == '\\')) out += c;
  return out;
}

struct KeyData {
  std::string name;  // as first written
  // In file order. load does not merge repeated names: query returns the first match, while
  // deleteValue removes all of them.
  std::vector<std::pair<std::string, Value>> values;
};

// One hive: keys by lower-case path.
using HiveData = std::map<std::string, KeyData>;

std::mutex g_mutex;
// Index 0 is LocalMachine, 1 CurrentUser; an empty text means no override. Guarded by g_mutex.
std::string g_override[2];

std::string escape(const std::string& s) {
  std::string o;
  for (char c : s) {
    if (c == '\\' || c == '"') o += '\\';
    // The file is read line by line, so a line feed is written as a backslash and "n" to keep the
    // value on one line.
    if (c == '\n') { o += "\\n"; continue; }
    o += c;
  }
  return o;
}

std::string unescape(std::string_view s) {
  std::string o;
  for (size_t i = 0; i < s.size(); ++i) {
    // Undoes escape: a backslash goes and the next character stays, with "n" giving a line feed. A
    // single backslash at the very end is kept as it is.
    if (s[i] == '\\' && i + 1 < s.size()) {
      ++i;
      o += s[i] == 'n' ? '\n' : s[i];
    } else {
      o += s[i];
    }
  }
  return o;
}

// Parses a quoted string starting at s[pos] == '"'; returns end position after it.
size_t parseQuoted(std::string_view s, size_t pos, std::string& out) {
  size_t i = pos + 1;
  std::string raw;
  while (i < s.size() && s[i] != '"') {
    // The backslash and the character after it are copied as a pair, so an escaped quote does not
    // end the loop; unescape takes the pair apart afterwards.
    if (s[i] == '\\' && i + 1 < s.size()) { raw += s[i]; ++i; }
    raw += s[i];
    ++i;
  }
  out = unescape(raw);
  // Without a closing quote this is one past the size, which the caller's p >= l.size() test
  // catches.
  return i + 1;
}

HiveData load(Hive hive) {
  HiveData data;
  auto lines = readTextLines(hiveFile(hive));
  // No readable file means an empty hive, so a first create or set starts from nothing.
  if (!lines) return data;
  KeyData* cur = nullptr;
  for (const auto& line : *lines) {
    std::string l = trimSpace(line);
    if (l.empty() || l[0] == ';') continue;
    if (l.front() == '[' && l.back() == ']') {
      std::string name = normaliseKey(l.substr(1, l.size() - 2));
      auto& kd = data[lowerAscii(name)];
      // A header that occurs twice adds to the same key, and the first spelling stays.
      if (kd.name.empty()) kd.name = name;
      // Map nodes do not move on insertion, so the pointer holds while more keys are added.
      cur = &kd;
      continue;
    }
    // Values before the first header and lines of another form are passed over. They are not in
    // the map, so the next save leaves them out, as it does comments.
    if (!cur || l[0] != '"') continue;
    std::string name;
    size_t p = parseQuoted(l, 0, name);
    if (p >= l.size() || l[p] != '=') continue;
    std::string_view rest = std::string_view(l).substr(p + 1);
    Value v;
    if (!rest.empty() && rest[0] == '"') {
      parseQuoted(rest, 0, v.str);
    } else if (rest.substr(0, 6) == "dword:") {
      v.type = Value::Type::DWord;
      // Hexadecimal, as save writes it: "dword:00000010" gives 16.
      v.dword = static_cast<uint32_t>(std::strtoul(std::string(rest.substr(6)).c_str(), nullptr, 16));
    } else {
      continue;
    }
    cur->values.emplace_back(name, v);
  }
  return data;
}

bool save(Hive hive, const HiveData& data) {
  std::string path = hiveFile(hive);
  std::error_code ec;
  // An error here is not looked at; the result of save is that of replaceFileBytes alone.
  fs::create_directories(fs::path(path).parent_path(), ec);
  std::vector<std::string> out{"; Kobix Studio registry"};
  for (const auto& [k, kd] : data) {
    out.push_back("[" + kd.name + "]");
    for (const auto& [n, v] : kd.values) {
      if (v.type == Value::Type::String) {
        out.push_back("\"" + escape(n) + "\"=\"" + escape(v.str) + "\"");
      } else {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%08x", v.dword);
        out.push_back("\"" + escape(n) + "\"=dword:" + buf);
      }
    }
    out.push_back("");
  }
  // Replaced whole, so that a crash never leaves half a hive.
  std::string text;
  for (const auto& line : out) text += line + "\n";
  return replaceFileBytes(path, text);
}

// Adds every missing key along the path, the last one included: "A\B\C" gives "A", "A\B" and
// "A\B\C". In the last round p is npos, so substr returns the whole key. Keys already there keep
// their spelling and values.
void addParents(HiveData& data, const std::string& key) {
  std::string acc;
  size_t start = 0;
  while (true) {
    size_t p = key.find('\\', start);
    acc = key.substr(0, p);
    auto& kd = data[lowerAscii(acc)];
    if (kd.name.empty()) kd.name = acc;
    if (p == std::string::npos) break;
    start = p + 1;
  }
}

}  // namespace

// Tries the override, then the environment, then the default place. It takes g_mutex, which is not
// recursive, so it must not be called with that lock held.
std::string hiveFile(Hive hive) {
  std::lock_guard lock(g_mutex);
  int i = hive == Hive::LocalMachine ? 0 : 1;
  if (!g_override[i].empty()) return g_override[i];
  if (hive == Hive::LocalMachine) {
    if (const char* e = std::getenv("KBX_HKLM"); e && *e) return e;
    const std::string name = "HKEY_LOCAL_MACHINE.reg";
    fs::path dir = programFolder();
    for (int up = 0; up < 2 && !dir.empty(); ++up, dir = dir.parent_path())
      if (fs::exists(dir / name)) return (dir / name).string();
    // Found in neither folder: the path beside the program is returned although no file is there
    // yet.
    return (fs::path(programFolder()) / name).string();
  }
  if (const char* e = std::getenv("KBX_HKCU"); e && *e) return e;
  return userConfigFolder() + "/HKEY_CURRENT_USER.reg";
}

void setHiveFile(Hive hive, const std::string& path) {
  std::lock_guard lock(g_mutex);
  g_override[hive == Hive::LocalMachine ? 0 : 1] = path;
}

std::optional<Key> Key::open(Hive hive, const std::string& subkey) {
  std::string k = normaliseKey(subkey);
  auto data = load(hive);
  if (!data.count(lowerAscii(k))) return std::nullopt;
  // The Key takes the spelling stored in the file, not the caller's.
  return Key(hive, data[lowerAscii(k)].name);
}

std::optional<Key> Key::create(Hive hive, const std::string& subkey) {
  std::string k = normaliseKey(subkey);
  if (k.empty()) return std::nullopt;
  auto data = load(hive);
  // An existing key is opened without writing the file.
  if (!data.count(lowerAscii(k))) {
    addParents(data, k);
    if (!save(hive, data)) return std::nullopt;
  }
  return Key(hive, data[lowerAscii(k)].name);
}

std::optional<Value> Key::query(const std::string& name) const {
  auto data = load(hive_);
  auto it = data.find(lowerAscii(path_));
  if (it == data.end()) return std::nullopt;
  for (const auto& [n, v] : it->second.values)
    if (lowerAscii(n) == lowerAscii(name)) return v;
  return std::nullopt;
}

namespace {
bool setValue(Hive hive, const std::string& path, const std::string& name, const Value& v) {
  auto data = load(hive);
  // Brings the key back, parents included, if it was deleted after the Key was opened.
  addParents(data, path);
  auto& vals = data[lowerAscii(path)].values;
  auto it = std::find_if(vals.begin(), vals.end(),
                         [&](const auto& p) { return lowerAscii(p.first) == lowerAscii(name); });
  // A replaced value keeps its place and the spelling of its name; a new one goes to the end.
  if (it != vals.end()) it->second = v;
  else vals.emplace_back(name, v);
  return save(hive, data);
}
}  // namespace

bool Key::setString(const std::string& name, const std::string& value) {
  Value v;
  v.str = value;
  return setValue(hive_, path_, name, v);
}

bool Key::setDWord(const std::string& name, uint32_t value) {
  Value v;
  v.type = Value::Type::DWord;
  v.dword = value;
  return setValue(hive_, path_, name, v);
}

bool Key::deleteValue(const std::string& name) {
  auto data = load(hive_);
  auto it = data.find(lowerAscii(path_));
  if (it == data.end()) return false;
  auto& vals = it->second.values;
  auto n = std::erase_if(vals, [&](const auto& p) { return lowerAscii(p.first) == lowerAscii(name); });
  // The file is written only when something was removed, so false means either no such value or a
  // failed save.
  return n > 0 && save(hive_, data);
}

std::vector<std::string> Key::valueNames() const {
  std::vector<std::string> names;
  auto data = load(hive_);
  auto it = data.find(lowerAscii(path_));
  if (it != data.end())
    for (const auto& [n, v] : it->second.values) names.push_back(n);
  return names;
}

std::vector<std::string> Key::subKeyNames() const {
  std::vector<std::string> names;
  // The closing backslash keeps "Soft" from matching "Software".
  std::string prefix = lowerAscii(path_) + "\\";
  for (const auto& [k, kd] : load(hive_)) {
    // A further backslash marks a deeper level, which is left out. Folding case keeps the length,
    // so prefix.size() also cuts the name as written. A child is listed only when it has a header
    // of its own in the file.
    if (k.rfind(prefix, 0) == 0 && k.find('\\', prefix.size()) == std::string::npos)
      names.push_back(kd.name.substr(prefix.size()));
  }
  return names;
}

bool deleteKey(Hive hive, const std::string& subkey) {
  std::string k = lowerAscii(normaliseKey(subkey));
  auto data = load(hive);
  bool found = false;
  for (auto it = data.begin(); it != data.end();) {
    // Takes the key and everything below it; the added backslash spares "A\BC" when "A\B" is
    // deleted.
    if (it->first == k || it->first.rfind(k + "\\", 0) == 0) {
      it = data.erase(it);
      found = true;
    } else {
      ++it;
    }
  }
  return found && save(hive, data);
}

std::optional<std::string> readString(Hive hive, const std::string& subkey,
                                      const std::string& name) {
  auto key = Key::open(hive, subkey);
  if (!key) return std::nullopt;
  auto v = key->query(name);
  if (!v || v->type != Value::Type::String || v->str.empty()) return std::nullopt;
  return v->str;
}

namespace {
// Joined as given, since open and create normalise it: an empty section leaves a closing
// backslash, which goes, and so names the key of the application itself.
std::string settingsKey(const std::string& app, const std::string& section) {
  return "Software\\VB and VBA Program Settings\\" + app + "\\" + section;
}
}  // namespace

std::string getSetting(const std::string& app, const std::string& section,
                       const std::string& key, const std::string& defaultValue) {
  auto k = Key::open(Hive::CurrentUser, settingsKey(app, section));
  if (!k) return defaultValue;
  auto v = k->query(key);
  if (!v) return defaultValue;
  // A number comes back as decimal text, so dword:00000010 gives "16". A stored empty string is
  // returned as such, not replaced by the default.
  return v->type == Value::Type::String ? v->str : std::to_string(v->dword);
}

void saveSetting(const std::string& app, const std::string& section,
                 const std::string& key, const std::string& value) {
  if (auto k = Key::create(Hive::CurrentUser, settingsKey(app, section)))
    k->setString(key, value);
}

}  // namespace platform::registry
