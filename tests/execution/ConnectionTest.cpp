// The workbench's node-run server: one object however often it connects,
// configured in order, released with its temp files; placeholders resolved
// to the project folder; the grouping statistics calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "RunFixture.h"
#include "execution/NodeRunConnection.h"
#include "execution/modForDLL.h"
#include "model/DataFormatLink.h"
#include "model/NodeIOData.h"
#include "framework/ServerObjects.h"
#include "framework/modDLL.h"
#include "platform/MsgBox.h"
#include "platform/automation/Automation.h"
#include "system/ClientPackage.h"
#include "system/Module1Outside.h"
#include "system/Module1Util.h"
#include "system/StartUpState.h"
#include "system/SysParameters.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;
using namespace execution;

namespace {

// Records every member used on it, in order ("put name=value", "call name
// arg,arg").
class RecordingServer : public automation::Object {
 public:
  // Counter and log are static because the objects are made by a registered factory, out of the
  // test's hands. They outlive the objects, so SetUp has to reset them.
  static inline int created = 0;
  static inline std::vector<std::string> log;
  // Kept so that a later read returns what was written. The connection reads the share file's name
  // back right after setting it.
  std::string shareFile;

  RecordingServer() { ++created; }
  automation::Variant invoke(std::string_view name, automation::CallKind kind, automation::Args& args) override {
    // The kind becomes the first word of the line, which lets logged() pick out the property
    // writes alone with the prefix "put ".
    std::string line = (kind == automation::CallKind::PropertyPut ? "put " : kind == automation::CallKind::PropertyGet ? "get " : "call ");
    line += name;
    for (size_t i = 0; i < args.size(); ++i) {
      // The first argument follows "=" for a property write and a space otherwise, and further
      // ones follow a comma, as in "call set_process_envirs ROOTDIR,<root>".
      line += i == 0 ? (kind == automation::CallKind::PropertyPut ? "=" : " ") : ",";
      // An argument that holds an object has no text form and throws. Noting a marker keeps the
      // line in the log, as for homeMessageBox1.
      try {
        line += args[i].toString();
      } catch (...) {
        line += "<object>";
      }
    }
    // Named arguments come after the positional ones with their names, which gives "startServer 0
    // debugMode=False".
    for (const auto& named : args.named) line += " " + named.name + "=" + named.value.toString();
    log.push_back(line);
    if (name == "dllShareFile1" && kind == automation::CallKind::PropertyPut) shareFile = args[0].toString();
    if (name == "dllShareFile1" && kind == automation::CallKind::PropertyGet) return automation::Variant(shareFile);
    // Everything else is answered with the number 0, which the connection code accepts from its
    // set-up calls.
    return automation::Variant(int32_t{0});
  }
};

// The client of the client/server package: enters the server or not.
class TestClientPackage : public shell::ClientPackage {
 public:
  // Refusing is the default, so a test has to admit the client explicitly.
  bool admits = false;
  std::vector<std::string> entries;
  std::string toServerPath(const std::string& p) override { return "srv:" + p; }
  std::vector<std::string> makeServerDirImage(const std::string&, const std::string&) override { return {}; }
  bool serverFileExists(const std::string&) override { return false; }
  void serverRemoveFile(const std::string&) override {}
  bool getFileFromServer(const std::string&, const std::string&) override { return false; }
  std::string getServerVersion() override { return ""; }
  // The root folder, the client folder and the client name are fixed, distinct texts, so the log
  // shows which one went into which property.
  std::string serverRootDir() override { return "/srv"; }
  std::string serverClientDir() override { return "/srv/client7"; }
  std::string clientName() override { return "client7"; }
  bool enterServer(const std::string& name, int32_t memory) override {
    // The attempt is noted before the answer is given, so refused entries are counted too.
    entries.push_back(name + "," + std::to_string(memory));
    return admits;
  }
};

}  // namespace

