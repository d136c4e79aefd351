// The prediction node on the user's road through the real main window,
// offscreen: the sample data divided, a kNN model learnt on the learning
// part, a prediction node fed by the model and the division (which gives it
// two data inputs until the user drops one in the matching grid), the
// project saved, the workbench ended and started again, and the model and
// the prediction run once more on the data the saved project keeps, which
// stays as it was saved; then a prediction node
// under a data node that was never imported, and a division onto a full disk.
#include <sys/mount.h>

#include <QComboBox>
#include <QRadioButton>
#include <QTableWidget>

#include "dialogs/analysis/AnalysisForms.h"
#include "dialogs/analysis/LearnForm.h"
#include "dialogs/analysis/PredictFrm.h"
#include "dialogs/prep/fileDivideFrm.h"
#include "flow/NodeIOMatchingForm.h"
#include "flow/NodeIOMatchingRun.h"
#include "tests/e2e/E2eFixture.h"
#include "tests/support/ScratchFiles.h"
#include "tests/support/SmallDisk.h"

namespace {

class PredictionRoadTest : public e2e::E2eFixture {
 protected:
  void SetUp() override {
    E2eFixture::SetUp();
    // What the program's entry installs beside the fixture's pieces: the
    // analysis dialogs and the input-matching dialogs.
    modNewForm::registerAnalysisForms();
    flow::installMatchingForms();
    answerOther = [this](QDialog& d) { return answerRoad(d); };
  }

  // The windows of the road, each answered as the user does.
  int answerRoad(QDialog& d) {
    if (auto* divide = dynamic_cast<fileDivideFrm*>(&d)) return fillDivision(*divide);
    if (auto* learn = dynamic_cast<LearnForm*>(&d)) {
      ++learnDialogs;
      learn->show();
      QApplication::processEvents();
      learn->Combo1->setCurrentIndex(learn->Combo1->findText("ゴルフ"));
      learn->Combo1_Click();
      QTest::mouseClick(learn->Command1, Qt::LeftButton);
      return learn->result();
    }
    if (auto* predict = dynamic_cast<PredictFrm*>(&d)) {
      ++predictDialogs;
      predict->show();
      QApplication::processEvents();
      QTest::mouseClick(predict->Option2, Qt::LeftButton);  // 検証
      QTest::mouseClick(predict->Command1, Qt::LeftButton);
      return predict->result();
    }
    if (auto* matching = dynamic_cast<NodeIOMatchingFormBase*>(&d)) return answerMatching(*matching);
    return QDialog::Rejected;
  }
  // The matching grid: the row of `dropRow` is clicked and deleted with the
  // Delete key (the variable grid), or `chooseRow` is chosen in the first
  // row (the fixed grid); then OK.
  int answerMatching(NodeIOMatchingFormBase& form) {
    ++matchingDialogs;
    form.show();
    QApplication::processEvents();
    QTableWidget* grid = form.grid();
    shownRows.clear();
    for (int r = 0; r < grid->rowCount(); ++r)
      shownRows.push_back(grid->item(r, 1) ? grid->item(r, 1)->text().toStdString() : "");
    auto rowEnding = [&](const std::string& tail) {
      for (int r = 0; r < grid->rowCount(); ++r) {
        const std::string t = grid->item(r, 1) ? grid->item(r, 1)->text().toStdString() : "";
        if (t.size() >= tail.size() && t.compare(t.size() - tail.size(), tail.size(), tail) == 0) return r;
      }
      return -1;
    };
    if (!dropRow.empty()) {
      const int r = rowEnding(dropRow);
      EXPECT_GE(r, 0) << dropRow;
      if (r >= 0) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(r, 1)).center());
        QTest::keyClick(grid, Qt::Key_Delete);
      }
    } else if (!chooseRow.empty()) {
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(0, 1)).center());
      QComboBox* list = form.list();
      for (int i = 0; i < list->count(); ++i)
        if (list->itemText(i).endsWith(QString::fromStdString(chooseRow))) list->setCurrentIndex(i);
      form.commitList();
    }
    QTest::mouseClick(form.okButton(), Qt::LeftButton);
    return form.result();
  }
  // The rows of the prediction's result table: the target, the prediction.
  long resultRows(const qelNode& predict) {
    return qdtRows(fs::path(predict.myNodeQdtPathName1()).parent_path().string() + "/qelNode" +
                   std::to_string(predict.key()) + ".result.qdt");
  }
  std::vector<std::string> inputNames(const qelNode& nd) {
    std::vector<std::string> names;
    for (int i = 1; i <= nd.myIoMatchInfo->m_nInput; ++i) names.push_back(nd.myIoMatchInfo->getMyInputName(i));
    return names;
  }

  static constexpr const char* kSample = "データ\\Samples\\天気とゴルフ.csv";
  // The sample data dropped and a division placed under it and linked; both
  // null when one did not come.
  std::pair<qelNode*, qelNode*> sampleAndDivision(PrjFlow& f) {
    qelNode* data = dropTreeItem(f, kSample, 1500, 1500);
    qelNode* divide = placePaletteItem(f, "データ操作\\ファイル分割", 1500, 4500);
    if (!data || !divide || divide->capType != nodekind::FileDivide) return {nullptr, nullptr};
    link(f, *data, *divide);
    return {data, divide};
  }
  int learnDialogs = 0, predictDialogs = 0, matchingDialogs = 0;
  std::string dropRow, chooseRow;
  std::vector<std::string> shownRows;
};

