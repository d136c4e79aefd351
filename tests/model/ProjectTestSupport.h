#pragma once
// Projects on disk for the project tests: a user root in the test's scratch
// folder, flows that own their work folders, and small file helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/NodeServices.h"
#include "model/ProjectFlow.h"
#include "model/ProjectServices.h"
#include "model/qelNode.h"
#include "model/qelProject.h"

class ProjectFixture : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // A flow with a fresh work folder under the user root and a new project.
  std::unique_ptr<ProjectFlow> newFlow();
  // A flow that opened the project of that tree path.
  std::unique_ptr<ProjectFlow> openFlow(const std::string& treePath, bool expectOk = true);
  // A node of the kind in the flow's project.
  qelNode* add(ProjectFlow& flow, int32_t kind, const std::string& caption);
  std::string projectFolder(const std::string& treePath) const;

  static void writeFile(const std::string& path, const std::string& bytes);
  static std::string readFile(const std::string& path);
  static void writeBigFile(const std::string& path, size_t size, char fill);
  static std::vector<std::string> names(const std::string& folder);

  std::string root;
  std::vector<std::string> messages;
  NodeServices savedNodeServices;
  int workCount = 0;
};
