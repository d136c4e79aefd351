// The flow window's commands through a node's outside object, offscreen with
// recording objects: new input and output names (also the property command
// of a spreadsheet-link node), the items of the object's own menu, the run
// button of a spreadsheet-link node after its batch program; and a result
// shared on the server of the client/server package, with a recording SOAP
// client over a local folder.
#include <QDialog>
#include <QInputDialog>
#include <filesystem>

#include "FlowWindowTest.h"
#include "execution/NodeRunConnection.h"
#include "execution/modClient.h"
#include "flow/FlowCommands.h"
#include "flow/IconNodeHooks.h"
#include "flow/PrjFlowAddOnResultCommands.h"
#include "model/NodeIOData.h"
#include "model/qelNode.h"
#include "model/qelNodeIOMatchInfo.h"
#include "platform/MsgBox.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Dispatch.h"
#include "platform/qt/Modal.h"
#include "system/ContextMenus.h"
#include "system/Module1Outside.h"
#include "system/Module2.h"
#include "system/SystemPaths.h"
#include "tests/support/PackageMode.h"
#include "tests/support/ScratchFiles.h"
#include "tests/support/ZipEntry.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::Variant;

namespace {

// Sends menu commands by name to an offscreen flow window and checks the node, the files, the
// messages and the calls that result. Commands create their add-on object by program id, so the
// tests register RecordingObject under the ids below and steer it through the shared script(), set
// before a command and read after it. RunButtonTest adds hooks in place of the output dialog and
// the project export. ServerShareTest puts LocalServer behind the static modClient members
// instead. These registrations, hooks and members are global, so each TearDown has to undo them.
constexpr const char* kObjectProgId = "KbxTest.ResultAddOn";
constexpr const char* kSheetProgId = "SheetBridge.clsStart";

using testsupport::readFile;
using testsupport::zipEntry;

// Makes the parent folders first, since the tests write into folders such as out/ and server/ that
// do not exist yet.
void writeFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  testsupport::writeFile(path, text);
}

// Restores the real exec() when the test ends.
struct Responder {
  // The responder is global. Tying it to a scope restores it even when a failed ASSERT leaves the
  // test early.
  explicit Responder(platform::ModalResponder r) { platform::setModalResponder(std::move(r)); }
  ~Responder() { platform::setModalResponder(nullptr); }
};

// What the recording object answers and what it was asked.
struct ObjectScript {
  // By default the object agrees to everything; a test switches off the one answer it is about.
  bool loads = true;
  bool renames = true;
  bool runsMenu = true;
  bool makesButton = true;
  bool buttonThrows = false;
  // Names in the order they arrived, property assignments included, so a test can compare the
  // whole sequence.
  std::vector<std::string> calls;
  std::vector<Variant> loadArgs, buttonArgs;
  // Stays empty until RunMenu is called, which shows whether the call was made at all.
  std::string menuItem;
};
// One script for all instances: the command creates the object itself, so a test has no pointer to
// it. Assigning {} starts a fresh recording.
ObjectScript& script() {
  static ObjectScript s;
  return s;
}

// The 1-based name list of the spreadsheet-link object's answers.
Variant oneBased(const std::vector<std::string>& names) {
  automation::SafeArray a(names.size() + 1, 1);
  // Name i goes to index i + 1, so {"learn", "test"} fills 1 and 2.
  for (size_t i = 0; i < names.size(); ++i) a.at(static_cast<int32_t>(i) + 1) = Variant(names[i]);
  return Variant(a);
}

