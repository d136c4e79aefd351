// The workbench's windows through the real main window offscreen: the
// titles name open projects only, the project commands that are cancelled
// leave the front project as it was, and a file dropped from another program
// lands where an item of the object browser does.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <fstream>

#include "tests/e2e/E2eFixture.h"

namespace {

class WorkbenchWindowsTest : public e2e::E2eFixture {
 protected:
  // The flow windows maximised, as the docked workbench shows them: the
  // main window's title then names the front one.
  void maximise() {
    for (QMdiSubWindow* sub : main().mdiArea()->subWindowList())
      if (sub->isVisible()) sub->showMaximized();
    QApplication::processEvents();
  }
  std::string title() { return main().windowTitle().toStdString(); }
  // The top left corner of a node's icon on the canvas, in pixels.
  QPoint iconAt(PrjFlow& f, const qelNode& nd) { return f.icon(nd.key())->mapTo(f.canvas(), QPoint(0, 0)); }
};

TEST_F(WorkbenchWindowsTest, TitlesNameOpenProjectsAndCancelledCommandsLeaveTheFrontProject) {
  // Project1 saved and closed; Project2 open in front.
  ASSERT_TRUE(startWithNewProject());
  ASSERT_TRUE(saveAndClose()) << messages();
  main().menuItem("mnuProjNew")->trigger();
  ASSERT_EQ(Module1::getOpenPrjFlows().size(), 1u);
  main().menuItem("mnuProjNew")->trigger();
  ASSERT_EQ(Module1::getOpenPrjFlows().size(), 2u);
  PrjFlow* front = activeFlow();
  ASSERT_TRUE(front);
  maximise();
  const std::string frontTitle = title();
  ASSERT_EQ(frontTitle, "Kobix Studio - [" + front->getProjectName() + "]");

  // What the main window shows while a dialog of the command is up.
  struct Seen {
    std::string title;
    PrjFlow* front = nullptr;
  };
  std::vector<Seen> seen;
  platform::setModalResponder([&](QDialog& d) {
    seen.push_back({title(), activeFlow()});
    return answer(d);
  });
  projectToOpen = "プロジェクト\\どこにもない.pr0";  // the chooser is cancelled
  main().menuItem("mnuProjOpen")->trigger();
  main().menuItem("mnuProjImport")->trigger();  // the file dialog is cancelled
  ASSERT_EQ(seen.size(), 2u) << ::testing::PrintToString(dialogs);
  for (const Seen& s : seen) {
    EXPECT_EQ(s.title, frontTitle);
    EXPECT_EQ(s.front, front);
  }
  EXPECT_EQ(title(), frontTitle);
  EXPECT_EQ(activeFlow(), front);
  EXPECT_EQ(Module1::getOpenPrjFlows().size(), 2u);

  // Project1 opened through the chooser: the title names it once it is
  // open, and no other name before.
  seen.clear();
  projectToOpen = "プロジェクト\\Project1.pr0";
  main().menuItem("mnuProjOpen")->trigger();
  ASSERT_EQ(Module1::getOpenPrjFlows().size(), 3u) << messages();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].title, frontTitle);
  PrjFlow* opened = activeFlow();
  ASSERT_TRUE(opened && opened != front);
  EXPECT_EQ(opened->getProjectName(), "プロジェクト\\Project1.pr0");
  QApplication::processEvents();
  EXPECT_EQ(title(), "Kobix Studio - [プロジェクト\\Project1.pr0]");
}

TEST_F(WorkbenchWindowsTest, AFileDroppedFromAFileManagerLandsAsABrowserItemDoes) {
  PrjFlow* f = startWithNewProject();
  ASSERT_TRUE(f);
  const fs::path folder = userRoot() / "データ";
  for (const char* name : {"落とす.csv", "並べる.csv"})
    std::ofstream(folder / name, std::ios::binary) << "天気,ゴルフ\r\n晴れ,する\r\n";
  browser().TrVwLoadTree();
  qelNode* fromBrowser = dropTreeItem(*f, "データ\\落とす.csv", 1500, 1500);
  ASSERT_TRUE(fromBrowser) << messages();
  const QPoint browserOffset = iconAt(*f, *fromBrowser) - QPoint(1500 / 15, 1500 / 15);

  // Two files of a file manager released at (6000, 1500) twips.
  const int before = f->getProject()->nNode();
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(QString::fromStdString((folder / "落とす.csv").string())),
                 QUrl::fromLocalFile(QString::fromStdString((folder / "並べる.csv").string()))});
  const QPoint at(6000 / 15, 1500 / 15);
  QDragEnterEvent enter(at, Qt::CopyAction, &files, Qt::LeftButton, {});
  QApplication::sendEvent(f->canvas(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction, &files, Qt::LeftButton, {});
  QApplication::sendEvent(f->canvas(), &drop);
  ASSERT_EQ(f->getProject()->nNode(), before + 2) << messages();
  qelNode* dropped = f->getQelNode(before + 1);
  qelNode* beside = f->getQelNode(before + 2);
  EXPECT_EQ(iconAt(*f, *dropped) - at, browserOffset);
  // The second file beside the first, 700 twips to the right.
  const QPoint step = iconAt(*f, *beside) - iconAt(*f, *dropped);
  EXPECT_NEAR(step.x(), 700 / 15.0, 0.5);
  EXPECT_EQ(step.y(), 0);
}

}  // namespace
