// Saving an edited data node back: the node takes the saved file as its
// result only after the file is written; a failed write leaves the node's
// result, the file and the window as they were.
#include <QApplication>
#include <QPointer>

#include <filesystem>

#include "commonui/sheet/DataSheet.h"
#include "model/NodeIOData.h"
#include "platform/MsgBox.h"
#include "platform/qt/FlexGrid.h"
#include "system/SystemPaths.h"
#include "tests/datasheet/TableText.h"
#include "tests/model/NodeTestSupport.h"
#include "tests/support/AppWindow.h"
#include "tests/support/ScratchFiles.h"
#include "tests/support/ScratchUserRoot.h"

namespace fs = std::filesystem;
using testsupport::makeTable;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

class DataNodeEditTest : public NodeFixture {
 protected:
  void SetUp() override {
    NodeFixture::SetUp();
    testsupport::ensureAppWithMainWindow();
    const std::string root = testsupport::freshUserRootForTest();
    initGS::systemCmd = std::string(KBX_BUILD_ROOT) + "/Cmd";
    flow.workPath = root + "/work";
    fs::create_directories(flow.workPath);
    node = make(61, "table");
    old = std::make_shared<NodeIOData>();
    old->setTxtPathName("old.csv");
    node->setMyResult(1, old);
    // The sheet is opened from elsewhere: saving back goes into the work
    // folder.
    fs::create_directories("elsewhere");
    writeFile("elsewhere/t.csv", makeTable(3, 2));
    forgotten.clear();
    window = new DataSheet;
    window->loadObjectForDataNodeEdit(1, {"elsewhere/t.csv"}, {"table"}, {true}, node);
  }
  void TearDown() override {
    if (window) delete window.data();
    NodeFixture::TearDown();
  }

  qelNode* node = nullptr;
  std::shared_ptr<NodeIOData> old;
  QPointer<DataSheet> window;
  platform::ScriptedMsgBox boxes;
};

}  // namespace

TEST_F(DataNodeEditTest, SaveBackIntoTheWorkFolderGivesTheNodeItsNewResult) {
  window->grid()->setText(1, 1, "7");
  window->mnuSaveUwagaki_Click();
  const std::string target = flow.workPath + "/t.csv";
  EXPECT_EQ(window->savePaths(), std::vector<std::string>{target});
  EXPECT_EQ(readFile(target).substr(0, 15), "h1,h2\r\n7,12\r\n21");
  ASSERT_TRUE(node->getMyResult(1));
  EXPECT_EQ(node->getMyResult(1)->getTxtPathName(), target);
  EXPECT_EQ(forgotten.size(), 1u);
}

TEST_F(DataNodeEditTest, FailedWriteKeepsTheResultTheFileAndTheWindow) {
  flow.workPath = flow.workPath + "/gone";  // a folder that does not exist
  window->grid()->setText(1, 1, "7");
  boxes.answer(platform::vbYes);
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(window.isNull());
  EXPECT_EQ(boxes.texts().back(), "internal error : mnuSaveUwagaki_Click()");
  EXPECT_EQ(node->getMyResult(1), old);
  EXPECT_TRUE(forgotten.empty());
  window->cancelAbleUnLoadFlagSet(false);
  boxes.answer(platform::vbNo);
  window->close();
}
