#pragma once
// The standard enumerator of variants that collections hand out for
// "For Each" loops (the _NewEnum member): it keeps its own copy of the
// entries, so later changes of the collection do not reach it.
#include <memory>
#include <vector>

#include "platform/automation/Dispatch.h"

namespace automation {

class EnumVariant : public Dispatch {
 public:
  explicit EnumVariant(std::vector<Variant> items);

  // Appends up to count entries from the current position to out; true when
  // all count were there.
  bool next(size_t count, std::vector<Variant>& out);
  // Moves count entries on; true when all count were there.
  bool skip(size_t count);
  void reset() { pos_ = 0; }
  // A new enumerator over the same entries at the same position.
  std::shared_ptr<EnumVariant> clone() const;

  size_t size() const { return items_.size(); }

 private:
  std::vector<Variant> items_;
  size_t pos_ = 0;
};

}  // namespace automation
