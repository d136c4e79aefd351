// The diagram viewer stand-in offscreen: the diagram file read into nodes and
// arrows, the window drawn, and its lifetime as the workbench polls it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "outside/linkdiagram/LinkDiagramClass.h"
#include "outside/OutsideObjects.h"
#include "tests/support/ScratchFiles.h"

using testsupport::freshFolder;

namespace {

// Writes small diagram files, checks what the reader makes of them, and takes a viewer from run to
// closed window, once directly and once through the factory that linkdiagram::install fills. A
// diagram text is a line of labels followed by one row per label, with four numbers for each
// column; off the diagonal, a group that is not all zeros is an arrow from its row to its column.
// The window tests call app() first, because Qt needs a QApplication before a widget is made.
std::string fileOf(const std::string& path, const std::string& text) {
  testsupport::writeFile(path, text);
  return path;
}

QApplication& app() {
  static int argc = 1;
  static char name[] = "linkdiagram_tests";
  static char* argv[] = {name, nullptr};
  // Qt keeps referring to argc and argv for as long as the application lives, so they are static
  // too. The application is made on the first call and not deleted, so later tests share it.
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

// Three item sets: rules 1 -> 2, 2 -> 1 and 3 -> 1; the others failed a
// minimum (all zeros).
const char* kThreeSets =
    "1-a1,2-b1&3-c2,4-x\n"
    "50.0000,0.0000,0.0000,0.0000,25.0000,50.0000,1.2000,1.5000,0.0000,0.0000,0.0000,0.0000\n"
    "25.0000,60.0000,1.2000,1.4000,40.0000,0.0000,0.0000,0.0000,0.0000,0.0000,0.0000,0.0000\n"
    "10.0000,100.0000,2.0000,-1.0000,0.0000,0.0000,0.0000,0.0000,10.0000,0.0000,0.0000,0.0000";

TEST(LinkDiagram, TheFileGivesNodesAndArrows) {
  const std::string dir = freshFolder("linkdiagram_file");
  const std::string path = fileOf(dir + "/d.wdg", kThreeSets);
  auto d = linkdiagram::readDiagramFile(path);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->labels, (std::vector<std::string>{"1-a1", "2-b1&3-c2", "4-x"}));
  ASSERT_EQ(d->arrows.size(), 3u);
  std::vector<std::pair<int, int>> pairs;
  for (const auto& a : d->arrows) pairs.emplace_back(a.from, a.to);
  // Indices into labels, counted from 0: the second group of row 1 gives (0, 1), the first groups
  // of rows 2 and 3 give (1, 0) and (2, 0). Diagonal groups such as 50,0,0,0 in row 1 give no
  // arrow.
  EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {2, 0}}));
  EXPECT_EQ(d->arrows[0].label(), "25.00 / 50.00 / 1.20 / 1.50");

  // An empty text, two labels with one row instead of two, and a cell that is no number: each
  // makes the reader refuse the whole file.
  for (const char* bad : {"", "a,b\n1,2,3,4,0,0,0,0", "a\n1,2,x,4"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(linkdiagram::readDiagramFile(fileOf(dir + "/bad.wdg", bad)));
  }
  EXPECT_FALSE(linkdiagram::readDiagramFile(dir + "/missing.wdg"));
}

TEST(LinkDiagram, TheViewerRunsUntilItsWindowCloses) {
  app();
  const std::string dir = freshFolder("linkdiagram_run");
  const std::string path = fileOf(dir + "/d.wdg", kThreeSets);
  linkdiagram::LinkDiagramClass viewer;
  viewer.pumpMillis = 0;
  // A file that cannot be read makes run return false before a view exists, so there is nothing to
  // close afterwards.
  EXPECT_FALSE(viewer.run(true, "", "", dir + "/missing.wdg"));
  EXPECT_FALSE(viewer.view());
  EXPECT_FALSE(viewer.isRunning());

  ASSERT_TRUE(viewer.run(true, "", "", path));
  ASSERT_TRUE(viewer.view());
  EXPECT_EQ(viewer.view()->diagram().labels.size(), 3u);
  EXPECT_EQ(viewer.view()->diagram().arrows.size(), 3u);
  // The nodes stand apart on a circle, and the window draws.
  EXPECT_NE(viewer.view()->nodeCentre(0), viewer.view()->nodeCentre(1));
  EXPECT_FALSE(viewer.view()->grab().toImage().isNull());
  EXPECT_TRUE(viewer.isRunning());
  viewer.view()->close();
  EXPECT_FALSE(viewer.isRunning());
}

TEST(LinkDiagram, TheWorkbenchCreatesItByProgId) {
  app();
  const std::string dir = freshFolder("linkdiagram_progid");
  const std::string path = fileOf(dir + "/d.wdg", kThreeSets);
  linkdiagram::install();
  // A reference to the factory slot itself, not a copy, so the assignment at the end of the test
  // really empties it for whatever runs later in this process.
  auto& create = shell::outsideFactories().createWebDiagram;
  ASSERT_TRUE(create);
  auto diagram = create();
  ASSERT_TRUE(diagram);
  EXPECT_TRUE(diagram->run(true, "", "", path));
  diagram->disconnect();  // closes the window
  EXPECT_FALSE(diagram->isRunning());
  EXPECT_FALSE(diagram->run(true, "", "", dir + "/none.wdg"));
  create = nullptr;
}

}  // namespace
