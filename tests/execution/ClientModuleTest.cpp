// The client module of the client/server package: path mapping, the
// stand-alone pass-through, and every transfer and server operation against
// the loopback SOAP server.
#include <algorithm>
#include <functional>

#include "ClientFixture.h"
#include "execution/NodeRunConnection.h"
#include "model/NodeFlowWindow.h"
#include "framework/modClient.h"
#include "platform/Encoding.h"
#include "platform/automation/Dispatch.h"
#include "system/Module1Util.h"

using namespace clienttest;
using automation::Args;
using automation::Variant;

namespace {

// Records every member called on it and answers nothing.
class Recorder : public automation::Object {
 public:
  // Holds the member names in order of arrival. The stand-alone test needs this list empty at its
  // end, so a single stray call fails it.
  std::vector<std::string> names;
  // The call kind is ignored: a method call, a property read and a property write all leave their
  // name here. The empty Variant is enough because the test expects no answer to be used.
  Variant invoke(std::string_view name, automation::CallKind, Args&) override {
    names.emplace_back(name);
    return Variant();
  }
};

// Searching backwards from position 0 can match at the very start and nowhere else, so a prefix
// that first occurs later in the text does not count.
bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

// ---- Stand-alone mode and the mapping rules ---------------------------------------------

TEST_F(ClientFixture, StandAloneRoutinesPassThroughWithoutACall) {
  // SetUp has already chosen the client/server package, so the stand-alone mode must be selected
  // again before the routines are tried.
  setClientServer(false);
  auto recorder = std::make_shared<Recorder>();
  // Standing in for the SOAP client, the recorder would note a routine that talks to the server in
  // spite of the stand-alone mode.
  modClient::mSoapClient = recorder;
  // Both server folders are filled on purpose. Were they empty, a mapping done by mistake could go
  // unnoticed; with them set, it would turn the project file into /srv/clients/c/prj/x.qdt and
  // fail the comparison.
  modClient::srvClientDir = "/srv/clients/c";
  modClient::srvRootDir = "/srv";
  modClient::install();
  const std::string local = user("prj/x.qdt");
  // An existing empty file is the very case in which the summary routine would ask the server, so
  // its false answer below comes from the mode and not from a missing local file.
  testsupport::writeFile(local, "");
  // The four paths cover an ordinary file below the user root, a dummy-data file, a path outside
  // the root and the empty path.
  for (const std::string& p : {local, user("DummyData/a/b.csv"), std::string("/elsewhere/f.txt"), std::string("")}) {
    EXPECT_EQ(modClient::toServerPath(p), p);
    EXPECT_EQ(modClient::toServerRootPath(p), p);
    // The framework's service table must give the same answer as the direct function, since
    // install() has connected it to this module.
    EXPECT_EQ(modClient::services().toServerPath(p), p);
  }
  // In stand-alone mode the transfers and renames answer false, which here means "nothing was
  // done" and not that a server refused.
  EXPECT_FALSE(modClient::putFileToServer(local));
  EXPECT_FALSE(modClient::getFileFromServer(local));
  EXPECT_FALSE(modClient::serverRenameFile(local, local + "2"));
  EXPECT_FALSE(modClient::serverRenameDir(local, local + "2"));
  EXPECT_FALSE(modClient::getSummaryFileFromServer(local, ","));
  EXPECT_FALSE(modClient::services().putFileToServer(local, "/srv/x"));
  EXPECT_FALSE(modClient::services().getFileFromServer("/srv/x", local));
  EXPECT_EQ(modClient::services().srvGetSharedMessage(), "");
  modClient::services().srvClearMessageBoard();
  // Checked after the whole series, this shows that neither the direct functions nor the service
  // table reached the client object.
  EXPECT_TRUE(recorder->names.empty());
  // The dummy-data rule holds in both modes.
  EXPECT_EQ(modClient::toServerDataPath(user("DummyData/a/b.csv")), "/srv/clients/c\\sData\\a\\b.csv");
  // An ordinary project file comes back unchanged in this mode, while the dummy-data path above
  // was mapped. In client/server mode the same function maps both, as the next test shows.
  EXPECT_EQ(modClient::toServerDataPath(local), local);
}

// Mapping replaces the user root with the client's folder on the server. For DummyData the folder
// name also turns into sData and the separators from there on into backslashes: <user
// root>/DummyData/a/b.csv becomes /srv/clients/c\sData\a\b.csv. The root mapping keeps name and
// slashes and gives /srv/DummyData/a/b.csv.
TEST_F(ClientFixture, ClientServerPathMapping) {
  modClient::srvClientDir = "/srv/clients/c";
  modClient::srvRootDir = "/srv";
  const std::string& root = initGS::systemUserRoot;
  struct Case {
    // One expected value serves both toServerPath and toServerDataPath, which agree in
    // client/server mode; rootPath is the answer of toServerRootPath. The user root itself and a
    // path that does not lie below it must come back unchanged from all three.
    std::string path, server, rootPath;
  } cases[] = {
      {root + "/DummyData/a/b.csv", "/srv/clients/c\\sData\\a\\b.csv", "/srv/DummyData/a/b.csv"},
      {root + "/prj/x.qdt", "/srv/clients/c/prj/x.qdt", "/srv/prj/x.qdt"},
      {root + "/DummyData", "/srv/clients/c\\sData", "/srv/DummyData"},
      {root, root, root},
      {"/short", "/short", "/short"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(modClient::toServerPath(c.path), c.server) << c.path;
    EXPECT_EQ(modClient::toServerDataPath(c.path), c.server) << c.path;
    EXPECT_EQ(modClient::toServerRootPath(c.path), c.rootPath) << c.path;
  }
  // The folder without a file name follows the same rule as the files in it, so it equals the
  // mapping of <user root>/DummyData.
  EXPECT_EQ(modClient::getServerDummyDataDir(), "/srv/clients/c\\sData");
  // The shared data mirrors the server root's folder.
  EXPECT_EQ(modClient::toServerPath(initGS::systemRoot + "/CommonData/s.csv"), "/srv/CommonData/s.csv");
  // The user root lies inside the system root, so both prefixes fit this path. CommonData is
  // shared data just when it stands directly below the system root; below the user root it belongs
  // to the client like any other folder.
  EXPECT_EQ(modClient::toServerPath(root + "/CommonData/s.csv"), "/srv/clients/c/CommonData/s.csv");
}

// Pieces start at index 1 and slot 0 is a filler, so callers loop from 1 to count. A leading or
// doubled delimiter gives an empty piece, but a trailing one does not: "a,b," has two pieces, and
// "a<|>bb<|><|>c" has four with the third empty.
TEST(ClientSplitString, PiecesFromIndexOne) {
  struct Case {
    std::string text, delimiter;
    // Written without the filler slot, so the comparison below has to skip index 0 of the result.
    std::vector<std::string> pieces;
  } cases[] = {
      {"a,b,c", ",", {"a", "b", "c"}},
      {"a,b,", ",", {"a", "b"}},
      {",a", ",", {"", "a"}},
      {"a<|>bb<|><|>c", "<|>", {"a", "bb", "", "c"}},
      {"abc", "<|>", {"abc"}},
      {"", ",", {}},
  };
  for (const auto& c : cases) {
    // The old entry and the count of -1 are there to be overwritten. A routine that appended to
    // the vector, or left the count alone for empty text, would fail.
    std::vector<std::string> pieces{"old"};
    int16_t count = -1;
    modClient::splitString(c.text, c.delimiter, pieces, count);
    ASSERT_EQ(count, static_cast<int16_t>(c.pieces.size())) << c.text;
    // The filler slot is present even for empty text: the count is 0 and the vector still has one
    // entry. This check also makes begin() + 1 valid in the next line.
    ASSERT_EQ(pieces.size(), c.pieces.size() + 1) << c.text;
    EXPECT_EQ(std::vector<std::string>(pieces.begin() + 1, pieces.end()), c.pieces) << c.text;
  }
}

// ---- Start and entry -------------------------------------------------------------------

TEST_F(ClientFixture, CreatingTheClientNeedsTheServiceFilesAndTheToolkit) {
  // Takes the message boxes shown during its lifetime, so the test can count them and read their
  // text without a person closing them.
  platform::ScriptedMsgBox boxes;
  connect();
  // Read back through the client object itself, which shows that the timeout reached the connector
  // by the time connect() returned.
  EXPECT_EQ(automation::get(modClient::mSoapClient, "ConnectorProperty", {Variant("Timeout")}).toString(),
            "10000000");

  // One service file missing is enough to refuse the client. The box must name that file, because
  // two files are needed and the user has to know which one to restore.
  fs::remove(initGS::systemRoot + "/kbxSrv.WSDL");
  EXPECT_FALSE(modClient::createSoapClient());
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_NE(boxes.shown()[0].text.find("kbxSrv.WSDL"), std::string::npos);
  // The style is a set of bit flags, so the flag is tested with & and other flags may be set
  // beside it.
  EXPECT_TRUE(boxes.shown()[0].style & platform::vbSystemModal);

  automation::setRegistrationFolder(work_ + "/nothing-registered");
  EXPECT_FALSE(modClient::createSoapClient());
  EXPECT_EQ(boxes.shown().size(), 2u);
}

TEST_F(ClientFixture, EnteringSetsTheProcessIdAndBothFolders) {
  connectAndEnter();
  EXPECT_EQ(modClient::myClientName, "IP.127.0.0.1");
  // SetUp put the process id to 0, so this number can only have come from the server's answer to
  // the entry.
  EXPECT_EQ(modClient::myProcId, 4242);
  EXPECT_EQ(modClient::srvRootDir, serverRoot_);
  // The client's folder is the server root followed by /clients/ and the name given on entry, here
  // IP.127.0.0.1.
  EXPECT_EQ(modClient::srvClientDir, clientFolder());
  // The folder is kept with slashes. Path mapping puts it in front of relative paths, so a
  // backslash here would turn up in every mapped path.
  EXPECT_EQ(modClient::srvClientDir.find('\\'), std::string::npos);
}

// A missing root folder, whether empty, refused or thrown, and a refused entry share one box. An
// exception raised by the entry itself shows its own text instead, so the table tells these
// outcomes apart by the box.
TEST_F(ClientFixture, AFailedEntryShowsItsBoxAndAnswersFalse) {
  struct Case {
    std::string operation, mode, box;
  } cases[] = {
      {"getClientRoot", "emptyRoot", "Server 側からルートディレクトリ取得できません"},
      {"getClientRoot", "false", "Server 側からルートディレクトリ取得できません"},
      {"getClientRoot", "throw", "Server 側からルートディレクトリ取得できません"},
      {"enter", "false", "Server 側からルートディレクトリ取得できません"},
      {"enter", "throw", "loopback fault in enter"},
  };
  for (const auto& c : cases) {
    // Connecting anew gives each round a fresh loopback server, so the fault set in the round
    // before has no effect on this one.
    connect();
    fault(c.operation, c.mode);
    // Created after connect(), so the count of one below covers the entry alone.
    platform::ScriptedMsgBox boxes;
    EXPECT_FALSE(modClient::enterServer("IP.127.0.0.1", 512)) << c.operation << " " << c.mode;
    ASSERT_EQ(boxes.shown().size(), 1u) << c.operation << " " << c.mode;
    EXPECT_NE(boxes.shown()[0].text.find(c.box), std::string::npos) << boxes.shown()[0].text;
    EXPECT_TRUE(boxes.shown()[0].style & platform::vbSystemModal);
  }
}

TEST_F(ClientFixture, ARefusedEntryRefusesTheNodeRunThatNeedsIt) {
  std::string host, address;
  // The node run makes its entry under this machine's address. Without one the entry could not be
  // tried, so the test is skipped and not failed.
  if (!Module1::getLocalIPAddress(host, address)) GTEST_SKIP() << "this machine's address is unknown";
  modClient::install();
  connect();
  // The server can be reached but turns the client away, which differs from a server that is not
  // there at all.
  fault("enter", "false");
  platform::ScriptedMsgBox boxes;
  EXPECT_FALSE(execution::connection::connectDllRunNode());
  const auto texts = boxes.texts();
  // Two layers report the same refusal: the client module says that the root folder could not be
  // had, and the connection code adds that the connection was refused. Both texts are looked for
  // without fixing their order.
  EXPECT_TRUE(contains(texts, "Server 側からルートディレクトリ取得できません"));
  EXPECT_TRUE(contains(texts, "接続が拒否されました(サーバーを立ち上がっていませんか，Client数オーバー）．"));
  // The workbench goes on: the server still answers this client.
  EXPECT_EQ(modClient::getServerVersion(), "3.1");
}

// ---- Transfers -------------------------------------------------------------------------

TEST_F(ClientFixture, FilesGoUpAndComeBackUnderTheirServerPaths) {
  connectAndEnter();
  modClient::install();
  const std::string project = user("prj/x.qdt");
  const std::string dummy = user("DummyData/a/b.csv");
  // Just the local folders are made here. The matching folders on the server have to come into
  // being through the upload.
  fs::create_directories(fs::path(project).parent_path());
  fs::create_directories(fs::path(dummy).parent_path());
  testsupport::writeFile(project, "project bytes\n");
  testsupport::writeFile(dummy, "x,y\n1,2\n");
  ASSERT_TRUE(modClient::putFileToServer(project));
  ASSERT_TRUE(modClient::putFileToServer(dummy));
  EXPECT_EQ(testsupport::readFile(clientFolder() + "/prj/x.qdt"), "project bytes\n");
  // The mapped path holds backslashes, yet the server must read them as folder separators; the
  // file is found under real folders sData/a and not under one long name.
  EXPECT_EQ(testsupport::readFile(clientFolder() + "/sData/a/b.csv"), "x,y\n1,2\n");

  // Emptying the local copy first makes sure that the text read afterwards really came back from
  // the server.
  testsupport::writeFile(project, "");
  ASSERT_TRUE(modClient::getFileFromServer(project));
  EXPECT_EQ(testsupport::readFile(project), "project bytes\n");

  // The framework's services move files by their given server paths.
  const std::string other = user("prj/y.txt");
  testsupport::writeFile(other, "y");
  // Here the target is given by the caller and used as it stands, so the file lands in a folder
  // that the path mapping would never have chosen for prj/y.txt.
  EXPECT_TRUE(modClient::services().putFileToServer(other, clientFolder() + "/elsewhere/y.txt"));
  EXPECT_EQ(testsupport::readFile(clientFolder() + "/elsewhere/y.txt"), "y");

  // A download that fails leaves the local file as it was.
  platform::ScriptedMsgBox boxes;
  // This file has never been uploaded, so the server has nothing to send. The local text must
  // survive, which rules out emptying the target before the answer is known.
  const std::string missing = user("prj/none.qdt");
  testsupport::writeFile(missing, "kept");
  EXPECT_FALSE(modClient::getFileFromServer(missing));
  EXPECT_EQ(testsupport::readFile(missing), "kept");
  fault("getAttachFiles", "throw");
  EXPECT_FALSE(modClient::getFileFromServer(project));
  EXPECT_EQ(testsupport::readFile(project), "project bytes\n");
  // Two downloads have failed so far, but there is one box between them, so a failed transfer must
  // not be counted on to show a box each time.
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_TRUE(boxes.shown()[0].style & platform::vbExclamation);

  fault("putAttachFiles", "throw");
  EXPECT_FALSE(modClient::putFileToServer(project));
  // The last box is taken because the list still holds the one from the failed download.
  EXPECT_TRUE(startsWith(boxes.shown().back().text, "Cannot sent attach files. ng="));
}

TEST_F(ClientFixture, SummaryFillsOnlyAnEmptyPlaceholder) {
  connectAndEnter();
  fs::create_directories(clientFolder() + "/data");
  // A header and seven rows, so that a shortened copy can be told from a full one.
  testsupport::writeFile(clientFolder() + "/data/big.csv", "h\n1\n2\n3\n4\n5\n6\n7\n");
  const std::string local = user("data/big.csv");
  fs::create_directories(fs::path(local).parent_path());

  EXPECT_FALSE(modClient::getSummaryFileFromServer(local, ","));  // no local file

  testsupport::writeFile(local, "already here\n");
  // A local file with content counts as present: the answer is true and the content is left alone,
  // even though the server has a different file under that path.
  EXPECT_TRUE(modClient::getSummaryFileFromServer(local, ","));
  EXPECT_EQ(testsupport::readFile(local), "already here\n");
  // The call list proves that the server was not even asked, which the unchanged file alone would
  // not show.
  EXPECT_FALSE(contains(serverCalls(), "getAttachSummaryFiles"));

  testsupport::writeFile(local, "");
  // An empty local file stands for "not fetched yet" and is filled with the start of the server's
  // file. Of its eight lines five arrive, the header h and the rows 1 to 4.
  ASSERT_TRUE(modClient::getSummaryFileFromServer(local, ","));
  const auto lines = platform::readTextLines(local);
  // Stops the test before the next line reads through a result that holds no lines.
  ASSERT_TRUE(lines);
  EXPECT_EQ(*lines, (std::vector<std::string>{"h", "1", "2", "3", "4"}));

  // The server lacking the file: false, the placeholder stays empty.
  const std::string gone = user("data/gone.csv");
  testsupport::writeFile(gone, "");
  // When nothing can be fetched the file must stay empty. Any text in it would make the next
  // request take it for present and answer true.
  EXPECT_FALSE(modClient::getSummaryFileFromServer(gone, ","));
  EXPECT_EQ(fs::file_size(gone), 0u);
}

TEST_F(ClientFixture, ServerFolderImageMirrorsEntriesAsPlaceholders) {
  connectAndEnter();
  const std::string shared = clientFolder() + "/shared";
  fs::create_directories(shared + "/sub");
  testsupport::writeFile(shared + "/a.csv", "data");
  testsupport::writeFile(shared + "/b.txt", "more");

  int32_t count = 0;
  std::vector<std::string> entries;
  const std::string mirror = user("mirror");
  // With an empty local root the folder is listed and nothing is created, which the check on the
  // mirror folder confirms.
  ASSERT_TRUE(modClient::makeServerDirImage("", shared, "", count, entries));
  EXPECT_EQ(count, 3);
  // Folders are marked by a closing backslash, which is how a caller tells them from files.
  // Comparing whole vectors fixes the order of the entries as well.
  EXPECT_EQ(entries, (std::vector<std::string>{"a.csv", "b.txt", "sub\\"}));
  EXPECT_FALSE(fs::exists(mirror));

  // With a local root given, folders become real folders and files become empty files. These are
  // the placeholders that the summary transfer above fills on demand.
  ASSERT_TRUE(modClient::makeServerDirImage(mirror, shared, "", count, entries));
  EXPECT_TRUE(fs::is_directory(mirror + "/sub"));
  EXPECT_EQ(fs::file_size(mirror + "/a.csv"), 0u);
  EXPECT_EQ(fs::file_size(mirror + "/b.txt"), 0u);
  // An existing local file is not emptied.
  testsupport::writeFile(mirror + "/a.csv", "local copy");
  // Mirroring again over an existing tree must be harmless to files fetched or edited since, so a
  // file that is already there is not cut to zero length.
  ASSERT_TRUE(modClient::makeServerDirImage(mirror, shared, "", count, entries));
  EXPECT_EQ(testsupport::readFile(mirror + "/a.csv"), "local copy");

  // A sub-folder and a mask: entries relative to root and folder.
  ASSERT_TRUE(modClient::makeServerDirImage("", clientFolder(), "shared", count, entries));
  EXPECT_EQ(entries, (std::vector<std::string>{"a.csv", "b.txt", "sub\\"}));
  // The third argument serves two purposes: the name of a sub-folder selects what is listed, as in
  // the call above, and a mask such as *.csv filters the entries. The mask drops both b.txt and
  // the folder.
  ASSERT_TRUE(modClient::makeServerDirImage("", shared, "*.csv", count, entries));
  EXPECT_EQ(entries, (std::vector<std::string>{"a.csv"}));
}

namespace {
// A server that names entries outside the folder asked about.
class EscapingServer : public automation::Dispatch {
 public:
  // The list is copied into the handler, so it stays valid for as long as the object does, however
  // soon the caller's vector is gone.
  explicit EscapingServer(std::vector<std::string> entries) {
    method("getDirImage", [entries](Args& a) {
      // Count and names go back through the third and fourth arguments of the call, and the return
      // value merely says whether the listing worked.
      a.ref(2) = Variant(static_cast<int32_t>(entries.size()));
      a.ref(3) = Variant(automation::makeArray(entries));
      return Variant(true);
    });
  }
};
}  // namespace

TEST_F(ClientFixture, FolderImageKeepsEntriesInsideTheLocalRoot) {
  // The absolute path still points into the test's own scratch folder, so a failing run would
  // leave its file there and nowhere else.
  const std::string outside = work_ + "/absolute.txt";
  // The client object is set directly without connect() or an entry, since listing a folder needs
  // no more than the one operation this server knows.
  modClient::mSoapClient =
      std::make_shared<EscapingServer>(std::vector<std::string>{"..\\evil.txt", outside, "sub\\..\\..\\x.txt", "ok.txt"});
  const std::string mirror = user("mirror");
  int32_t count = 0;
  std::vector<std::string> entries;
  ASSERT_TRUE(modClient::makeServerDirImage(mirror, "/srv", "", count, entries));
  // Entries that lead outside are still counted and handed to the caller; they are left out just
  // when files are made. Code that uses the list for paths of its own has to check them again.
  EXPECT_EQ(count, 4);
  // The good entry comes last in the list, so finding it also shows that a rejected entry does not
  // end the loop.
  EXPECT_TRUE(fs::exists(mirror + "/ok.txt"));
  // Seen from the mirror folder, ..\evil.txt would land one level up, next to it.
  EXPECT_FALSE(fs::exists(user("evil.txt")));
  // The path sub\..\..\x.txt starts harmlessly below the mirror but goes up two levels from sub,
  // so looking at its beginning alone would not catch it.
  EXPECT_FALSE(fs::exists(user("x.txt")));
  EXPECT_FALSE(fs::exists(outside));
}

TEST_F(ClientFixture, FolderTreeGoesUpAndAServerThatMakesNoFolderEndsThePasses) {
  connectAndEnter();
  const std::string tree = user("tree");
  // This makes three folders to send: tree itself, one, and one/two. The count of checks further
  // down depends on that number.
  fs::create_directories(tree + "/one/two");
  testsupport::writeFile(tree + "/top.txt", "t");
  testsupport::writeFile(tree + "/one/two/deep.txt", "d");
  // Files can be sent once their folders exist on the server, so the deepest file arriving shows
  // that the folders were made level by level.
  ASSERT_TRUE(modClient::putFolderToServer(tree, clientFolder() + "/up"));
  EXPECT_EQ(testsupport::readFile(clientFolder() + "/up/top.txt"), "t");
  EXPECT_EQ(testsupport::readFile(clientFolder() + "/up/one/two/deep.txt"), "d");

  connectAndEnter();  // a fresh server and call list
  // The server now answers every request for a folder with false, so the folders asked for never
  // appear and waiting for them would have no end.
  fault("createDir", "false");
  EXPECT_FALSE(modClient::putFolderToServer(tree, clientFolder() + "/never"));
  const auto calls = serverCalls();
  const auto checks = std::count(calls.begin(), calls.end(), "FolderExists");
  // Each pass asks for all three folders whether they exist, and the routine gives up after the
  // fourth pass, which makes 12 checks. A change to the tree above or to the number of passes
  // changes this figure.
  EXPECT_EQ(checks, 3 * 4);  // three folders, four passes
  // Without its folders no file is sent, so a failed upload leaves no part of the tree behind.
  EXPECT_FALSE(contains(calls, "putAttachFiles"));
}

// ---- Server operations -----------------------------------------------------------------

TEST_F(ClientFixture, FileAndFolderOperationsOnTheServer) {
  connectAndEnter();
  const std::string c = clientFolder();
  testsupport::writeFile(c + "/f.txt", "12345");
  EXPECT_EQ(modClient::srvGetFileSize(c + "/f.txt"), 5);
  EXPECT_TRUE(modClient::serverFileExists(c + "/f.txt"));
  // The two existence checks are not interchangeable: a path that names a file is not a folder.
  EXPECT_FALSE(modClient::serverFolderExists(c + "/f.txt"));
  EXPECT_TRUE(modClient::srvCopyFile(c + "/f.txt", c + "/g.txt"));
  EXPECT_TRUE(modClient::serverRenameFile(c + "/g.txt", c + "/h.txt"));
  // The same file asked for with a backslash before its name must be found too, since mapped
  // dummy-data paths mix both separators.
  EXPECT_TRUE(modClient::serverFileExists(c + "\\h.txt"));
  // Neither d nor e exists yet, so one call has to create the whole chain.
  EXPECT_TRUE(modClient::serverCreateDir(c + "/d/e"));
  EXPECT_TRUE(modClient::serverFolderExists(c + "/d/e"));
  EXPECT_TRUE(modClient::srvCopyFolder(c + "/d", c + "/d2"));
  EXPECT_TRUE(modClient::serverRenameDir(c + "/d2", c + "/d3"));
  // The inner folder e was made below d. Finding it below d3 shows that both the copy and the
  // rename took the contents along.
  EXPECT_TRUE(modClient::serverFolderExists(c + "/d3/e"));
  // The folder still holds e at this point, so removal must work on a folder that is not empty.
  EXPECT_TRUE(modClient::serverRemoveDir(c + "/d3"));
  EXPECT_TRUE(modClient::serverRemoveFile(c + "/h.txt"));
  EXPECT_FALSE(fs::exists(c + "/h.txt"));
  EXPECT_FALSE(fs::exists(c + "/d3"));
  EXPECT_EQ(modClient::getServerVersion(), "3.1");
  EXPECT_EQ(modClient::srvGetSharedMessage(), "message board");
  EXPECT_TRUE(modClient::srvClearMessageBoard());
  testsupport::writeFile(c + "/status.txt", "40\n50\n60\n");
  // On the way in the count says how many lines are wanted. The file has three, and two come back.
  int32_t count = 2;
  std::vector<std::string> lines;
  ASSERT_TRUE(modClient::getSharedFileMsgs(c + "/status.txt", count, lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"40", "50"}));
  EXPECT_EQ(modClient::disconnectServer(), true);
}

// Each wrapper turns an exception from the server into one box and a failure value that fits its
// return type: -1, false or an empty text. The DB2 wrappers use the server's ODBC operations, so
// their faults are set under the ODBC names and the prefix alone tells which wrapper was called.
TEST_F(ClientFixture, EachWrapperBoxStartsWithItsPrefix) {
  connectAndEnter();
  const std::string p = clientFolder() + "/x";
  struct Case {
    std::string operation, prefix;
    // Wrapping call and expectation in a function lets wrappers with different arguments and
    // return types share one table.
    std::function<void()> call;
  } cases[] = {
      {"srvGetFileSize", "srvGetFileSize: ng=", [&] { EXPECT_EQ(modClient::srvGetFileSize(p), -1); }},
      {"srvCopyFile", "srvCopyFile: ng=", [&] { EXPECT_FALSE(modClient::srvCopyFile(p, p)); }},
      {"srvCopyFolder", "srvCopyFolder: ng=", [&] { EXPECT_FALSE(modClient::srvCopyFolder(p, p)); }},
      {"clearMessageBoard", "srvClearMessageBoard: ng=", [&] { EXPECT_FALSE(modClient::srvClearMessageBoard()); }},
      {"getSharedMessage", "srvGetSharedMessage: ng=", [&] { modClient::srvGetSharedMessage(); }},
      {"srvGetSQLDataSourceList", "srvGetSQLDataSourceList: ng=",
       [&] { EXPECT_FALSE(modClient::srvGetSQLDataSourceList(p, 1)); }},
      {"srvGetTableListOnODBC", "srvGetTableListOnODBC: ng=",
       [&] { EXPECT_FALSE(modClient::srvGetTableListOnODBC("d", "u", "pw", p)); }},
      {"srvGetTableListOnODBC", "srvGetTableListOnDB2: ng=",
       [&] { EXPECT_FALSE(modClient::srvGetTableListOnDB2("d", "u", "pw", p)); }},
      {"srvOpenCheckODBC", "srvOpenCheckODBC: ng=", [&] { EXPECT_FALSE(modClient::srvOpenCheckODBC("d", "u", "pw")); }},
      {"srvOpenCheckODBC", "srvOpenCheckDB2: ng=", [&] { EXPECT_FALSE(modClient::srvOpenCheckDB2("d", "u", "pw")); }},
      {"srvNeedPasswordOnAccessFile", "srvNeedPasswordOnAccessFile: ng=",
       [&] { EXPECT_FALSE(modClient::srvNeedPasswordOnAccessFile(p)); }},
      {"srvGetTableListOnAccessFile", "srvGetTableListOnAccessFile: ng=",
       [&] { EXPECT_FALSE(modClient::srvGetTableListOnAccessFile(p, "pw", p)); }},
      {"srvGetTableInfoOnODBC", "loopback fault", [&] { EXPECT_FALSE(modClient::srvGetTableInfoOnODBC("c", "t", p)); }},
      {"createDir", "loopback fault", [&] { EXPECT_FALSE(modClient::serverCreateDir(p)); }},
      {"FileExists", "loopback fault", [&] { EXPECT_FALSE(modClient::serverFileExists(p)); }},
      {"removeFile", "loopback fault", [&] { EXPECT_FALSE(modClient::serverRemoveFile(p)); }},
      {"srvGetServerVersionNumber", "loopback fault", [&] { EXPECT_EQ(modClient::getServerVersion(), ""); }},
  };
  // One connection serves all rounds, unlike the entry test, so each round has to undo its own
  // fault before the next begins.
  for (const auto& c : cases) {
    fault(c.operation, "throw");
    platform::ScriptedMsgBox boxes;
    c.call();
    ASSERT_EQ(boxes.shown().size(), 1u) << c.prefix;
    EXPECT_TRUE(startsWith(boxes.shown()[0].text, c.prefix)) << boxes.shown()[0].text;
    // The server's own text must follow the prefix, or the user would learn which call failed but
    // not why.
    EXPECT_NE(boxes.shown()[0].text.find("loopback fault in " + c.operation), std::string::npos);
    EXPECT_TRUE(boxes.shown()[0].style & platform::vbSystemModal);
    // Lifted at once, because some operations appear in two rounds and a leftover fault would blur
    // which round set it.
    fault(c.operation, "");
  }
  // Refusals: the size and the message board say the server did not answer.
  platform::ScriptedMsgBox boxes;
  fault("srvGetFileSize", "false");
  // A size of 0 is a valid answer for an empty file, so failure needs the separate value -1.
  EXPECT_EQ(modClient::srvGetFileSize(p), -1);
  fault("clearMessageBoard", "false");
  EXPECT_FALSE(modClient::srvClearMessageBoard());
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"srvGetFileSize: No asnwer from Server",
                                                     "srvClearMessageBoard: No answer from Server"}));
  // Renames fail quietly.
  fault("rename_file", "throw");
  EXPECT_FALSE(modClient::serverRenameFile(p, p));
  // Still the two boxes from above, so the failed rename added none. Its false answer is the only
  // sign a caller gets.
  EXPECT_EQ(boxes.shown().size(), 2u);
}

