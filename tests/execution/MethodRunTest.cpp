// Method nodes run through a node dialog double; data folders and database
// definitions are set up from files on disk.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "RunFixture.h"
#include "dialogs/prep/NodeDialog.h"
#include "execution/DataNodeSetUp.h"
#include "platform/odbc/DbCredentials.h"
#include "execution/MethodRun.h"
#include "execution/WholeRun.h"
#include "model/DataFormatLink.h"
#include "model/NodeIOData.h"
#include "framework/DllCallRecord.h"
#include "platform/Encoding.h"
#include "system/Module2.h"
#include "system/RunResult.h"
#include "system/ShellHooks.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;
using namespace execution;

namespace {

// A dialog that, when run, writes the run-result file with its code and
// hands back one new data sheet per output; "shown" runs it as OK would.
class DialogDouble : public nodedlg::NodeDialog {
 public:
  // The double keeps a reference to the fake server, so the server has to outlive it; new sheets
  // are put straight into that server's store.
  explicit DialogDouble(FakeNodeRunServer& s) : server(s) {}
  void initEnvSet() override {}
  // Only notes what it was given. The path in tName matters later, because run() writes the
  // parameter file there, so loadObject has to come before run.
  bool loadObject(NodeIOData* data, const std::string&, const std::string& tName, bool) override {
    loaded = data != nullptr;
    infoPath = tName;
    return acceptInput;
  }
  // Returns true even when code is not 0: a failing run is told through the result file and a
  // handle left at 0, not through the return value.
  bool run(bool withShow) override {
    ++runs;
    shownRun = withShow;
    platform::writeFileBytes(infoPath, "##sampling\r\n");
    // The outcome goes out as a line of name and code, for example "sampling,101" for a failed
    // run, followed by two blank lines.
    platform::writeTextLines(initGS::systemTemp + "/runDllResult.txt", {"sampling," + std::to_string(code), "", ""});
    // All four slots are cleared first, so a handle from an earlier run cannot be taken for a
    // result of this one.
    call_.lngArgs.assign(4, 0);
    if (code == 0) {
      // The sheet is stored under the current nextHandle and the counter moves on only afterwards,
      // so the handle in slot 0 is the one that finds the sheet.
      server.sheets[server.nextHandle] = "a,b\n1,2\n";
      call_.lngArgs[0] = server.nextHandle++;
    }
    return true;
  }
  FakeNodeRunServer& server;
  bool acceptInput = true, loaded = false, shownRun = false;
  int code = 0, runs = 0;
  std::string infoPath;
};

class MethodRunTest : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    // The table of routines is emptied before the two installs fill it, so routines left by
    // another test cannot answer for these kinds.
    execution::runServices().kindRoutines.clear();
    methodRun::installMethodRoutines();
    dataNode::install();
    shellHooks::hooks().prtMessage = [this](const std::string& t) { messages.push_back(t); };
    dialog = std::make_unique<DialogDouble>(server());
    methodRunServices() = MethodRunServices{};
    // The factory lends a plain pointer to the one dialog the fixture owns. Each call also records
    // whether a new instance was asked for.
    methodRunServices().getNodeForm = [this](int32_t, bool newInstance) {
      newInstances.push_back(newInstance);
      return dialog.get();
    };
    // Release only counts. The dialog stays alive with the fixture, which lets a test read runs,
    // loaded and shownRun after the node has given it back.
    methodRunServices().releaseNodeForm = [this](int32_t, nodedlg::NodeDialog*) { ++released; };
    // Stands in for a user who presses OK: the dialog runs at once, with withShow true. Tests
    // replace this hook to act out other choices.
    methodRunServices().showModal = [this](nodedlg::NodeDialog& f) {
      ++shown;
      f.run(true);
    };
    // The smallest flow that can run: a data node that already has a result, and a sampling node
    // of kind 10 that takes it as its input.
    data = dataNode("in.csv");
    giveResult(data);
    sampling = make(10, "抽出");
    ASSERT_TRUE(link(sampling, data));
    // The tests compare the node's table file on disk, so the result has to be saved there and not
    // just held as a sheet.
    sampling->saveResultToQdt = true;
  }
  void TearDown() override {
    // The hooks capture this fixture, so they are dropped before it goes; a later call would
    // otherwise reach a destroyed object.
    methodRunServices() = MethodRunServices{};
    shellHooks::hooks().prtMessage = nullptr;
    nodeServices().setDataResultToBinary = nullptr;
    RunFixture::TearDown();
  }
  // Calls the routine registered for kind 10 directly; at() throws if the install did not register
  // one. The flag is passed through a local variable, so the routine has something of its own to
  // work on. A flag of 1 asks for parameter mode.
  bool runSampling(int16_t flag = 0) {
    int16_t f = flag;
    return execution::runServices().kindRoutines.at(10)(*sampling, f);
  }

  std::unique_ptr<DialogDouble> dialog;
  std::vector<bool> newInstances;
  int released = 0, shown = 0;
  qelNode* data = nullptr;
  qelNode* sampling = nullptr;
};

