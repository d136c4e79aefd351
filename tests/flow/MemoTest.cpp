// Memos kept with the project: memoInfomation.txt and memoItem<n>.rtf in the
// work folder, written by a save and read back at the end of an open.
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <filesystem>
#include <fstream>

#include "FlowFixture.h"
#include "FlowWindowTest.h"
#include "flow/PrjFlow.h"
#include "model/CapType.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/Encoding.h"

namespace fs = std::filesystem;

namespace {

// Checks that memos survive a save, a close and an open in a new window, and that a gap in the
// saved files cuts the reading short. The tests place memos in numbered boxes, tie some of them to
// nodes through memoNode, then look at the raw list lines and at the boxes read back. The work
// folder is where both directions meet: the save writes its files there and doImportMemoInfo reads
// them from there. Box numbers are not kept, since a save numbers the memos afresh from 1.
class MemoTest : public FlowWindowTest {
 protected:
  // A memo in box i at a pixel rectangle with its text and colour.
  static QTextEdit* memo(PrjFlow& f, int i, QRect r, const QString& html, QColor color, bool visible) {
    QTextEdit* box = f.rtBox(i);
    box->setGeometry(r);
    box->setHtml(html);
    QPalette p = box->palette();
    p.setColor(QPalette::Base, color);
    box->setPalette(p);
    box->setVisible(visible);
    return box;
  }
  static std::vector<std::string> listLines(const std::string& work) {
    // A missing file gives an empty list, so a comparison in the caller fails with readable output
    // instead of going through an empty result.
    auto lines = platform::readTextLines(work + "/memoInfomation.txt");
    return lines ? *lines : std::vector<std::string>{};
  }
  static bool hasBold(QTextEdit& box, const QString& word) {
    // The first fragment containing the word decides. A word split over two fragments, or absent
    // from the text, gives false.
    for (QTextBlock b = box.document()->begin(); b.isValid(); b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it)
        if (it.fragment().text().contains(word)) return it.fragment().charFormat().fontWeight() >= QFont::Bold;
    return false;
  }
};

TEST_F(MemoTest, ASaveWritesTheMemosInBoxOrderAndAnOpenBringsThemBackClosedUp) {
  PrjFlow* f = newFlow(5);
  memo(*f, 3, {80, 24, 160, 66}, "<b>Bold</b> plain", Qt::white, true);
  f->memoNode(3) = f->getQelNode(5);  // key 5 until the save renumbers it
  memo(*f, 7, {10, 300, 200, 40}, "hidden memo", QColor(0x80, 0x40, 0x20), false);
  f->memoNode(7) = f->getQelNode(1);
  memo(*f, 9, {400, 100, 100, 50}, "orphan", Qt::yellow, true);
  // Node 2 is removed below, so this memo reaches the save without a node.
  f->memoNode(9) = f->getQelNode(2);
  f->rtBox(11);  // a box never placed is free
  const std::string work = f->getWorkPath();
  // Three memos are saved, so number 4 is unused: this leftover has to vanish from the work folder
  // and must not reach the project folder.
  std::ofstream(work + "/memoItem4.rtf") << "left from an earlier save";
  // nodes 2 and 4 go: node 5 becomes key 3 at the save
  f->getProject()->removeNode(2);
  f->getProject()->removeNode(4);
  ASSERT_TRUE(f->mnuPrjFlowSave(false));

  // Positions and sizes are in twips, 15 to a pixel: left 80 gives 1200, height 66 gives 990. The
  // colour keeps red in the lowest byte: 0x80 + 0x40 * 256 + 0x20 * 65536 = 2113664. The node key
  // follows, 0 for the orphan, and the last field is the visibility.
  const std::vector<std::string> expected = {
      "False, 1200 , 360 , 2400 , 990 , 16777215 , 3 ,True",
      "False, 150 , 4500 , 3000 , 600 , 2113664 , 1 ,False",
      "True, 6000 , 1500 , 1500 , 750 , 65535 , 0 ,True",
  };
  EXPECT_EQ(listLines(work), expected);
  const std::string project = f->getPrjPath();
  EXPECT_EQ(listLines(project), expected) << "the save carries them to the project folder";
  for (int n : {1, 2, 3}) EXPECT_TRUE(fs::exists(project + "/memoItem" + std::to_string(n) + ".rtf")) << n;
  EXPECT_FALSE(fs::exists(work + "/memoItem4.rtf"));
  EXPECT_FALSE(fs::exists(project + "/memoItem4.rtf"));

  f->closeWithOutSave = true;
  Module1::closePrjFlow(f);
  PrjFlow* g = Module1::newPrjFlow();
  ASSERT_TRUE(g->mnuPrjFlowOpen("プロジェクト\\Project1.pr0"));
  QTextEdit* one = g->rtBox(1);
  EXPECT_EQ(one->geometry(), QRect(80, 24, 160, 66));
  EXPECT_FALSE(one->isHidden());
  EXPECT_EQ(one->palette().color(QPalette::Base), QColor(Qt::white));
  ASSERT_NE(g->memoNode(1), nullptr);
  // Keys 1, 3 and 5 were left after the removals and closed up to 1, 2 and 3.
  EXPECT_EQ(g->memoNode(1)->key(), 3);
  EXPECT_EQ(g->memoNode(1)->captionN(), "N5") << "attached to the renumbered node";
  EXPECT_TRUE(hasBold(*one, "Bold"));
  EXPECT_FALSE(hasBold(*one, "plain"));
  QTextEdit* two = g->rtBox(2);
  EXPECT_TRUE(two->isHidden()) << "a hidden memo comes back hidden";
  EXPECT_EQ(two->toPlainText().trimmed(), "hidden memo");
  ASSERT_NE(g->memoNode(2), nullptr);
  EXPECT_EQ(g->memoNode(2)->captionN(), "N1");
  EXPECT_EQ(g->memoNode(3), nullptr);
  EXPECT_EQ(g->rtBox(3)->toPlainText().trimmed(), "orphan");
  // Box 7 held a memo before the save. Its memo is now in box 2, so nothing should have loaded 7.
  EXPECT_FALSE(g->rtBoxLoaded(7));
}

TEST_F(MemoTest, ReadingStopsWhereTheListOrATextFileIsMissing) {
  PrjFlow* f = newFlow(1);
  const std::string work = f->getWorkPath();
  memo(*f, 5, {30, 30, 100, 60}, "earlier", Qt::white, true);

  // no list file: no memos at all
  f->doImportMemoInfo();
  // A memo already on screen is cleared even though there is nothing to read in its place.
  EXPECT_TRUE(f->rtBox(5)->isHidden());
  EXPECT_EQ(f->rtBox(5)->pos(), QPoint(0, 0));
  EXPECT_EQ(f->rtBox(5)->toPlainText(), "");

  // the second text file missing: the first memo only
  std::ofstream(work + "/memoInfomation.txt", std::ios::binary)
      << "True, 150 , 150 , 1500 , 900 , 16777215 , 0 ,True\r\n"
      << "True, 300 , 300 , 1500 , 900 , 16777215 , 0 ,True\r\n"
      << "True, 450 , 450 , 1500 , 900 , 16777215 , 0 ,True\r\n";
  platform::writeFileBytes(work + "/memoItem1.rtf", "{\\rtf1 first\\par}");
  // Text 3 exists on purpose: the gap at 2 has to stop the reading, not just skip one memo.
  platform::writeFileBytes(work + "/memoItem3.rtf", "{\\rtf1 third\\par}");
  f->doImportMemoInfo();
  EXPECT_EQ(f->rtBox(1)->geometry(), QRect(10, 10, 100, 60));
  EXPECT_EQ(f->rtBox(1)->toPlainText().trimmed(), "first");
  EXPECT_FALSE(f->rtBox(1)->isHidden());
  // Both outcomes pass: a box that was never loaded, or one that is loaded but hidden.
  EXPECT_FALSE(f->rtBoxLoaded(2) && !f->rtBox(2)->isHidden());
  EXPECT_FALSE(f->rtBoxLoaded(3) && f->rtBox(3)->pos() != QPoint(0, 0));

  // a line that is not a memo line ends the reading as well
  std::ofstream(work + "/memoInfomation.txt", std::ios::binary)
      << "True, 150 , 150 , 1500 , 900 , 16777215 , 0 ,True\r\n"
      << "True, x , 300 , 1500 , 900 , 16777215 , 0 ,True\r\n";
  // With the second text now present, only the x in the left field can end the reading.
  platform::writeFileBytes(work + "/memoItem2.rtf", "{\\rtf1 second\\par}");
  f->doImportMemoInfo();
  EXPECT_FALSE(f->rtBox(1)->isHidden());
  EXPECT_TRUE(f->rtBox(2)->isHidden());
}

}  // namespace