class ConnectionTest : public RunFixture {
 protected:
  void SetUp() override {
    // The base class goes first, because the root folder used for the paths below is set there.
    RunFixture::SetUp();
    RecordingServer::created = 0;
    RecordingServer::log.clear();
    // With this registration, connecting creates a recorder under the run server's class name, and
    // no real server process is started.
    automation::registerClass(Module1::dllRunNodeProgId(), [] { return std::make_shared<RecordingServer>(); });
    initGS::systemUserRoot = root;
    initGS::systemCmd = root + "/Cmd";
    initGS::systemIcon = root + "/Icon";
    // A recognisable value that must turn up in the log as max_work_memory_size1.
    Module1::maxWorkMemory = 500;
  }
  void TearDown() override {
    // The script work folder is kept by the connection code beyond a single test, so it is cleared
    // here to keep it out of the next one.
    connection::setScriptWorkPath("");
    RunFixture::TearDown();
  }
  std::vector<std::string> logged(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const auto& l : RecordingServer::log)
      if (l.rfind(prefix, 0) == 0) lines.push_back(l);
    return lines;
  }
};

TEST_F(ConnectionTest, ConnectingTwiceMakesOneServerAndSetsTheWorkFolderEachTime) {
  // Set before connecting, because the folder is handed to the server during the connect call.
  connection::setScriptWorkPath(work);
  ASSERT_TRUE(connection::connectDllRunNode());
  auto first = modDLL::dllRunNode;
  // The second connect finds the server in place and must pass on the work folder without
  // repeating the set-up.
  ASSERT_TRUE(connection::connectDllRunNode());
  modTransDataFormat::connectDllRunNode();  // the model's conversions share it
  EXPECT_EQ(RecordingServer::created, 1);
  EXPECT_EQ(modDLL::dllRunNode, first);
  EXPECT_EQ(modTransDataFormat::dllRunNode(), first);
  const std::string temp = initGS::systemTemp;
  // The lines up to ROOTDIR_CMD appear once although three connects were made, and the work folder
  // line appears three times, once for each. The order counts as well: the properties are written
  // before start_ds_process and startServer, so the server knows its folders when it starts.
  const std::vector<std::string> expected = {
      "call set_process_title " + Module1::nodeRunServerTitle,
      "put systemCmd1=" + root + "/Cmd",
      "put systemIcon1=" + root + "/Icon",
      "put systemTemp1=" + temp,
      "put max_work_memory_size1=500",
      "put systemRoot1=" + root,
      "put homeMessageBox1=<object>",
      "put dllShareFile1=" + temp + "/kbxDllShareFile",
      "get dllShareFile1",
      "put isCalledByKBX=True",
      "call start_ds_process",
      "call startServer 0 debugMode=False",
      "call set_process_envirs ROOTDIR," + root,
      "call set_process_envirs ROOTDIR_CMD," + root + "/Cmd",
      "call set_process_envirs KBX_THE_WORK_DIR," + work,
      "call set_process_envirs KBX_THE_WORK_DIR," + work,
      "call set_process_envirs KBX_THE_WORK_DIR," + work,
  };
  EXPECT_EQ(RecordingServer::log, expected);
  // The recorder writes no files, so this one was made by the connection code itself.
  EXPECT_TRUE(fs::exists(temp + "/kbxDllShareFile"));
}

