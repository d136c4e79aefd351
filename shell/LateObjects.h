#pragma once
// Outside objects created by ProgID and called late-bound by member name
// (the login object, the reporting object, the database session, the SOAP
// client).  A class is reachable when it is registered; createObject gives
// nullptr for any other ProgID, the "cannot be created" path of the callers.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace lateObjects {

class LateObject {
 public:
  virtual ~LateObject() = default;
  // Calls a member without arguments; nullopt when the call fails.
  virtual std::optional<long> call(const std::string& member) = 0;
  // Reads a string property; nullopt when it fails.
  virtual std::optional<std::string> getString(const std::string& property) = 0;
};

using Factory = std::function<std::unique_ptr<LateObject>()>;

void registerClass(const std::string& progId, Factory factory);
void unregisterClass(const std::string& progId);
// nullptr when the class cannot be created.
std::unique_ptr<LateObject> createObject(const std::string& progId);

}  // namespace lateObjects