TEST_F(PredictionRoadTest, DivisionModelAndPredictionSurviveARestart) {
  PrjFlow* f = startWithNewProject();
  ASSERT_TRUE(f);
  auto [data, divide] = sampleAndDivision(*f);
  ASSERT_TRUE(data && divide) << messages();
  qelNode* knn = placePaletteItem(*f, "データ探索\\分類分析\\k-NN分析", 1500, 7500);
  ASSERT_TRUE(knn && knn->capType == 13) << messages();
  qelNode* predict = placePaletteItem(*f, "データ探索\\分類分析\\予測", 4500, 7500);
  ASSERT_TRUE(predict && predict->capType == nodekind::Prediction) << messages();
  link(*f, *divide, *knn);
  link(*f, *divide, *predict);
  link(*f, *knn, *predict);
  ASSERT_EQ(predict->nParent, 2);

  // The model learns on the learning part, chosen in the fixed grid.
  chooseRow = ".学習用Data";
  QTest::mouseDClick(imageOf(*f, knn->key()), Qt::LeftButton);
  chooseRow.clear();
  ASSERT_EQ(learnDialogs, 1) << ::testing::PrintToString(dialogs) << messages();
  ASSERT_TRUE(knn->HasResult()) << messages();
  EXPECT_EQ(knn->myIoMatchInfo->getParentOutputNumber(1), 1);

  // Both parts of the division are data inputs: refused, and the message
  // names the outputs, one of which the user drops.
  EXPECT_EQ(predict->myIoMatchInfo->m_nInput, 3);
  Module1::msgWindow->clearMessage();
  QTest::mouseDClick(imageOf(*f, predict->key()), Qt::LeftButton);
  EXPECT_EQ(predictDialogs, 0);
  EXPECT_FALSE(predict->HasResult());
  const std::string refusal = messages();
  EXPECT_NE(refusal.find("予測への入力は，\"「モデル(複数可)」+「データ」\" にして下さい．"), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("「" + divide->captionN() + "(1).学習用Data」，「" + divide->captionN() + "(1).検証用Data」"),
            std::string::npos)
      << refusal;

  // The matching command on the node's icon: the learning part's row is
  // clicked and deleted with the Delete key.
  dropRow = ".学習用Data";
  iconCommand(*f, *predict, "mnuIconIOMatching");
  dropRow.clear();
  EXPECT_EQ(matchingDialogs, 2);
  EXPECT_EQ(shownRows.size(), 4u) << ::testing::PrintToString(shownRows);  // three inputs and the empty row
  EXPECT_EQ(inputNames(*predict), (std::vector<std::string>{divide->captionN() + "(1).検証用Data",
                                                           knn->captionN() + "(2).result"}));
  EXPECT_TRUE(predict->ioMatchingIsFixed());

  Module1::msgWindow->clearMessage();
  QTest::mouseDClick(imageOf(*f, predict->key()), Qt::LeftButton);
  EXPECT_EQ(predictDialogs, 1) << messages();
  EXPECT_NE(messages().find(predict->name + "：OK"), std::string::npos) << messages();
  ASSERT_TRUE(predict->HasResult()) << messages();
  EXPECT_EQ(resultRows(*predict), 7);

  // ---- saved; the workbench ends and starts again with the project
  ASSERT_TRUE(saveProject()) << messages();
  const int predictKey = predict->key(), divideKey = divide->key(), knnKey = knn->key();
  f = restartWorkbench();
  ASSERT_TRUE(f);
  predict = f->getQelNode(predictKey);
  divide = f->getQelNode(divideKey);
  ASSERT_TRUE(predict && divide);
  // The division's parts are placeholders in the work folder now.
  EXPECT_EQ(fs::file_size(divide->myNodeQdtPathName("検証用Data")), 0u);
  // The runs below write into the work folder only: the saved project
  // stays byte for byte as it was saved.
  const std::string saved = f->getPrjPath();
  const auto asSaved = testsupport::contentsUnder(saved);

  // The model learns again from its kept settings ("再実行").
  knn = f->getQelNode(knnKey);
  ASSERT_TRUE(knn);
  Module1::msgWindow->clearMessage();
  iconCommand(*f, *knn, "mnuIconReRun");
  EXPECT_EQ(learnDialogs, 1);
  EXPECT_NE(messages().find(knn->name + "：OK"), std::string::npos) << messages();
  EXPECT_EQ(testsupport::changedFiles(asSaved, testsupport::contentsUnder(saved)), "") << "changed by the model's run";

  // Opened: the dialog shows, and OK runs the prediction on the saved data.
  Module1::msgWindow->clearMessage();
  QTest::mouseDClick(imageOf(*f, predict->key()), Qt::LeftButton);
  EXPECT_EQ(predictDialogs, 2) << messages();
  EXPECT_NE(messages().find(predict->name + "：OK"), std::string::npos) << messages();
  EXPECT_EQ(resultRows(*predict), 7) << messages();

  // Run again without its dialog ("再実行"): the same.
  Module1::msgWindow->clearMessage();
  iconCommand(*f, *predict, "mnuIconReRun");
  EXPECT_EQ(predictDialogs, 2);
  EXPECT_NE(messages().find(predict->name + "：OK"), std::string::npos) << messages();
  EXPECT_EQ(resultRows(*predict), 7);
  EXPECT_EQ(testsupport::changedFiles(asSaved, testsupport::contentsUnder(saved)), "")
      << "changed by the prediction's runs";
}

