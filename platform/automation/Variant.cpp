#include "platform/automation/Variant.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/RealText.h"
#include "platform/automation/Object.h"
#include "platform/TextCase.h"

namespace automation {
namespace {

[[noreturn]] void mismatch() { throw Error(kTypeMismatch, "Type mismatch"); }

// White space at both ends is dropped, then the whole rest must be one number: " 12 " gives 12,
// while "12abc" and blank text are mismatches. "True" in any case gives -1, the number a Boolean
// variant holds.
double parseNumber(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  std::string t = s.substr(b, e - b);
  if (platform::equalsNoCase(t, "true")) return -1;
  if (platform::equalsNoCase(t, "false")) return 0;
  if (t.empty()) mismatch();
  char* end = nullptr;
  errno = 0;
  double d = std::strtod(t.c_str(), &end);
  // strtod accepts the text "nan", so that is refused separately.
  if (end != t.c_str() + t.size() || std::isnan(d)) mismatch();
  return d;
}

// Rounds half to even, as CInt and CLng do.
template <class T>
T roundTo(double d) {
  // 2.5 gives 2 and 3.5 gives 4.
  double r = std::nearbyint(d);  // default rounding mode: half to even
  // The range is tested after rounding: for int16_t, 32767.4 passes as 32767 but 32767.5 becomes
  // 32768 and overflows. The negated form also catches NaN, and the cast below would be undefined
  // for a value outside the range.
  if (!(r >= static_cast<double>(std::numeric_limits<T>::min()) &&
        r <= static_cast<double>(std::numeric_limits<T>::max())))
    throw Error(kOverflow, "Overflow");
  return static_cast<T>(r);
}

}  // namespace

// The items start as Empty variants; count 3 with lower bound 1 makes indexes 1 to 3 valid.
SafeArray::SafeArray(size_t count, int32_t lowerBound) : lower(lowerBound), items(count) {}
SafeArray::SafeArray(int32_t lowerBound, std::vector<Variant> values)
    : lower(lowerBound), items(std::move(values)) {}

Variant& SafeArray::at(int32_t index) {
  // Subtracting in 64 bits keeps extreme indexes and negative lower bounds from overflowing before
  // the check.
  int64_t i = static_cast<int64_t>(index) - lower;
  if (i < 0 || i >= static_cast<int64_t>(items.size()))
    throw Error(kSubscriptOutOfRange, "Subscript out of range");
  return items[static_cast<size_t>(i)];
}

const Variant& SafeArray::at(int32_t index) const { return const_cast<SafeArray*>(this)->at(index); }

// Equal items under different lower bounds make unequal arrays.
bool SafeArray::operator==(const SafeArray& o) const {
  return lower == o.lower && items == o.items;
}

bool Variant::toBool() const {
  switch (type()) {
    case VarType::Empty: return false;
    case VarType::Bool: return std::get<Bool>(v_).value != 0;
    // Text is judged by its number, so "0" is false and "abc" throws.
    case VarType::String: return parseNumber(std::get<std::string>(v_)) != 0;
    case VarType::Object:
    case VarType::Array: mismatch();
    default: return toDouble() != 0;
  }
}

double Variant::toDouble() const {
  switch (type()) {
    case VarType::Empty: return 0;
    case VarType::Bool: return std::get<Bool>(v_).value;
    case VarType::Int16: return std::get<int16_t>(v_);
    case VarType::Int32: return std::get<int32_t>(v_);
    case VarType::Double: return std::get<double>(v_);
    case VarType::String: return parseNumber(std::get<std::string>(v_));
    default: mismatch();
  }
}

int16_t Variant::toInt() const {
  switch (type()) {
    case VarType::Bool: return std::get<Bool>(v_).value;
    case VarType::Int16: return std::get<int16_t>(v_);
    // A 32-bit integer fits a double exactly, so the detour loses nothing; 40000 throws the
    // overflow error.
    default: return roundTo<int16_t>(toDouble());
  }
}

int32_t Variant::toLong() const {
  switch (type()) {
    case VarType::Bool: return std::get<Bool>(v_).value;
    case VarType::Int16: return std::get<int16_t>(v_);
    case VarType::Int32: return std::get<int32_t>(v_);
    default: return roundTo<int32_t>(toDouble());
  }
}

std::string Variant::toString() const {
  switch (type()) {
    case VarType::Empty: return {};
    case VarType::Bool: return std::get<Bool>(v_).value ? "True" : "False";
    case VarType::Int16: return std::to_string(std::get<int16_t>(v_));
    case VarType::Int32: return std::to_string(std::get<int32_t>(v_));
    case VarType::Double: {
      // CStr: up to 15 significant digits, no trailing zeros, "1E+20".
      return platform::printfRealText(std::get<double>(v_), 'G', 15);
    }
    case VarType::String: return std::get<std::string>(v_);
    default: mismatch();
  }
}

ObjectPtr Variant::toObject() const {
  if (type() == VarType::Empty) return nullptr;
  if (type() != VarType::Object) throw Error(kObjectRequired, "Object required");
  return std::get<ObjectPtr>(v_);
}

const SafeArray& Variant::array() const {
  if (type() != VarType::Array) mismatch();
  return std::get<SafeArray>(v_);
}

SafeArray& Variant::array() {
  if (type() != VarType::Array) mismatch();
  return std::get<SafeArray>(v_);
}

// Kinds are compared first, so a 16-bit 5 differs from a 32-bit 5.
bool Variant::operator==(const Variant& o) const { return v_ == o.v_; }

// The element type selects the Variant constructor, so int16_t values stay 16-bit integers.
template <class T>
static SafeArray build(const std::vector<T>& values, int32_t lowerBound) {
  SafeArray a;
  a.lower = lowerBound;
  a.items.reserve(values.size());
  for (const auto& v : values) a.items.emplace_back(v);
  return a;
}

SafeArray makeArray(const std::vector<double>& v, int32_t lb) { return build(v, lb); }
SafeArray makeArray(const std::vector<int32_t>& v, int32_t lb) { return build(v, lb); }
SafeArray makeArray(const std::vector<int16_t>& v, int32_t lb) { return build(v, lb); }
SafeArray makeArray(const std::vector<std::string>& v, int32_t lb) { return build(v, lb); }

// With no default label, a compiler can warn when a new kind lacks a name.
const char* typeName(VarType t) {
  switch (t) {
    case VarType::Empty: return "Empty";
    case VarType::Bool: return "Boolean";
    case VarType::Int16: return "Integer";
    case VarType::Int32: return "Long";
    case VarType::Double: return "Double";
    case VarType::String: return "String";
    case VarType::Object: return "Object";
    case VarType::Array: return "Variant()";
  }
  return "?";
}

}  // namespace automation
