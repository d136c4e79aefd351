// Every test program works in its own scratch folder, whatever folder it is
// started from: the tests make and empty folders relative to the current one,
// which must never be the build or source tree.  The folder is
// KBX_TEST_WORK_DIR where the program defines it, else the program's own
// folder under KBX_TEST_WORK_ROOT (named after the program), so that one
// object serves every test program.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

std::filesystem::path scratchFolder() {
#ifdef KBX_TEST_WORK_DIR
  return KBX_TEST_WORK_DIR;
#else
  return std::filesystem::path(KBX_TEST_WORK_ROOT) / program_invocation_short_name;
#endif
}

const bool entered = [] {
  const std::filesystem::path folder = scratchFolder();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!ec) std::filesystem::current_path(folder, ec);
  if (ec) {
    // Running anywhere else could empty folders that are not the test's.
    std::fprintf(stderr, "cannot enter the scratch folder %s: %s\n", folder.c_str(), ec.message().c_str());
    std::exit(1);
  }
  return true;
}();

}  // namespace
