// The commands that put new nodes on the canvas, offscreen: module nodes
// with their input and output nodes, the module input and output refused a
// second time, database nodes made only once their data source opens (SQLite
// through unixODBC with the test's own odbc.ini; a PostgreSQL server for a
// refused password), nodes of S objects, new table data, and the replacement
// of a data node's file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cerrno>
#include <filesystem>

#include "tests/support/FakeSplus.h"
#include "tests/support/OdbcTestSources.h"
#include "tests/support/ScratchFiles.h"
#include "tests/support/ScratchUserRoot.h"
#include "datasheet/SelectDBFrm.h"
#include "execution/gui/frmSObjSelection.h"
#include "platform/odbc/DbCredentials.h"
#include "execution/RunServices.h"
#include "flow/FlowCommands.h"
#include "flow/PrjFlow.h"
#include "flow/PrjFlowCommands.h"
#include "flow/PrjFlowEntryCommands.h"
#include "flow/PrjFlowHost.h"
#include "flow/UsrIcon.h"
#include "ResultTestSupport.h"
#include "model/DataFormatLink.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/MsgBox.h"
#include "platform/qt/Modal.h"
#include "system/FlowWindowCommands.h"
#include "system/OpenPrjFlows.h"
#include "system/SystemParameters.h"

namespace fs = std::filesystem;

namespace {

// The text is unusual on purpose of the search: the ODBC test looks for it in the files under the
// root and in the printed messages, so a hit there can be traced to the password typed into the
// dialog.
constexpr const char* kPassword = "pw-Entry-Secret-4410";

// QApplication keeps references to argc and argv for as long as it lives, hence the statics. It is
// made on the first call, reused by the later tests through qApp, and not deleted here.
void app() {
  static int argc = 1;
  static char name[] = "flow_entry_command_tests";
  static char* argv[] = {name, nullptr};
  if (!qApp) new QApplication(argc, argv);
}


// Each test gets one new flow window on its own user root. Printed messages land in messages and
// message boxes in boxes, so a test can check what the user was told as well as what was made.
class EntryCommandsTest : public ::testing::Test {
 protected:
  // The application comes first because Qt widgets cannot be built without one. The message hook
  // is set before the host and the window, so anything printed while they are made is already
  // collected; tests that compare the whole list clear it first.
  void SetUp() override {
    app();
    root = testsupport::freshUserRootForTest();
    nodeServices().prtMessage = [this](const std::string& m) { messages.push_back(m); };
    execution::runServices() = execution::RunServices{};
    flow::installFlowHost();
    f = Module1::newPrjFlow();
    ASSERT_NE(f, nullptr);
    f->mnuPrjFlowNew();
  }
  // The hook goes first because its lambda holds this fixture. Sub-project windows count as open
  // flows too where the list holds them, so the loop closes what it finds there and not just f.
  void TearDown() override {
    nodeServices().prtMessage = nullptr;
    for (PrjFlow* w : Module1::getOpenPrjFlows()) {
      w->closeWithOutSave = true;
      Module1::closePrjFlow(w);
    }
    // No event loop runs between tests, so objects given to deleteLater would stay. Sending the
    // posted DeferredDelete events by hand destroys them before the next test builds its windows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Walks the keys from 1 to nNode inclusive and leaves out missing and invalid nodes. The result
  // is in key order, which the ODBC test relies on when it takes the node made second at index 1.
  static std::vector<qelNode*> nodes(PrjFlow& w) {
    std::vector<qelNode*> out;
    qelProject* pj = w.getProject();
    for (int k = 1; k <= pj->nNode(); ++k)
      if (qelNode* n = w.getQelNode(k); n && n->isValid()) out.push_back(n);
    return out;
  }
  // Runs a command as the canvas menu does. The place must be stored before the call, since
  // menuCommand is handed only the window, the name and a number; x and y are the picture centre
  // expected for the new node.
  void command(PrjFlow& w, const char* name, double x, double y) {
    w.setMenuPosition(x, y);
    flowCommands().menuCommand(w, name, 0);
  }
  // The picture centre of the node's icon.
  static void expectCentre(PrjFlow& w, qelNode& n, double x, double y) {
    // A node stores its top left corner, so half the icon's width and height is added to reach the
    // centre. The tolerance of 1 absorbs the halving. The ASSERT leaves this helper alone, not the
    // calling test.
    UsrIcon* ic = w.icon(n.key());
    ASSERT_NE(ic, nullptr);
    EXPECT_NEAR(n.x + ic->cx() / 2, x, 1);
    EXPECT_NEAR(n.y + ic->cy() / 2, y, 1);
  }
  // Reads every regular file below the folder as bytes. A folder that cannot be opened yields an
  // end iterator and so the answer false, the same as a clean search; a caller should first make
  // sure that there are files to look at.
  bool anyFileHolds(const std::string& folder, const std::string& text) {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec))
      if (e.is_regular_file() && testsupport::readFile(e.path().string()).find(text) != std::string::npos) return true;
    return false;
  }