// The work folder scripts see is the project's folder as written, whatever
// its name holds; a stored Windows-form path of no folder here reads with
// slashes.
TEST_F(ConnectionTest, TheScriptWorkFolderKeepsItsNameAsWritten) {
  // A backslash is an ordinary character in a file name here. The folder is really created, as its
  // existence is what sets it apart from a stored Windows path.
  const std::string backslash = root + "/back\\slash";
  fs::create_directories(backslash);
  const struct {
    // An existing folder is kept letter by letter. C:\gone\work names no folder here, so it is
    // read as a Windows path and becomes C:/gone/work.
    std::string given, seen;
  } cases[] = {{backslash, backslash}, {work, work}, {"C:\\gone\\work", "C:/gone/work"}};
  // Connecting once beforehand gets the set-up calls out of the way, so the rounds below deal with
  // the work folder alone.
  ASSERT_TRUE(connection::connectDllRunNode());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    connection::setScriptWorkPath(c.given);
    EXPECT_EQ(connection::scriptWorkPath(), c.seen);
    // Clearing the log leaves just the line of the connect that follows, and the comparison would
    // notice a second one.
    RecordingServer::log.clear();
    ASSERT_TRUE(connection::connectDllRunNode());
    EXPECT_EQ(logged("call set_process_envirs KBX_THE_WORK_DIR"),
              std::vector<std::string>{"call set_process_envirs KBX_THE_WORK_DIR," + c.seen});
  }
}

// A server whose making fails is no connection: the caller refuses the run
// instead of starting it on nothing.
TEST_F(ConnectionTest, AServerWhoseMakingFailsIsNoConnection) {
  // Takes the place of the factory registered in SetUp, so that the failure happens while the
  // object is being made.
  automation::registerClass(Module1::dllRunNodeProgId(),
                            []() -> automation::ObjectPtr { throw std::runtime_error("cannot start"); });
  EXPECT_FALSE(connection::connectDllRunNode());
  // The shared pointer must stay empty after the failure, or a later connect would take it for a
  // working server.
  EXPECT_FALSE(modDLL::dllRunNode);
}

TEST_F(ConnectionTest, DisconnectWithoutServerStillEmptiesTheTempFiles) {
  const std::string temp = initGS::systemTemp;
  // The inner folder is there to show how far the clean-up goes: files directly in ds are removed,
  // folders are not.
  fs::create_directories(temp + "/ds/keep");
  for (const char* f : {"/ds/a.tmp", "/ds/b", "/runDllResult.txt", "/qelRunExeStatusFile.txt", "/qelRuNExeStopFile.txt",
                        "/other.txt"})
    writeFile(temp + f, "x");
  // The clean-up must not depend on a live server, so the test first makes sure that there is
  // none.
  ASSERT_EQ(modDLL::dllRunNode, nullptr);
  connection::disconnectDllRunNode();
  for (const char* f : {"/ds/a.tmp", "/ds/b", "/runDllResult.txt", "/qelRunExeStatusFile.txt", "/qelRuNExeStopFile.txt"})
    EXPECT_FALSE(fs::exists(temp + f)) << f;
  // Outside ds the clean-up goes by file names, so a file it does not know stays.
  EXPECT_TRUE(fs::exists(temp + "/other.txt"));
  EXPECT_TRUE(fs::is_directory(temp + "/ds/keep"));
  // Disconnecting must not create a server merely to release it.
  EXPECT_EQ(RecordingServer::created, 0);
}

TEST_F(ConnectionTest, DisconnectReleasesTheServerAndTheProgressWindowUsesTheSameRoutines) {
  modDLL::connect();  // as the progress window connects
  ASSERT_NE(modDLL::dllRunNode, nullptr);
  EXPECT_EQ(RecordingServer::created, 1);
  // Connected through one module and released through another: both work on the same shared
  // object, so it is gone for each of them.
  modTransDataFormat::disconnectDllRunNode();
  EXPECT_EQ(modDLL::dllRunNode, nullptr);
  // The server is told to disconnect before the pointer is dropped, and it receives nothing after
  // that.
  EXPECT_EQ(RecordingServer::log.back(), "call disconnect");
}

