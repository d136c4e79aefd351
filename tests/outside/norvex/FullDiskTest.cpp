// Files the engine writes onto a full disk (a small file system of this
// process's own mount namespace): a text table and a binary table written
// over old files leave each old file byte for byte and nothing partial, and
// the run's one message names the file and the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Harness.h"
#include "outside/norvex/Engine.h"
#include "platform/FailureLog.h"
#include "tests/support/SmallDisk.h"

using namespace enginetest;
namespace fs = std::filesystem;

TEST(FullDisk, AWriteTheDiskRefusesKeepsTheOldFileAndNamesFileAndReason) {
  const std::string disk = path("disk");
  const testsupport::SmallDisk small(disk, "256k");
  if (!small.mounted()) GTEST_SKIP() << "no private mount on this machine";
  const std::string old(60 * 1024, 'o');
  for (const char* name : {"t.csv", "t.qdt"}) writeText(disk + "/" + name, old);

  // 300,000 integers: about 2 MB of text, 1.2 MB of cells.
  for (const char* name : {"t.csv", "t.qdt"}) {
    SCOPED_TRACE(name);
    const std::string target = disk + "/" + name;
    const Outcome o = run("a={1:300000}; dump_to_file(a,\"" + target + "\");");
    EXPECT_EQ(o.flag, 1);
    EXPECT_NE(o.answer.find(target + "に書き込めません(ディスクに空きがありません)"), std::string::npos) << o.answer;
    EXPECT_EQ(std::count(o.answer.begin(), o.answer.end(), '\n'), 1) << o.answer;
    EXPECT_EQ(readText(target), old);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(disk)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"t.csv", "t.qdt"}));
  }
}

// The answer file itself refused (a folder where its new copy is written):
// the run still fails by its flag, and the refusal is logged with the file's
// name and reason, not dropped.
TEST(FullDisk, AnAnswerFileThatCannotBeWrittenIsLogged) {
  const std::string script = path("refused-answer.txt");
  writeText(script, "a = ;");
  fs::create_directories(script + ".ans.new/inside");
  std::vector<std::string> logged;
  platform::setFailureSink([&](const std::string& line) { logged.push_back(line); });
  int16_t flag = -1;
  norvex::exprParse(&flag, nullptr, nullptr, script.c_str(), "", nullptr);
  platform::setFailureSink({});
  EXPECT_EQ(flag, 1);
  EXPECT_FALSE(fs::exists(script + ".ans"));
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find(script + ".ansに書き込めません("), std::string::npos) << logged[0];
  EXPECT_NE(logged[0].find("Engine.cpp:"), std::string::npos) << logged[0];
  fs::remove_all(script + ".ans.new");
}