  std::string root;
  // The window made in SetUp. The test does not delete it: TearDown closes it through Module1 with
  // the other open flows.
  PrjFlow* f = nullptr;
  std::vector<std::string> messages;
  // Lives as long as the fixture, so texts() gathers the boxes of the whole test. The S object
  // test depends on this when it counts one box after three commands.
  platform::ScriptedMsgBox boxes;
};

TEST_F(EntryCommandsTest, AModuleNodeHoldsItsInputAndOutputInItsSubProject) {
  command(*f, "mnuPrjCreateIconModule", 2000, 1500);
  const auto made = nodes(*f);
  ASSERT_EQ(made.size(), 1u) << (messages.empty() ? "" : messages.back());
  EXPECT_EQ(made[0]->capType, 58);
  EXPECT_EQ(made[0]->captionN(), "Module");
  expectCentre(*f, *made[0], 2000, 1500);
  // subProjectOf gives a more general type, and the cast checks that the sub-project really is a
  // flow window, whose input and output members are needed below.
  auto* sub = dynamic_cast<PrjFlow*>(ProjectFlow::subProjectOf(*made[0]));
  ASSERT_NE(sub, nullptr);
  EXPECT_FALSE(sub->isVisible()) << "the sub-project stays hidden";
  ASSERT_NE(sub->input_from_outside, nullptr);
  ASSERT_NE(sub->output_to_outside, nullptr);
  EXPECT_EQ(sub->input_from_outside->capType, 56);
  EXPECT_EQ(sub->input_from_outside->captionN(), "外部からの入力");
  EXPECT_EQ(sub->output_to_outside->capType, 57);
  EXPECT_EQ(sub->output_to_outside->captionN(), "外部への出力");
  // Inside a new module the two nodes lie 3000 twips apart, at 4000 and 7000, and do not follow
  // the 2000, 1500 given for the module node. The menu command tested next uses a gap of 1000
  // instead.
  expectCentre(*sub, *sub->input_from_outside, 4000, 3000);
  expectCentre(*sub, *sub->output_to_outside, 7000, 3000);
  EXPECT_EQ(nodes(*sub).size(), 2u);

  // A second "モジュール入出力定義" there makes nothing and says why, by caption.
  messages.clear();
  // The command is sent to the sub-project, which already has both nodes. Each half is refused by
  // itself, so two messages are due, input before output.
  command(*sub, "mnuCreateIconModuleIO", 500, 500);
  EXPECT_EQ(nodes(*sub).size(), 2u);
  EXPECT_EQ(messages, (std::vector<std::string>{"アイコン「外部からの入力」は既に存在します。",
                                                "アイコン「外部への出力」は既に存在します。"}));
  messages.clear();
  // With the captions changed, the message keeps the standard name and adds the present caption in
  // brackets. In the first attempt the two were equal and the brackets were left out.
  sub->input_from_outside->setCaptionN("in1");
  sub->output_to_outside->setCaptionN("out1");
  command(*sub, "mnuCreateIconModuleIO", 500, 500);
  EXPECT_EQ(nodes(*sub).size(), 2u);
  EXPECT_EQ(messages, (std::vector<std::string>{"アイコン「外部からの入力(in1)」は既に存在します。",
                                                "アイコン「外部への出力(out1)」は既に存在します。"}));
}

