#pragma once
// Shared pieces of the preprocessing-dialog tests: a scratch user tree with
// its temp folder, a node, an input table and message capture.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/prep/NodeDialog.h"
#include "model/qelNode.h"
#include "system/ShellHooks.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "tests/support/ScratchFiles.h"

namespace preptest {

using testsupport::freshFolder;
using testsupport::readFile;
using testsupport::writeFile;

inline bool exists(const std::string& p) { return std::filesystem::exists(p); }

// A table of five columns: id (integer), name (string), sales (real),
// region (string), score (real).
inline nodedlg::TableInfo salesTable(int32_t rows = 100) {
  nodedlg::TableInfo t;
  t.qdtPath = "/data/in.qdt";
  t.handle = 7;
  t.nRows = rows;
  t.names = {"id", "name", "sales", "region", "score"};
  t.types = {2, 1, 3, 1, 3};
  t.nCols = 5;
  return t;
}

// A scratch user tree: systemTemp and systemCmd point into it; the message
// window lines are collected.
class PrepFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root = freshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    initGS::systemTemp = root + "/temp";
    initGS::systemCmd = root + "/Cmd";
    std::filesystem::create_directories(initGS::systemTemp);
    Module1::maxWorkMemory = 512;
    messages.clear();
    shellHooks::hooks().prtMessage = [this](const std::string& t) { messages.push_back(t); };
    node.name = "qelNode3.サンプリング";
    node.renumberKeyOnlyFromSaveProc(3);
    node.setCaptionN("抽出");
    node.setMemoN("月次");
  }
  void TearDown() override { shellHooks::hooks().prtMessage = nullptr; }

  std::string resultFile() const { return initGS::systemTemp + "/runDllResult.txt"; }

  std::string root;
  std::vector<std::string> messages;
  qelNode node;
};

}  // namespace preptest
