// The old network node ProgIDs through cvpro-gui to a recording double of the
// network module's node classes, and the settings migration before loadObject.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "forwarder/ForwardingNode.h"
#include "forwarder/ModuleIniMigration.h"
#include "platform/MsgBox.h"
#include "platform/Process.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Dispatch.h"
#include "tests/support/ScratchFiles.h"

namespace fs = std::filesystem;
using namespace automation;

namespace {


// Checks calls made through the old ProgIDs, and the copying of an old settings file. For the
// calls, a registration folder maps the old names to the forwarder program and the module's names
// to a recording double, each run as a process of its own. Arguments travel from the test through
// the forwarder to the double, which writes them to a log; results, by-reference values and window
// messages come back the same way. The tests compare both ends, so the registration folder and the
// log path must be set before an object is created. The migration tests call migrateModuleIni
// directly in this process.
void writeText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// A property file as the workbench writes it, with `userRoot` second.
std::string propertyFile(const fs::path& where, const std::string& userRoot, int pairs = 8) {
  // Keys and values alternate line by line, with CRLF ends. The empty second value is a
  // placeholder for userRoot. With pairs = 7 the last key and its value are missing, which makes
  // the file too short.
  const char* keys[] = {"==systemRoot==", "==systemUserRoot==", "==systemCmd==", "==systemIcon==",
                        "==systemTemp==", "==systemDummyData==", "==max_work_memory==", "==number_prt_format=="};
  const char* values[] = {"/root", "", "/root/Cmd", "/root/Icon", "/tmp", "/dummy", "64", "%f"};
  std::string text;
  for (int i = 0; i < pairs; ++i) text += std::string(keys[i]) + "\r\n" + (i == 1 ? userRoot : values[i]) + "\r\n";
  writeText(where, text);
  return where.string();
}

// The window object handed to the node. The double calls prtMessage on it from its own process, so
// a line recorded here proves that the object reference survived both hops.
class MessageWindow : public Dispatch {
 public:
  std::vector<std::string> lines;
  MessageWindow() {
    method("prtMessage", [this](Args& a) {
      lines.push_back(a[0].toString());
      return Variant();
    });
  }
};

class Forwarder : public ::testing::Test {
 protected:
  void SetUp() override {
    // Absolute, because the paths below it are passed to other processes.
    work_ = fs::absolute("forwarder");
    fs::remove_all(work_);
    // Each line is a ProgID, an equals sign and the program that serves it. The old names lead to
    // the forwarder and the CVModule names to the double, so the forwarder finds its target
    // through the same folder.
    writeText(work_ / "Automation" / "all.reg",
              std::string("Corvane_Pro.clsKBXILearning=") + KBX_CVPRO_GUI + "\n" +
                  "Corvane_Pro.clsKBXIInference=" + KBX_CVPRO_GUI + "\n" +
                  "CVModule.clsKBXILearning=" + KBX_MODULE_DOUBLE + "\n" +
                  "CVModule.clsKBXIInference=" + KBX_MODULE_DOUBLE + "\n");
    // Registers an old name but no CVModule name, so the forwarder can be started and then finds
    // nothing to forward to.
    writeText(work_ / "NoModule" / "old.reg", std::string("Corvane_Pro.clsKBXILearning=") + KBX_CVPRO_GUI + "\n");
    useFolder("Automation");
    log_ = (work_ / "double.log").string();
    setenv("KBX_DOUBLE_LOG", log_.c_str(), 1);
    // No settings file to carry over unless a test makes one.
    setenv("USERPROFILE", (work_ / "profile").c_str(), 1);
  }
  void TearDown() override { setRegistrationFolder(""); }
  void useFolder(const std::string& name) {
    const std::string folder = (work_ / name).string();
    // Two settings for two readers: the environment variable is inherited by the server programs
    // started later, and setRegistrationFolder serves this process.
    setenv("KBX_AUTOMATION_DIR", folder.c_str(), 1);
    setRegistrationFolder(folder);
  }
  std::string log() const { return testsupport::readFile(log_); }