// An add-on node's object recording its calls.
class RecordingObject : public automation::Dispatch {
 public:
  // Registers each member with a small handler. The `note` lambda is captured by copy because it
  // is local to this constructor, while the handlers live as long as the object.
  RecordingObject() {
    auto note = [](const char* name) { script().calls.push_back(name); };
    property("infoObject", [] { return Variant(); }, [note](const Variant&) { note("infoObject"); });
    property("dllRunNode", [] { return Variant(); }, [note](const Variant&) { note("dllRunNode"); });
    for (const char* m : {"setMyInfoPath", "setMsgWindow", "setIsStandAlone", "disconnection"})
      method(m, [note, m](Args&) {
        // setMyInfoPath is accepted but not recorded, so the expected call lists leave it out.
        if (std::string(m) != "setMyInfoPath") note(m);
        return Variant();
      });
    method("loadObject", [note](Args& a) {
      note("loadObject");
      script().loadArgs = a.positional;
      return Variant(script().loads);
    });
    method("resetIOName", [note](Args& a) {
      note("resetIOName");
      // A refusal returns before any argument is touched, so the caller gets no new names.
      if (!script().renames) return Variant(false);
      // The answer travels back through by-reference arguments: 1 and 2 take the number of inputs
      // and their names, 3 and 4 the same for outputs.
      a.ref(1) = Variant(int32_t(2));
      a.ref(2) = oneBased({"learn", "test"});
      a.ref(3) = Variant(int32_t(1));
      a.ref(4) = oneBased({"scores"});
      return Variant(true);
    });
    method("RunMenu", [note](Args& a) {
      note("RunMenu");
      script().menuItem = a[0].toString();
      return Variant(script().runsMenu);
    });
    method("make_run_Button", [note](Args& a) {
      note("make_run_Button");
      script().buttonArgs = a.positional;
      // Thrown after the call and its arguments are recorded, so a test can still see that the
      // button was asked for.
      if (script().buttonThrows) throw automation::Error(automation::kCannotCreate, "no spreadsheet");
      return Variant(script().makesButton);
    });
  }
};

// Matches whole entries, not parts of them.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class AddOnResultCommandsTest : public FlowWindowTest {
 protected:
  void SetUp() override {
    FlowWindowTest::SetUp();
    // The script outlives a single test, so leftovers of the previous one are dropped here.
    script() = {};
    // The factory makes a new object for each creation; both program ids lead to the same
    // recording class.
    auto make = [] { return std::make_shared<RecordingObject>(); };
    automation::registerClass(kObjectProgId, make);
    automation::registerClass(kSheetProgId, make);
    // A plain Dispatch without members takes the place of the object that is handed to the add-on
    // as dllRunNode.
    automation::registerClass(Module1::dllRunNodeProgId(), [] { return std::make_shared<automation::Dispatch>(); });
  }
  void TearDown() override {
    // RunButtonTest's hooks capture the fixture, so they must not survive it.
    iconNodeHooks().askBatchOutput = nullptr;
    iconNodeHooks().exportProject = nullptr;
    automation::unregisterClass(kObjectProgId);
    automation::unregisterClass(kSheetProgId);
    execution::connection::disconnectDllRunNode();
    automation::unregisterClass(Module1::dllRunNodeProgId());
    FlowWindowTest::TearDown();
  }
  // An add-on node of that object with one input "in" and one output "out",
  // the window's current icon.
  qelNode* objectNode(PrjFlow& f, const std::string& progId = kObjectProgId) {
    qelNode* n = flowfixture::addNode(f, nodekind::AddOn64, "規則", 1000, 1000);
    n->myIoMatchInfo->activeX_objectName = progId;
    n->myIoMatchInfo->setIOInfoInput({"in"});
    n->myIoMatchInfo->setIOInfoOutput({"out"});
    // menuCommand receives only the window, a name and an index; the node it works on is the
    // current icon.
    f.setCurIcon(n->key());
    return n;
  }
  // Input names are numbered from 1 to m_nInput; the result is an ordinary 0-based vector.
  static std::vector<std::string> inputs(qelNode& n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n.myIoMatchInfo->m_nInput; ++i) out.push_back(n.myIoMatchInfo->getMyInputName(i));
    return out;
  }
  static std::vector<std::string> outputs(qelNode& n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n.myIoMatchInfo->m_nOutput; ++i) out.push_back(n.myIoMatchInfo->getMyOutputName(i));
    return out;
  }
};

}  // namespace

