/*
 * Maps lower-cased ProgIDs to factories in one table guarded by a mutex, and makes objects from it
 * on request.
 */
#include "shell/LateObjects.h"

#include <map>
#include <cctype>
#include <mutex>


namespace lateObjects {
namespace {
std::mutex g_mutex;
// ProgIDs match without regard to case.
std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::map<std::string, Factory>& table() {
  static std::map<std::string, Factory> t;
  return t;
}
}  // namespace

void registerClass(const std::string& progId, Factory factory) {
  std::lock_guard lock(g_mutex);
  // Registering a ProgID again replaces its factory.
  table()[lower(progId)] = std::move(factory);
}

void unregisterClass(const std::string& progId) {
  std::lock_guard lock(g_mutex);
  table().erase(lower(progId));
}

std::unique_ptr<LateObject> createObject(const std::string& progId) {
  Factory f;
  {
    std::lock_guard lock(g_mutex);
    auto it = table().find(lower(progId));
    if (it == table().end()) return nullptr;
    // The factory is copied and run after the lock is released, so it may itself use this table
    // without deadlocking.
    f = it->second;
  }
  try {
    // An empty or throwing factory gives nullptr, like an unknown ProgID.
    return f ? f() : nullptr;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace lateObjects