namespace {
// The smallest flow that path resolving can work with: it knows a project folder and a work
// folder, and the remaining members exist to make the class complete.
class ProjectFlow : public NodeFlowWindow {
 public:
  // Set by the test before use; the work folder is derived from it, so both move together.
  std::string prj;
  std::string getWorkPath() const override { return prj + ".work"; }
  void setEditFLG(bool) override {}
  void setPrjName(const std::string&) override {}
  void reCreateAllArrow() override {}
  qelNode* getQelNode(int) override { return nullptr; }
  void destory_editwin_by_vnode(qelNode*) override {}
  void HasResult(int, bool, const std::string&) override {}
  void setIconPicture(qelNode*) override {}
  qelNode* getModuleNode() const override { return nullptr; }
  std::string getPrjPath() const override { return prj; }
};
}  // namespace

TEST_F(ClientFixture, UnknownServerSizeKeepsTheLocalPathUnlessTheServerLacksTheFile) {
  connectAndEnter();
  modClient::install();
  ProjectFlow flow;
  flow.prj = user("prj");
  const std::string held = user("work/held.qdt");
  const std::string lacking = user("work/lacking.qdt");
  const std::string emptyOnServer = user("work/empty.qdt");
  fs::create_directories(user("work"));
  fs::create_directories(clientFolder() + "/work");
  // All three files are empty locally and so look like placeholders. What the server holds decides
  // between them: one has content, one is empty there too, and one is missing.
  for (const auto& f : {held, lacking, emptyOnServer}) testsupport::writeFile(f, "");
  testsupport::writeFile(clientFolder() + "/work/held.qdt", "bytes");
  testsupport::writeFile(clientFolder() + "/work/empty.qdt", "");

  // The server has bytes for this file, so the placeholder is worth keeping and the path stays.
  EXPECT_EQ(execution::connection::resolveDataFilePath(held, &flow), held);
  // With nothing on the server to fetch, the table is looked for in the project folder under the
  // same file name.
  EXPECT_EQ(execution::connection::resolveDataFilePath(lacking, &flow), flow.prj + "/lacking.qdt");
  // A file of zero length on the server is no better than a missing one and leads to the project
  // folder as well.
  EXPECT_EQ(execution::connection::resolveDataFilePath(emptyOnServer, &flow), flow.prj + "/empty.qdt");

  platform::ScriptedMsgBox boxes;
  // From here on the size request fails, so the size is unknown and no longer zero.
  fault("srvGetFileSize", "throw");
  EXPECT_EQ(execution::connection::resolveDataFilePath(held, &flow), held);
  // This answer differs from the one before: an unknown size must not be read as empty, so a file
  // the server does have keeps its path.
  EXPECT_EQ(execution::connection::resolveDataFilePath(emptyOnServer, &flow), emptyOnServer);
  // Whether the file exists can still be found out without its size, so the missing one goes to
  // the project folder as before.
  EXPECT_EQ(execution::connection::resolveDataFilePath(lacking, &flow), flow.prj + "/lacking.qdt");
}