  fs::path work_;
  std::string log_;
};

TEST_F(Forwarder, BothOldProgIdsReachTheModuleNodeWithTheirArguments) {
  for (const char* progId : {Corvane_Pro::kLearningProgId, Corvane_Pro::kInferenceProgId}) {
    // The double appends to its log, so the file is removed for each ProgID; otherwise the second
    // round could pass on lines from the first.
    fs::remove(log_);
    ObjectPtr node = createObject(progId);
    ASSERT_NE(node, nullptr) << progId;
    // Taken while the object is alive, since the process is waited for after disconnection.
    const long pid = serverProcessId(node);
    auto window = std::make_shared<MessageWindow>();

    // A property put, not a call. The double accepts dllRunNode both ways and logs "dllRunNode="
    // for a put and "dllRunNode(" for a call, so the log shows that the kind of access was kept.
    put(node, "dllRunNode", Variant(ObjectPtr(window)));
    call(node, "setMsgWindow", Args{Variant(ObjectPtr(window))});
    const std::string props = propertyFile(work_ / "prop.txt", (work_ / "users" / "u1").string());
    Args load{Variant(props),        Variant(int32_t{1}), Variant(std::string("in.qdt")), Variant(int32_t{0}),
              Variant(int32_t{1}),   Variant(std::string("out.qdt")), Variant(int32_t{0}),
              Variant(std::string("node.ifo"))};
    // The double returns a Boolean true, which reads as -1 when converted to an integer in
    // automation.
    EXPECT_EQ(call(node, "loadObject", load).toInt(), -1);
    EXPECT_EQ(call(node, "Run").toInt(), -1);
    // Three empty strings for the callee to fill. The double overwrites them by reference, and the
    // new names must arrive back in this same Args.
    Args icons{Variant(std::string()), Variant(std::string()), Variant(std::string())};
    EXPECT_EQ(call(node, "getIconImageFileName", icons).toString(), "icon");
    EXPECT_EQ(icons[0].toString(), "learn1.png");
    EXPECT_EQ(icons[2].toString(), "learn3.png");
    Args help{Variant(std::string()), Variant(int32_t{0})};
    call(node, "getHelpInfo", help);
    EXPECT_EQ(help[0].toString(), "cvmodule.chm");
    EXPECT_EQ(help[1].toLong(), 1234);
    // A text declared by value goes over as a copy.
    Args menu{Variant(std::string("entry"))};
    EXPECT_EQ(call(node, "RunMenu", menu).toInt(), -1);
    // The double overwrites this argument with another text. Seeing "entry" here shows that the
    // change stops at the forwarder's copy.
    EXPECT_EQ(menu[0].toString(), "entry");
    EXPECT_EQ(get(node, "isRunning").toInt(), 0);

    // The window handed in hears the double.
    EXPECT_EQ(window->lines, (std::vector<std::string>{"double: setMsgWindow", "double: Run"}));
    const std::string calls = log();
    EXPECT_NE(calls.find("dllRunNode=<object>"), std::string::npos) << calls;
    EXPECT_NE(calls.find("loadObject(" + props + ",1,in.qdt,0,1,out.qdt,0,node.ifo)"), std::string::npos) << calls;
    // Three empty arguments joined by commas leave just the two commas. The double logs before it
    // writes the file names, so these are the values that went in.
    EXPECT_NE(calls.find("getIconImageFileName(,,)"), std::string::npos);
    EXPECT_NE(calls.find("RunMenu(entry)"), std::string::npos);

    // Members the old interfaces lack, though the module's classes have them.
    const bool inference = std::string(progId) == Corvane_Pro::kInferenceProgId;
    // The double does answer nodeObject, so the error can only come from the forwarder.
    // ADD_FAILURE covers the case where no exception is thrown at all.
    try {
      call(node, "nodeObject");
      ADD_FAILURE() << "nodeObject answered";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), kMemberNotFound);
    }
    // The two old interfaces differ: the inference one offers getOutputFormat and StartApp, while
    // on the learning one getOutputFormat must be refused.
    if (inference) {
      EXPECT_EQ(call(node, "getOutputFormat", Args{Variant(std::string())}).toInt(), -1);
      call(node, "StartApp");
    } else {
      try {
        call(node, "getOutputFormat", Args{Variant(std::string())});
        ADD_FAILURE() << "getOutputFormat answered";
      } catch (const Error& e) {
        EXPECT_EQ(e.number(), kMemberNotFound);
      }
    }
    call(node, "disconnection");
    // Disconnection has to end the forwarder process itself, not just drop the reference. The
    // three minutes are an upper bound for slow machines.
    EXPECT_TRUE(platform::process::wait(pid, std::chrono::minutes(3)).has_value());
    EXPECT_NE(log().find("disconnection()"), std::string::npos);
  }
}

TEST_F(Forwarder, DisconnectionEndsTheForwarderWhenTheModuleNodeHasGone) {
  ObjectPtr node = createObject(Corvane_Pro::kLearningProgId);
  ASSERT_NE(node, nullptr);
  // This is the forwarder's process; the double's own id is read from the log below.
  const long pid = serverProcessId(node);
  // "create learning <pid>" is the double's first line.
  std::istringstream first(log());
  std::string word, kind;
  long doublePid = 0;
  first >> word >> kind >> doublePid;
  // A log that could not be parsed leaves 0 here, and kill with 0 would signal the test's own
  // process group, so the test must stop first.
  ASSERT_GT(doublePid, 0);
  ::kill(static_cast<pid_t>(doublePid), SIGKILL);
  // The forwarder's call to the killed node cannot succeed, but the caller must not see that as an
  // exception, and the forwarder still has to exit.
  EXPECT_NO_THROW(call(node, "disconnection"));
  EXPECT_TRUE(platform::process::wait(pid, std::chrono::minutes(3)).has_value());
}

TEST_F(Forwarder, AnOldObjectCannotBeMadeWithoutTheModule) {
  useFolder("NoModule");
  // The failure shows as a null object, not as an exception.
  EXPECT_EQ(createObject(Corvane_Pro::kLearningProgId), nullptr);
}

