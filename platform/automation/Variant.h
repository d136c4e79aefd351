#pragma once
// Automation values: the variants that late-bound calls pass and return.
// Kinds: empty, Boolean (kept as the 16-bit -1/0 a caller may read as a
// number), 16- and 32-bit integers, double, string (UTF-8), object reference
// and a 1-D array of variants with its lower bound.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace automation {

class Object;
using ObjectPtr = std::shared_ptr<Object>;

enum class VarType : uint8_t { Empty, Bool, Int16, Int32, Double, String, Object, Array };

class Variant;

// A 1-D array with its lower bound (Dim a(1 To n) has lower 1).
struct SafeArray {
  int32_t lower = 0;
  std::vector<Variant> items;

  SafeArray() = default;
  explicit SafeArray(size_t count, int32_t lowerBound = 0);
  SafeArray(int32_t lowerBound, std::vector<Variant> values);
  // Declared here and defaulted below, where Variant is complete (some
  // compilers instantiate them too early otherwise).
  SafeArray(const SafeArray&);
  SafeArray(SafeArray&&) noexcept;
  SafeArray& operator=(const SafeArray&);
  SafeArray& operator=(SafeArray&&) noexcept;
  ~SafeArray();

  size_t size() const;
  int32_t lbound() const { return lower; }
  int32_t ubound() const;
  // Element by its index counted from the lower bound; throws the
  // subscript-out-of-range error when outside.
  Variant& at(int32_t index);
  const Variant& at(int32_t index) const;
  bool operator==(const SafeArray& o) const;
};

class Variant {
 public:
  Variant() = default;
  Variant(bool b) : v_(Bool{static_cast<int16_t>(b ? -1 : 0)}) {}
  Variant(int16_t i) : v_(i) {}
  Variant(int32_t i) : v_(i) {}
  Variant(double d) : v_(d) {}
  Variant(const char* s) : v_(std::string(s)) {}
  Variant(std::string s) : v_(std::move(s)) {}
  Variant(std::string_view s) : v_(std::string(s)) {}
  Variant(ObjectPtr o) : v_(std::move(o)) {}
  // A reference to an object of a class derived from Object.
  template <class T>
    requires(std::is_convertible_v<T*, Object*> && !std::is_same_v<T, Object>)
  Variant(std::shared_ptr<T> o) : v_(ObjectPtr(std::move(o))) {}
  Variant(SafeArray a) : v_(std::move(a)) {}
  // Any other integer type becomes a 32-bit integer.
  template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, int16_t> &&
             !std::is_same_v<T, int32_t>)
  Variant(T i) : v_(static_cast<int32_t>(i)) {}

  VarType type() const { return static_cast<VarType>(v_.index()); }
  bool isEmpty() const { return type() == VarType::Empty; }
  bool isArray() const { return type() == VarType::Array; }
  bool isObject() const { return type() == VarType::Object; }

  // Conversions as Visual Basic makes them (CBool, CInt, CLng, CDbl, CStr):
  // numbers convert among themselves (rounding half to even), strings are
  // parsed, empty is 0 / "" / false.  A value that cannot convert throws the
  // type-mismatch error; an integer out of range throws the overflow error.
  bool toBool() const;
  int16_t toInt() const;
  int32_t toLong() const;
  double toDouble() const;
  std::string toString() const;
  // The object reference (null for Empty or a null reference); other kinds
  // throw the type-mismatch error.
  ObjectPtr toObject() const;
  // The array; other kinds throw the type-mismatch error.
  const SafeArray& array() const;
  SafeArray& array();

  // Same kind and same value (objects: the same reference).
  bool operator==(const Variant& o) const;

 private:
  struct Bool {
    int16_t value;
    bool operator==(const Bool&) const = default;
  };
  std::variant<std::monostate, Bool, int16_t, int32_t, double, std::string, ObjectPtr, SafeArray>
      v_;
};

inline SafeArray::SafeArray(const SafeArray&) = default;
inline SafeArray::SafeArray(SafeArray&&) noexcept = default;
inline SafeArray& SafeArray::operator=(const SafeArray&) = default;
inline SafeArray& SafeArray::operator=(SafeArray&&) noexcept = default;
inline SafeArray::~SafeArray() = default;
inline size_t SafeArray::size() const { return items.size(); }
inline int32_t SafeArray::ubound() const { return lower + static_cast<int32_t>(items.size()) - 1; }

// Builders for arrays of common element kinds.
SafeArray makeArray(const std::vector<double>& values, int32_t lowerBound = 0);
SafeArray makeArray(const std::vector<int32_t>& values, int32_t lowerBound = 0);
SafeArray makeArray(const std::vector<int16_t>& values, int32_t lowerBound = 0);
SafeArray makeArray(const std::vector<std::string>& values, int32_t lowerBound = 0);

const char* typeName(VarType t);

}  // namespace automation