TEST_F(AddOnResultCommandsTest, NewInputAndOutputNamesComeFromTheLoadedObject) {
  PrjFlow* f = newFlow();
  qelNode* n = objectNode(*f);
  // Kept before the command, because the path changes with the name of the first output.
  const std::string info = n->getMyInfoFullPath();
  writeFile(info, "function=x\r\nkey=1\r\nicon_name=規則\r\nmemo=\r\n");
  flowCommands().menuCommand(*f, "mnuReSpecIOName", 0);
  EXPECT_EQ(inputs(*n), (std::vector<std::string>{"learn", "test"}));
  EXPECT_EQ(outputs(*n), std::vector<std::string>{"scores"});
  // The whole sequence counts: message window, mode and info object are set before loading, names
  // are asked for only after it, and disconnection comes last.
  EXPECT_EQ(script().calls, (std::vector<std::string>{"setMsgWindow", "setIsStandAlone", "infoObject", "loadObject",
                                                      "resetIOName", "disconnection"}));
  // loadObject: property file, one input, its files, one output, its files,
  // the info file.
  ASSERT_EQ(script().loadArgs.size(), 8u);
  EXPECT_EQ(script().loadArgs[1].toLong(), 1);
  EXPECT_EQ(script().loadArgs[4].toLong(), 1);
  // The object is loaded with the old path, as the renaming happens afterwards.
  EXPECT_EQ(script().loadArgs[7].toString(), info);
  // The settings follow the first output's new name.
  EXPECT_NE(n->getMyInfoFullPath(), info);
  // The settings are moved, not copied: the old file is gone and the new one has the same bytes.
  EXPECT_FALSE(fs::exists(info));
  EXPECT_EQ(readFile(n->getMyInfoFullPath()), "function=x\r\nkey=1\r\nicon_name=規則\r\nmemo=\r\n");
  EXPECT_TRUE(messages.empty());
}

TEST_F(AddOnResultCommandsTest, NamesStayWhenTheObjectDoesNotLoadOrRename) {
  // A failed load is reported to the user, while resetIOName answering False is silent. Either way
  // the old names stay and the object is disconnected.
  struct Case {
    bool loads, renames;
    std::vector<std::string> messages;
  } cases[] = {
      {false, true, {"「規則」のパラメータ設定が失敗しました"}},
      {true, false, {}},
  };
  PrjFlow* f = newFlow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loads);
    // Every case gets its own node, which becomes the current icon of the shared window.
    qelNode* n = objectNode(*f);
    script() = {};
    script().loads = c.loads;
    script().renames = c.renames;
    messages.clear();
    flowCommands().menuCommand(*f, "mnuReSpecIOName", 0);
    EXPECT_EQ(inputs(*n), std::vector<std::string>{"in"});
    EXPECT_EQ(outputs(*n), std::vector<std::string>{"out"});
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(script().calls.back(), "disconnection");
  }
}

TEST_F(AddOnResultCommandsTest, MissingObjectIsNamed) {
  PrjFlow* f = newFlow();
  objectNode(*f, "KbxTest.NotRegistered");
  flowCommands().menuCommand(*f, "mnuReSpecIOName", 0);
  // The menu item fails on the missing object just as the rename does, so the same text is
  // expected twice.
  flowCommands().menuCommand(*f, "mnuOthersProcSub", 1);
  const std::string text = "Add-On Object（ \"KbxTest.NotRegistered\" ）が見つかりません";
  EXPECT_EQ(messages, (std::vector<std::string>{text, text}));
}

TEST_F(AddOnResultCommandsTest, PropertyOfASpreadsheetLinkNodeRenamesItsInputsAndOutputs) {
  PrjFlow* f = newFlow();
  qelNode* n = objectNode(*f, kSheetProgId);
  // The node counts as a spreadsheet link through its program id. If it did not, the property
  // command below would be tested on the wrong kind of node.
  ASSERT_TRUE(n->isExcelIcon());
  flowCommands().menuCommand(*f, "mnuIconProperty", 0);
  EXPECT_EQ(inputs(*n), (std::vector<std::string>{"learn", "test"}));
  EXPECT_EQ(outputs(*n), std::vector<std::string>{"scores"});
}