namespace {
// Keeps the arguments of the library-run operation.
class RunRecorder : public automation::Dispatch {
 public:
  // A copy kept beyond the call, so the test can look at the arguments after the routine has
  // returned.
  std::vector<Variant> args;
  RunRecorder() {
    method("startRuning", [this](Args& a) {
      // The arguments are stored before the handler writes its own result into one of them.
      args = a.positional;
      // The twelfth argument carries the resulting pointer back to the caller, separate from the
      // true or false of the return value.
      a.ref(11) = Variant(int32_t{77});
      return Variant(true);
    });
  }
};
}  // namespace

TEST_F(ClientFixture, LibraryRunsTakeTheLibraryUnderTheRootAndTheFilesUnderTheClientFolder) {
  auto server = std::make_shared<RunRecorder>();
  modClient::mSoapClient = server;
  // No entry takes place in this test, so the process id and both folders that the entry would
  // have set are filled in by hand.
  modClient::myProcId = 4242;
  modClient::srvRootDir = "/srv";
  modClient::srvClientDir = "/srv/clients/c";
  std::vector<int16_t> ints{1};
  std::vector<double> doubles{2.5};
  std::vector<int32_t> longs{3, 4};
  int32_t pointer = 0;
  ASSERT_TRUE(modClient::startRuningOnServer("sampling", "Cmd/lib.so", 1, 1, 2, "a", "b", ints, doubles, longs,
                                             pointer, "status.txt", "result.txt", "stop.txt"));
  // The caller passes 14 arguments and the server receives 15, because the process id goes in
  // front. Each caller argument therefore sits one place later: the library path is number 2 and
  // the pointer number 11.
  ASSERT_EQ(server->args.size(), 15u);
  EXPECT_EQ(server->args[0].toLong(), 4242);
  EXPECT_EQ(server->args[1].toString(), "sampling");
  // The library belongs to the server and is found below its root folder, while the status, result
  // and stop files belong to one client. Below the shared root the files of two clients would
  // overwrite each other.
  EXPECT_EQ(server->args[2].toString(), "/srv/Cmd/lib.so");
  EXPECT_EQ(server->args[12].toString(), "/srv/clients/c/status.txt");
  EXPECT_EQ(server->args[13].toString(), "/srv/clients/c/result.txt");
  EXPECT_EQ(server->args[14].toString(), "/srv/clients/c/stop.txt");
  EXPECT_EQ(pointer, 77);
}
