/*
 * Registers the handlers through which a loop run counts, cuts, numbers and joins table files.
 * They share one memory budget and the process-wide ROOTDIR, so initSet belongs before calls that
 * rely on either.
 */
#include "outside/rowpick/rowPickClass.h"

#include <cstdlib>
#include <filesystem>

#include "outside/rowpick/RowPick.h"
#include "platform/automation/Server.h"

namespace rowpick {

using automation::Args;
using automation::Variant;

rowPickClass::rowPickClass() {
  method("initSet", [this](Args& a) {
    tempFolder_ = a[1].toString();
    useUserRoot(a[2].toString());
    maxMemory_ = a[3].toLong();
    return Variant();
  });
  method("callLoadDsRowPick", [this](Args& a) {
    const int32_t n = rowCount(a[0].toString(), budget());
    // Handles start at 1, so 0 can report an unreadable table; an empty table still gets a handle.
    if (n < 0) return Variant(int32_t{0});
    const int32_t handle = nextHandle_++;
    rows_[handle] = n;
    return Variant(handle);
  });
  method("callgetDsNRowRowPick", [this](Args& a) {
    const auto it = rows_.find(a[0].toLong());
    return Variant(it == rows_.end() ? int32_t{0} : it->second);
  });
  method("callRowPick", [this](Args& a) {
    useUserRoot(a[3].toString());
    // A positive value also replaces the budget of later calls; zero or less keeps the current
    // one.
    if (a[5].toLong() > 0) maxMemory_ = a[5].toLong();
    std::string error;
    return Variant(int32_t{pickRow(a[1].toString(), a[2].toString(), a[4].toLong(), budget(), error) ? 1 : 0});
  });
  method("callAddRowNumber", [this](Args& a) {
    return Variant(addRowNumber(a[0].toString(), a[1].toString(), a[2].toLong(), budget()));
  });
  method("callCollectResultRowPick", [this](Args& a) {
    // The caller gets no result value; a failure's reason is left in the answer file beside the
    // list.
    collectResult(a[0].toString(), a[1].toLong(), a[2].toString(), budget());
    return Variant();
  });
  method("disconnection", [](Args&) {
    automation::endServer();
    return Variant();
  });
}

// The data-sheet library keeps its paged rows under "<ROOTDIR>/temp/ds".
void rowPickClass::useUserRoot(const std::string& userRoot) {
  if (userRoot.empty()) return;
  std::error_code ec;
  // With `ec`, a folder that cannot be created raises no exception, and ROOTDIR is set regardless.
  std::filesystem::create_directories(userRoot + "/temp/ds", ec);
  setenv("ROOTDIR", userRoot.c_str(), 1);
}

}  // namespace rowpick
