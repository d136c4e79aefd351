// Commands that make, drop, load and save projects.
#include <gtest/gtest.h>

#include <filesystem>

#include "netmodule/commands/clsProjectFileCmds.h"
#include "tests/netmodule/CommandFixture.h"

using namespace cvmodule;
using cmdtest::appErrorOf;

namespace {

// Commands are run through the inherited run, whose result is empty on success and holds the error
// otherwise. The effect is then read from the manager and from the log lines.
class ProjectFileCommands : public cmdtest::CommandFixture {
 protected:
  // Keeps the manager's order, so the comparisons check the order of adding as well as the names.
  std::vector<std::string> projectNames() {
    std::vector<std::string> out;
    for (const ProjectPtr& p : manager().Projects()) out.push_back(p->name());
    return out;
  }
  // A network file holding a network of that name (none for "").
  std::string writeNetwork(const std::string& path, const std::string& name) {
    // The engine itself writes the file in format 0, the format the load commands below read. The
    // path is returned so that the call can stand inside SetArg.
    auto net = cmdtest::makeNetwork(name, {"A", "B"}, {{"A", "B"}});
    EXPECT_EQ(net->SaveToFile(0, automation::Variant(path)), cvapi::S_OK) << cvapi::test::errorText();
    return path;
  }
};

TEST_F(ProjectFileCommands, CreateProjectAddsWithoutActivatingAndNamesCompareWithCase) {
  for (const char* name : {"Net", "net"}) {
    auto cmd = std::make_shared<clsCreateProjectCmd>();
    cmd->SetArg(name);
    ASSERT_FALSE(run(cmd)) << name;
  }
  EXPECT_EQ(projectNames(), (std::vector<std::string>{"Net", "net"}));
  EXPECT_EQ(manager().ActivePrj(), nullptr);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"開始: CreatePrj Net", "終了: CreatePrj", "開始: CreatePrj net",
                                                 "終了: CreatePrj"}));

  auto again = std::make_shared<clsCreateProjectCmd>();
  again->SetArg("Net");
  // The name check comes when the command runs, not in SetArg. The start line is therefore already
  // logged, and no end line follows it.
  const auto error = run(again);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->description(), "同名のプロジェクトが既に存在します");
  EXPECT_EQ(log.lines.back(), "開始: CreatePrj Net");
  EXPECT_EQ(projectNames().size(), 2u);
}

TEST_F(ProjectFileCommands, DeleteProjectDropsItAndAnUnknownNameQueuesNothing) {
  open("a", {"X"}, {});
  auto b = open("b", {"X"}, {});
  std::vector<std::string> removed;
  QObject::connect(&manager(), &clsPrjManager::OnRemoveProject,
                   [&](const ProjectPtr& p) { removed.push_back(p->name()); });
  auto cmd = std::make_shared<clsDeleteProjectCmd>();
  // Here the name is checked in SetArg, before anything runs, so the log ends up with only the two
  // lines for b. The command object can still be given a valid name.
  const auto unknown = appErrorOf([&] { cmd->SetArg("c"); });
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->level(), 2);
  EXPECT_EQ(unknown->description(), "存在しないプロジェクトが指定されました");
  cmd->SetArg("b");
  ASSERT_FALSE(run(cmd));
  EXPECT_EQ(removed, (std::vector<std::string>{"b"}));
  EXPECT_EQ(projectNames(), (std::vector<std::string>{"a"}));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"開始: DeletePrj b", "終了: DeletePrj"}));
}

