// Creation by ProgID and the late-bound call helpers, in this process.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ProbeClass.h"
#include "platform/automation/Automation.h"

using namespace automation;
namespace fs = std::filesystem;

namespace {
// Gives each test an empty registration folder of its own. The folder is a process-wide setting,
// so the previous one is kept and put back afterwards.
class Registration : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = registrationFolder();
    dir_ = fs::current_path() / "Automation";
    // Files left by an earlier run would otherwise still register their ProgIDs.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    setRegistrationFolder(dir_.string());
  }
  void TearDown() override { setRegistrationFolder(saved_); }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  fs::path dir_;
  std::string saved_;
};
}  // namespace

TEST_F(Registration, ProgIdsMapToProgramsOfTheInstallTree) {
  write("a.reg", "; servers of a\r\nZelto.clsStart = Cmd\\ZeltoCsv\r\n# other\r\nAbs.Thing=/opt/x/y\r\n");
  write("b.reg", "Other.Class=Other\n");
  write("ignored.txt", "Not.Read=nothing\n");
  // Relative program paths resolve against the parent of the registration folder, with backslashes
  // turned into slashes: Cmd\ZeltoCsv becomes root/Cmd/ZeltoCsv. An absolute path such as /opt/x/y
  // stays as it is.
  const fs::path root = dir_.parent_path();
  EXPECT_EQ(registeredProgram("zelto.CLSSTART"), (root / "Cmd/ZeltoCsv").string());
  EXPECT_EQ(registeredProgram("Abs.Thing"), "/opt/x/y");
  EXPECT_EQ(registeredProgram("Other.Class"), (root / "Other").string());
  EXPECT_EQ(registeredProgram("Not.Read"), "");
  EXPECT_EQ(registeredProgram("Nobody.Here"), "");
}

TEST_F(Registration, ServerProgramsRegisteredByTheBuildAreFound) {
  // Replaces the scratch folder chosen in SetUp; TearDown still restores the one saved before it.
  setRegistrationFolder(std::string(KBX_PROBE_ROOT) + "/Automation");
  EXPECT_EQ(fs::path(registeredProgram("kbxtest.installed")), fs::path(KBX_PROBE_SERVER));
  ObjectPtr o = createObject("KbxTest.Installed");
  ASSERT_NE(o, nullptr);
  EXPECT_NE(serverProcessId(o), 0);
}

TEST_F(Registration, ObjectsThatCannotBeMadeAreNull) {
  write("x.reg", "Gone.Program=Cmd/no-such-program\nNot.A.Server=/bin/true\n");
  EXPECT_EQ(createObject("Nobody.Here"), nullptr);
  EXPECT_EQ(createObject("Gone.Program"), nullptr);
  EXPECT_EQ(createObject("Not.A.Server"), nullptr);  // ends without answering
  try {
    createObjectOrThrow("Nobody.Here");
    // Reached only when nothing was thrown, so a missing error cannot pass unnoticed.
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), kCannotCreate);
  }
  // A factory may itself yield null, and creation then reports null just as for an unknown ProgID.
  // The class registry belongs to the process, hence the unregistering below.
  registerClass("Null.Factory", [] { return ObjectPtr(); });
  EXPECT_EQ(createObject("null.factory"), nullptr);
  unregisterClass("Null.Factory");
}

TEST(Calls, NullObjectAndIgnoreHelpers) {
  ObjectPtr none;
  try {
    call(none, "run");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), kObjectRequired);
  }
  // The try helpers turn the error that call throws into an empty or false result.
  EXPECT_FALSE(tryCall(none, "run"));
  EXPECT_FALSE(tryGet(none, "x"));
  EXPECT_FALSE(tryPut(none, "x", 1));
}