TEST_F(AddOnResultCommandsTest, OtherMenuItemRunsByItsCaption) {
  // dllRunNode and the window settings are passed on only after a successful load; a failed load
  // goes straight to disconnection. A menu call answering False is still followed by
  // disconnection, and its message names node and item.
  struct Case {
    bool loads, runs;
    std::vector<std::string> messages;
    std::vector<std::string> calls;
  } cases[] = {
      {true, true, {}, {"loadObject", "dllRunNode", "setMsgWindow", "setIsStandAlone", "RunMenu", "disconnection"}},
      {true, false, {"「規則/集計表示」のメニュー処理できませんでした"},
       {"loadObject", "dllRunNode", "setMsgWindow", "setIsStandAlone", "RunMenu", "disconnection"}},
      {false, true, {"「規則」のパラメータ初期設定が失敗しました"}, {"loadObject", "disconnection"}},
  };
  PrjFlow* f = newFlow();
  objectNode(*f);
  // The icon menu shows the object's items under "その他".
  shell::contextMenu("mnuPrjIconFunc").item("mnuOthersProcSub2").caption = "集計表示";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.loads << c.runs);
    script() = {};
    script().loads = c.loads;
    script().runsMenu = c.runs;
    messages.clear();
    // Index 2 selects mnuOthersProcSub2, and the object is told the caption of that item rather
    // than its number.
    flowCommands().menuCommand(*f, "mnuOthersProcSub", 2);
    EXPECT_EQ(script().calls, c.calls);
    EXPECT_EQ(messages, c.messages);
    // After a failed load RunMenu is not reached, so the item stays empty.
    EXPECT_EQ(script().menuItem, c.loads ? "集計表示" : "");
  }
}

// ---------------------------------------------------------------- run button

class RunButtonTest : public AddOnResultCommandsTest {
 protected:
  // A spreadsheet-link node on a saved project; its batch program is written
  // (with the map file beside it) when the output dialog is answered.
  qelNode* sheetNode(PrjFlow*& f) {
    f = newFlow();
    qelNode* n = objectNode(*f, kSheetProgId);
    // Only the path is fixed here; no workbook is created. The test with the real object copies
    // one there later.
    book = root + "/book.ods";
    // The workbook is known to the command through the Excelファイル line of the info file.
    writeFile(n->getMyInfoFullPath(),
              "function=SheetBridge\r\nkey=1\r\nicon_name=規則\r\nmemo=\r\nExcelファイル=" + book + "\r\n");
    f->EditFLG = false;
    // Reads `program` when the command runs, so a test may set it after sheetNode. An empty path
    // makes the hook answer False, as a cancelled dialog does.
    iconNodeHooks().askBatchOutput = [this](const std::string&, const std::string&, std::string& path, bool& keep,
                                            bool& start) {
      path = program;
      keep = start = true;
      return !program.empty();
    };
    // Notes the nodes to publish and writes the two files a later step needs: the batch program
    // and the map file in the same folder.
    iconNodeHooks().exportProject = [this](PrjFlow&, const std::string&, const std::string& batch,
                                           const std::vector<qelNode*>& list) {
      published = list;
      writeFile(batch, "archive");
      // Two data rows follow the header, so the published names are 集計 and 規則, the first field of
      // each.
      writeFile(fs::path(batch).parent_path().string() + "/kobixstudioProjectMapFile.csv",
                "caption,memo,openNode,openNodeName,openNodeMemo,isInputData\r\n"
                "集計,m,D,データ,,True\r\n規則,,規則,,,False\r\n");
      return true;
    };
    return n;
  }
  std::string book, program;
  std::vector<qelNode*> published;
};

TEST_F(RunButtonTest, ButtonIsMadeForTheBatchProgramAndItsPublishedNames) {
  PrjFlow* f = nullptr;
  qelNode* n = sheetNode(f);
  initGS::systemCmd = root + "/cmd";
  program = root + "/out/run.bch";
  flowCommands().menuCommand(*f, "mnuMakeButtonInExcel", 0);
  ASSERT_TRUE(contains(script().calls, "make_run_Button"));
  // The log starts with the info object being set, ahead of the button request.
  EXPECT_EQ(script().calls.front(), "infoObject");
  ASSERT_EQ(published.size(), 2u);  // the list is 1-based
  EXPECT_EQ(published[1], n);
  // The arguments in order: add-in file, node caption, workbook, command folder, number of
  // published names, the names, batch program, node key.
  const auto& a = script().buttonArgs;
  ASSERT_EQ(a.size(), 8u);
  EXPECT_EQ(a[0].toString(), root + "/cmd/kobixstudioApp.xla");
  EXPECT_EQ(a[1].toString(), "規則");
  EXPECT_EQ(a[2].toString(), book);
  EXPECT_EQ(a[3].toString(), root + "/cmd");
  // Two names, one for each data row of the map file, not the size of the 1-based node list.
  EXPECT_EQ(a[4].toLong(), 2);
  ASSERT_TRUE(a[5].isArray());
  ASSERT_EQ(a[5].array().items.size(), 2u);
  EXPECT_EQ(a[5].array().items[0].toString(), "集計");
  EXPECT_EQ(a[5].array().items[1].toString(), "規則");
  EXPECT_EQ(a[6].toString(), program);
  EXPECT_EQ(a[7].toLong(), n->key());
  // Only this message is ruled out; others may be present.
  EXPECT_FALSE(contains(messages, "Excel (" + book + ") に実行ボタン作成に失敗しました"));
}

