/*
 * Checks how modDLL makes, configures and releases the single node-run server held in
 * modDLL::dllRunNode. NodeRunDouble is registered as the server class and writes what it receives
 * to a shared log, which the tests read. connectDllRunNode() creates the server only when none is
 * held, sets its folders, makes the shared file and then starts the data store.
 * disconnectDllRunNode() lets the server go and clears run files and data store folders. The paths
 * come from serverGlobals, so they have to be set before connecting.
 */
#include "framework/modDLL.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "ExtRunSupport.h"
#include "NodeRunDouble.h"
#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "framework/modClient.h"
#include "platform/OwnedFolder.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Dispatch.h"

namespace fs = std::filesystem;
using namespace extrun;

namespace {

// Sets the globals that connecting reads, with a different value for each folder so that a mix-up
// shows in the log.
class modDLLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApp();
    root = freshFolder("moddll");
    serverGlobals::systemTemp = root + "/temp";
    serverGlobals::systemUserRoot = root + "/user";
    serverGlobals::systemCmd = root + "/Cmd";
    serverGlobals::systemIcon = root + "/Icon";
    serverGlobals::systemRoot = root;
    serverGlobals::maxWorkMemory = 123456;
    serverGlobals::isStandAlone = true;
    serverGlobals::msgWindow = std::make_shared<automation::Dispatch>();
    fs::create_directories(serverGlobals::systemTemp);
    // The log is shared between tests and is emptied here, or the counts of created servers and
    // disconnections would add up.
    NodeRunDouble::log() = {};
    NodeRunDouble::registerAsServer();
    // A server left from another test would be kept by connectDllRunNode(), and the double would
    // never be created.
    modDLL::dllRunNode.reset();
  }
  void TearDown() override {
    modDLL::dllRunNode.reset();
    serverGlobals::msgWindow.reset();
    NodeRunDouble::unregister();
  }
  std::string root;
};

}  // namespace

TEST_F(modDLLTest, ConnectMakesOneConfiguredServer) {
  modDLL::connectDllRunNode();
  auto first = modDLL::dllRunNode;
  // The second call finds the server of the first and keeps it, so the counts below stay at 1.
  modDLL::connectDllRunNode();
  ASSERT_TRUE(first);
  EXPECT_EQ(modDLL::dllRunNode, first);
  auto& log = NodeRunDouble::log();
  EXPECT_EQ(log.created, 1);
  EXPECT_EQ(log.dsStarts, 1);

  const std::string share = root + "/temp/kbxDllShareFile";
  EXPECT_EQ(log.properties["systemCmd1"], root + "/Cmd");
  EXPECT_EQ(log.properties["systemTemp1"], root + "/temp");
  EXPECT_EQ(log.properties["systemIcon1"], root + "/Icon");
  EXPECT_EQ(log.properties["systemRoot1"], root);
  EXPECT_EQ(log.properties["max_work_memory_size1"], "123456");
  EXPECT_EQ(log.properties["dllShareFile1"], share);
  EXPECT_EQ(log.messageBox, serverGlobals::msgWindow);
  // The shared file exists, empty, before the data store starts.
  EXPECT_TRUE(log.shareFileExisted);
  EXPECT_EQ(readFile(share), "");
  // The pairs are compared in the order they were sent, so ROOTDIR has to come before ROOTDIR_CMD.
  EXPECT_EQ(log.envirs, (std::vector<std::pair<std::string, std::string>>{
                            {"ROOTDIR", root + "/user"}, {"ROOTDIR_CMD", root + "/Cmd"}}));
}

TEST_F(modDLLTest, AnExistingSharedFileIsKept) {
  writeFile(root + "/temp/kbxDllShareFile", "in use");
  modDLL::connectDllRunNode();
  EXPECT_EQ(readFile(root + "/temp/kbxDllShareFile"), "in use");
}

TEST_F(modDLLTest, AHandedServerIsKept) {
  // A plain Dispatch is not a NodeRunDouble; being kept shows that connecting looks only at
  // whether a server is held.
  auto handed = std::make_shared<automation::Dispatch>();
  modDLL::dllRunNode = handed;
  modDLL::connectDllRunNode();
  EXPECT_EQ(modDLL::dllRunNode, handed);
  EXPECT_EQ(NodeRunDouble::log().created, 0);
}

TEST_F(modDLLTest, DisconnectEmptiesTheDataStoreFolderAndRemovesTheRunFiles) {
  const std::string temp = root + "/temp";
  // The second pass disconnects with no server held. The folder is cleared just the same, while
  // the count of disconnections stays at 1 from the first pass. The files are written again in
  // each pass, because the one before removed them.
  for (int withServer : {1, 0}) {
    fs::create_directories(temp + "/ds/sub");
    writeFile(temp + "/ds/a.qdt", "a");
    writeFile(temp + "/ds/b.bin", "b");
    // A read-only file has to go as well, both here and for the stop file below.
    fs::permissions(temp + "/ds/b.bin", fs::perms::owner_read);  // read-only
    for (const char* f : {"/runDllResult.txt", "/qelRunExeStatusFile.txt",
                          "/qelRuNExeStopFile.txt", "/other.txt"})
      writeFile(temp + f, "x");
    fs::permissions(temp + "/qelRuNExeStopFile.txt", fs::perms::owner_read);

    if (withServer) modDLL::connectDllRunNode();
    modDLL::disconnectDllRunNode();
    EXPECT_FALSE(modDLL::dllRunNode);
    EXPECT_EQ(NodeRunDouble::log().disconnects, 1);
    EXPECT_FALSE(exists(temp + "/ds/a.qdt"));
    EXPECT_FALSE(exists(temp + "/ds/b.bin"));
    // Only the files directly in the folder are removed; a subfolder with an ordinary name stays.
    EXPECT_TRUE(exists(temp + "/ds/sub"));
    EXPECT_FALSE(exists(temp + "/runDllResult.txt"));
    EXPECT_FALSE(exists(temp + "/qelRunExeStatusFile.txt"));
    EXPECT_FALSE(exists(temp + "/qelRuNExeStopFile.txt"));
    EXPECT_TRUE(exists(temp + "/other.txt"));
  }
}

