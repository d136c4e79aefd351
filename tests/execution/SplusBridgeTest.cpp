// The road into S-PLUS over the scripted stand-in: the file protocol's
// files and answers, the object questions, error capture, S objects to and
// from data-sheet files, the home folder through the clipboard, and the
// guard that keeps user text out of S code.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "FakeSplus.h"
#include "ScratchFiles.h"
#include "execution/NodeRunConnection.h"
#include "execution/RunServices.h"
#include "execution/SObjectConversions.h"
#include "execution/modSplus.h"
#include "model/DataFormatLink.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "platform/Clipboard.h"
#include "platform/MsgBox.h"
#include "platform/automation/Object.h"
#include "framework/modDLL.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;
using testsupport::FakeSplus;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

using Reply = FakeSplus::Reply;

// Gives each test a fresh root folder, a newly installed fake S-PLUS and a list of the messages
// the bridge prints. The bridge works through global state (paths, hooks, the registered
// application), so what a test hooks in has to be taken out again in TearDown.
class SplusBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testsupport::freshFolder("splus");
    initGS::systemTemp = root + "/temp";
    initGS::systemCmd = root + "/Cmd";
    initGS::systemUserRoot = root;
    // The protocol files and the temporary scripts go here, so the folder must exist before the
    // first call.
    fs::create_directories(initGS::systemTemp);
    nodeServices().prtMessage = [this](const std::string& m) { messages.push_back(m); };
    // Some tests lower the work memory to see the number in a command; the old value is kept for
    // TearDown.
    savedMemory = Module1::maxWorkMemory;
    splus = FakeSplus::install();
  }
  void TearDown() override {
    FakeSplus::uninstall();
    Module1::maxWorkMemory = savedMemory;
    // The hooks hold lambdas that capture the fixture or locals of a test body, so they are
    // emptied before those objects can be called after their end.
    nodeServices().prtMessage = nullptr;
    execution::runServices().runExprEvalOnText = nullptr;
    modTransDataFormat::setDllRunNode(nullptr);
    sObjectConversions() = {};
    dataFormatHooks() = {};
    modDLL::routines() = {};
    nodeServices().findRootPrjFlow = nullptr;
  }
  std::string temp(const std::string& name) const { return initGS::systemTemp + "/" + name; }
  // Keeps in `seen` what the command file holds when S-PLUS reads it.
  void keepCommandFile(std::string& seen) {
    // The file is read inside the handler, at the moment of the call. Returning nullopt leaves the
    // answer to the fake's own handling, so the call still succeeds. The string is held by
    // reference and must live as long as the handler.
    splus->handler = [this, &seen](const std::string&, bool) -> std::optional<Reply> {
      seen = readFile(temp("kbxSCommandFile.txt"));
      return std::nullopt;
    };
  }
  // Answers the command files with the status "1" when they hold `text`.
  void failOn(const std::string& text) {
    splus->handler = [text](const std::string& t, bool) -> std::optional<Reply> {
      // A plain substring test, so a short text such as "kbx" fails several commands at once, and
      // a longer one such as "a.sobj" can pick the second of two commands.
      if (t.find(text) != std::string::npos) return Reply("1");
      return std::nullopt;
    };
  }

  std::string root;
  int32_t savedMemory = 0;
  std::vector<std::string> messages;
  std::shared_ptr<FakeSplus> splus;
  platform::ScriptedMsgBox boxes;
};

TEST_F(SplusBridge, CommandGoesThroughTheCommandAndStatusFiles) {
  std::string fileSeen;
  keepCommandFile(fileSeen);
  EXPECT_EQ(modSplus::callSCommand("x"), 0);
  // The bridge adds the semicolon and the line end to the command. The text travels in the file,
  // while the string executed names only the two files.
  EXPECT_EQ(fileSeen, "x;\r\n");
  const std::string call = "kbxCallCommand(\"" + temp("kbxSCommandFile.txt") + "\",\"" +
                           temp("kbxCommunicatFromKbxToS.txt") + "\");";
  auto at = std::find(splus->executed.begin(), splus->executed.end(), call);
  // The executed list holds the raw strings, including the lone semicolon sent after the call as a
  // flush; sent() leaves that flush out, which is why it shows a single entry below.
  ASSERT_NE(at, splus->executed.end());
  ASSERT_NE(at + 1, splus->executed.end());
  EXPECT_EQ(*(at + 1), ";");
  EXPECT_EQ(splus->sent(), std::vector<std::string>{call});
  EXPECT_TRUE(messages.empty());
}

