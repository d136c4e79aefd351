// Every test program works in its own scratch folder, whatever folder it is
// started from: the tests make and empty folders relative to the current one,
// which must never be the build or source tree.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

const bool entered = [] {
  std::error_code ec;
  std::filesystem::create_directories(KBX_TEST_WORK_DIR, ec);
  if (!ec) std::filesystem::current_path(KBX_TEST_WORK_DIR, ec);
  if (ec) {
    // Running anywhere else could empty folders that are not the test's.
    std::fprintf(stderr, "cannot enter the scratch folder %s: %s\n", KBX_TEST_WORK_DIR, ec.message().c_str());
    std::exit(1);
  }
  return true;
}();

}  // namespace
