// The system object: the home folder and its temporary folders, the start
// mode, the two cycle tests, the EM update's current error, and the engine
// calls it forwards.
#include <gtest/gtest.h>

#include <filesystem>

#include "netmodule/commands/clsPrjManager.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/settings/modCVError.h"
#include "platform/MsgBox.h"
#include "tests/netmodule/CommandTestSupport.h"

using namespace cvmodule;
namespace fs = std::filesystem;

namespace {

// Sets CVPRO_HOME (or removes it) for the life of the object; then it holds
// what it held before.
class HomeVariable {
 public:
  explicit HomeVariable(const char* value) {
    if (const char* old = std::getenv("CVPRO_HOME")) before_ = old;
    if (value)
      ::setenv("CVPRO_HOME", value, 1);
    else
      ::unsetenv("CVPRO_HOME");
  }
  ~HomeVariable() { ::setenv("CVPRO_HOME", before_.c_str(), 1); }

 private:
  std::string before_;
};

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

class SystemObject : public ::testing::Test {
 protected:
  void SetUp() override {
    cmdtest::app();
    system_.Init("", "");
  }
  clsSystem system_;
};

}  // namespace

TEST_F(SystemObject, HomeFolderComesFromTheVariableOrTheUserFolder) {
  const std::string users = testsupport::freshFolder("users");
  {
    const std::string set = users + "/given home";
    HomeVariable var(set.c_str());
    clsSystem sys;
    sys.Init("/opt/unused", users + "/u1");
    EXPECT_EQ(sys.HomePath(), set) << "used unchanged";
    EXPECT_EQ(env("CVPRO_HOME"), set);
    EXPECT_TRUE(fs::is_directory(set + "/temp/ds"));
    EXPECT_FALSE(fs::exists(users + "/u1"));
  }
  {
    HomeVariable var(nullptr);
    fs::create_directory(users + "/u2");
    clsSystem sys;
    sys.Init("", users + "/u2");
    EXPECT_EQ(sys.HomePath(), users + "/u2/.corvane module");
    EXPECT_EQ(env("CVPRO_HOME"), users + "/u2/.corvane module");
    EXPECT_TRUE(fs::is_directory(users + "/u2/.corvane module/temp/ds"));
    EXPECT_NE(sys.PrjManager(), nullptr);
  }
  {
    // An empty variable counts as none.
    HomeVariable var("");
    fs::create_directory(users + "/u3");
    clsSystem sys;
    sys.Init("", users + "/u3");
    EXPECT_EQ(sys.HomePath(), users + "/u3/.corvane module");
  }
  {
    // Only one level is made: a missing user folder is the failure of Init,
    // and no engine objects are made.
    HomeVariable var(nullptr);
    clsSystem sys;
    EXPECT_THROW(sys.Init("", users + "/missing/u4"), fs::filesystem_error);
    EXPECT_EQ(sys.PrjManager(), nullptr);
  }
}

TEST_F(SystemObject, StaleTemporaryDataFolderIsEmptiedAndTheRestKept) {
  const std::string home = testsupport::freshFolder("stalehome");
  const std::string outside = testsupport::freshFolder("outside");
  fs::create_directories(home + "/temp/ds/sub");
  testsupport::writeFile(home + "/temp/ds/old.csv", "a,b\r\n");
  testsupport::writeFile(home + "/temp/ds/sub/deep.txt", "x");
  testsupport::writeFile(home + "/temp/keep.txt", "keep");
  testsupport::writeFile(outside + "/target.txt", "target");
  fs::create_directory(outside + "/folder");
  testsupport::writeFile(outside + "/folder/inside.txt", "inside");
  fs::create_symlink(outside + "/target.txt", home + "/temp/ds/link.txt");
  fs::create_directory_symlink(outside + "/folder", home + "/temp/ds/linkdir");

  HomeVariable var(home.c_str());
  clsSystem sys;
  sys.Init("", "");
  EXPECT_TRUE(fs::is_directory(home + "/temp/ds"));
  EXPECT_TRUE(fs::is_empty(home + "/temp/ds"));
  EXPECT_EQ(testsupport::readFile(home + "/temp/keep.txt"), "keep");
  EXPECT_EQ(testsupport::readFile(outside + "/target.txt"), "target") << "links go, not what they point to";
  EXPECT_EQ(testsupport::readFile(outside + "/folder/inside.txt"), "inside");
}

