/*
 * Walks a private list of variants with one position, offered both to C++ callers and, through
 * handlers set up in the constructor, to late-bound ones. Fetching and skipping advance the same
 * position.
 */
#include "platform/automation/EnumVariant.h"

#include <algorithm>

namespace automation {

namespace {

size_t countArgument(const Args& a) {
  if (a[0].isEmpty()) return 1;
  // The sign is checked before the cast, which would turn -1 into a huge count.
  int32_t n = a[0].toLong();
  if (n < 0) throw Error(kAutomationError, "Invalid procedure call or argument");
  return static_cast<size_t>(n);
}

}  // namespace

EnumVariant::EnumVariant(std::vector<Variant> items) : items_(std::move(items)) {
  // Next([count]) gives the fetched entries as an array (empty at the end).
  method("Next", [this](Args& a) {
    std::vector<Variant> got;
    next(countArgument(a), got);
    return Variant(SafeArray(0, std::move(got)));
  });
  method("Skip", [this](Args& a) { return Variant(skip(countArgument(a))); });
  method("Reset", [this](Args&) {
    reset();
    return Variant();
  });
  method("Clone", [this](Args&) { return Variant(clone()); });
}

bool EnumVariant::next(size_t count, std::vector<Variant>& out) {
  // Clamped to what is left: with 5 items at position 3, a count of 4 takes 2 and returns false.
  size_t n = std::min(count, items_.size() - pos_);
  out.insert(out.end(), items_.begin() + static_cast<std::ptrdiff_t>(pos_),
             items_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
  pos_ += n;
  return n == count;
}

bool EnumVariant::skip(size_t count) {
  size_t n = std::min(count, items_.size() - pos_);
  pos_ += n;
  return n == count;
}

std::shared_ptr<EnumVariant> EnumVariant::clone() const {
  // Built through the constructor so that the copy's handlers capture the copy, not this object.
  auto copy = std::make_shared<EnumVariant>(items_);
  copy->pos_ = pos_;
  return copy;
}

}  // namespace automation
