/*
 * Gives each project test a user root of its own and global service tables reset to a known state,
 * then lets it build, open and inspect projects on disk. SetUp saves the node services and routes
 * their messages into the fixture, and TearDown puts them back, so no state leaks between tests.
 * Flows come from newFlow or openFlow, and nodes are added to a flow's project afterwards.
 */
#include "ProjectTestSupport.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/ScratchUserRoot.h"
#include "model/ProjectFolder.h"
#include "system/SystemPaths.h"
#include "tests/support/ScratchFiles.h"

namespace fs = std::filesystem;

void ProjectFixture::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  root = testsupport::freshUserRoot(std::string(info->test_suite_name()) + "." + info->name());
  savedNodeServices = nodeServices();
  nodeServices() = NodeServices{};
  // The lambda captures this fixture, so TearDown must put the saved services back before the
  // fixture dies.
  nodeServices().prtMessage = [this](const std::string& t) { messages.push_back(t); };
  projectServices() = ProjectServices{};
  projectSaveStepHook() = nullptr;
}

void ProjectFixture::TearDown() {
  nodeServices() = savedNodeServices;
  projectServices() = ProjectServices{};
  projectSaveStepHook() = nullptr;
}

std::unique_ptr<ProjectFlow> ProjectFixture::newFlow() {
  auto flow = std::make_unique<ProjectFlow>();
  // The count goes up before use, so two flows in one test get Work_1 and Work_2 and never share a
  // work folder.
  flow->setWorkPath(root + "/Work_" + std::to_string(++workCount));
  flow->mnuPrjFlowNew();
  return flow;
}

std::unique_ptr<ProjectFlow> ProjectFixture::openFlow(const std::string& treePath, bool expectOk) {
  auto flow = std::make_unique<ProjectFlow>();
  flow->setWorkPath(root + "/Work_" + std::to_string(++workCount));
  const bool ok = flow->mnuPrjFlowOpen(treePath);
  // EXPECT rather than ASSERT, because the flow is returned even when opening does not go as
  // expected.
  EXPECT_EQ(ok, expectOk) << treePath;
  return flow;
}

qelNode* ProjectFixture::add(ProjectFlow& flow, int32_t kind, const std::string& caption) {
  qelNode* n = flow.getProject()->newNode(caption, flow.getWorkPath());
  n->setPrjFlow(&flow);
  n->capType = kind;
  n->setCaptionN(caption);
  n->initEachCapType();
  return n;
}

std::string ProjectFixture::projectFolder(const std::string& treePath) const {
  std::string p = treePath;
  for (char& c : p)
    if (c == '\\') c = '/';
  return root + "/" + p;
}

void ProjectFixture::writeFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ProjectFixture::readFile(const std::string& path) { return testsupport::readFile(path); }

void ProjectFixture::writeBigFile(const std::string& path, size_t size, char fill) {
  writeFile(path, std::string(size, fill));
}

std::vector<std::string> ProjectFixture::names(const std::string& folder) {
  std::vector<std::string> out = projectfolder::fileNames(folder);
  // Folders follow the files and end in a slash, which tells a folder from a file of the same
  // name.
  for (const std::string& d : projectfolder::folderNames(folder)) out.push_back(d + "/");
  return out;
}
