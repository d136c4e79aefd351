/*
 * Gives the plugin tests one work folder under the directory the test program starts in. Before
 * the first test a global environment deletes what an earlier run left, rebuilds the folder and
 * makes it the user root. Tests of one run share it, so a file one test leaves is still there for
 * the next.
 */
#include "TestRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ProgramFolders.h"

namespace fs = std::filesystem;

namespace dslibtest {

std::string rootDir() { return (fs::current_path() / "root").string(); }
std::string tempDsDir() { return rootDir() + "/temp/ds"; }

std::vector<std::string> tempFiles() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(tempDsDir())) names.push_back(e.path().filename());
  return names;
}

std::string fixture(const std::string& name) {
  return std::string(DSLIB_FIXTURES) + "/" + name;
}

namespace {
class RootEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    fs::remove_all(rootDir());
    fs::create_directories(tempDsDir());
    // The user root, set as the workbench sets it from its settings.
    platform::setProgramFolders(rootDir(), platform::programCommandFolder());
  }
};
// Registered during static initialisation, before any test can run; googletest owns the object
// from here on and deletes it.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new RootEnvironment);
}  // namespace

}  // namespace dslibtest