TEST_F(ConnectionTest, EmptyPlaceholdersResolveToTheProjectFolder) {
  fs::create_directories(work + "/sub");
  // Zero length is what marks a placeholder, so full.qdt with its content serves as the
  // counterexample.
  writeFile(work + "/x.qdt", "");
  writeFile(work + "/sub/x.qdt", "");
  writeFile(work + "/full.qdt", "sheet");
  EXPECT_EQ(connection::resolveDataFilePath(work + "/x.qdt", &flow), project + "/x.qdt");
  // The part of the path below the work folder is kept, sub-folder included: <work>/sub/x.qdt
  // becomes <project>/sub/x.qdt.
  EXPECT_EQ(connection::resolveDataFilePath(work + "/sub/x.qdt", &flow), project + "/sub/x.qdt");
  EXPECT_EQ(connection::resolveDataFilePath(work + "/full.qdt", &flow), work + "/full.qdt");
  // A missing file is not an empty one. Its path is returned as given, so the caller reports the
  // name it asked for.
  EXPECT_EQ(connection::resolveDataFilePath(work + "/missing.qdt", &flow), work + "/missing.qdt");
  // A saved table cut to nothing in the project folder stands for no other
  // file: it is named as it is, never as a path joined twice.
  writeFile(project + "/cut.qdt", "");
  EXPECT_EQ(connection::resolveDataFilePath(project + "/cut.qdt", &flow), project + "/cut.qdt");
  // The model's conversions resolve through the same routine.
  EXPECT_EQ(modTransDataFormat::resolveDataFilePath(work + "/x.qdt", &flow), project + "/x.qdt");
}

TEST_F(ConnectionTest, EmptyPlaceholderAboveTheWorkFolderOfAModuleGoesToTheModulesProject) {
  TestFlow outer;
  outer.prjPath = root + "/outer.pr0";
  qelNode* module = make(58, "M");
  // Links the inner flow to the outer one through the module node: the flow knows its module, and
  // the module knows the project that contains it.
  module->setPrjFlow(&outer);
  flow.moduleNode = module;
  writeFile(root + "/up.qdt", "");
  // The file lies above the inner work folder, so it cannot belong to the inner project, and the
  // outer project's folder is used instead.
  EXPECT_EQ(connection::resolveDataFilePath(root + "/up.qdt", &flow), root + "/outer.pr0/up.qdt");
  EXPECT_EQ(connection::findRootPrjFlow(&flow), &outer);
  // The outer flow ends with this test body while the inner one belongs to the fixture, so the
  // link is cut before it would point to something gone.
  flow.moduleNode = nullptr;
}

TEST_F(ConnectionTest, TextWithSeparatorNeedsTheScriptEngine) {
  // This routine answers with a message instead of true or false; without a script engine it says
  // that the target file cannot be written.
  EXPECT_EQ(connection::writeQdtToTextByScript(work + "/a.qdt", work + "/a.csv", ",", "3", true, true),
            work + "/a.csvに書き込めません");
  // The failure is also left in the result file in the temp folder, where code that reads run
  // results from that file will find it.
  EXPECT_EQ(readFile(initGS::systemTemp + "/runDllResult.txt"), "BinaryToText,9991\r\n");

  // A connected script service takes the text.
  std::string script;
  // Joins the three texts into one, so a single comparison covers the script, the name of its
  // output variable and the caption.
  runServices().runExprEvalOnText = [&](const std::string& text, const std::string& out, const std::string& caption) {
    script = text + "|" + out + "|" + caption;
    return true;
  };
  // The last two arguments become DQ and Header in the script. Both are false here and give No;
  // the engine test further down covers Yes.
  EXPECT_TRUE(modTransDataFormat::writeQdtFileToTextFile("/d/a.qdt", "/d/a.csv", "3", &flow, ",", false, false));
  EXPECT_EQ(script,
            "a=read_binary(\"/d/a.qdt\");\r\n"
            "dump_to_file(a,\"/d/a.csv\",{ \",\",\"3\",\"DQ=No\",\"Header=No\" });\r\n|a|BinaryToText");
}