TEST_F(SystemObject, AppModeTakesOnlyTheThreeModes) {
  EXPECT_EQ(system_.AppMode(), 0);
  for (int32_t mode : {1000, 1001, 1002}) {
    system_.AppMode(mode);
    EXPECT_EQ(system_.AppMode(), mode);
  }
  for (int32_t mode : {999, 1003, 0, -1000}) {
    SCOPED_TRACE(mode);
    try {
      system_.AppMode(mode);
      ADD_FAILURE() << "taken";
    } catch (const AppError& e) {
      EXPECT_EQ(e.level(), 3);
      EXPECT_EQ(e.description(), "不正なパラメータが指定されました");
    }
    EXPECT_EQ(system_.AppMode(), 1002);
  }
}

TEST_F(SystemObject, NetworkCycleTest) {
  using Links = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* what;
    std::vector<std::string> nodes;
    Links links;
    bool cycle;
  };
  const Case cases[] = {
      // The engine holds one link at most between two nodes, so the cycle
      // through A's second child runs over a third node.
      {"A's children B, C; the search resumes at A after B's subtree",
       {"A", "B", "C", "D", "E"}, {{"A", "B"}, {"B", "E"}, {"A", "C"}, {"C", "D"}, {"D", "A"}}, true},
      {"A's children C, B", {"A", "B", "C", "D", "E"},
       {{"A", "C"}, {"A", "B"}, {"B", "E"}, {"C", "D"}, {"D", "A"}}, true},
      {"cycle reached from a later root", {"X", "A", "B", "C"}, {{"A", "B"}, {"B", "C"}, {"C", "A"}}, true},
      {"a node linked to itself", {"A", "B"}, {{"A", "B"}, {"B", "B"}}, true},
      {"no links", {"A", "B", "C"}, {}, false},
      {"no nodes", {}, {}, false},
      {"diamond", {"A", "B", "C", "D"}, {{"A", "B"}, {"A", "C"}, {"B", "D"}, {"C", "D"}}, false},
      {"link into a finished subtree", {"A", "B", "C"}, {{"A", "B"}, {"C", "B"}, {"C", "A"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(clsSystem::isLoopNetwork2(cmdtest::makeNetwork("n", c.nodes, c.links)), c.cycle);
  }
}

TEST_F(SystemObject, NetworkCycleTestAnswersOnALongChain) {
  std::vector<std::string> nodes;
  std::vector<std::pair<std::string, std::string>> links;
  for (int i = 0; i < 5000; ++i) {
    nodes.push_back("n" + std::to_string(i));
    if (i > 0) links.emplace_back(nodes[i - 1], nodes[i]);
  }
  auto net = cmdtest::makeNetwork("chain", nodes, links);
  EXPECT_FALSE(clsSystem::isLoopNetwork2(net));
  std::string root;
  EXPECT_FALSE(clsSystem::isLoopNode(cvapi::test::node(*net, "n0"), root));
  root = "n4999";
  EXPECT_TRUE(clsSystem::isLoopNode(cvapi::test::node(*net, "n0"), root));
  net->ConnectNodes(cvapi::test::node(*net, "n4999"), cvapi::test::node(*net, "n0"));
  EXPECT_TRUE(clsSystem::isLoopNetwork2(net));
}

TEST_F(SystemObject, NodeReachTest) {
  // S -> X -> Y -> W -> X is a cycle that avoids S; Z stands apart.
  auto net = cmdtest::makeNetwork("n", {"S", "X", "Y", "W", "Z", "L"},
                                  {{"S", "X"}, {"X", "Y"}, {"Y", "W"}, {"W", "X"}, {"L", "S"}});
  auto node = [&](const char* n) { return cvapi::test::node(*net, n); };
  struct Case {
    const char* start;
    std::string root;
    bool reached;
    std::string rootAfter;
  };
  const Case cases[] = {
      {"Z", "", false, "Z"},   // no children: the root becomes the node's name
      {"X", "", true, "X"},    // on a cycle
      {"S", "", false, "S"},   // reaches a cycle that avoids it: still ends
      {"S", "Z", false, "Z"},  // likewise with another name
      {"S", "Y", true, "Y"},
      {"L", "Y", true, "Y"},
      {"Y", "Y", true, "Y"},   // the node itself
      {"X", "S", false, "S"},  // links run the other way
      {"S", "s", false, "s"},  // letter case counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " to '" + c.root + "'");
    std::string root = c.root;
    EXPECT_EQ(clsSystem::isLoopNode(node(c.start), root), c.reached);
    EXPECT_EQ(root, c.rootAfter);
  }
}

TEST_F(SystemObject, NetworkCycleTestFailureShowsABoxAndAnswersFalse) {
  platform::ScriptedMsgBox boxes;
  EXPECT_FALSE(clsSystem::isLoopNetwork2(nullptr));
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].style, platform::vbOKOnly);
  EXPECT_EQ(boxes.shown()[0].text, "Object required");
}