// A data node dropped and never run: the prediction imports it, as the
// learners do, and predicts every row.
TEST_F(PredictionRoadTest, ADataParentNeverImportedIsImportedByThePrediction) {
  PrjFlow* f = startWithNewProject();
  ASSERT_TRUE(f);
  qelNode* learnData = dropTreeItem(*f, kSample, 1500, 1500);
  qelNode* knn = placePaletteItem(*f, "データ探索\\分類分析\\k-NN分析", 1500, 4500);
  ASSERT_TRUE(learnData && knn) << messages();
  link(*f, *learnData, *knn);
  QTest::mouseDClick(imageOf(*f, knn->key()), Qt::LeftButton);
  ASSERT_TRUE(knn->HasResult()) << messages();

  qelNode* newData = dropTreeItem(*f, kSample, 4500, 1500);
  qelNode* predict = placePaletteItem(*f, "データ探索\\分類分析\\予測", 4500, 4500);
  ASSERT_TRUE(newData && predict) << messages();
  link(*f, *knn, *predict);
  link(*f, *newData, *predict);
  ASSERT_FALSE(newData->getMyResult(1)) << "the data node is imported already";
  Module1::msgWindow->clearMessage();
  QTest::mouseDClick(imageOf(*f, predict->key()), Qt::LeftButton);
  EXPECT_EQ(predictDialogs, 1) << messages();
  EXPECT_EQ(messages().find("予測対象データを取得できませんでした。"), std::string::npos) << messages();
  EXPECT_NE(messages().find(predict->name + "：OK"), std::string::npos) << messages();
  EXPECT_EQ(resultRows(*predict), 14);
}