TEST_F(ConnectionTest, GroupingStatisticsCalls) {
  // The sevens are marks: where they are still found after a call, nothing was written.
  std::vector<double> doubles{7, 7};
  std::vector<int32_t> integers{7}, counts{7, 7};
  // No progress window: the call fails and the outputs stay.
  EXPECT_FALSE(modForDLL::callNumberInfo(5, 2, doubles, integers, 2, counts));
  EXPECT_EQ(counts, (std::vector<int32_t>{7, 7}));

  DllCallRec seen;
  int32_t answer = 0;
  runServices().runDll = [&](DllCallRec& rec, const std::string&) {
    // Copied before the results are written, since inputs and outputs share the same arrays. Slot
    // 0 carries the 5 in and the error code out.
    seen = rec;
    rec.lngArgs[0] = answer;
    rec.lngArgs[3] = 40;
    rec.lngArgs[4] = 11;
    rec.lngArgs[5] = 12;
    rec.dblArgs[0] = 1.5;
    rec.dblArgs[1] = 2.5;
    return true;
  };
  answer = 1;  // the library reports an error
  // A library error must leave the caller's vectors alone, although the record already holds
  // results at that moment.
  EXPECT_FALSE(modForDLL::callNumberInfo(5, 2, doubles, integers, 2, counts));
  EXPECT_EQ(counts, (std::vector<int32_t>{7, 7}));
  EXPECT_EQ(seen.funName, "numberInfo");
  EXPECT_EQ(seen.dllPath, root + "/Cmd/BinInfo.dll");
  // The array is longer than the four inputs compared below, because the results come back in the
  // slots from 3 on.
  EXPECT_EQ(seen.lngLen, 7);
  EXPECT_EQ((std::vector<int32_t>(seen.lngArgs.begin(), seen.lngArgs.begin() + 4)), (std::vector<int32_t>{5, 2, 2, 0}));

  answer = 0;
  EXPECT_TRUE(modForDLL::callNumberInfo(5, 2, doubles, integers, 2, counts));
  // The doubles come from slots 0 and 1 of the record, the integer from slot 3 (40) and the counts
  // from slots 4 and 5 (11 and 12).
  EXPECT_EQ(doubles, (std::vector<double>{1.5, 2.5}));
  EXPECT_EQ(integers[0], 40);
  EXPECT_EQ(counts, (std::vector<int32_t>{11, 12}));

  // Left empty on purpose: the routine has to size the vector itself before it fills it.
  std::vector<int32_t> rangeCounts;
  EXPECT_TRUE(modForDLL::callCounterInfo(5, 2, 2, {0, 1, 1, 2}, rangeCounts));
  EXPECT_EQ(seen.dblLen, 11);
  EXPECT_EQ(seen.lngLen, 12);
  // The bounds travel in the same slots that later receive 1.5 and 2.5. They can be seen here
  // because the copy was taken first.
  EXPECT_EQ((std::vector<double>(seen.dblArgs.begin(), seen.dblArgs.begin() + 4)), (std::vector<double>{0, 1, 1, 2}));
  EXPECT_EQ(rangeCounts, (std::vector<int32_t>{11, 12}));

  std::vector<double> bounds;
  EXPECT_TRUE(modForDLL::callEqualBlockInfo(5, 2, 3, bounds));
  // Two bounds come back for the 3 passed in, so the size of the result is one less than that
  // argument.
  EXPECT_EQ(bounds, (std::vector<double>{1.5, 2.5}));
}