TEST_F(EntryCommandsTest, ModuleInputAndOutputAreMadeAThousandTwipsApart) {
  // Sent to the top flow, which has neither node yet. The given point is the centre of the input;
  // the output takes the same y and x + 1000, so 3000 becomes 4000.
  command(*f, "mnuCreateIconModuleIO", 3000, 2000);
  ASSERT_NE(f->input_from_outside, nullptr);
  ASSERT_NE(f->output_to_outside, nullptr);
  expectCentre(*f, *f->input_from_outside, 3000, 2000);
  expectCentre(*f, *f->output_to_outside, 4000, 2000);
  // Other messages are allowed here; only the refusal for an existing node would be wrong.
  for (const auto& m : messages) EXPECT_EQ(m.find("既に存在"), std::string::npos) << m;
}

TEST_F(EntryCommandsTest, NewTableDataAsksItsNameAndAnEmptyAnswerEnds) {
  // Used up from the front, one answer a dialog: the empty name goes to the first command and 売上
  // to the second.
  std::vector<std::string> answers{"", "売上"};
  std::vector<std::string> prompts;
  // Stands in for the user at each modal dialog. A dialog of another kind, or one more question
  // than there are answers, gets 0, which is QDialog::Rejected, so the test ends with a failed
  // check and does not wait for input.
  auto previous = platform::setModalResponder([&](QDialog& d) {
    auto* box = dynamic_cast<QInputDialog*>(&d);
    if (!box || answers.empty()) return 0;
    prompts.push_back(box->labelText().toStdString());
    box->setTextValue(QString::fromStdString(answers.front()));
    answers.erase(answers.begin());
    return static_cast<int>(QDialog::Accepted);
  });
  command(*f, "mnuCreateIconTableData", 1000, 1000);
  EXPECT_TRUE(nodes(*f).empty());
  // The second node is asked for through createIcon directly and not through the menu, so both
  // ways in are shown to put the same question.
  flow::prjFlowCommands().createIcon(*f, "TableData", 1200, 1400);
  // The lambda refers to local vectors of this test, so the earlier responder must be back before
  // they go out of scope.
  platform::setModalResponder(previous);
  // Two equal prompts, one for each call: an empty answer ends the command and is not asked about
  // again.
  EXPECT_EQ(prompts, (std::vector<std::string>(2, "作成するデータアイコンの名前を入力してください")));
  const auto made = nodes(*f);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->captionN(), "売上");
  EXPECT_EQ(made[0]->capType, 61);
  ASSERT_TRUE(fs::exists(made[0]->pathName));
  EXPECT_EQ(testsupport::readFile(made[0]->pathName).substr(0, 1), "A");
}

TEST_F(EntryCommandsTest, ChangingADataFileNeedsTheSameColumns) {
  const std::string folder = root + "/data";
  fs::create_directories(folder);
  // The three files differ in one point each: same.csv has the columns of cur.csv with other
  // values, other.csv has the same number of columns but c in place of b. A check that merely
  // counted columns would let the last one pass.
  testsupport::writeFile(folder + "/cur.csv", "a,b\n1,2\n");
  testsupport::writeFile(folder + "/same.csv", "a,b\n5,6\n");
  testsupport::writeFile(folder + "/other.csv", "a,c\n5,6\n");
  qelNode* nd = f->getProject()->newNode("d", f->getWorkPath());
  nd->setCaptionN("d");
  nd->capType = 61;
  nd->setPrjFlow(f);
  // The kind must be set before this call, which prepares the node by its capType. Without the
  // output it gives, setMyResult(1, ...) below would have no place for the result.
  nd->initEachCapType();  // one output
  nd->pathName = "";
  auto out = std::make_shared<NodeIOData>();
  out->setTxtPathName(folder + "/cur.csv");
  ASSERT_TRUE(nd->setMyResult(1, out));

  // A refusal must leave both the node's path and the text path of its result as they were. A
  // missing file is refused by the same false, without an exception.
  EXPECT_FALSE(entrycmd::changeFileCore(*f, folder + "/other.csv", static_cast<int16_t>(nd->key())));
  EXPECT_EQ(nd->pathName, "");
  EXPECT_EQ(nd->getMyResult(1)->getTxtPathName(), folder + "/cur.csv");
  EXPECT_FALSE(entrycmd::changeFileCore(*f, folder + "/missing.csv", static_cast<int16_t>(nd->key())));

  EXPECT_TRUE(entrycmd::changeFileCore(*f, folder + "/same.csv", static_cast<int16_t>(nd->key())));
  EXPECT_EQ(nd->getMyResult(1)->getTxtPathName(), folder + "/same.csv");

  // A node without a result has no file to replace.
  qelNode* bare = f->getProject()->newNode("e", f->getWorkPath());
  bare->setPrjFlow(f);
  EXPECT_FALSE(entrycmd::changeFileCore(*f, folder + "/same.csv", static_cast<int16_t>(bare->key())));
}