// The result is 0 for success and 2 for failure. A status other than 0 fails, while a missing
// status file counts as success as long as S-PLUS is alive. If it died during the call the result
// is 2, even when status 0 had already been written.
TEST_F(SplusBridge, CommandAnswerByStatus) {
  struct Case {
    const char* name;
    std::optional<Reply> reply;
    bool statusFiles;
    int16_t expected;
  };
  const Case cases[] = {
      {"status 0", Reply("0"), true, 0},
      {"status 1", Reply("1"), true, 2},
      {"status text", Reply("Error"), true, 2},
      {"no status file", std::nullopt, false, 0},
      {"died without status", Reply::dying(false), true, 2},
      {"died after status 0", Reply::dying(true), true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two of the cases end the fake, so each case starts with a new one.
    splus = FakeSplus::install();
    splus->writeStatusFiles = c.statusFiles;
    splus->handler = [&](const std::string&, bool) { return c.reply; };
    EXPECT_EQ(modSplus::callSCommand("x"), c.expected);
  }
  // A status left by an earlier call never answers for the next one.
  splus = FakeSplus::install();
  splus->handler = [](const std::string&, bool) { return std::optional<Reply>(Reply("1")); };
  EXPECT_EQ(modSplus::callSCommand("x"), 2);
  // From here no status is written. Had the "1" of the call before still been read, the next
  // result would be 2 instead of 0.
  splus->writeStatusFiles = false;
  splus->handler = nullptr;
  EXPECT_EQ(modSplus::callSCommand("x"), 0);
}

// Without a registered S-PLUS the calls answer with their failure value and stay silent: no
// message is printed and no command file is left behind.
TEST_F(SplusBridge, WithoutSplusNothingIsSent) {
  auto gone = splus;
  FakeSplus::uninstall();
  EXPECT_EQ(modSplus::callSCommand("x"), 2);
  EXPECT_FALSE(modSplus::splusIsAlive());
  EXPECT_FALSE(modSplus::splusExecute("x"));
  EXPECT_FALSE(modSplus::executeWithFlush("x", "label"));
  EXPECT_FALSE(modSplus::sObjectExists("a"));
  EXPECT_EQ(modSplus::getSObjectType("a"), 0);
  // A name with a blank is type 4 when S-PLUS is there, but 0 here, so the connection is checked
  // before the name.
  EXPECT_EQ(modSplus::getSObjectType("a b"), 0);
  EXPECT_FALSE(modSplus::getSList(1));
  modSplus::removeSObject("a");
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(fs::exists(temp("kbxSCommandFile.txt")));
  EXPECT_TRUE(gone->executed.empty());

  // A registered S-PLUS that has died is dropped at the first call.
  splus = FakeSplus::install();
  // The dead fake is still registered at this point. The next call finds it dead, returns 2,
  // clears the registration and executes nothing.
  splus->die();
  EXPECT_EQ(modSplus::callSCommand("x"), 2);
  EXPECT_EQ(Module1::getSplusApp(), nullptr);
  EXPECT_TRUE(splus->executed.empty());
}

TEST_F(SplusBridge, ExecuteWithFlushSendsTheCommandThenAFlush) {
  EXPECT_TRUE(modSplus::executeWithFlush("plot(1)", "label"));
  ASSERT_GE(splus->executed.size(), 2u);
  EXPECT_EQ(splus->sent(), std::vector<std::string>{"plot(1)"});
  EXPECT_EQ(splus->executed.back(), ";");
}

// A function call differs from a command by a third file for the answer. The result is 0 with an
// answer, 2 when the status reports failure, and 3 when the status is good but no answer file was
// made.
TEST_F(SplusBridge, FunctionAnswers) {
  std::string fileSeen;
  splus->handler = [&](const std::string& text, bool function) -> std::optional<Reply> {
    fileSeen = readFile(temp("kbxSCommandFile.txt"));
    EXPECT_TRUE(function);
    if (text == "ok()") return Reply("0", "42");
    if (text == "bad()") return Reply("1");
    return Reply("0");  // no answer file
  };
  std::string answer;
  EXPECT_EQ(modSplus::callSFunction("ok()", answer), 0);
  EXPECT_EQ(answer, "42");
  // The expression goes into the file without the semicolon that a command gets: "ok()" here
  // against "x;" for a command.
  EXPECT_EQ(fileSeen, "ok()\r\n");
  // The answer file is removed once it has been read, so it cannot be taken for the answer of a
  // later call.
  EXPECT_FALSE(fs::exists(temp("kbxSCommandFileAns.txt")));
  EXPECT_NE(std::find(splus->executed.begin(), splus->executed.end(),
                      "kbxCallFunction(\"" + temp("kbxSCommandFile.txt") + "\",\"" + temp("kbxSCommandFileAns.txt") +
                          "\",\"" + temp("kbxCommunicatFromKbxToS.txt") + "\");"),
            splus->executed.end());
  EXPECT_TRUE(messages.empty());

  EXPECT_EQ(modSplus::callSFunction("none()", answer), 3);
  EXPECT_EQ(messages, std::vector<std::string>{"S-PLUSでの結果ファイルが作成されていません"});
  messages.clear();

  EXPECT_EQ(modSplus::callSFunction("bad()", answer), 2);
  EXPECT_EQ(messages, std::vector<std::string>{"S-PLUSへのコマンド転送が失敗した(bad())"});

  // An answer file left over from an earlier call is not this call's answer.
  writeFile(temp("kbxSCommandFileAns.txt"), "stale\r\n");
  messages.clear();
  // The leftover file would have given 0 and the answer "stale"; the 3 shows it was discarded
  // before the call.
  EXPECT_EQ(modSplus::callSFunction("none()", answer), 3);
}

TEST_F(SplusBridge, WarningCommandAndSource) {
  failOn("broken");
  // The return value is true although the command failed. The failure shows only in the message,
  // which carries the command and the position passed in.
  EXPECT_TRUE(modSplus::callSCommandWithWarning("broken()", "here"));
  EXPECT_EQ(messages, std::vector<std::string>{"警告：S-PLUS ExecuteString 中止されました。cmd=broken() ((  pos = here))"});
  messages.clear();
  EXPECT_TRUE(modSplus::callSCommandWithWarning("fine()", "here"));
  EXPECT_TRUE(messages.empty());

  std::string sourced;
  splus->handler = [&](const std::string& text, bool) -> std::optional<Reply> {
    std::smatch m;
    // The script is a temporary file that is deleted after the call, so its text has to be read
    // while the source command is being handled.
    if (std::regex_match(text, m, std::regex(R"re(^source\("([^"]*)"\);$)re"))) sourced = readFile(m[1]);
    return std::nullopt;
  };
  EXPECT_TRUE(modSplus::sourceSCommand("a <- 1\nb <- 2\n"));
  EXPECT_EQ(sourced, "a <- 1\nb <- 2\n");
  // A flush closes the sourcing: the semicolon given as the command plus the one the bridge adds.
  EXPECT_EQ(splus->commands.back(), ";;");
  // The script file is gone afterwards.
  for (const auto& entry : fs::directory_iterator(initGS::systemTemp))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

TEST_F(SplusBridge, ObjectQuestions) {
  // Frames are the objects the fake knows, by name, with their rows; types sets the type answer
  // for names that are not frames.
  splus->frames["d"] = {{"1", "x"}, {"2", "y"}};
  splus->types["f"] = "3";
  EXPECT_TRUE(modSplus::sObjectExists("d"));
  EXPECT_FALSE(modSplus::sObjectExists("e"));
  EXPECT_EQ(splus->commands.back(), "exists(\"e\");");

  EXPECT_EQ(modSplus::getSObjectType("d"), 1);
  EXPECT_EQ(modSplus::getSObjectType("f"), 3);
  EXPECT_EQ(splus->commands.front() , "exists(\"d\");");
  // The type comes back through a working object: the answer of the S function is assigned to it,
  // read from there, and the object is removed again, as the check on the frames below shows.
  EXPECT_NE(std::find(splus->commands.begin(), splus->commands.end(),
                      "qelTempTempVectorMYTP <- kbxWhatIsMyType(f,\"f\");"),
            splus->commands.end());
  EXPECT_FALSE(splus->frames.count("qelTempTempVectorMYTP"));

  // A name with a blank or "=" is type 4 and nothing reaches S-PLUS.
  splus->executed.clear();
  splus->commands.clear();
  EXPECT_EQ(modSplus::getSObjectType("a b"), 4);
  EXPECT_EQ(modSplus::getSObjectType("a=1"), 4);
  // Both names were answered on this side, so not even an exists question was sent.
  EXPECT_TRUE(splus->sent().empty());

  auto frame = modSplus::getDataFrameCore("d");
  ASSERT_TRUE(frame);
  EXPECT_EQ(*frame, (modSplus::SArray{{"1", "x"}, {"2", "y"}}));
  // An unknown object gives an empty optional and a warning that names it, not an empty array.
  EXPECT_FALSE(modSplus::getDataFrameCore("missing"));
  EXPECT_EQ(messages.back(), "警告：データを開けません（getDataFrameCore:missing）");
}

TEST_F(SplusBridge, RemovalSendsTwoCommands) {
  splus->frames["a"] = {{"1"}};
  modSplus::removeSObject("a");
  // Each removal is wrapped in its own exists test, so a missing object is no error in S-PLUS. The
  // companion object with the suffix .sobj goes together with the named one.
  EXPECT_EQ(splus->commands, (std::vector<std::string>{"if( exists(\"a\")) remove(\"a\");",
                                                       "if( exists(\"a.sobj\")) remove(\"a.sobj\");"}));
  EXPECT_FALSE(splus->frames.count("a"));
  EXPECT_TRUE(messages.empty());

  // The first command holds "a" but not "a.sobj", so it succeeds and only the second fails. One
  // failure of the two is enough for the message, which names the object without the suffix.
  failOn("a.sobj");
  modSplus::removeSObject("a");
  EXPECT_EQ(messages, std::vector<std::string>{"aの削除に失敗しました｡"});
}

TEST_F(SplusBridge, ObjectLists) {
  splus->frames["d"] = {{"7"}};
  // Argument 1 lists the data objects and 2 the functions. The rows are a name and a second column
  // passed on as text; for the frame d that column is "1".
  auto list = modSplus::getSList(1);
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, (modSplus::SArray{{"d", "1"}}));
  splus->functionList = modSplus::SArray{{"f", "1"}, {"g", "0"}};
  list = modSplus::getSList(2);
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, (modSplus::SArray{{"f", "1"}, {"g", "0"}}));
  EXPECT_NE(std::find(splus->commands.begin(), splus->commands.end(),
                      "qelTempTempVectorDataFunList <- kbxFunctionList();"),
            splus->commands.end());
  // The working object is removed again.
  EXPECT_FALSE(splus->frames.count("qelTempTempVectorDataFunList"));
  // A list S-PLUS could not make is Empty.
  failOn("kbxDataList");
  EXPECT_FALSE(modSplus::getSList(1));
}

TEST_F(SplusBridge, UserTextNeverBecomesSCode) {
  struct Case {
    const char* name;
    bool syntactic;
  };
  // Accepted are letters, digits and dots with a letter or a dot in front, except that a digit may
  // not follow a leading dot: ".hidden" passes, ".2a" does not. An underscore, a reserved word,
  // Japanese, a backquoted name and the empty name are refused.
  const Case names[] = {
      {"a", true},          {"qelNode12.arg1.sbj", true}, {".hidden", true}, {"x2", true},
      {"", false},          {"a;rm(x)", false},           {"2a", false},     {".2a", false},
      {"a_b", false},       {"a\"b", false},              {"`a`", false},    {"if", false},
      {"TRUE", false},      {"データ", false},            {"a\nb", false},   {"function", false},
  };
  for (const Case& c : names) EXPECT_EQ(modSplus::isSyntacticSName(c.name), c.syntactic) << c.name;

  // Quote and backslash get a backslash, line end and tab their letter escapes, and another
  // control character three octal digits, so byte 1 becomes \001. Japanese passes through
  // unchanged, as the next check shows.
  EXPECT_EQ(modSplus::sStringLiteral("a\"b\\c\nd\te\x01"), "\"a\\\"b\\\\c\\nd\\te\\001\"");
  EXPECT_EQ(modSplus::sStringLiteral("/tmp/データ.qdt"), "\"/tmp/データ.qdt\"");

  // A refused name fails the step with a message and sends nothing.
  EXPECT_FALSE(modSplus::readQdtToSObj(root + "/a.qdt", "a;rm(x)"));
  EXPECT_FALSE(modSplus::writeSObjToQdt("a;rm(x)", root + "/a.qdt"));
  EXPECT_FALSE(modSplus::sObjectExists("a;rm(x)"));
  modSplus::removeSObject("a;rm(x)");
  EXPECT_EQ(modSplus::getSObjectType("a;rm(x)"), 4);
  EXPECT_TRUE(splus->sent().empty());
  // Five calls, five messages: read, write, exists, remove and type each refuse the name once,
  // with the same wording.
  ASSERT_EQ(messages.size(), 5u);
  for (const auto& m : messages) EXPECT_EQ(m, "「a;rm(x)」は S-PLUS のオブジェクト名に使えません。");

  // Text that is not a name travels as an escaped literal.
  modSplus::captureSError("a\"); rm(x); cat(\"", false);
  // The quote after a is escaped, so the literal runs on to the closing quote that the bridge
  // writes itself, and rm(x) stays part of the printed text.
  EXPECT_NE(std::find(splus->commands.begin(), splus->commands.end(),
                      "cat(\"a\\\"); rm(x); cat(\\\" \\n\", attr(last.dump,\"message\")); sink();;"),
            splus->commands.end());
}

TEST_F(SplusBridge, ErrorCapture) {
  // With true the call arms the capture: it sets the error option and presets the dump's message
  // to OK, so that a later reading has something to print when no error occurred. With false it
  // reads the message back.
  modSplus::captureSError("BrushSpin", true);
  EXPECT_EQ(splus->commands, std::vector<std::string>{
                                 "options(error=parse(text=\"dump.calls()\")); attr(last.dump,\"message\") <- \"OK \\n\" ;;"});
  splus->commands.clear();
  // S-PLUS sinks the message into the capture file.
  splus->handler = [&](const std::string& text, bool) -> std::optional<Reply> {
    // The handler plays the part of sink here: when the command starting with cat( arrives, the
    // capture file gets the three lines S-PLUS would have left in it.
    if (text.rfind("cat(", 0) == 0) writeFile(temp("runKeika.rtf"), "BrushSpin \r\nNULL\r\nError: no data\r\n");
    return std::nullopt;
  };
  modSplus::captureSError("BrushSpin", false);
  EXPECT_EQ(splus->commands,
            (std::vector<std::string>{"sink(\"" + temp("runKeika.rtf") + "\",append=F);;",
                                      "cat(\"BrushSpin \\n\", attr(last.dump,\"message\")); sink();;", ";;"}));
  // The file is passed on line by line without its line ends. The line NULL is dropped, so three
  // lines give two messages, and the trailing blank of the first is kept.
  EXPECT_EQ(messages, (std::vector<std::string>{"BrushSpin ", "Error: no data"}));

  // Without S-PLUS nothing happens.
  FakeSplus::uninstall();
  messages.clear();
  modSplus::captureSError("BrushSpin", false);
  EXPECT_TRUE(messages.empty());
}

TEST_F(SplusBridge, GraphSheets) {
  EXPECT_TRUE(modSplus::clearGraphSheets());
  bool hasGraph = false;
  // Two answers are kept apart: the return value says whether the command ran, and hasGraph
  // whether there was a graph to save. With no graph the call still returns true.
  EXPECT_TRUE(modSplus::saveGraphSheet(root + "/g.sgr", hasGraph));
  EXPECT_TRUE(hasGraph);
  EXPECT_NE(std::find(splus->commands.begin(), splus->commands.end(),
                      "qelTempTempSGS <- kbxSaveGraphSheet(\"" + root + "/g.sgr\");"),
            splus->commands.end());
  EXPECT_FALSE(splus->frames.count("qelTempTempSGS"));
  splus->hasGraph = false;
  EXPECT_TRUE(modSplus::saveGraphSheet(root + "/g.sgr", hasGraph));
  EXPECT_FALSE(hasGraph);
  EXPECT_TRUE(boxes.shown().empty());

  // Both graph commands contain "kbx", so both fail. These failures go to message boxes, not to
  // the printed messages.
  failOn("kbx");
  EXPECT_FALSE(modSplus::clearGraphSheets());
  EXPECT_FALSE(modSplus::saveGraphSheet(root + "/g.sgr", hasGraph));
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"kbxClearGS Execution failed", "kbxSaveGraphSheet Execution failed"}));
}