TEST_F(ConnectionTest, ServerEntryOfTheClientPackage) {
  std::string host, address;
  if (!Module1::getLocalIPAddress(host, address)) GTEST_SKIP() << "this machine's address is unknown";
  // Registered by address and living on this test's stack, so the registration has to be withdrawn
  // before the test ends.
  TestClientPackage client;
  shell::setClientPackage(&client);
  platform::ScriptedMsgBox boxes;
  auto proxy = std::make_shared<RecordingServer>();

  // Refused: the message box, and the caller refuses the run (the workbench
  // goes on).
  EXPECT_FALSE(connection::enterClientServer(proxy));
  // A refusal is final: the entry is tried once and not repeated.
  ASSERT_EQ(client.entries.size(), 1u);
  // The address depends on the machine, so just the fixed beginning of the name is compared.
  EXPECT_EQ(client.entries[0].rfind("IP.", 0), 0u);
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"接続が拒否されました(サーバーを立ち上がっていませんか，Client数オーバー）．"}));
  // The identity is written to the server object even though the entry was refused, so the
  // presence of these properties does not show that the client was admitted.
  const std::vector<std::string> identity = logged("put ");
  ASSERT_EQ(identity.size(), 5u);
  // The process id changes from run to run, which is why this line is checked by its start and the
  // other four in full.
  EXPECT_EQ(identity[0].rfind("put myProcId1=", 0), 0u);
  EXPECT_EQ(std::vector<std::string>(identity.begin() + 1, identity.end()),
            (std::vector<std::string>{"put myClientName1=client7", "put srvRootDir1=/srv",
                                      "put srvClientDir1=/srv/client7", "put systemRoot1=" + root}));

  client.admits = true;
  // Drops the box of the refused attempt, so the check after the second one sees new boxes alone.
  boxes.clear();
  EXPECT_TRUE(connection::enterClientServer(proxy));
  EXPECT_TRUE(boxes.texts().empty());
  // The package object is about to go out of scope, and later tests expect no client package.
  shell::setClientPackage(nullptr);
}

// The number of decimals goes into the precision and the exponent setting picks the letter: 3
// decimals give %.3f, or %.3e with the exponent form on.
TEST_F(ConnectionTest, NumberPrintFormatFollowsTheSettings) {
  Module1::numberDecimals = 3;
  Module1::numberFormatExponent = 0;
  EXPECT_EQ(Module1::numberPrintFormat(), "%.3f");
  Module1::numberFormatExponent = 1;
  EXPECT_EQ(Module1::numberPrintFormat(), "%.3e");
  // These settings are global, so they are put back to 0 for the tests that follow.
  Module1::numberFormatExponent = 0;
  Module1::numberDecimals = 0;
}