// A data node whose table is its binary file: a new text file is checked
// (and changed to) by importing it as the node imports its data, beside the
// current file.  An import the disk refuses to write says the data cannot be
// taken in, with the reason, with no line naming the work copy; the node
// keeps its file.
TEST_F(EntryCommandsTest, ADataFileCheckTheDiskRefusesSaysWhyWithoutTheWorkCopy) {
  auto server = std::make_shared<FakeNodeRunServer>();
  modTransDataFormat::setDllRunNode(server);
  // An import form that shows nothing and reports success at each step. What matters is
  // importedHandle, which names the sheet that the hook below has placed on the fake server.
  struct FakeImport : DataImportForm {
    int32_t handle = 0;
    bool loadQdtFile(const std::string&, const std::string&) override { return true; }
    bool loadQdtFileCore(const std::string&, const std::string&, int32_t) override { return true; }
    void setNewPathNameAndUnloadMeFlg(const std::string&, bool) override {}
    void run(bool) override {}
    void showModal() override {}
    void pushOKButton() override {}
    int32_t importedHandle() override { return handle; }
  };
  // Each new form gets a sheet of its own. The sheet is stored under nextHandle before the
  // increment: with nextHandle at 7, the sheet and the form both get 7 and the next form gets 8.
  // The content is fixed and does not come from the file passed in.
  dataFormatHooks().newDataImportForm = [&]() -> std::unique_ptr<DataImportForm> {
    auto form = std::make_unique<FakeImport>();
    server->sheets[server->nextHandle] = "a,b\n5,6\n";
    form->handle = server->nextHandle++;
    return form;
  };
  const std::string folder = root + "/data";
  fs::create_directories(folder);
  testsupport::writeFile(folder + "/same.csv", "a,b\n5,6\n");
  qelNode* nd = f->getProject()->newNode("d", f->getWorkPath());
  nd->setCaptionN("d");
  nd->capType = 61;
  nd->setPrjFlow(f);
  nd->initEachCapType();
  const std::string current = nd->myNodeQdtPathName1();
  testsupport::writeFile(current, "a,b\n1,2\n");
  auto out = std::make_shared<NodeIOData>();
  // The result names a binary file and no text file, which sends the column check through the
  // import and not through a plain reading of the text.
  out->setQdtPathName(current);
  ASSERT_TRUE(nd->setMyResult(1, out));
  const auto key = static_cast<int16_t>(nd->key());

  // An errno value the fake server answers its writes with. The expected reason in brackets is the
  // wording for a full disk.
  server->refuseWrites = ENOSPC;
  messages.clear();
  EXPECT_EQ(entrycmd::columnMismatch(*f, folder + "/same.csv", key), "データとして取り込めません(ディスクに空きがありません)");
  EXPECT_FALSE(entrycmd::changeFileCore(*f, folder + "/same.csv", key));
  // The reason travels in the return value of columnMismatch, so neither call may print anything;
  // a printed line could name the work copy.
  EXPECT_TRUE(messages.empty()) << ::testing::PrintToString(messages);
  EXPECT_EQ(testsupport::readFile(current), "a,b\n1,2\n");
  EXPECT_EQ(nd->getMyResult(1)->getQdtPathName(), current);

  server->refuseWrites = 0;
  // An empty string means that the columns agree. The same file passes once writing works, which
  // shows that the disk alone caused the refusal above.
  EXPECT_EQ(entrycmd::columnMismatch(*f, folder + "/same.csv", key), "");
  // Both the hook and the fake server are global, and the hook's lambda refers to local variables,
  // so they are taken out before the test returns.
  dataFormatHooks().newDataImportForm = nullptr;
  modTransDataFormat::setDllRunNode(nullptr);
}

