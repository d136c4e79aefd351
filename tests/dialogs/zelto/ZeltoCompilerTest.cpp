// The model compiler's clean command through the command-line runner, with
// the stand-in compiler of outside/ and with a compiler that fails.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <fstream>

#include "tests/support/AppWindow.h"
#include "dialogs/zelto/ZeltoForms.h"
#include "dialogs/zelto/ZeltoModelCompiler.h"
#include "model/ProjectServices.h"
#include "system/ShellHooks.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;

namespace {

// Runs ZeltoCommon::cleanModelCompiler() on a throwaway install folder and judges it by its return
// value, the files left in bin/obj and in the temp folder, and the messages sent. SetUp points
// initGS::systemTemp at a folder named after the running test, and install() points
// initGS::systemRoot at the folder it builds, so a test calls install() before it cleans. Both
// globals keep their last value after the test.
class CleanModelCompiler : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ensureAppWithMainWindow();
    base = (fs::current_path() / ("clean_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())))
               .string();
    fs::remove_all(base);
    initGS::systemTemp = base + "/temp";
    fs::create_directories(initGS::systemTemp);
    shellHooks::hooks().prtMessage = [this](const std::string& m) { messages.push_back(m); };
  }
  // The hook's lambda holds this, so it must be gone before the fixture is destroyed.
  void TearDown() override { shellHooks::hooks().prtMessage = nullptr; }

  // An install folder whose bin holds the compiler command and an output
  // folder with leftovers.
  std::string install(const std::string& name, const std::string& script = "") {
    const std::string root = base + "/" + name;
    fs::create_directories(root + "/bin/obj/model1");
    std::ofstream(root + "/bin/obj/model1/load_module") << "x";
    std::ofstream(root + "/bin/obj/model.c") << "x";
    if (script.empty())
      fs::copy_file(MKZELTO_SOURCE, root + "/bin/mkzelto.bat");
    else
      std::ofstream(root + "/bin/mkzelto.bat") << script;
    initGS::systemRoot = root;
    return root;
  }
  std::vector<std::string> tempFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(initGS::systemTemp)) names.push_back(e.path().filename().string());
    return names;
  }

  std::string base;
  std::vector<std::string> messages;
};

}  // namespace

TEST_F(CleanModelCompiler, TheStandInEmptiesItsOutputFolderAndTheScriptStays) {
  // a folder name that the shell would otherwise read as a quote and a variable
  for (const std::string name : {"zelto", "ze\"l $HOME `to`"}) {
    // The script of the round before stays in the temp folder; without this the second round would
    // count two files.
    fs::remove_all(initGS::systemTemp);
    fs::create_directories(initGS::systemTemp);
    const std::string root = install(name);
    EXPECT_TRUE(ZeltoCommon::cleanModelCompiler()) << name;
    EXPECT_TRUE(fs::is_directory(root + "/bin/obj"));
    EXPECT_TRUE(fs::is_empty(root + "/bin/obj")) << name;
    const auto left = tempFiles();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(fs::path(left[0]).extension(), ".bat");
    EXPECT_TRUE(messages.empty());
  }
}

TEST_F(CleanModelCompiler, AFailingCleanIsReportedAndTheScriptDeleted) {
  struct Case {
    std::string what, script;
    bool hasBin = true;
  };
  const std::vector<Case> cases = {{"exit code", "echo broken >&2\nexit 3\n"},
                                   {"no compiler", "", false}};
  for (const Case& c : cases) {
    messages.clear();
    const std::string root = install("failing", c.script.empty() ? "exit 0\n" : c.script);
    if (!c.hasBin) fs::remove_all(root + "/bin");
    EXPECT_FALSE(ZeltoCommon::cleanModelCompiler()) << c.what;
    EXPECT_EQ(messages, std::vector<std::string>{"mkzelto.bat -clean の実行に失敗しました。"}) << c.what;
    EXPECT_TRUE(tempFiles().empty()) << c.what;
    fs::remove_all(root);
  }
}

TEST_F(CleanModelCompiler, ProjectsCleanThroughTheInstalledService) {
  // Cleared first, so that a service found afterwards was set by installZeltoForms() and not by an
  // earlier test.
  projectServices().cleanModelCompiler = nullptr;
  zelto::installZeltoForms();
  ASSERT_TRUE(projectServices().cleanModelCompiler);
  const std::string root = install("zelto");
  projectServices().cleanModelCompiler();
  EXPECT_TRUE(fs::is_empty(root + "/bin/obj"));
}