TEST_F(ConnectionTest, ScriptTextRunsThroughTheEngineLibrary) {
  DllCallRec seen;
  std::string scriptText, seenCaption;
  int16_t flag = 0;
  runServices().runDll = [&](DllCallRec& rec, const std::string& caption) {
    seen = rec;
    seenCaption = caption;
    // The script has to be read during the call, since its file is removed once the conversion is
    // done.
    scriptText = readFile(rec.strArg1);
    // A value other than 0 in this slot tells the caller that the engine failed; the true returned
    // below merely says that the library could be called.
    rec.intArgs[0] = flag;
    // On failure the engine leaves its message in a file named like the script with .ans added.
    if (flag != 0) writeFile(rec.strArg1 + ".ans", "3行目: 関数 read_binary がありません\r\nmore\r\n");
    return true;
  };
  EXPECT_TRUE(modTransDataFormat::writeQdtFileToTextFile("/d/a.qdt", "/d/a.csv", "4", &flow, "\t", true, true));
  EXPECT_EQ(seen.funName, "exprEval");
  EXPECT_EQ(seen.dllPath, root + "/Cmd/Norvex.so");
  EXPECT_EQ(seen.strArg2, "a");
  EXPECT_EQ(seenCaption, "BinaryToText");
  EXPECT_EQ((std::vector<int32_t>(seen.lngArgs.begin(), seen.lngArgs.begin() + 2)), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(scriptText,
            "a=read_binary(\"/d/a.qdt\");\r\n"
            "dump_to_file(a,\"/d/a.csv\",{ \"\t\",\"4\",\"DQ=Yes\",\"Header=Yes\" });\r\n");
  EXPECT_FALSE(fs::exists(seen.strArg1));  // the script file is removed

  // The engine function reads this by reference, so the next conversion fails.
  flag = 1;
  messages.clear();
  EXPECT_FALSE(modTransDataFormat::writeQdtFileToTextFile("/d/a.qdt", "/d/a.csv", "4", &flow, ",", true, true));
  // The line of the workbench's own script is left out.
  EXPECT_EQ(messages, (std::vector<std::string>{"関数 read_binary がありません"}));
}

TEST_F(ConnectionTest, ForcedTextReadRunsItsScriptFileAndKeepsTheOutputSheet) {
  DllCallRec seen;
  std::string scriptText, seenCaption;
  int16_t flag = 0;
  runServices().runDll = [&](DllCallRec& rec, const std::string& caption) {
    seen = rec;
    seenCaption = caption;
    scriptText = readFile(rec.strArg1);
    rec.intArgs[0] = flag;
    // On success slot 0 returns the pointer to the sheet, here 77; after a failure it is 0, which
    // the caller passes on as "no sheet".
    rec.lngArgs[0] = flag == 0 ? 77 : 0;
    if (flag != 0) writeFile(rec.strArg1 + ".ans", "1行目: ファイルがありません\r\n");
    return true;
  };
  NodeIOData result;
  result.setTxtPathName("/d/table.csv");
  EXPECT_EQ(result.getDataAsDataSheetPointerForce(&flow), 77);
  EXPECT_EQ(seen.funName, "exprEval");
  EXPECT_EQ(seen.lngLen, 2);
  // Both slots are inputs at this point; the pointer is written to slot 0 after the copy was
  // taken.
  EXPECT_EQ((std::vector<int32_t>(seen.lngArgs.begin(), seen.lngArgs.begin() + 2)), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(seen.strArg2, "a");
  EXPECT_EQ(seenCaption, "forceTransform");
  EXPECT_EQ(scriptText, "a=read_file(\"/d/table.csv\");\r\n");
  EXPECT_TRUE(fs::exists(seen.strArg1)) << "the script file stays after a successful run";

  // A failed run reports the engine's line and removes its files.
  flag = 1;
  messages.clear();
  NodeIOData failing;
  failing.setTxtPathName("/d/missing.csv");
  EXPECT_EQ(failing.getDataAsDataSheetPointerForce(&flow), 0);
  // Here the line number stays in the message, unlike in the text conversion above.
  EXPECT_EQ(messages, (std::vector<std::string>{"1行目: ファイルがありません"}));
  // The record now describes the failing run, so this looks at the script of that run and not at
  // the one kept above.
  EXPECT_FALSE(fs::exists(seen.strArg1));
  EXPECT_FALSE(fs::exists(seen.strArg1 + ".ans"));

  // A quote in the path stands doubled in the script text, statements after
  // it stay inside the text.
  flag = 0;
  seen = DllCallRec{};
  NodeIOData quoted;
  quoted.setTxtPathName("/d/a\");dump_to_file(a,\"x.csv");
  EXPECT_EQ(quoted.getDataAsDataSheetPointerForce(&flow), 77);
  // The quote after /d/a is doubled, so the engine reads it as a character of the file name. Left
  // single, it would end the text there and dump_to_file would run as a statement of its own.
  EXPECT_EQ(scriptText, "a=read_file(\"/d/a\"\");dump_to_file(a,\"\"x.csv\");\r\n");

  // A path with a line end, which no script text holds, is not read: no
  // script runs.
  seen = DllCallRec{};
  messages.clear();
  NodeIOData lineEnd;
  lineEnd.setTxtPathName("/d/a\nb.csv");
  EXPECT_EQ(lineEnd.getDataAsDataSheetPointerForce(&flow), 0);
  // An empty name shows that the library was not called at all; the refusal comes before a script
  // is run, and the user gets a message with the path.
  EXPECT_TRUE(seen.funName.empty());
  EXPECT_EQ(messages, (std::vector<std::string>{"ファイル名に使えない文字(改行)が含まれています: /d/a\nb.csv"}));
}