// The data stores of node-run servers, each in "ds/nr<pid>": the store of
// a server that was killed (it could not remove its own) goes with the
// disconnection that follows its loss; the store of a server that runs, and
// a folder of another kind, stay.
TEST_F(modDLLTest, DisconnectRemovesTheStoresOfServersThatHaveEnded) {
  const std::string ds = root + "/temp/ds";
  // A child process supplies a process id that really existed and has ended. It only waits for the
  // signal, and would leave by _exit so that it never runs the remaining tests.
  const pid_t killed = fork();
  ASSERT_GE(killed, 0);
  if (killed == 0) {
    ::pause();
    _exit(0);
  }
  ASSERT_EQ(::kill(killed, SIGKILL), 0);
  int status = 0;
  // Until it is waited for, a killed child stays a zombie and its process id still counts as
  // existing, so the store would seem to have an owner.
  ASSERT_EQ(::waitpid(killed, &status, 0), killed);
  struct Store {
    std::string folder;
    bool stays;
  };
  // The three cases: an owner that has ended, an owner that runs (this test process), and a name
  // that is not of the "nr<pid>" form.
  const Store stores[] = {
      {ds + "/nr" + std::to_string(killed), false},
      {ds + "/nr" + std::to_string(::getpid()), true},
      {ds + "/sub", true},
  };
  for (const Store& s : stores) {
    fs::create_directories(s.folder);
    writeFile(s.folder + "/s1.qdt", "paged rows");
  }
  // Holds the lock on this process's store in the way a running server would. The descriptor must
  // stay open until the checks are done, because closing it gives up the lock.
  const int lock = platform::lockOwnedFolder(ds + "/nr" + std::to_string(::getpid()));
  ASSERT_GE(lock, 0);
  modDLL::connectDllRunNode();
  modDLL::disconnectDllRunNode();
  for (const Store& s : stores) EXPECT_EQ(exists(s.folder + "/s1.qdt"), s.stays) << s.folder;
  ::close(lock);
}

TEST_F(modDLLTest, AServerThatCannotBeMadeLeavesNone) {
  NodeRunDouble::unregister();
  // Registrations are looked up in this new folder for the one call, so none made elsewhere on the
  // machine can supply a server.
  automation::setRegistrationFolder(freshFolder("no-registrations"));
  modDLL::connectDllRunNode();
  automation::setRegistrationFolder("");
  EXPECT_FALSE(modDLL::dllRunNode);
  // The shared file is not created when there is no server to use it.
  EXPECT_FALSE(exists(root + "/temp/kbxDllShareFile"));
}

// A node-server program of the client/server package enters the server with
// "IP." and its address, and hands the server its server-side folders.
TEST_F(modDLLTest, AClientEntersTheServerWithItsAddressTag) {
  // In client mode the server is made from another class name, so the double is registered under
  // that name too.
  automation::registerClass(modDLL::kClientNodeRunProgId, [] { return std::make_shared<NodeRunDouble>(); });
  serverGlobals::isStandAlone = false;
  const std::string savedHost = serverGlobals::hostName, savedAddress = serverGlobals::hostAddress;
  serverGlobals::hostName = "client7-host";
  serverGlobals::hostAddress = "10.1.2.3";
  auto& services = modClient::services();
  // The replaced services refer to locals of this test, so the table is put back right after the
  // call, before anything is checked.
  const modClient::Services saved = services;
  std::vector<std::string> entries;
  services.enterServer = [&](const std::string& tag, int32_t memory) {
    entries.push_back(tag + "," + std::to_string(memory));
    return true;
  };
  services.serverClientDir = [] { return std::string("/srv/client7"); };
  services.toServerRootPath = [](const std::string& p) { return "root:" + p; };
  modDLL::connectDllRunNode();
  services = saved;
  serverGlobals::hostName = savedHost;
  serverGlobals::hostAddress = savedAddress;
  serverGlobals::isStandAlone = true;
  automation::unregisterClass(modDLL::kClientNodeRunProgId);

  EXPECT_TRUE(modDLL::dllRunNode);
  // The tag is made of "IP." and hostAddress; hostName is not used. The second part is
  // maxWorkMemory as set in SetUp.
  EXPECT_EQ(entries, std::vector<std::string>{"IP.10.1.2.3,123456"});
  // ROOTDIR is the folder named by serverClientDir and is sent as it is, while the command folder
  // first goes through toServerRootPath and so carries "root:".
  EXPECT_EQ(NodeRunDouble::log().envirs, (std::vector<std::pair<std::string, std::string>>{
                                             {"ROOTDIR", "/srv/client7"}, {"ROOTDIR_CMD", "root:" + root + "/Cmd"}}));
}
