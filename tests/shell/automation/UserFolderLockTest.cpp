// One workbench per user folder: a second one started by an automation
// client while the first works there refuses, the client's call failing with
// the reason (the batch starter's set-up too), and leaves the first one's temp files alone; once the first has
// ended, even killed, the next start takes the folder over.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>

#include "ClientFixture.h"
#include "platform/Instance.h"
#include "platform/automation/Automation.h"

namespace fs = std::filesystem;

namespace clienttest {
namespace {

class UserFolderLock : public ClientFixture {};

TEST_F(UserFolderLock, ASecondWorkbenchUnderAutomationRefusesAndTheFirstKeepsItsFiles) {
  auto first = automation::createObject("KBX.ApplicationForExternal");
  ASSERT_TRUE(first) << boxes();
  const long firstPid = automation::serverProcessId(first);
  ASSERT_TRUE(automation::call(first, "connectIsOK").toBool()) << boxes();
  // The user's folder: the one of the install that holds a temp folder.
  fs::path temp;
  for (const auto& e : fs::directory_iterator(tree->root / "Users"))
    if (fs::is_directory(e.path() / "temp")) temp = e.path() / "temp";
  ASSERT_FALSE(temp.empty());
  const fs::path own = temp / "runDllResult.txt";
  std::ofstream(own) << "the first workbench's";

  try {
    auto second = automation::createObjectOrThrow("KBX.ApplicationForExternal");
    ADD_FAILURE() << "a second workbench started on the same user folder";
  } catch (const automation::Error& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("Kobix Studio は既にこのユーザのフォルダ("), std::string::npos) << text;
    EXPECT_NE(text.find(")で起動しています。この起動は終了します。"), std::string::npos) << text;
  }
  EXPECT_TRUE(fs::exists(own)) << "the second start deleted the first one's temp files";
  EXPECT_EQ(boxes(), "") << "no box waits unseen under automation";
  EXPECT_TRUE(automation::call(first, "connectIsOK").toBool());

  // The first killed outright: its lock goes with it, and the next start
  // works in the folder.
  ::kill(static_cast<pid_t>(firstPid), SIGKILL);
  EXPECT_EQ(serverEnd(firstPid), 128 + SIGKILL);
  first.reset();
  auto next = automation::createObject("KBX.ApplicationForExternal");
  ASSERT_TRUE(next) << boxes();
  EXPECT_TRUE(automation::call(next, "connectIsOK").toBool()) << boxes();
  const long nextPid = automation::serverProcessId(next);
  next.reset();
  EXPECT_EQ(serverEnd(nextPid), 0);
}

// The batch starter's set-up on a user folder another workbench holds (here
// this test program holds its lock) fails with the reason, not a bare false,
// and asks nothing.
TEST_F(UserFolderLock, TheBatchStartersSetUpOnAFolderInUseAnswersTheReason) {
  const std::string root = base + "/in use";
  fs::create_directories(root);
  ASSERT_TRUE(platform::holdLockFile(root + "/.kbxUser.lock"));
  auto starter = automation::createObject("KBX.startKobixStudio");
  ASSERT_TRUE(starter) << boxes();
  try {
    automation::call(starter, "initialSet", {false, root});
    ADD_FAILURE() << "the batch starter was set up on a user folder in use";
  } catch (const automation::Error& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("Kobix Studio は既にこのユーザのフォルダ(" + root + ")で起動しています。この起動は終了します。"),
              std::string::npos)
        << text;
  }
  EXPECT_EQ(boxes(), "") << "no box waits unseen under automation";
}

}  // namespace
}  // namespace clienttest