TEST_F(EntryCommandsTest, FilesChosenInTheOpenDialogBecomeNodes) {
  const std::string dir = root + "/data";
  fs::create_directories(dir);
  // An empty file is enough: the Access node is made from the chosen path, without its database
  // being opened.
  testsupport::writeFile(dir + "/shop.mdb", "");
  testsupport::writeFile(dir + "/sales.csv", "a\n1\n");
  std::vector<std::string> titles;
  std::string pick;
  // The title is noted before the choice, so a cancelled dialog counts too and three commands give
  // three titles. An empty pick stands for the cancel button.
  auto previous = platform::setModalResponder([&](QDialog& d) {
    auto* fd = dynamic_cast<QFileDialog*>(&d);
    if (!fd) return 0;
    titles.push_back(d.windowTitle().toStdString());
    if (pick.empty()) return int(QDialog::Rejected);
    fd->selectFile(QString::fromStdString(pick));
    return int(QDialog::Accepted);
  });
  std::vector<std::string> dropped;
  auto drop = flowCommands().oleDragDropProc;
  // The drop procedure is replaced by a recorder. A file opened from the menu is handed to it with
  // the menu position, so sales.csv shows up in dropped as path@3000,1000 and makes no node here;
  // the one node is that of shop.mdb.
  flowCommands().oleDragDropProc = [&](PrjFlow&, const std::string& file, double x, double y) {
    dropped.push_back(file + "@" + std::to_string(int(x)) + "," + std::to_string(int(y)));
  };

  command(*f, "mnuEntryDBAccess", 900, 900);  // cancelled
  EXPECT_TRUE(nodes(*f).empty());
  pick = dir + "/shop.mdb";
  command(*f, "mnuEntryDBAccess", 1500, 1600);
  pick = dir + "/sales.csv";
  command(*f, "mnuEntryFile", 3000, 1000);
  platform::setModalResponder(previous);
  flowCommands().oleDragDropProc = drop;

  EXPECT_EQ(titles, (std::vector<std::string>{"データベースを選択する", "データベースを選択する", "ファイルを開く"}));
  const auto made = nodes(*f);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->capType, 39);
  EXPECT_EQ(made[0]->captionN(), "shop");
  EXPECT_EQ(fs::path(made[0]->pathName), fs::path(dir + "/shop.mdb"));
  expectCentre(*f, *made[0], 1500, 1600);
  EXPECT_EQ(dropped, (std::vector<std::string>{fs::path(dir + "/sales.csv").string() + "@3000,1000"}));
  EXPECT_EQ(fs::path(Module1::lastOpenFolder), fs::path(dir));
}

// The data-source dialog answered as a user would: the source, the user and
// the password, then OK.
class SourceAnswer {
 public:
  // Installs itself as the modal responder until it is destroyed. The lambda holds this, so the
  // object must stay where it was built. Each test keeps it in a block around a single command.
  SourceAnswer(std::string source, bool confirm, std::string user = "dave", std::string password = kPassword)
      : source_(std::move(source)) {
    previous_ = platform::setModalResponder([this, confirm, user, password](QDialog& d) {
      auto* login = dynamic_cast<SelectDBFrm*>(&d);
      // Dialogs other than the login go on to the responder that was there before, or get 0 if
      // there was none.
      if (!login) return previous_ ? previous_(d) : 0;
      ++shown;
      // Looked up before the box is changed, so it tells whether the dialog itself offered the
      // source. Making the box editable then lets the name be entered even if it is not in the
      // list.
      listed = login->Combo1->findText(QString::fromStdString(source_)) >= 0;
      login->Combo1->setEditable(true);
      login->Combo1->setCurrentText(QString::fromStdString(source_));
      login->Text2->setText(QString::fromStdString(user));
      login->Text3->setText(QString::fromStdString(password));
      (confirm ? login->Command1 : login->Command2)->click();
      // Zero is returned for OK and for Cancel alike; which of the two it was is known from the
      // button clicked just before.
      return 0;
    });
  }
  ~SourceAnswer() { platform::setModalResponder(previous_); }
  int shown = 0;
  bool listed = false;