TEST_F(SplusBridge, ObjectToDataSheetFile) {
  // Version 6 and later: S-PLUS writes a comma-separated file, the script
  // engine makes the .qdt file of it.
  splus->frames["d"] = {{"1", "2"}};
  std::string script, csv;
  bool engineAnswer = true;
  // Takes the place of the script engine. It records its three arguments joined by bars and reads
  // the comma-separated file during the call, because the bridge deletes that file afterwards.
  execution::runServices().runExprEvalOnText = [&](const std::string& text, const std::string& out,
                                                   const std::string& caption) {
    script = text + "|" + out + "|" + caption;
    std::smatch m;
    if (std::regex_search(text, m, std::regex(R"re(read_file\("([^"]*)")re"))) csv = readFile(m[1]);
    return engineAnswer;
  };
  EXPECT_TRUE(modSplus::writeSObjToQdt("d", root + "/d.qdt"));
  ASSERT_EQ(splus->sent().size(), 1u);
  std::smatch m;
  const std::string sent = splus->sent()[0];
  // The temporary name differs from call to call, so it is taken out of the command with the regex
  // and used to build the expected engine script.
  ASSERT_TRUE(std::regex_match(sent, m, std::regex(R"re(^kbxWriteBinDataSheetFromSplusVer6\(d,"([^"]*)"\);$)re")));
  const std::string tmp = m[1];
  EXPECT_EQ(fs::path(tmp).parent_path(), fs::path(initGS::systemTemp));
  // The engine script reads the temporary file together with a companion of the same name plus
  // .atr, writes the data sheet file and then sets a to 0. The output name a and the caption
  // follow the bars.
  EXPECT_EQ(script, "a=read_file(\"" + tmp + "\",\"" + tmp + ".atr\");dump_to_file(a,\"" + root +
                        "/d.qdt\");a=0;|a|Read S-Object");
  EXPECT_EQ(csv, "1,2\r\n");
  EXPECT_FALSE(fs::exists(tmp));

  engineAnswer = false;
  EXPECT_FALSE(modSplus::writeSObjToQdt("d", root + "/d.qdt"));
  // S-PLUS refusing the object never reaches the engine.
  script.clear();
  // The step for S-PLUS comes first, and its failure ends the transfer: the script variable,
  // emptied before, stays empty.
  EXPECT_FALSE(modSplus::writeSObjToQdt("missing", root + "/d.qdt"));
  EXPECT_TRUE(script.empty());

  // Earlier versions: the S library writes the file itself.
  Module1::splusMajorVersion = 5;
  // An unusual value, so that the 500 in the command can only come from this setting.
  Module1::maxWorkMemory = 500;
  splus->commands.clear();
  EXPECT_TRUE(modSplus::writeSObjToQdt("d", root + "/d.qdt"));
  EXPECT_EQ(splus->commands, std::vector<std::string>{"kbxWriteBinDataSheetFromSplus(\"" + root + "/d.qdt\",\"" +
                                                      root + "/Cmd/kbxDataSheet.dll\",\"" + root + "\",500,d);"});
  failOn("kbxWriteBin");
  EXPECT_FALSE(modSplus::writeSObjToQdt("d", root + "/d.qdt"));
}

// The node-run server's data store as far as the transfer uses it: a .qdt
// file is a handle, a handle is written as text.
class DataStore : public automation::Object {
 public:
  // The names of the methods called, in order, so that a test can see whether the handle was
  // released.
  std::vector<std::string> calls;
  std::string text = "\"x\",\"y\"\r\n1,a\r\n2,b\r\n";
  int32_t written = 0;
  automation::Variant invoke(std::string_view name, automation::CallKind, automation::Args& args) override {
    calls.emplace_back(name);
    // Reading answers with handle 7, or with 0 for a path containing "bad"; the bridge takes 0 as
    // a file that could not be read.
    if (name == "ds_read_from_binary_file")
      return automation::Variant(int32_t{args[0].toString().find("bad") == std::string::npos ? 7 : 0});
    if (name == "ds_write_to_text_file") {
      writeFile(args[1].toString(), text);
      // The status of the writing, where 0 is success. The file is written either way, so a test
      // that sets 1 shows that the status decides and not the presence of the file.
      return automation::Variant(written);
    }
    return automation::Variant(int32_t{0});
  }
};

// The way is data sheet file, handle in the data store, comma-separated temporary file, then
// read.table in S-PLUS. Errors in the first steps must end it before a command is sent.
TEST_F(SplusBridge, DataSheetFileToObject) {
  auto store = std::make_shared<DataStore>();
  modTransDataFormat::setDllRunNode(store);
  EXPECT_TRUE(modSplus::readQdtToSObj(root + "/d.qdt", "d"));
  // The first line of the text holds the column names and is no row of the object: three lines
  // give two rows.
  EXPECT_EQ(splus->frames["d"], (FakeSplus::Array{{"1", "a"}, {"2", "b"}}));
  ASSERT_EQ(splus->commands.size(), 1u);
  EXPECT_TRUE(std::regex_match(
      splus->commands[0],
      std::regex("^d <- read\\.table\\(\"" + initGS::systemTemp +
                 "/[^\"]+\",sep=\",\",header=T,as\\.is=T,row\\.names = NULL\\);;$")));
  // The handle belongs to the caller of the store, so the bridge has to give it back after writing
  // the text.
  EXPECT_NE(std::find(store->calls.begin(), store->calls.end(), "ds_delete_ds"), store->calls.end());

  // A file the data store cannot read, or a text it cannot write, sends nothing.
  splus->commands.clear();
  EXPECT_FALSE(modSplus::readQdtToSObj(root + "/bad.qdt", "d"));
  store->written = 1;
  EXPECT_FALSE(modSplus::readQdtToSObj(root + "/d.qdt", "d"));
  EXPECT_TRUE(splus->commands.empty());

  // Earlier versions: the S library reads the file itself.
  Module1::splusMajorVersion = 4;
  // Here the work memory is the last argument of the S function, after the user root.
  Module1::maxWorkMemory = 300;
  EXPECT_TRUE(modSplus::readQdtToSObj(root + "/d.qdt", "e"));
  EXPECT_EQ(splus->commands, std::vector<std::string>{"e <- kbxReadBinDataSheetToSplus(\"" + root + "/d.qdt\",\"" +
                                                      root + "/Cmd/kbxDataSheet.dll\",\"" + root + "\", 300);"});
  failOn("kbxReadBin");
  EXPECT_FALSE(modSplus::readQdtToSObj(root + "/d.qdt", "e"));
}

TEST_F(SplusBridge, NodeModelConversionsGoThroughTheBridge) {
  // Not installed: no S-PLUS for the node model.
  splus->frames["d"] = {{"1"}};
  // The fake S-PLUS is running, yet the node model reaches it only through hooks, which the two
  // install calls below fill in.
  EXPECT_FALSE(modTransDataFormat::readFileToSObj(root + "/d.csv", "d"));
  EXPECT_FALSE(NodeIOData().isSObjDataFrame("d"));
  EXPECT_TRUE(splus->sent().empty());

  execution::connection::install();
  execution::sObjects::install();
  auto store = std::make_shared<DataStore>();
  modTransDataFormat::setDllRunNode(store);
  EXPECT_TRUE(NodeIOData().isSObjDataFrame("d"));

  // A dump restores into the working object, then takes its name.
  splus->commands.clear();
  EXPECT_TRUE(modTransDataFormat::readFileToSObj(root + "/d.sdd", "s"));
  // The working object is removed before the restore, so the final assignment cannot pick up the
  // contents of an earlier dump.
  EXPECT_EQ(splus->commands,
            (std::vector<std::string>{"if( exists(\"kbxSystemSDDObject\")) remove(\"kbxSystemSDDObject\");",
                                      "if( exists(\"kbxSystemSDDObject.sobj\")) remove(\"kbxSystemSDDObject.sobj\");",
                                      "data.restore(\"" + root + "/d.sdd\");", "s<- kbxSystemSDDObject;"}));
  // The extension test is exact: ".SDD" is a text table.
  EXPECT_TRUE(modTransDataFormat::readFileToSObj(root + "/d.SDD", "t"));
  EXPECT_EQ(splus->commands.back(),
            "t<- read.table(\"" + root + "/d.SDD\", sep=\",\", row.names=NULL,as.is=T,header=T);");
  EXPECT_TRUE(modTransDataFormat::writeSObjToTextFile("t", root + "/t.csv"));
  EXPECT_EQ(splus->commands.back(), "write.table(t,\"" + root + "/t.csv\", dimnames=\"colnames\", sep=\",\");");
  failOn("data.restore");
  splus->commands.clear();
  EXPECT_FALSE(modTransDataFormat::readFileToSObj(root + "/d.sdd", "s"));
  // The restore is the last command: after its failure the working object is not assigned to s.
  EXPECT_EQ(splus->commands.back(), "data.restore(\"" + root + "/d.sdd\");");

  // A .qdt result reaches S-PLUS through the data store.
  splus->handler = nullptr;
  EXPECT_TRUE(modTransDataFormat::writeQdtFileToSObj(root + "/d.qdt", "q", nullptr));
  EXPECT_EQ(splus->frames["q"], (FakeSplus::Array{{"1", "a"}, {"2", "b"}}));

  // A name that is not an S name never reaches S-PLUS.
  splus->executed.clear();
  messages.clear();
  EXPECT_FALSE(modTransDataFormat::readFileToSObj(root + "/d.csv", "a;rm(x)"));
  EXPECT_FALSE(modTransDataFormat::writeSObjToTextFile("a;rm(x)", root + "/t.csv"));
  EXPECT_FALSE(modTransDataFormat::writeQdtFileToSObj(root + "/d.qdt", "a;rm(x)", nullptr));
  EXPECT_EQ(modTransDataFormat::getSObjectType("a;rm(x)"), 4);
  EXPECT_TRUE(splus->sent().empty());
  // One message for each of the four refused calls, the type question included.
  EXPECT_EQ(messages.size(), 4u);

  // A graph file is never an S object.
  EXPECT_FALSE(modTransDataFormat::readFileToSObj(root + "/g.sgr", "g"));
  EXPECT_EQ(messages.back(), "sgr.　ファイルを S-PLUS オブジェクトへ変換できません");
}

// A file in a folder whose name holds a backslash reaches S-PLUS as
// written; a stored Windows-form path of no folder here reads with slashes.
TEST_F(SplusBridge, FilePathsReachSAsWritten) {
  execution::connection::install();
  execution::sObjects::install();
  modTransDataFormat::setDllRunNode(std::make_shared<DataStore>());
  const std::string folder = root + "/back\\slash";
  fs::create_directories(folder);
  // The first path lies in an existing folder and keeps its backslash; the second has no such
  // folder here, so its backslashes turn into slashes. The expected command is built with the
  // literal function because a kept backslash is doubled inside S quotes.
  const struct {
    std::string given, seen;
  } cases[] = {{folder + "/d.sdd", folder + "/d.sdd"}, {"C:\\gone\\d.sdd", "C:/gone/d.sdd"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_TRUE(modTransDataFormat::readFileToSObj(c.given, "s"));
    // The last command is the assignment to s, so the restore is the one before it.
    EXPECT_EQ(splus->commands.at(splus->commands.size() - 2),
              "data.restore(" + modSplus::sStringLiteral(c.seen) + ");");
  }
  EXPECT_TRUE(modTransDataFormat::writeSObjToTextFile("t", folder + "/t.csv"));
  EXPECT_EQ(splus->commands.back(),
            "write.table(t," + modSplus::sStringLiteral(folder + "/t.csv") + ", dimnames=\"colnames\", sep=\",\");");

  // The protocol's own files in a temp folder whose name holds a backslash.
  initGS::systemTemp = folder + "/temp";
  fs::create_directories(initGS::systemTemp);
  std::string fileSeen;
  keepCommandFile(fileSeen);
  EXPECT_EQ(modSplus::callSCommand("x"), 0);
  EXPECT_EQ(fileSeen, "x;\r\n");
  EXPECT_EQ(splus->sent().back(), "kbxCallCommand(" + modSplus::sStringLiteral(temp("kbxSCommandFile.txt")) + "," +
                                      modSplus::sStringLiteral(temp("kbxCommunicatFromKbxToS.txt")) + ");");
}

TEST_F(SplusBridge, HomeFolderThroughTheClipboard) {
  splus->home = "/opt/splus";
  // The marker put in front of the folder tells this answer from other clipboard text; it is cut
  // off before the path is returned.
  EXPECT_EQ(modSplus::getSplusHomeDir(), std::optional<std::string>("/opt/splus"));
  EXPECT_EQ(splus->sent(), std::vector<std::string>{
                               "write.to.clipboard(text=paste(\"kobixstudio-splus:\",getenv(\"HOME\"),sep=\"\"));;"});

  // Ten tries without the marker give up with a message.
  splus->home.clear();
  // Text without the marker must not be taken for a home folder, so each try fails and the command
  // is sent again.
  platform::setClipboardText("something else");
  splus->executed.clear();
  EXPECT_FALSE(modSplus::getSplusHomeDir());
  EXPECT_EQ(splus->sent().size(), 10u);
  EXPECT_EQ(messages, std::vector<std::string>{"Error in get S-PLUS HOME directory"});
}

TEST_F(SplusBridge, Backquotes) {
  // Only the backquotes go; the blank and the dollar sign between the parts stay.
  EXPECT_EQ(modSplus::stripBackquotes("`a b`$`c`"), "a b$c");
  EXPECT_EQ(modSplus::stripBackquotes("plain"), "plain");
  const std::string file = root + "/s.txt";
  writeFile(file, "x <- `my var`\r\ny\r\n");
  // The file is rewritten in place, and its line ends are kept.
  modSplus::stripBackquotesInFile(file);
  EXPECT_EQ(readFile(file), "x <- my var\r\ny\r\n");
}

}  // namespace