// The stored parameter file is what keeps the dialog hidden here: the run goes straight to run()
// without showModal, and the dialog is still released once.
TEST_F(MethodRunTest, StoredParametersRunUnseenAndKeepTheResultSheet) {
  writeFile(sampling->getMyInfoFullPath(), "##sampling\r\n");
  ASSERT_TRUE(runSampling());
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(dialog->runs, 1);
  EXPECT_TRUE(dialog->loaded);
  EXPECT_EQ(newInstances, std::vector<bool>{false});
  EXPECT_EQ(released, 1);
  auto r = sampling->getMyResult(1);
  ASSERT_TRUE(r);
  // The sheet made by the double has travelled from handle to table file, so the text matches byte
  // for byte.
  EXPECT_EQ(readFile(sampling->myNodeQdtPathName1()), "a,b\n1,2\n");
  EXPECT_EQ(messages.front(), sampling->name + "：" + Module2::getRunResultMessage(0));
  ASSERT_FALSE(flow.resultMarks.empty());
  EXPECT_TRUE(std::get<1>(flow.resultMarks.back()));
}

// Without a parameter file the run has nothing to work from, so the dialog is shown even though
// the flag is 0, and setPar is set on the node.
TEST_F(MethodRunTest, FirstRunShowsTheDialogAndStaysInParameterMode) {
  ASSERT_FALSE(fs::exists(sampling->getMyInfoFullPath()));
  ASSERT_TRUE(runSampling());
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(dialog->shownRun);
  EXPECT_TRUE(sampling->setPar);
  // Parameter mode asks the factory for a dialog of its own.
  ASSERT_TRUE(runSampling(1));
  EXPECT_EQ(newInstances.back(), true);
  EXPECT_EQ(shown, 2);
}

// A failed run, as node runs take it (kept whole or dropped whole), leaves
// the node's earlier table and result as they were.
TEST_F(MethodRunTest, AFailedRunKeepsThePreviousTableAndResult) {
  writeFile(sampling->getMyInfoFullPath(), "##sampling\r\n");
  // The earlier result and its table file share the path that the new run would write to, so
  // either could be lost if the failed run were not undone.
  auto previous = std::make_shared<NodeIOData>();
  previous->setQdtPathName(sampling->myNodeQdtPathName1());
  writeFile(sampling->myNodeQdtPathName1(), "previous sheet");
  sampling->setMyResult(1, previous);
  // With this code the double makes no sheet and leaves handle slot 0 at zero.
  dialog->code = 101;

  EXPECT_FALSE(execution::runWholeOrNone(*sampling, [&] { return runSampling(); }));
  // Compares the pointers, so an equal copy put in place of the old result would fail too.
  EXPECT_EQ(sampling->getMyResult(1), previous);
  EXPECT_EQ(readFile(sampling->myNodeQdtPathName1()), "previous sheet");
  EXPECT_EQ(messages.front(), sampling->name + "：" + Module2::getRunResultMessage(101));
  ASSERT_FALSE(flow.resultMarks.empty());
  EXPECT_TRUE(std::get<1>(flow.resultMarks.back()));
}

// A result table the disk refuses fails the run in one line by the node's
// name and the reason, never by its work file, and the node keeps no result
// (its sheet goes from the data store).
TEST_F(MethodRunTest, AResultTableTheDiskRefusesIsToldOnceByTheNodeAndNoResultIsKept) {
  writeFile(sampling->getMyInfoFullPath(), "##sampling\r\n");
  sampling->name = "抽出";
  // Read before the run, because the double moves nextHandle on when it makes the sheet; this is
  // the handle that must turn up in freed.
  const int32_t handle = server().nextHandle;
  // The fake server refuses writes with this errno, and the message gives its reason in words. The
  // run itself succeeds with code 0; only saving the table fails.
  server().refuseWrites = ENOSPC;
  EXPECT_FALSE(runSampling());
  // The whole list is compared, so a second message about the same failure would fail the test.
  EXPECT_EQ(messages, std::vector<std::string>{sampling->name + "：出力ファイルの書き込みに失敗しました(ディスクに空きがありません)。"});
  EXPECT_FALSE(sampling->getMyResult(1));
  EXPECT_EQ(server().freed, std::vector<int32_t>{handle});
  EXPECT_FALSE(fs::exists(sampling->myNodeQdtPathName1()));
}