 private:
  std::string source_;
  platform::ModalResponder previous_;
};

TEST_F(EntryCommandsTest, AnOdbcNodeIsMadeOnlyOnceItsSourceOpens) {
  const std::string folder = root + "/odbc";
  testsupport::OdbcSources sources(folder);
  // One source for each outcome: kbxlite can be opened, kbxbroken points into a folder that does
  // not exist, where SQLite cannot create its file, and kbxdb2 carries the DB2 driver name, for
  // which the DB2 command lists it.
  sources.addSqlite("kbxlite", folder + "/lite.sqlite");
  sources.addSqlite("kbxbroken", folder + "/no/such/folder/x.sqlite");
  sources.addDsn("kbxdb2", "IBM DB2 ODBC DRIVER", {{"Database", folder + "/db2.sqlite"}});
  sources.write();
  // The credentials file is placed under the root, so the search for the password at the end
  // covers it as well.
  platform::dbcred::setCredentialsFilePath(root + "/config/dbcredentials");

  {
    SourceAnswer answer("kbxbroken", true);
    command(*f, "mnuEntryDBODBC", 1000, 1000);
    EXPECT_EQ(answer.shown, 1);
    EXPECT_TRUE(answer.listed) << "every data source is offered";
  }
  EXPECT_TRUE(nodes(*f).empty());
  // Exactly one message: the failure to open is told once, and the node is not made first and
  // taken away afterwards with more lines.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_FALSE(messages[0].empty()) << "the driver's text";

  {
    SourceAnswer answer("kbxlite", false);  // cancelled
    command(*f, "mnuEntryDBODBC", 1000, 1000);
  }
  EXPECT_TRUE(nodes(*f).empty());

  messages.clear();
  {
    SourceAnswer answer("kbxlite", true);
    command(*f, "mnuEntryDBODBC", 2500, 1800);
  }
  const auto made = nodes(*f);
  ASSERT_EQ(made.size(), 1u) << (messages.empty() ? "" : messages.back());
  qelNode* nd = made[0];
  EXPECT_EQ(nd->capType, 51);
  EXPECT_EQ(nd->captionN(), "kbxlite");
  EXPECT_EQ(nd->m_DBDataSourceName, "kbxlite");
  EXPECT_EQ(nd->m_DBUserName, "dave");
  // The node in memory does hold the password; the checks at the end concern what is written out.
  EXPECT_EQ(nd->m_DBPassWord, kPassword);
  EXPECT_EQ(nd->pathName, "kbxlite");
  expectCentre(*f, *nd, 2500, 1800);

  {
    SourceAnswer answer("kbxdb2", true);
    command(*f, "mnuEntryDBDB2", 5000, 1800);
    EXPECT_TRUE(answer.listed) << "the DB2 sources are offered";
  }
  ASSERT_EQ(nodes(*f).size(), 2u);
  EXPECT_EQ(nodes(*f)[1]->capType, 68);
  EXPECT_EQ(nodes(*f)[1]->m_DBDataSourceName, "kbxdb2");

  // The password is kept for the session, never in the project's files.
  ASSERT_TRUE(f->mnuPrjFlowSave(false));
  // The project folder must have something in it, or the search for the password would succeed
  // without reading a saved file.
  ASSERT_FALSE(fs::is_empty(f->getPrjPath()));
  EXPECT_FALSE(anyFileHolds(root, kPassword));
  EXPECT_FALSE(anyFileHolds(f->getWorkPath(), kPassword));
  for (const auto& m : messages) EXPECT_EQ(m.find(kPassword), std::string::npos) << m;
}

