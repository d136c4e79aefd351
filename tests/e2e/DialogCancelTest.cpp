// Cancel in a node's dialog, through the real main window offscreen: the
// dialog hides without a run, the node keeps no result, and the message
// window says so in one line, the forced end of a run that left no result.
#include "dialogs/analysis/AnalysisForms.h"
#include "dialogs/analysis/LearnForm.h"
#include "dialogs/prep/FltrFrm.h"
#include "dialogs/prep/fileDivideFrm.h"
#include "tests/e2e/E2eFixture.h"

namespace {

using e2e::countOf;

// The Cancel button of the dialogs this test cancels.
QPushButton* cancelButton(QDialog& d) {
  if (auto* form = dynamic_cast<FltrFrm*>(&d)) return form->Command2;
  if (auto* form = dynamic_cast<fileDivideFrm*>(&d)) return form->Command2;
  if (auto* form = dynamic_cast<LearnForm*>(&d)) return form->Command2;
  return nullptr;
}

class DialogCancelTest : public e2e::E2eFixture {
 protected:
  void SetUp() override {
    E2eFixture::SetUp();
    modNewForm::registerAnalysisForms();
  }
};

TEST_F(DialogCancelTest, ACancelledDialogSaysSoInOneLine) {
  PrjFlow* f = startWithNewProject();
  ASSERT_TRUE(f);
  qelNode* data = dropTreeItem(*f, "データ\\Samples\\天気とゴルフ.csv", 1500, 1500);
  ASSERT_TRUE(data) << messages();
  int x = 1500;
  for (const char* item : {"データ操作\\フィルタリング", "データ操作\\ファイル分割",
                           "データ探索\\分類分析\\Support Vector Machine", "データ探索\\分類分析\\k-NN分析"}) {
    SCOPED_TRACE(item);
    qelNode* node = placePaletteItem(*f, item, x, 4500);
    x += 2500;
    ASSERT_TRUE(node) << messages();
    link(*f, *data, *node);
    ASSERT_EQ(node->getParent(1), data);
    int cancelled = 0;
    answerOther = [&](QDialog& d) {
      QPushButton* cancel = cancelButton(d);
      if (!cancel) return int(QDialog::Rejected);
      ++cancelled;
      d.show();
      QApplication::processEvents();
      QTest::mouseClick(cancel, Qt::LeftButton);
      return d.result();
    };
    Module1::msgWindow->clearMessage();
    QTest::mouseDClick(imageOf(*f, node->key()), Qt::LeftButton);
    EXPECT_EQ(cancelled, 1) << ::testing::PrintToString(dialogs);
    EXPECT_EQ(countOf(messages(), node->name + "：強制終了"), 1u) << messages();
    EXPECT_FALSE(node->HasResult());
  }
}

}  // namespace