TEST_F(RunButtonTest, FailuresAreReportedWithTheWorkbook) {
  PrjFlow* f = nullptr;
  sheetNode(f);
  program = root + "/out/run.bch";
  // In the throwing case `makes` is true, so the second message can come only from the exception
  // and not from the answer. The two texts differ, which keeps a refusal and an error apart.
  struct Case {
    bool makes, throws;
    std::string message;
  } cases[] = {
      {false, false, "Excel (" + book + ") に実行ボタン作成に失敗しました"},
      {true, true, "Excel (" + book + ") に実行ボタン作成にエラーが発生しました"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    script() = {};
    script().makesButton = c.makes;
    script().buttonThrows = c.throws;
    messages.clear();
    flowCommands().menuCommand(*f, "mnuMakeButtonInExcel", 0);
    EXPECT_TRUE(contains(messages, c.message));
  }
}

// Tries two ways of ending up without a program: a cancelled dialog, then a failing export. The
// calls are checked once at the end, covering both commands.
TEST_F(RunButtonTest, NoButtonWithoutABatchProgram) {
  PrjFlow* f = nullptr;
  sheetNode(f);
  program.clear();  // the output dialog is cancelled
  flowCommands().menuCommand(*f, "mnuMakeButtonInExcel", 0);
  iconNodeHooks().exportProject = [](PrjFlow&, const std::string&, const std::string&, const std::vector<qelNode*>&) {
    return false;  // the export fails and leaves no program
  };
  // Set again so that the dialog is accepted this time and the command gets as far as the export.
  program = root + "/out/run.bch";
  flowCommands().menuCommand(*f, "mnuMakeButtonInExcel", 0);
  EXPECT_FALSE(contains(script().calls, "make_run_Button"));
  EXPECT_TRUE(contains(messages, "プロジェクトのエクスポートに失敗しました。"));
}

TEST_F(RunButtonTest, RealSpreadsheetLinkObjectPutsTheButtonIntoTheWorkbook) {
  // The node server program itself, on the spreadsheet application.
  automation::unregisterClass(kSheetProgId);
  // With the recording class unregistered, the program id is resolved through this folder of the
  // build.
  automation::setRegistrationFolder(std::string(KBX_BUILD_ROOT) + "/Automation");
  PrjFlow* f = nullptr;
  qelNode* n = sheetNode(f);
  initGS::systemCmd = std::string(KBX_BUILD_ROOT) + "/Cmd";
  program = root + "/out/run.bch";
  // A missing workbook is refused without starting the application.
  flowCommands().menuCommand(*f, "mnuMakeButtonInExcel", 0);
  EXPECT_TRUE(contains(messages, "Excel (" + book + ") に実行ボタン作成に失敗しました"));
  // The workbook now exists at the path the info file already names, so the same command can
  // succeed without other changes.
  fs::copy_file(std::string(KBX_TEST_DATA_DIR) + "/sheetbridge/link.ods", book);
  messages.clear();
  flowCommands().menuCommand(*f, "mnuMakeButtonInExcel", 0);
  // A global setting, reset as soon as the last command has run so that later tests do not find
  // the real object.
  automation::setRegistrationFolder("");
  EXPECT_FALSE(contains(messages, "Excel (" + book + ") に実行ボタン作成に失敗しました"));
  // An .ods workbook is a zip archive whose content.xml holds the sheets and their controls.
  const std::string content = zipEntry(book, "content.xml");
  EXPECT_NE(content.find("規則"), std::string::npos);
  // The node's key is part of the name looked for: key 1 gives kbxRunNode1.
  EXPECT_NE(content.find("kbxRunNode" + std::to_string(n->key())), std::string::npos);
}

TEST(PublishedNames, FirstFieldOfEachLineAfterTheHeader) {
  const std::string file = (fs::current_path() / "PublishedNames.csv").string();
  // The quoted field keeps its comma, the blank line yields no name, and later fields are ignored,
  // which leaves "a, b", "c" and "d". A missing file gives an empty list.
  writeFile(file, "caption,memo\r\n\"a, b\",x\r\nc\r\n\r\nd,e,f\r\n");
  EXPECT_EQ(prjresult::publishedNames(file), (std::vector<std::string>{"a, b", "c", "d"}));
  EXPECT_TRUE(prjresult::publishedNames(file + ".missing").empty());
}

// ---------------------------------------------------------------- server's shared data

namespace {

// The SOAP client of the client/server package over a local folder: server
// paths are paths of this machine.
class LocalServer : public automation::Dispatch {
 public:
  // Filled before the copy is tried, so an empty list means the server was not even asked.
  std::vector<std::pair<std::string, std::string>> copies;
  LocalServer() {
    // The return value says that the call worked; whether the file exists comes back in argument
    // 1.
    method("FileExists", [](Args& a) {
      a.ref(1) = Variant(fs::is_regular_file(a[0].toString()));
      return Variant(true);
    });
    method("srvCopyFile", [this](Args& a) {
      copies.emplace_back(a[0].toString(), a[1].toString());
      std::error_code ec;
      fs::create_directories(fs::path(a[1].toString()).parent_path(), ec);
      // Overwrites without asking, so the question about an existing name has to come from the
      // command. With the error code a failed copy answers False instead of throwing.
      return Variant(fs::copy_file(a[0].toString(), a[1].toString(), fs::copy_options::overwrite_existing, ec));
    });
  }
};

}  // namespace

// Keeps three places under one root: the user's files at the root itself, their server copies in
// server/clients/me, and the shared data in server/CommonData. Client/server mode is not switched
// on in SetUp; a test that needs it does so after building its node.
class ServerShareTest : public FlowWindowTest {
 protected:
  void SetUp() override {
    FlowWindowTest::SetUp();
    // The client package keeps the user's files at the system root.
    initGS::systemRoot = root;
    server = std::make_shared<LocalServer>();
    // The fixture keeps its own pointer as well, to read the recorded copies.
    modClient::mSoapClient = server;
    modClient::srvRootDir = root + "/server";
    modClient::srvClientDir = root + "/server/clients/me";
  }
  void TearDown() override {
    // Mode and client members are static, so they are cleared for the tests that follow.
    setClientServer(false);
    modClient::mSoapClient.reset();
    modClient::srvRootDir.clear();
    modClient::srvClientDir.clear();
    FlowWindowTest::TearDown();
  }
  static void setClientServer(bool on) { testsupport::setClientServerPackage(on); }
  // The input box answered with that shared name.
  static platform::ModalResponder answerName(const std::string& name, std::string* title = nullptr) {
    // The name is copied into the responder, but `title` is a plain pointer and must outlive it.
    return [name, title](QDialog& d) {
      auto* in = dynamic_cast<QInputDialog*>(&d);
      // Any other dialog is rejected, so an unexpected one neither blocks the test nor passes for
      // the name prompt.
      if (!in) return int(QDialog::Rejected);
      if (title) *title = in->windowTitle().toStdString();
      in->setTextValue(QString::fromStdString(name));
      return int(QDialog::Accepted);
    };
  }
  // A node with results on outputs of those names, its files on the server
  // when `onServer`.
  qelNode* nodeWithResults(PrjFlow*& f, const std::vector<std::string>& names, bool onServer) {
    f = newFlow(1);
    qelNode* n = f->getQelNode(1);
    n->myIoMatchInfo->setIOInfoOutput(names);
    std::vector<std::shared_ptr<NodeIOData>> results;
    for (const auto& o : names) {
      const std::string qdt = n->myNodeQdtPathName(o);
      writeFile(qdt, "result " + o);
      // The server copy has the same path relative to the client folder as the local file has to
      // the root: root/p/a.qdt becomes root/server/clients/me/p/a.qdt.
      if (onServer) writeFile(modClient::srvClientDir + "/" + fs::relative(qdt, root).string(), "result " + o);
      auto r = std::make_shared<NodeIOData>();
      r->setQdtPathName(qdt);
      results.push_back(r);
    }
    n->setResultFromArray(static_cast<int>(names.size()), results);
    f->setCurIcon(n->key());
    return n;
  }
  std::string common() const { return root + "/server/CommonData"; }

  std::shared_ptr<LocalServer> server;
};

TEST(SharedDataNames, OneFilePerOutput) {
  // A single output takes the shared name alone. With several, the output name is added, since
  // otherwise they would all write to one file.
  EXPECT_EQ(prjresult::sharedDataTargets("/s/CommonData", "x", {"out"}),
            std::vector<std::string>{"/s/CommonData/x.qdt"});
  EXPECT_EQ(prjresult::sharedDataTargets("/s/CommonData", "x", {"a", "b"}),
            (std::vector<std::string>{"/s/CommonData/x.a.qdt", "/s/CommonData/x.b.qdt"}));
}

TEST_F(ServerShareTest, EachOutputIsCopiedUnderTheSharedName) {
  PrjFlow* f = nullptr;
  nodeWithResults(f, {"a", "b"}, true);
  setClientServer(true);
  std::string title;
  Responder r(answerName("共有1", &title));
  platform::ScriptedMsgBox boxes;
  flowCommands().menuCommand(*f, "mnuPrjIconDataPutServerCommon", 0);
  EXPECT_EQ(title, "共有データ名を入力");
  // The targets do not exist yet, so no overwrite question appears.
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(readFile(common() + "/共有1.a.qdt"), "result a");
  EXPECT_EQ(readFile(common() + "/共有1.b.qdt"), "result b");
}

TEST_F(ServerShareTest, AnExistingNameIsOverwrittenOnlyOnYes) {
  PrjFlow* f = nullptr;
  nodeWithResults(f, {"out"}, true);
  setClientServer(true);
  Responder r(answerName("x"));
  const std::string target = common() + "/x.qdt";
  // Cancel counts as No here: only Yes replaces the content.
  const std::pair<int, std::string> cases[] = {
      {platform::vbNo, "old"}, {platform::vbCancel, "old"}, {platform::vbYes, "result out"}};
  for (const auto& [answer, content] : cases) {
    SCOPED_TRACE(answer);
    // Put back for every case, so none depends on what the one before it left.
    writeFile(target, "old");
    platform::ScriptedMsgBox boxes;
    boxes.answer(answer);
    flowCommands().menuCommand(*f, "mnuPrjIconDataPutServerCommon", 0);
    // An ASSERT, because the next line reads the first box.
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "既にサーバ上に同名のデータが存在します。\r\n上書きしますか。");
    EXPECT_EQ(readFile(target), content);
  }
}