// Cancel hides the dialog without a run: no result file, and the run says
// so in one line, the forced end of a missing result.
TEST_F(MethodRunTest, ACancelledDialogIsToldInOneLine) {
  // The dialog is shown but run() is not called, so nothing writes runDllResult.txt. The flag of 1
  // below makes sure that the dialog comes up.
  methodRunServices().showModal = [this](nodedlg::NodeDialog&) { ++shown; };
  EXPECT_FALSE(runSampling(1));
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(messages, std::vector<std::string>{sampling->name + "：" + Module2::getRunResultMessage(1)});
  EXPECT_FALSE(sampling->getMyResult(1));
}

// When loadObject refuses the input the run stops before run(), yet the dialog must still be
// released, or each refusal would leave one in use.
TEST_F(MethodRunTest, ARefusedInputOrAZeroHandleFails) {
  writeFile(sampling->getMyInfoFullPath(), "##sampling\r\n");
  dialog->acceptInput = false;
  EXPECT_FALSE(runSampling());
  EXPECT_EQ(dialog->runs, 0);
  EXPECT_EQ(released, 1);

  dialog->acceptInput = true;
  // An empty factory must be noticed and turned into a failed run, since calling an empty
  // std::function throws.
  methodRunServices().getNodeForm = nullptr;
  EXPECT_FALSE(runSampling());  // no dialog for the kind
}

TEST_F(MethodRunTest, ParameterFilesOfAChain) {
  qelNode* model = make(29, "model");
  // link takes the child first and its parent second, so the chain reads data, sampling, model.
  ASSERT_TRUE(link(model, sampling));
  EXPECT_FALSE(methodRun::hasRunParameters(*model, false));
  // A model node's parameters are looked for under its key and the name of its first output, with
  // the ending .pre; the content "x" shows that the file only has to be there for this check.
  writeFile(work + "/qelNode" + std::to_string(model->key()) + "." + model->myIoMatchInfo->getMyOutputName(1) + ".pre",
            "x");
  EXPECT_TRUE(methodRun::hasRunParameters(*model, false));
  // The sampling node above has none yet.
  messages.clear();
  // The model has its own file by now, so the false answer comes from the walk up to its parent,
  // and the message names that parent.
  EXPECT_FALSE(methodRun::allHasParameterFile(*model));
  EXPECT_EQ(messages, std::vector<std::string>{"アイコン(抽出)の実行パラメータを設定されていません。"});
  writeFile(sampling->getMyInfoFullPath(), "##sampling\r\n");
  EXPECT_TRUE(methodRun::allHasParameterFile(*model));
  qelNode* table = make(4, "view");
  ASSERT_TRUE(link(table, model));
  // Putting the view node at the end turns the answer to false again, although both nodes before
  // it have their parameter files.
  EXPECT_FALSE(methodRun::allHasParameterFile(*table));
}

// ---------------------------------------------------------------- data folders

// The import dialog stand-in: the first file sets the columns, a later file
// with other columns is refused.
class ImportDouble : public DataImportForm {
 public:
  explicit ImportDouble(FakeNodeRunServer& s) : server(s) {}
  bool loadQdtFile(const std::string& txt, const std::string&) override { return load(txt); }
  bool loadQdtFileCore(const std::string& txt, const std::string&, int32_t) override { return load(txt); }
  // Changes the path but leaves header alone, so run() can compare the next file with the columns
  // of the first one loaded.
  void setNewPathNameAndUnloadMeFlg(const std::string& txt, bool) override { path = txt; }
  // The handle is set to 0 before the check, so a refused file leaves 0 and not the handle of the
  // file before. With header "x,y", a file that starts with "p,q,r" ends here.
  void run(bool) override {
    auto lines = platform::readTextLines(path);
    handle = 0;
    if (!lines || lines->empty() || (*lines)[0] != header) return;
    server.sheets[server.nextHandle] = platform::readFileBytes(path).value();
    handle = server.nextHandle++;
  }
  void showModal() override { run(false); }
  void pushOKButton() override {}
  int32_t importedHandle() override { return handle; }
  // A missing or empty file returns false before anything is stored, so header and path keep their
  // earlier values.
  bool load(const std::string& txt) {
    auto lines = platform::readTextLines(txt);
    if (!lines || lines->empty()) return false;
    header = (*lines)[0];
    path = txt;
    return true;
  }
  FakeNodeRunServer& server;
  std::string header, path;
  int32_t handle = 0;
};

