// A data node whose file the import dialog refuses, double-clicked as the
// user does: the refusal is one line of the message window saying why, with
// no line of a failed import and no box after it.
#include <filesystem>
#include <fstream>

#include "FlowWindowTest.h"
#include "dialogs/prep/CleaningFrm.h"
#include "flow/RunCommands.h"
#include "flow/UsrIcon.h"
#include "model/DataFormatLink.h"
#include "model/qelNode.h"
#include "platform/CsvText.h"
#include "platform/MsgBox.h"
#include "tests/support/AppWindow.h"

namespace fs = std::filesystem;

namespace {

class ImportRefusalTest : public FlowWindowTest {
 protected:
  void SetUp() override {
    FlowWindowTest::SetUp();
    testsupport::ensureAppWithMainWindow();  // the dialog takes its icon
    // Lines of the node's side reach the message window as the workbench's do.
    nodeServices().prtMessage = [](const std::string& m) { shellHooks::prtMessage(m); };
    dataFormatHooks().newDataImportForm = cleaning::newImportForm;
  }
  void TearDown() override {
    dataFormatHooks().newDataImportForm = nullptr;
    FlowWindowTest::TearDown();
  }
};

std::string wideRow(int columns) {
  std::string row;
  for (int c = 0; c < columns; ++c) row += (c ? ",x" : "x");
  return row + "\n";
}

TEST_F(ImportRefusalTest, ARefusedFileIsToldInOneLineWithoutABox) {
  struct Case {
    const char* name;
    std::string text;
    std::string line;  // "" : the file's name and reason as the dialog says them
  };
  const std::string data = root + "/データ";
  fs::create_directories(data);
  const std::vector<Case> cases = {
      {"empty.csv", "", platform::csvEmptyText(data + "/empty.csv", false)},
      {"title.csv", "a,b,c\n", platform::csvEmptyText(data + "/title.csv", true)},
      {"wide.csv", wideRow(30001) + wideRow(30001),
       platform::fileRefusalText(data + "/wide.csv",
                                 "データインポートが表示可能な最大列数(30000列)を超えています．"
                                 "スクリプトの「read_file(csv,atr);」でデータインポートを行ってください．")},
  };
  PrjFlow* f = newFlow();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = data + "/" + c.name;
    std::ofstream(path, std::ios::binary) << c.text;
    qelNode* node = flowfixture::addNode(*f, nodekind::DataFile, c.name, 1000.0f * ++n, 600);
    node->pathName = path;
    f->loadIcon(*node);
    messages.clear();
    platform::ScriptedMsgBox boxes;
    runcmd::iconDblClick(*f, node->key());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), c.line);
    for (const std::string& m : messages) EXPECT_EQ(m.find("データ導入が失敗しました"), std::string::npos) << m;
    EXPECT_TRUE(boxes.texts().empty()) << ::testing::PrintToString(boxes.texts());
  }
}

}  // namespace