TEST_F(ServerShareTest, RefusedWithoutTheBinaryResultOnTheServer) {
  PrjFlow* f = nullptr;
  // The result files exist locally but not on the server, so the refusal shows that the server's
  // copy is what counts.
  nodeWithResults(f, {"out"}, false);
  setClientServer(true);
  int asked = 0;
  // Counts dialogs: the missing result must be noticed before the user is asked for a name.
  Responder r([&](QDialog&) {
    ++asked;
    return int(QDialog::Rejected);
  });
  platform::ScriptedMsgBox boxes;
  flowCommands().menuCommand(*f, "mnuPrjIconDataPutServerCommon", 0);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"バイナリデータの結果がありません。"});
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(server->copies.empty());
}

TEST_F(ServerShareTest, NameLeavingTheSharedFolderIsRefused) {
  PrjFlow* f = nullptr;
  nodeWithResults(f, {"out"}, true);
  setClientServer(true);
  // Joined to the shared folder, this name would lead to server/clients/other/x.qdt, outside
  // CommonData. It is refused before anything is copied.
  Responder r(answerName("../clients/other/x"));
  platform::ScriptedMsgBox boxes;
  flowCommands().menuCommand(*f, "mnuPrjIconDataPutServerCommon", 0);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"データ名が正しくありません"});
  EXPECT_TRUE(server->copies.empty());
}

TEST_F(ServerShareTest, NothingInStandAloneMode) {
  PrjFlow* f = nullptr;
  // Results and server are both in place and only the mode is left off, so the mode alone makes
  // the command do nothing.
  nodeWithResults(f, {"out"}, true);
  platform::ScriptedMsgBox boxes;
  flowCommands().menuCommand(*f, "mnuPrjIconDataPutServerCommon", 0);
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_TRUE(server->copies.empty());
}