TEST_F(EntryCommandsTest, ASourceRefusingThePasswordMakesNoNodeAndPrintsTheDriversText) {
  auto& pg = testsupport::PgServer::shared();
  if (!pg.available()) GTEST_SKIP() << pg.why();
  testsupport::OdbcSources sources(root + "/odbc");
  sources.addPostgres("kbxpg", pg);
  sources.write();
  platform::dbcred::setCredentialsFilePath(root + "/config/dbcredentials");
  {
    // A real user with a wrong password, so the server is reached and it is the login that fails.
    // The second half repeats the command with the right password and gets its node, which rules
    // out a faulty source definition.
    SourceAnswer answer("kbxpg", true, testsupport::PgServer::user(), "wrong");
    command(*f, "mnuEntryDBODBC", 1000, 1000);
  }
  EXPECT_TRUE(nodes(*f).empty());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("password"), std::string::npos) << messages[0];

  messages.clear();
  {
    SourceAnswer answer("kbxpg", true, testsupport::PgServer::user(), testsupport::PgServer::password());
    command(*f, "mnuEntryDBODBC", 1000, 1000);
  }
  const auto made = nodes(*f);
  ASSERT_EQ(made.size(), 1u) << (messages.empty() ? "" : messages.back());
  EXPECT_EQ(made[0]->capType, 51);
  EXPECT_EQ(made[0]->m_DBUserName, testsupport::PgServer::user());
}

TEST_F(EntryCommandsTest, AChosenSObjectBecomesANodeOfItsNameWithItsData) {
  std::vector<std::string> fetched;
  // Notes the caption and the kind at the moment the data is fetched. The expected "stock 63"
  // therefore also proves that both were set on the node before the fetch.
  nodeServices().transSObjToQdt = [&](qelNode& n) {
    fetched.push_back(n.captionN() + " " + std::to_string(n.capType));
  };
  // Nothing to choose: the message, no node.
  command(*f, "mnuEntrySObj", 2000, 1500);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"選択可能なS-オブジェクトが一件もありません"});
  EXPECT_TRUE(nodes(*f).empty());

  auto splus = testsupport::FakeSplus::install();
  splus->dataList = testsupport::FakeSplus::Array{{"sales", "2"}, {"stock", "3"}};
  std::string pick;
  auto previous = platform::setModalResponder([&](QDialog& d) {
    auto* chooser = dynamic_cast<frmSObjSelection*>(&d);
    if (!chooser) return int(QDialog::Rejected);
    const auto found = chooser->List1->findItems(QString::fromStdString(pick), Qt::MatchExactly);
    if (found.isEmpty()) return int(QDialog::Rejected);  // closed without a choice
    chooser->List1->setCurrentItem(found[0]);
    // The dialog takes its choice from a double click, so the signal is raised by hand after the
    // item is made current. The dialog's own result is then passed on as the answer.
    emit chooser->List1->itemDoubleClicked(found[0]);
    return chooser->result();
  });
  pick = "";
  command(*f, "mnuEntrySObj", 2000, 1500);
  EXPECT_TRUE(nodes(*f).empty());
  pick = "stock";
  command(*f, "mnuEntrySObj", 2000, 1500);
  platform::setModalResponder(previous);
  testsupport::FakeSplus::uninstall();
  nodeServices().transSObjToQdt = nullptr;

  const auto made = nodes(*f);
  ASSERT_EQ(made.size(), 1u) << (messages.empty() ? "" : messages.back());
  EXPECT_EQ(made[0]->capType, 63);
  EXPECT_EQ(made[0]->captionN(), "stock");
  expectCentre(*f, *made[0], 2000, 1500);
  EXPECT_EQ(fetched, std::vector<std::string>{"stock 63"});
  // Still the single box of the first command: neither closing the chooser nor choosing an object
  // adds one.
  EXPECT_EQ(boxes.texts().size(), 1u);
}

}  // namespace
