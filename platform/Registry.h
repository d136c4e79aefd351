#pragma once
// File-backed registry with the Windows semantics the callers rely on: keys
// (names without regard to case, "\" separated), named string and number values,
// and an open that fails when the key is missing.
//
// HKEY_LOCAL_MACHINE is the file "HKEY_LOCAL_MACHINE.reg" in the install tree
// (found beside the running program or one folder up, or named by the
// environment variable KBX_HKLM); HKEY_CURRENT_USER is a file under the user's
// configuration folder (KBX_HKCU overrides it).  The file format:
//   [Software\Quillon\Kobix Studio\INFO]
//   "ROOTDIR"="/opt/kbx"
//   "Count"=dword:00000010
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::registry {

enum class Hive { LocalMachine, CurrentUser };

struct Value {
  enum class Type { String, DWord };
  Type type = Type::String;
  std::string str;
  uint32_t dword = 0;
};

// The file behind a hive.
std::string hiveFile(Hive hive);
// Points a hive at another file (tests, install step); empty restores the default.
void setHiveFile(Hive hive, const std::string& path);

class Key {
 public:
  // RegOpenKeyEx: fails (nullopt) when the key does not exist.
  static std::optional<Key> open(Hive hive, const std::string& subkey);
  // RegCreateKeyEx: opens, creating the key and its parents when missing.
  static std::optional<Key> create(Hive hive, const std::string& subkey);

  // RegQueryValueEx: nullopt when the value is missing.
  std::optional<Value> query(const std::string& name) const;
  bool setString(const std::string& name, const std::string& value);
  bool setDWord(const std::string& name, uint32_t value);
  bool deleteValue(const std::string& name);
  std::vector<std::string> valueNames() const;
  std::vector<std::string> subKeyNames() const;

  Hive hive() const { return hive_; }
  const std::string& path() const { return path_; }

 private:
  Key(Hive h, std::string p) : hive_(h), path_(std::move(p)) {}
  Hive hive_;
  std::string path_;
};

bool deleteKey(Hive hive, const std::string& subkey);

// Reads a string value the way the callers of RegQueryValueEx do: the value
// when the key opens, the value exists, is a string and is not empty.
std::optional<std::string> readString(Hive hive, const std::string& subkey,
                                      const std::string& name);

// The per-user application settings store (GetSetting / SaveSetting):
// HKEY_CURRENT_USER "Software\VB and VBA Program Settings\<app>\<section>".
std::string getSetting(const std::string& app, const std::string& section,
                       const std::string& key, const std::string& defaultValue = "");
void saveSetting(const std::string& app, const std::string& section,
                 const std::string& key, const std::string& value);

}  // namespace platform::registry
