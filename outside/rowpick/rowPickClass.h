#pragma once
// rowPick.rowPickClass: the row selector as an automation object, served by
// the RowPick program.  Members in the order the loop runs call them.
#include <map>
#include <string>

#include "outside/rowpick/RowPickNames.h"
#include "platform/automation/Dispatch.h"

namespace rowpick {

class rowPickClass : public automation::Dispatch {
 public:
  rowPickClass();

 private:
  void useUserRoot(const std::string& userRoot);
  int64_t budget() const { return maxMemory_ > 0 ? maxMemory_ : 300; }

  std::string tempFolder_;
  int64_t maxMemory_ = 0;
  std::map<int32_t, int32_t> rows_;  // handle -> row count of an opened table
  int32_t nextHandle_ = 1;
};

}  // namespace rowpick
