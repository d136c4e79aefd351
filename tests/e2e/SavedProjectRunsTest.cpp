// A saved project reopened and its nodes run again without a save: the runs
// write into the flow window's work folder only, so the saved project's
// files stay byte for byte as they were saved, and so they do after the
// exit that answers いいえ to the save question.
#include <algorithm>

#include "tests/e2e/E2eFixture.h"
#include "tests/support/ScratchFiles.h"

namespace {

namespace fs = std::filesystem;

class SavedProjectRunsTest : public e2e::E2eFixture {
 protected:
  // The dialogs of the division, the filter and the column type, filled as
  // a user does.
  int answerDialogs(QDialog& d) {
    if (auto* form = dynamic_cast<fileDivideFrm*>(&d)) return fillDivision(*form);
    if (auto* form = dynamic_cast<FltrFrm*>(&d)) return fillFilter(*form);
    if (auto* form = dynamic_cast<colRetypeFrm*>(&d)) return fillRetype(*form);
    return int(QDialog::Rejected);
  }
  // The node's tables in the work folder that hold data (not placeholders).
  std::vector<std::string> tablesWithData(const qelNode& nd) {
    std::vector<std::string> files;
    const fs::path dir = fs::path(nd.myNodeQdtPathName1()).parent_path();
    const std::string stem = "qelNode" + std::to_string(nd.key()) + ".";
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == ".qdt" && e.path().filename().string().rfind(stem, 0) == 0 && e.file_size() > 0)
        files.push_back(e.path().filename().string());
    return files;
  }
  static constexpr const char* kSample = "データ\\Samples\\天気とゴルフ.csv";
};

// The sample data imported, and a sampling, a division, a filter, a column
// type and a script node on it, each run once and saved; the project
// reopened, every node run again (再実行): each writes its table into the
// work folder and the saved project is unchanged; the exit that answers
// いいえ to the save question leaves it unchanged too.
TEST_F(SavedProjectRunsTest, RunsAfterAReopenLeaveTheSavedProjectAsSavedUpToAnExitWithoutASave) {
  PrjFlow* f = startWithNewProject();
  ASSERT_TRUE(f);
  writeScript("晴れの日", "out = sel(in(\"天気\") == \"晴れ\", in);");
  browser().TrVwLoadTree();
  qelNode* data = dropTreeItem(*f, kSample, 1500, 1500);
  ASSERT_TRUE(data && data->capType == nodekind::DataFile) << messages();
  struct Placed {
    const char* item;
    double x, y;
  };
  const std::vector<Placed> places = {{"データ操作\\サンプリング", 1500, 4500},
                                      {"データ操作\\ファイル分割", 4500, 4500},
                                      {"データ操作\\フィルタリング", 7500, 4500},
                                      {"データ操作\\列属性変更", 10500, 4500}};
  std::vector<int> keys;
  for (const Placed& p : places) {
    qelNode* nd = placePaletteItem(*f, p.item, p.x, p.y);
    ASSERT_TRUE(nd) << p.item << "\n" << messages();
    keys.push_back(nd->key());
  }
  qelNode* script = dropTreeItem(*f, "スクリプト\\晴れの日.edf", 13500, 4500);
  ASSERT_TRUE(script && script->capType == nodekind::Script) << messages();
  keys.push_back(script->key());
  answerOther = [this](QDialog& d) { return answerDialogs(d); };
  for (int key : keys) {
    qelNode* nd = f->getQelNode(key);
    link(*f, *data, *nd);
    ASSERT_EQ(nd->getParent(1), data) << nd->name;
    QTest::mouseDClick(imageOf(*f, key), Qt::LeftButton);
    ASSERT_TRUE(nd->HasResult()) << nd->name << "\n" << messages();
  }

  f = saveCloseAndReopen();
  ASSERT_TRUE(f) << messages();
  const std::string saved = f->getPrjPath();
  const auto asSaved = testsupport::contentsUnder(saved);
  ASSERT_FALSE(asSaved.empty()) << saved;

  const int dialogsBefore = samplingDialogs;
  for (int key : keys) {
    qelNode* nd = f->getQelNode(key);
    ASSERT_TRUE(nd);
    SCOPED_TRACE(nd->name);
    ASSERT_TRUE(nd->HasResult());
    Module1::msgWindow->clearMessage();
    iconCommand(*f, *nd, "mnuIconReRun");
    EXPECT_TRUE(nd->HasResult()) << messages();
    EXPECT_FALSE(tablesWithData(*nd).empty()) << "no table of the run in the work folder\n" << messages();
    EXPECT_EQ(testsupport::changedFiles(asSaved, testsupport::contentsUnder(saved)), "") << "changed by the run";
  }
  EXPECT_EQ(samplingDialogs, dialogsBefore);

  // The exit: いいえ to the save question, はい to the end.
  std::vector<std::string> asked;
  platform::MsgBoxHandler before = platform::setMsgBoxHandler([&](const platform::MsgBoxRequest& r) {
    asked.push_back(r.text);
    return r.text.find("保存しますか") != std::string::npos ? platform::vbNo : platform::vbYes;
  });
  main().menuItem("mnuFileExit")->trigger();
  platform::setMsgBoxHandler(std::move(before));
  EXPECT_EQ(Module1::mainForm, nullptr);
  EXPECT_TRUE(Module1::getOpenPrjFlows().empty());
  EXPECT_EQ(std::count_if(asked.begin(), asked.end(),
                          [](const std::string& t) { return t.find("保存しますか") != std::string::npos; }),
            1)
      << ::testing::PrintToString(asked);
  EXPECT_EQ(testsupport::changedFiles(asSaved, testsupport::contentsUnder(saved)), "") << "changed by the exit";
}

}  // namespace