TEST_F(Forwarder, AShortPropertyFileFailsLoadObjectBeforeTheModuleNode) {
  platform::ScriptedMsgBox boxes;
  ObjectPtr node = createObject(Corvane_Pro::kInferenceProgId);
  ASSERT_NE(node, nullptr);
  const std::string props = propertyFile(work_ / "short.txt", "/nowhere", 7);
  Args load{Variant(props), Variant(int32_t{0}), Variant(std::string()), Variant(int32_t{0}),
            Variant(int32_t{0}), Variant(std::string()), Variant(int32_t{0}), Variant(std::string("x.ifo"))};
  EXPECT_EQ(call(node, "loadObject", load).toInt(), 0);
  // A result of 0 alone could also come from the node; the log without a loadObject line shows
  // that the call stopped in the forwarder.
  EXPECT_EQ(log().find("loadObject("), std::string::npos);
  call(node, "disconnection");
}

// ---- settings migration -----------------------------------------------------

class Migration : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = fs::absolute("migration");
    fs::remove_all(work_);
    fs::create_directories(work_);
    // With USERPROFILE unset the old settings are looked for under HOME, which points into the
    // scratch folder, so the real user's files stay out of the test.
    unsetenv("USERPROFILE");
    setenv("HOME", (work_ / "home").c_str(), 1);
  }
  fs::path work_;
};

TEST_F(Migration, CopiesTheOldSettingsOnceAndNeverOverAnExistingFile) {
  struct Case {
    const char* name;
    bool profileSet;     // USERPROFILE (else HOME) holds the old file
    bool oldFile;
    bool homeFolder;     // "<user root>/.corvane module" exists
    bool newFile;        // ... with "CVModule.ini"
    bool copied;
  } cases[] = {
      {"module already set up", true, true, true, true, false},
      {"old file, no home folder", true, true, false, false, true},
      {"home folder without its file", true, true, true, false, true},
      {"USERPROFILE unset: the home folder", false, true, false, false, true},
      {"no old file", true, false, false, false, false},
  };
  for (const Case& c : cases) {
    const fs::path dir = work_ / c.name;
    const fs::path profile = c.profileSet ? dir / "profile" : work_ / "home";
    // The home folder is shared between cases, unlike dir, so it is cleared to keep one case's old
    // file from being found by the next.
    fs::remove_all(work_ / "home");
    if (c.profileSet) setenv("USERPROFILE", profile.c_str(), 1);
    else unsetenv("USERPROFILE");
    // The CRLF ends and non-ASCII bytes would expose a copy that converts text instead of moving
    // bytes.
    const std::string oldBytes = "[old]\r\nsetting=\xE6\x97\xA7\r\n";
    if (c.oldFile) writeText(profile / ".corvane-pro" / "corvane-pro.ini", oldBytes);
    const fs::path userRoot = dir / "user";
    const fs::path home = userRoot / ".corvane module";
    if (c.homeFolder) fs::create_directories(home);
    if (c.newFile) writeText(home / "CVModule.ini", "[module]\r\n");
    platform::ScriptedMsgBox boxes;
    // True is expected in each case, even where nothing is copied: having no old file, or a new
    // one already in place, does not count as a failure.
    EXPECT_TRUE(Corvane_Pro::migrateModuleIni(propertyFile(dir / "prop.txt", userRoot.string()))) << c.name;
    EXPECT_TRUE(boxes.shown().empty()) << c.name;
    const std::string now = testsupport::readFile((home / "CVModule.ini").string());
    if (c.copied) EXPECT_EQ(now, oldBytes) << c.name;
    else if (c.newFile) EXPECT_EQ(now, "[module]\r\n") << c.name;
    else EXPECT_FALSE(fs::exists(home / "CVModule.ini")) << c.name;
  }
}

TEST_F(Migration, FailuresAnswerFalse) {
  platform::ScriptedMsgBox boxes;
  // Too short a property file: false, no message.
  EXPECT_FALSE(Corvane_Pro::migrateModuleIni(propertyFile(work_ / "short.txt", "/x", 7)));
  EXPECT_FALSE(Corvane_Pro::migrateModuleIni((work_ / "missing.txt").string()));
  EXPECT_TRUE(boxes.shown().empty());
  // A user root that cannot hold the module's folder (a file stands in its way).
  writeText(work_ / "home" / ".corvane-pro" / "corvane-pro.ini", "[old]\r\n");
  // A plain file named "blocked" cannot have a folder below it, so making the user root fails. The
  // old settings file written above is needed, or there would be nothing to copy and no failure.
  writeText(work_ / "blocked", "a file");
  EXPECT_FALSE(Corvane_Pro::migrateModuleIni(propertyFile(work_ / "prop.txt", (work_ / "blocked" / "user").string())));
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text.rfind("Corvane module:", 0), 0u) << boxes.shown()[0].text;
  // Longer than the bare prefix, so the message also carries a reason.
  EXPECT_GT(boxes.shown()[0].text.size(), std::string("Corvane module:").size());
}

}  // namespace