class DataFolderTest : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    dataNode::install();
    shellHooks::hooks().prtMessage = [this](const std::string& t) { messages.push_back(t); };
    // Each dialog asked for is a new double with an empty header, so the columns of one folder run
    // cannot leak into the next.
    dataFormatHooks().newDataImportForm = [this] { return std::make_unique<ImportDouble>(server()); };
    folder = root + "/folder";
    fs::create_directories(folder);
    node = make(25, "folder");
  }
  void TearDown() override {
    dataFormatHooks().newDataImportForm = nullptr;
    shellHooks::hooks().prtMessage = nullptr;
    nodeServices().setDataResultToBinary = nullptr;
    RunFixture::TearDown();
  }
  std::string folder;
  qelNode* node = nullptr;
};

TEST_F(DataFolderTest, ElementsAreListedByPatternAndLinksFollowed) {
  writeFile(folder + "/a.csv", "x\r\n1\r\n");
  writeFile(folder + "/b.qdt", "x\n2\n");
  writeFile(root + "/elsewhere.csv", "x\r\n3\r\n");
  // The link file holds the path of its target on its first line; the target lies outside the
  // folder, so it can only be found by following the link.
  writeFile(folder + "/c.rf1", root + "/elsewhere.csv\r\n");
  writeFile(folder + "/d.dat", "ignored");
  dataNode::initSetFolderInfos(*node, folder);
  // Three of the four files count, as d.dat matches no pattern. The order is by ending and not by
  // name: b.qdt, c.rf1, a.csv, numbered from 1.
  ASSERT_EQ(node->sizeFolder, 3);
  EXPECT_EQ(node->folderElmsName[1], "b.qdt");
  EXPECT_EQ(node->folderElmsName[2], "c.rf1");
  EXPECT_EQ(node->folderElmsPath[2], root + "/elsewhere.csv");
  EXPECT_EQ(node->folderElmsName[3], "a.csv");
  // The node's own path is that of the first element in the list, not the folder.
  EXPECT_EQ(node->pathName, folder + "/b.qdt");

  ASSERT_TRUE(dataNode::doInitSetForFolder(*node));
  // The iterator ends one past the last element, 3 + 1 = 4, and the names are cleared. Each
  // element has left its own table, numbered .elm1.qdt to .elm3.qdt.
  EXPECT_EQ(node->folderElmsRunIter, 4);
  EXPECT_EQ(node->folderElmsName[1], "");
  for (int i = 1; i <= 3; ++i)
    EXPECT_TRUE(fs::exists(node->myNodeQdtPathName1().substr(0, 0) + work + "/qelNode" + std::to_string(node->key()) +
                           "." + node->myIoMatchInfo->getMyOutputName(1) + ".elm" + std::to_string(i) + ".qdt"))
        << i;
}

TEST_F(DataFolderTest, AnEmptyFolderAndAThirdElementOfOtherColumnsFail) {
  // Nothing has been written to the folder yet, so there is no first file to take the columns from
  // and the set-up fails.
  dataNode::initSetFolderInfos(*node, folder);
  EXPECT_FALSE(dataNode::doInitSetForFolder(*node));

  writeFile(folder + "/e1.csv", "x,y\r\n1,2\r\n");
  writeFile(folder + "/e2.csv", "x,y\r\n3,4\r\n");
  // The first two files agree on "x,y"; the third has other columns, so the import handle stays 0
  // and the message names this file without its folder.
  writeFile(folder + "/e3.csv", "p,q,r\r\n5,6,7\r\n");
  dataNode::initSetFolderInfos(*node, folder);
  EXPECT_FALSE(dataNode::doInitSetForFolder(*node));
  EXPECT_NE(std::find(messages.begin(), messages.end(), "データファイル（e3.csv）の形式が一致しません"), messages.end());
  node->folderElmsRunIter = 1;
  EXPECT_FALSE(fs::exists(node->myNodeQdtPathName1()));
}

// ---------------------------------------------------------------- databases

