#pragma once
// The late-bound object interface (the IDispatch of this platform) and the
// errors of automation calls.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/Variant.h"

namespace automation {

// Error numbers as Visual Basic reports them.
enum ErrorNumber : int32_t {
  kTypeMismatch = 13,
  kSubscriptOutOfRange = 9,
  kOverflow = 6,
  kObjectRequired = 424,       // a call on a null reference
  kCannotCreate = 429,         // the class could not be created
  kAutomationError = 440,      // any other failure inside the called member
  kWrongArgumentCount = 450,
  kMemberNotFound = 438,       // the object has no such property or method
  kServerUnavailable = 462,    // the server process has ended or is unreachable
};

class Error : public std::runtime_error {
 public:
  Error(int32_t number, const std::string& message)
      : std::runtime_error(message), number_(number) {}
  int32_t number() const { return number_; }

 private:
  int32_t number_;
};

// How a member is called: as a method, a property read or a property
// assignment (Let; the value is the last positional argument).
enum class CallKind : uint8_t { Method, PropertyGet, PropertyPut };

struct NamedArg {
  std::string name;
  Variant value;
};

// The arguments of one call.  Every argument is by reference: a callee may
// change positional and named values and the caller sees the change.
struct Args {
  std::vector<Variant> positional;
  std::vector<NamedArg> named;

  Args() = default;
  Args(std::initializer_list<Variant> values) : positional(values) {}
  explicit Args(std::vector<Variant> values) : positional(std::move(values)) {}
  // Adds a named argument (chainable): Args{hwnd}.add("debugMode", false).
  Args& add(std::string name, Variant value) {
    named.push_back({std::move(name), std::move(value)});
    return *this;
  }

  size_t size() const { return positional.size(); }
  // Argument i; Empty (VB's missing argument) when not passed.
  const Variant& operator[](size_t i) const;
  // Argument i for writing back; the list grows when it was not passed.
  Variant& ref(size_t i);
  // The assigned value of a property put: the last positional argument.
  const Variant& value() const;
  // A named argument, or nullptr (names compare without case).
  const Variant* find(std::string_view name) const;
};

// An automation object.  Objects are shared by reference (ObjectPtr); the
// last reference released ends the object, and for an object of another
// process tells its server.  Calls run on the thread of the program's
// QCoreApplication (one apartment per program).
class Object : public std::enable_shared_from_this<Object> {
 public:
  virtual ~Object() = default;
  // Calls member `name` (compared without case).  Throws Error: the
  // missing-member error when there is no such member of that kind.
  virtual Variant invoke(std::string_view name, CallKind kind, Args& args) = 0;
};

}  // namespace automation
