// The data sheet opened to edit a data node: the window under it is
// disabled while the sheet is open and gets its former state back when the
// sheet closes; a text the sheet cannot load is refused.
#include <QApplication>
#include <QPointer>
#include <filesystem>

#include "datasheet/DataNodeEdit.h"
#include "commonui/sheet/DataSheet.h"
#include "execution/DataViews.h"
#include "system/SystemPaths.h"
#include "tests/datasheet/TableText.h"
#include "tests/model/NodeTestSupport.h"
#include "tests/support/AppWindow.h"
#include "tests/support/ScratchFiles.h"
#include "tests/support/ScratchUserRoot.h"

namespace fs = std::filesystem;

namespace {

// Prepares a flow with a work folder, a table node and a small text file. The base SetUp runs
// first because the flow and make come from it. installDataNodeEdit fills the shared
// dataViewServices table, which TearDown empties again.
class DataNodeEditWindowTest : public NodeFixture {
 protected:
  void SetUp() override {
    NodeFixture::SetUp();
    testsupport::ensureAppWithMainWindow();
    root = testsupport::freshUserRootForTest();
    initGS::systemCmd = std::string(KBX_BUILD_ROOT) + "/Cmd";
    flow.workPath = root + "/work";
    fs::create_directories(flow.workPath);
    node = make(61, "table");
    text = flow.workPath + "/t.txt";
    testsupport::writeFile(text, testsupport::makeTable(3, 2));
    datasheet::installDataNodeEdit();
  }
  void TearDown() override {
    execution::dataView::dataViewServices() = {};
    NodeFixture::TearDown();
  }
  std::string root, text;
  qelNode* node = nullptr;
};

TEST_F(DataNodeEditWindowTest, WindowUnderTheSheetComesBackInItsFormerState) {
  // Both states are tried because a sheet that simply enabled the window on closing would pass
  // with true alone.
  for (bool wasEnabled : {true, false}) {
    QWidget child;
    child.setEnabled(wasEnabled);
    QPointer<DataSheet> sheet = new DataSheet;
    ASSERT_TRUE(sheet->loadObjectForDataNodeEdit(1, {text}, {"table"}, {true}, node));
    ASSERT_TRUE(datasheet::showDataSheetForEdit(*sheet, *node, &child));
    EXPECT_FALSE(child.isEnabled());
    EXPECT_TRUE(sheet->isVisible());
    sheet->close();
    // Closing only schedules the deletion, and no event loop runs here, so the pending deletions
    // are carried out explicitly. The QPointer then turns null, which proves that the sheet is
    // gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(sheet);
    EXPECT_EQ(child.isEnabled(), wasEnabled);
  }
}

TEST_F(DataNodeEditWindowTest, SheetOnATextItCannotLoadIsRefused) {
  auto& open = execution::dataView::dataViewServices().openDataSheetForEdit;
  ASSERT_TRUE(open);
  const std::string layout = flow.workPath + "/layout.ifo";
  EXPECT_FALSE(open(*node, layout, flow.workPath + "/missing.txt"));
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The refused sheet leaves no layout file behind.
  EXPECT_FALSE(fs::exists(layout));
  // The same node and layout path now succeed, so the refusal above was due to the missing text.
  EXPECT_TRUE(open(*node, layout, text));
  // The service returns only a bool, so the opened sheet has to be found among the top-level
  // windows to check its title and close it.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* sheet = dynamic_cast<DataSheet*>(w)) {
      EXPECT_EQ(sheet->windowTitle().toStdString(), "table") << sheet->isVisible();
      sheet->close();
    }
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