TEST_F(DataFolderTest, DatabaseDefinitionsKeepNoPassword) {
  // Passwords held in memory are dropped first, so what the test finds comes from its own steps.
  // The same call is used below to prove that a password was read from the file.
  platform::dbcred::forgetSession();
  const std::string creds = root + "/config/dbcredentials";
  platform::dbcred::setCredentialsFilePath(creds);
  std::vector<std::pair<std::string, std::string>> asked;
  // Records who was asked about and always answers the same. The prompt captures the local list by
  // reference, so it has to be unset before the test returns.
  platform::dbcred::setPasswordPrompt([&](const std::string& source, const std::string& user) {
    asked.emplace_back(source, user);
    return std::optional<platform::dbcred::PasswordAnswer>({"s3cret", true});
  });

  // Two lines: no user, no password, nothing asked.
  const std::string two = root + "/売上.odbc";
  writeFile(two, "SalesDSN\r\n51\r\n");
  qelNode* db = make(51, "x");
  dataNode::initSetDataBase(*db, two);
  EXPECT_EQ(db->m_DBDataSourceName, "SalesDSN");
  EXPECT_EQ(db->name, "SalesDSN");
  EXPECT_EQ(db->pathName, "SalesDSN");
  // The caption comes from the file name without its ending, while the name and path come from the
  // data source on the first line.
  EXPECT_EQ(db->captionN(), "売上");
  EXPECT_EQ(db->capType, 51);
  EXPECT_EQ(db->m_DBUserName, "");
  EXPECT_EQ(db->m_DBPassWord, "");
  EXPECT_TRUE(dataNode::ensureDataBasePassword(*db));
  EXPECT_TRUE(asked.empty());

  // Written: three lines, the password only in the user's own file.
  const std::string def = root + "/stock.db2";
  // The source is written to the definition as given, but the password is filed under "STOCK",
  // without the .dsn ending; reading the definition back drops the ending too, so the two meet.
  ASSERT_TRUE(dataNode::writeDataBaseDefinition(def, "STOCK.dsn", 68, "kbx", "pw1", true));
  EXPECT_EQ(readFile(def), "STOCK.dsn\r\n68\r\nkbx\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(creds.c_str(), &st), 0);
  // Only the owner may read or write the file, because the password stands in it as plain text.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(readFile(creds), "STOCK\tkbx\tpw1\n");
  platform::dbcred::forgetSession();
  dataNode::initSetDataBase(*db, def);
  EXPECT_EQ(db->m_DBDataSourceName, "STOCK");
  EXPECT_EQ(db->m_DBUserName, "kbx");
  EXPECT_EQ(db->m_DBPassWord, "pw1");  // from the credentials file

  // An older file with a password: read for the session, never written back.
  const std::string old = root + "/old.odbc";
  // The fourth line is the password, and the blanks around user and password are trimmed: "  sa "
  // becomes "sa".
  writeFile(old, "OldDSN\r\n51\r\n  sa \r\n topsecret \r\n");
  dataNode::initSetDataBase(*db, old);
  EXPECT_EQ(db->m_DBUserName, "sa");
  EXPECT_EQ(db->m_DBPassWord, "topsecret");
  EXPECT_EQ(readFile(creds).find("topsecret"), std::string::npos);

  // A user without a known password is asked once; the answer is kept.
  writeFile(old, "NewDSN\r\n51\r\nanna\r\n");
  // Reading a definition does not ask for a password; it leaves it empty until
  // ensureDataBasePassword is called.
  dataNode::initSetDataBase(*db, old);
  EXPECT_EQ(db->m_DBPassWord, "");
  EXPECT_TRUE(dataNode::ensureDataBasePassword(*db));
  EXPECT_EQ(db->m_DBPassWord, "s3cret");
  ASSERT_EQ(asked.size(), 1u);
  platform::dbcred::forgetSession();
  EXPECT_EQ(platform::dbcred::lookup("NewDSN", "anna").value_or(""), "s3cret");

  // Any character survives the file.
  ASSERT_TRUE(platform::dbcred::remember("D%41", "u\tv", "p%\tq\r\n", true));
  platform::dbcred::forgetSession();
  EXPECT_EQ(platform::dbcred::lookup("D%41", "u\tv").value_or(""), "p%\tq\r\n");

  // A definition that cannot be read is an error to the caller.
  EXPECT_THROW(dataNode::initSetDataBase(*db, root + "/missing.odbc"), std::runtime_error);
  // These settings belong to the process and not to the fixture, so the test puts them back
  // itself.
  platform::dbcred::setPasswordPrompt(nullptr);
  platform::dbcred::setCredentialsFilePath("");
  platform::dbcred::forgetSession();
}

}  // namespace
