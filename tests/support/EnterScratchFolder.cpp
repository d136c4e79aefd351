// Every test program works in its own scratch folder, whatever folder it is
// started from: the tests make and empty folders relative to the current one,
// which must never be the build or source tree.
#include <filesystem>
#include <system_error>

namespace {

const bool entered = [] {
  std::error_code ec;
  std::filesystem::create_directories(KBX_TEST_WORK_DIR, ec);
  std::filesystem::current_path(KBX_TEST_WORK_DIR, ec);
  return !ec;
}();

}  // namespace