// A division run again with 4 KB left on the disk of the user's folder (a
// small file system of this test's own mount namespace): it fails, and the
// disk's refusal is told once, with no line after it about the result file
// the disk refused too.
TEST_F(PredictionRoadTest, ADivisionOnAFullDiskTellsTheRefusalOnce) {
  const fs::path users = tree->root / "Users";
  fs::create_directories(users);
  const testsupport::SmallDisk disk(users, 64u << 20, tree->root / "users-stage");
  if (!disk.mounted()) GTEST_SKIP() << "this machine gives no private mount";
  PrjFlow* f = startWithNewProject();
  ASSERT_TRUE(f);
  qelNode* divide = sampleAndDivision(*f).second;
  ASSERT_TRUE(divide) << messages();
  QTest::mouseDClick(imageOf(*f, divide->key()), Qt::LeftButton);
  ASSERT_TRUE(divide->HasResult()) << messages();

  testsupport::fillDiskTo(userRoot() / "filler.bin", 4096);
  Module1::msgWindow->clearMessage();
  QTest::mouseDClick(imageOf(*f, divide->key()), Qt::LeftButton);
  const std::string said = messages();
  std::error_code ec;
  fs::remove(userRoot() / "filler.bin", ec);
  // Failed (the node keeps what it had before the run).
  EXPECT_EQ(said.find(divide->name + "：OK"), std::string::npos) << said;
  EXPECT_EQ(e2e::countOf(said, "ディスクに空きがありません"), 1u) << said;
  EXPECT_EQ(said.find("を読み込めません"), std::string::npos) << said;
  EXPECT_TRUE(boxes.texts().empty()) << ::testing::PrintToString(boxes.texts());
}

// A prediction run again ("再実行") with 4 KB left on the disk of the
// user's folder: it fails, and the disk's refusal is told once, by the
// node's name and the reason, with no step's failure line and no work file
// named; the node keeps no result of the run.
TEST_F(PredictionRoadTest, APredictionOnAFullDiskTellsTheRefusalOnceByTheNode) {
  const fs::path users = tree->root / "Users";
  fs::create_directories(users);
  const testsupport::SmallDisk disk(users, 64u << 20, tree->root / "users-stage");
  if (!disk.mounted()) GTEST_SKIP() << "this machine gives no private mount";
  PrjFlow* f = startWithNewProject();
  ASSERT_TRUE(f);
  qelNode* divide = sampleAndDivision(*f).second;
  ASSERT_TRUE(divide) << messages();
  qelNode* knn = placePaletteItem(*f, "データ探索\\分類分析\\k-NN分析", 1500, 7500);
  qelNode* predict = placePaletteItem(*f, "データ探索\\分類分析\\予測", 4500, 7500);
  ASSERT_TRUE(knn && predict) << messages();
  link(*f, *divide, *knn);
  link(*f, *divide, *predict);
  link(*f, *knn, *predict);
  chooseRow = ".学習用Data";
  QTest::mouseDClick(imageOf(*f, knn->key()), Qt::LeftButton);
  chooseRow.clear();
  ASSERT_TRUE(knn->HasResult()) << messages();
  dropRow = ".学習用Data";
  iconCommand(*f, *predict, "mnuIconIOMatching");
  dropRow.clear();
  // Set up and run once through its dialog's OK, as a user does.
  QTest::mouseDClick(imageOf(*f, predict->key()), Qt::LeftButton);
  ASSERT_TRUE(predict->HasResult()) << messages();

  testsupport::fillDiskTo(userRoot() / "filler.bin", 4096);
  Module1::msgWindow->clearMessage();
  iconCommand(*f, *predict, "mnuIconReRun");
  const std::string said = messages();
  std::error_code ec;
  fs::remove(userRoot() / "filler.bin", ec);
  EXPECT_EQ(said.find(predict->name + "：OK"), std::string::npos) << said;
  EXPECT_EQ(e2e::countOf(said, "ディスクに空きがありません"), 1u) << said;
  EXPECT_NE(said.find(predict->name + "：出力ファイルの書き込みに失敗しました(ディスクに空きがありません)。"), std::string::npos)
      << said;
  EXPECT_EQ(said.find("失敗しました\n"), std::string::npos) << said;
  EXPECT_EQ(said.find(userRoot().string()), std::string::npos) << said;
  EXPECT_TRUE(boxes.texts().empty()) << ::testing::PrintToString(boxes.texts());
}

}  // namespace