TEST_F(ProjectFileCommands, LoadProjectNamesAnUnnamedNetworkAfterItsFile) {
  const std::string dir = testsupport::freshFolder("loadprj");
  const std::string path = writeNetwork(dir + "/MyNet.xml", "");
  auto cmd = std::make_shared<clsLoadProjectCmd>();
  cmd->SetArg(path, 0);
  // The description holds the path as given and the name of the format, which for 0 is XMLBIF_0_3.
  EXPECT_EQ(cmd->Desc(), "LoadPrj " + path + " XMLBIF_0_3");
  ASSERT_FALSE(run(cmd));
  // The name is the file name without its extension, in lower case: MyNet.xml gives mynet.
  ASSERT_EQ(projectNames(), (std::vector<std::string>{"mynet"}));
  EXPECT_EQ(manager().Projects().front()->fileName(), path) << "the path keeps its case";
  EXPECT_EQ(manager().ActivePrj(), nullptr);
  EXPECT_FALSE(manager().Projects().front()->IsModified());

  // The same file again: the name is taken, nothing changes.
  const ProjectPtr first = manager().Projects().front();
  const auto error = run(cmd);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->description(), "同名のプロジェクトが既に存在します");
  ASSERT_EQ(manager().Projects().size(), 1u);
  // Compares the pointers: the project held is the same object, not an equal one loaded in its
  // place.
  EXPECT_EQ(manager().Projects().front(), first);

  // A named network keeps its name.
  cmd->SetArg(writeNetwork(dir + "/Other.xml", "Sales Model"), 0);
  ASSERT_FALSE(run(cmd));
  EXPECT_EQ(projectNames(), (std::vector<std::string>{"mynet", "Sales Model"}));
}

TEST_F(ProjectFileCommands, LoadProjectPassesReaderFailuresOn) {
  const std::string dir = testsupport::freshFolder("loadbad");
  auto cmd = std::make_shared<clsLoadProjectCmd>();
  // SetArg takes a path that does not exist; the failure comes only when the command runs.
  cmd->SetArg(dir + "/missing.xml", 0);
  EXPECT_TRUE(run(cmd));
  cmd->SetArg(writeNetwork(dir + "/net.xml", ""), 1);
  // Format 1 has no name, so the description ends with the blank after the path.
  EXPECT_EQ(cmd->Desc(), "LoadPrj " + dir + "/net.xml ");
  const auto wrongFormat = run(cmd);
  ASSERT_TRUE(wrongFormat);
  EXPECT_EQ(wrongFormat->description(), "not existing value in enum type eNetworkFileFormat is specified.");
  // Neither failure leaves a half-made project in the manager.
  EXPECT_TRUE(manager().Projects().empty());
}

TEST_F(ProjectFileCommands, SaveProjectWritesTheCurrentOrANewFile) {
  const std::string dir = testsupport::freshFolder("saveprj");
  auto load = std::make_shared<clsLoadProjectCmd>();
  load->SetArg(writeNetwork(dir + "/first.xml", "model"), 0);
  ASSERT_FALSE(run(load));
  ProjectPtr prj = manager().Project("model");
  record(*prj);
  prj->Network()->put_Attribute("note", "saved");
  // Set by hand, so that the cleared flag further down can only come from the save.
  prj->IsModified(true);
  // With the file gone, finding it again proves that the save wrote it.
  std::filesystem::remove(dir + "/first.xml");

  auto save = std::make_shared<clsSaveProjectCmd>();
  save->SetArg("model", 0, "");
  // An empty path means the project's own file. It is already filled in when SetArg returns, so
  // the description shows first.xml.
  EXPECT_EQ(save->Desc(), "SavePrj model " + dir + "/first.xml XMLBIF_0_3");
  ASSERT_FALSE(run(save));
  EXPECT_TRUE(std::filesystem::exists(dir + "/first.xml"));
  EXPECT_FALSE(prj->IsModified());

  save->SetArg("model", 0, dir + "/second.xml");
  ASSERT_FALSE(run(save));
  // Saving under another path also makes that path the project's own.
  EXPECT_EQ(prj->fileName(), dir + "/second.xml");
  ASSERT_TRUE(std::filesystem::exists(dir + "/second.xml"));
  // Reads the file back through the engine, to show that the attribute went into the file and not
  // just into memory.
  auto reread = cvapi::test::loadNetwork(dir + "/second.xml");
  ASSERT_TRUE(reread);
  std::string note;
  reread->get_Attribute("note", &note);
  EXPECT_EQ(note, "saved");

  // An unknown project is refused in SetArg, as for deletion.
  EXPECT_TRUE(appErrorOf([&] { save->SetArg("nope", 0, ""); }));
}

}  // namespace
