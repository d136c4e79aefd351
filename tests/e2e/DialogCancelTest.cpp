// Cancel in a node's dialog, through the real main window offscreen: the
// dialog hides without a run, the node keeps no result, and the message
// window says so in one line, the forced end of a run that left no result.
#include "dialogs/analysis/AnalysisForms.h"
#include "dialogs/analysis/LearnForm.h"
#include "dialogs/prep/CleaningFrm.h"
#include "dialogs/prep/FltrFrm.h"
#include "dialogs/prep/fileDivideFrm.h"
#include "model/DataFormatLink.h"
#include "tests/e2e/E2eFixture.h"

#include <fstream>

namespace {

using e2e::countOf;

// The Cancel button of the dialogs this test cancels.
QPushButton* cancelButton(QDialog& d) {
  if (auto* form = dynamic_cast<FltrFrm*>(&d)) return form->Command2;
  if (auto* form = dynamic_cast<fileDivideFrm*>(&d)) return form->Command2;
  if (auto* form = dynamic_cast<LearnForm*>(&d)) return form->Command2;
  if (auto* form = dynamic_cast<CleaningFrm*>(&d)) return form->Command3;
  return nullptr;
}

class DialogCancelTest : public e2e::E2eFixture {
 protected:
  void SetUp() override {
    E2eFixture::SetUp();
    modNewForm::registerAnalysisForms();
    // The user clicks Cancel in each dialog this test cancels.
    answerOther = [this](QDialog& d) {
      QPushButton* cancel = cancelButton(d);
      if (!cancel) return int(QDialog::Rejected);
      ++cancelled;
      d.show();
      QApplication::processEvents();
      QTest::mouseClick(cancel, Qt::LeftButton);
      return d.result();
    };
  }
  int cancelled = 0;  // the dialogs cancelled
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
    cancelled = 0;
    Module1::msgWindow->clearMessage();
    QTest::mouseDClick(imageOf(*f, node->key()), Qt::LeftButton);
    EXPECT_EQ(cancelled, 1) << ::testing::PrintToString(dialogs);
    EXPECT_EQ(countOf(messages(), node->name + "：強制終了"), 1u) << messages();
    EXPECT_FALSE(node->HasResult());
  }
}

// The import dialog of a new data file cancelled, from the data node's own
// table view and from the run of its child: the data node's cancel line,
// once, and no box.
TEST_F(DialogCancelTest, ACancelledImportSaysSoInOneLineWithoutABox) {
  // The program's import dialog, shown for a file without settings, for
  // this test only.
  struct ImportDialogShown {
    DataFormatHooks& hooks = dataFormatHooks();
    DataFormatHooks saved = hooks;
    ImportDialogShown() {
      cleaning::installImportForm();
      hooks.dataImportFormShowFlag = [] { return true; };
    }
    ~ImportDialogShown() { hooks = saved; }
  } importDialog;
  PrjFlow* f = startWithNewProject();
  ASSERT_TRUE(f);
  std::ofstream(userRoot() / "データ/取り消す.csv", std::ios::binary) << "天気,ゴルフ\r\n晴れ,する\r\n雨,しない\r\n";
  browser().TrVwLoadTree();
  qelNode* data = dropTreeItem(*f, "データ\\取り消す.csv", 1500, 1500);
  ASSERT_TRUE(data) << messages();
  qelNode* sampling = placePaletteItem(*f, "データ操作\\サンプリング", 1500, 4500);
  ASSERT_TRUE(sampling) << messages();
  link(*f, *data, *sampling);
  for (qelNode* clicked : {data, sampling}) {
    SCOPED_TRACE(clicked->name);
    cancelled = 0;
    Module1::msgWindow->clearMessage();
    const size_t boxesBefore = boxes.texts().size();
    QTest::mouseDClick(imageOf(*f, clicked->key()), Qt::LeftButton);
    EXPECT_EQ(cancelled, 1) << ::testing::PrintToString(dialogs);
    const std::string said = messages();
    EXPECT_EQ(said, data->name + "：キャンセル\r\n") << said;
    EXPECT_EQ(boxes.texts().size(), boxesBefore) << ::testing::PrintToString(boxes.texts());
    EXPECT_FALSE(fs::exists(data->myNodeQdtPathName1()));
    EXPECT_FALSE(sampling->HasResult());
  }
}

}  // namespace
