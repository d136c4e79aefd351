/*
 * Calls a sort routine looked up by name in a library loaded at run time. open must succeed before
 * sort, which packs its arguments into an integer vector and reads the resulting sheet pointer
 * back from that vector.
 */
#include "plugins/dslib/SortCall.h"

#include <unistd.h>

#include "platform/ProgramFolders.h"
#include "platform/TempName.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"
#include "plugins/dslib/Vmem.h"

namespace dslib {

bool SortCall::open(const std::string& libraryPath) {
  // Cleared first, so a failed open leaves sort returning null instead of calling an old entry.
  entry_ = nullptr;
  if (libraryPath.empty() || !library_.open(libraryPath)) return false;
  entry_ = library_.symbol("dsSort");
  return entry_ != nullptr;
}

DataSheet* SortCall::sort(DataSheet& sheet, const std::vector<int>& keys, int64_t budgetBytes,
                          int16_t flag, const std::string& workFile, KbxRunStatus* status) {
  if (!entry_ || keys.empty()) return nullptr;
  sheet.finish();
  // Layout for two keys 3 and 0: {2, budget, sheet address, 3, 0}; slot 0 is read again after the
  // call as the result.
  std::vector<intptr_t> argv{static_cast<intptr_t>(keys.size()), static_cast<intptr_t>(budgetBytes),
                             reinterpret_cast<intptr_t>(&sheet)};
  for (int k : keys) argv.push_back(k);
  int16_t sortFlag = flag;
  reinterpret_cast<PluginEntryFn*>(entry_)(&sortFlag, nullptr, argv.data(), workFile.c_str(), nullptr,
                                           status);
  auto* sorted = reinterpret_cast<DataSheet*>(argv[0]);
  if (sorted == &sheet) return nullptr;  // a sort must hand back a copy
  if (sorted && !sorted->reopen()) {
    delete sorted;
    return nullptr;
  }
  return sorted;
}

std::string new_sort_work_file() {
  const std::string root = platform::programRoot();
  if (root.empty()) return {};
  std::string name = platform::getTempFileName(root + "/temp/ds", "bdt");
  if (name.empty()) return {};
  ::unlink(name.c_str());
  return name + ".bdt";
}

}  // namespace dslib
