// The flow window's data views: the viewer objects it lists, the check for
// a view still open (closed ones released), the data commands on the
// current icon, and the node found by an icon's place.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>
#include <cstdlib>
#include <filesystem>

#include "tests/support/ScratchUserRoot.h"
#include "FlowFixture.h"
#include "execution/DataViews.h"
#include "flow/PrjFlow.h"
#include "flow/PrjFlowDataViews.h"
#include "flow/UsrIcon.h"
#include "model/CapType.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "outside/datasheetviewer/kbxDataSheetViewer.h"
#include "platform/ProgramFolders.h"
#include "platform/automation/Automation.h"
#include "system/OpenPrjFlows.h"
#include "tests/support/QdtTables.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::Variant;

namespace {

// Made on first use and kept for the whole process, since Qt allows one application object at a
// time. QApplication keeps referring to argc and argv, so they are static as well.
QApplication& app() {
  static int argc = 1;
  static char name[] = "flow_dataview_tests";
  static char* argv[] = {name, nullptr};
  static QApplication a(argc, argv);
  return a;
}

class DataViewWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The application has to exist before a widget is made, and the paths have to be set before
    // the window is opened.
    app();
    root = testsupport::freshUserRootForTest();
    flowfixture::setUpPaths(root);
    nodeServices().prtMessage = [this](const std::string& t) { messages.push_back(t); };
    // The real viewer, in this process.
    automation::registerClass(execution::dataView::kViewerProgId,
                              [] { return std::make_shared<datasheetviewer::kbxDataSheetViewer>(); });
    flow = Module1::newPrjFlow();
    ASSERT_TRUE(flow);
    flow->mnuPrjFlowNew();
  }
  void TearDown() override {
    // Undoes what SetUp registered. The message handler holds this fixture's pointer and must not
    // outlive it.
    automation::unregisterClass(execution::dataView::kViewerProgId);
    nodeServices().prtMessage = nullptr;
    for (PrjFlow* f : Module1::getOpenPrjFlows()) {
      // Set before closing, so that the window goes without saving.
      f->closeWithOutSave = true;
      Module1::closePrjFlow(f);
    }
    QApplication::processEvents();
  }

  std::string root;
  PrjFlow* flow = nullptr;
  std::vector<std::string> messages;
};

TEST_F(DataViewWindowTest, ClosedViewersAreReleasedAndAnOpenOneCounts) {
  // The data-sheet library keeps its row stores under the workbench's user root.
  fs::create_directories(root + "/temp/ds");
  platform::setProgramFolders(root, "");
  const std::string sheet = root + "/t.qdt";
  ASSERT_TRUE(testsupport::writeNameValueQdt(sheet, {{"a", 1}}));
  // The run layer reaches the window's list through its viewer service.
  automation::ObjectPtr first = execution::dataView::dataViewServices().addDataSheetView(flow);
  automation::ObjectPtr second = flowdata::addDataSheetView(*flow);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(flow->viewerCount(), 2);
  // The first argument is the number of sheets and must match both arrays. The same file is passed
  // twice with two captions, which gives the two tabs checked below.
  ASSERT_TRUE(automation::call(first, "loadObject",
                               Args{Variant(int16_t{2}), Variant(automation::makeArray(std::vector<std::string>{sheet, sheet}, 1)),
                                    Variant(automation::makeArray(std::vector<std::string>{"one", "one_基本情報"}, 1)),
                                    Variant(root + "/systemInformationsForActiveX.txt"),
                                    Variant(false), Variant("node")})
                  .toBool());
  automation::call(first, "Show");
  // The cast works because the viewer was registered as an object of this process; the test can
  // then reach its real window.
  auto* window = std::dynamic_pointer_cast<datasheetviewer::kbxDataSheetViewer>(first)->window();
  ASSERT_TRUE(window && window->isVisible());
  EXPECT_EQ(window->tabs()->count(), 2);
  EXPECT_EQ(window->tabs()->tabText(1), "one_基本情報");

  EXPECT_TRUE(flowdata::hasUnClosedDataViewWin(*flow));
  EXPECT_TRUE(flow->viewerList[0]);
  window->close();
  EXPECT_FALSE(flowdata::isValidDataView(first));
  // The check does two things: it reports whether a view is still open and drops the closed ones
  // it meets. The second viewer was never shown, yet it counts as open until it is disconnected.
  EXPECT_TRUE(flowdata::hasUnClosedDataViewWin(*flow));  // the second is still there
  EXPECT_FALSE(flow->viewerList[0]);                     // the closed one was released
  automation::tryCall(second, "disconnect");
  EXPECT_FALSE(flowdata::hasUnClosedDataViewWin(*flow));
  EXPECT_FALSE(flow->viewerList[1]);
  // Released viewers leave an empty slot behind, so the count stays at 2 and the indexes of the
  // others do not move.
  EXPECT_EQ(flow->viewerCount(), 2);
}

TEST_F(DataViewWindowTest, EditCommandOnANodeThatIsNoDataNode) {
  qelNode* n = flowfixture::addNode(*flow, nodekind::Filtering, "F", 1000, 1000);
  flow->loadProjectIcon();
  flow->setCurIcon(n->key());
  // Cleared because preparing the window may have set it. The command sets the flag even for a
  // node whose data it then refuses to edit.
  flow->EditFLG = false;
  flowdata::mnuIconDataEdit(*flow);
  EXPECT_TRUE(flow->EditFLG);
  EXPECT_EQ(messages, std::vector<std::string>{"F のデータは編集できません。"});
}

TEST_F(DataViewWindowTest, NodeFoundByItsIconsPlace) {
  qelNode* a = flowfixture::addNode(*flow, nodekind::DataFile, "A", 1000, 1000);
  qelNode* b = flowfixture::addNode(*flow, nodekind::Filtering, "B", 4000, 3000);
  flow->loadProjectIcon();
  // The nodes differ in both coordinates, and the later one is asked for first, so an answer that
  // just gives the first node of the project fails.
  EXPECT_EQ(flowdata::getQelNodeFromUsrIcon(*flow, *flow->icon(b->key())), b);
  EXPECT_EQ(flowdata::getQelNodeFromUsrIcon(*flow, *flow->icon(a->key())), a);
  EXPECT_FALSE(flowdata::isModule(*flow));
}

}  // namespace