TEST_F(SystemObject, UpdateEmLeavesItsFailureAsTheCurrentError) {
  const std::string dir = testsupport::freshFolder("em");
  testsupport::writeFile(dir + "/cyclic.xml", cvapi::test::networkText("cyc", {"A", "B", "C", "D"},
                                                                      {{"A", "B"}, {"B", "C"}, {"C", "D"}, {"D", "B"}}));
  auto plain = cmdtest::makeNetwork("plain", {"A", "B"}, {{"A", "B"}});
  ASSERT_EQ(plain->SaveToFile(0, automation::Variant(dir + "/plain.xml")), cvapi::S_OK);
  const std::string settings = dir + "/em.ini";
  testsupport::writeFile(settings, "model file=" + dir + "/plain.xml\r\noutput file=" + dir + "/out.xml\r\n");

  // A cycle: no network, the module's own text at level 2 (the reader's
  // refusal naming a node goes to the log); the library is not called.
  testsupport::writeFile(dir + "/out.xml", "");
  EXPECT_EQ(system_.UpdateEM(settings, EM_TEST_LIBRARY, dir + "/cyclic.xml"), nullptr);
  ErrInfo current = modCVError::savedErrInfo();
  EXPECT_EQ(current.description, "ネットワークに巡回があります。");
  EXPECT_EQ(modCVError::lastLevel(), 2);
  EXPECT_EQ(modCVError::lastDescription(), "ネットワークに巡回があります。");
  EXPECT_EQ(testsupport::readFile(dir + "/out.xml"), "");

  // A file that cannot be loaded leaves the engine's error of that load.
  EXPECT_EQ(system_.UpdateEM(settings, EM_TEST_LIBRARY, dir + "/missing.xml"), nullptr);
  current = modCVError::savedErrInfo();
  EXPECT_EQ(current.number, cvapi::E_FAIL);
  EXPECT_FALSE(current.description.empty());
  EXPECT_EQ(current.source, "CVAPI.System.1");

  // A library without "em": the engine's failure, no network.
  EXPECT_EQ(system_.UpdateEM(settings, "no-such-library.so", dir + "/plain.xml"), nullptr);
  EXPECT_EQ(modCVError::savedErrInfo().number, cvapi::E_FAIL);

  // Success: the updated network and no current error.
  fs::copy_file(dir + "/plain.xml", dir + "/out.xml", fs::copy_options::overwrite_existing);
  NetworkPtr updated = system_.UpdateEM(settings, EM_TEST_LIBRARY, dir + "/out.xml");
  ASSERT_NE(updated, nullptr);
  std::string name;
  updated->get_Name(&name);
  EXPECT_EQ(name, "updated by em");
  EXPECT_EQ(modCVError::savedErrInfo().number, 0);
}

TEST_F(SystemObject, EngineCallsPassTheEngineFailureOn) {
  try {
    system_.LoadNetFile("asia.xml", 1);
    ADD_FAILURE() << "format 1 was taken";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), cvapi::E_INVALIDARG);
    EXPECT_EQ(e.description(), "not existing value in enum type eNetworkFileFormat is specified.");
    EXPECT_EQ(e.source(), "CVAPI.System.1");
    // inside a command it becomes the level-3 error with the same texts
    const ErrInfo info = errInfoOf(std::make_exception_ptr(e));
    EXPECT_EQ(info.number, cvapi::E_INVALIDARG);
    EXPECT_EQ(info.source, "CVAPI.System.1");
  }
  NetworkPtr net = system_.LoadNetFile(KBX_TEST_DATA_DIR "/bn/asia.xml", 0);
  ASSERT_NE(net, nullptr);
  int32_t count = 0;
  net->get_NumberOfNodes(&count);
  EXPECT_EQ(count, 8);
  EXPECT_EQ(system_.LearningProcRate(), 0);
  EXPECT_NO_THROW(system_.QuitLearning());
}

TEST(SystemSingleton, OneObjectMadeWithoutInit) {
  cmdtest::app();
  clsSystem& first = modSingleton::getSystem();
  EXPECT_EQ(&first, &modSingleton::getSystem());
  EXPECT_EQ(first.PrjManager(), nullptr);
  EXPECT_EQ(first.HomePath(), "");
}
