// User scenarios beyond the main road, through the real main window
// offscreen: a file division fed by the sample data, the icon run commands
// on a chain of two samplings, a script node selecting rows, a data
// folder of two files feeding a sampling, and the first sight of a new and
// of an opened project's window.
#include <QRadioButton>
#include <algorithm>
#include <fstream>

#include <QPlainTextEdit>
#include <QTableWidget>

#include "dialogs/prep/FltrFrm.h"
#include "dialogs/prep/colRetypeFrm.h"
#include "dialogs/prep/fileDivideFrm.h"
#include "flow/RunCommands.h"
#include "tests/e2e/E2eFixture.h"

namespace {

namespace fs = std::filesystem;

class FlowScenariosTest : public e2e::E2eFixture {
 protected:
  // The data-sheet files of a node's results in its work folder.
  std::vector<std::string> resultFiles(const qelNode& nd) {
    std::vector<std::string> files;
    const fs::path dir = fs::path(nd.myNodeQdtPathName1()).parent_path();
    const std::string stem = "qelNode" + std::to_string(nd.key());
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == ".qdt" && e.path().filename().string().rfind(stem, 0) == 0)
        files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
  }
  static std::string bytesOf(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static constexpr const char* kSample = "データ\\Samples\\天気とゴルフ.csv";
};

TEST_F(FlowScenariosTest, FileDivisionSplitsTheDataByItsRatio) {
  PrjFlow* f = startWithNewProject();
  ASSERT_TRUE(f);
  qelNode* data = dropTreeItem(*f, kSample, 1500, 1500);
  ASSERT_TRUE(data && data->capType == nodekind::DataFile) << messages();
  qelNode* divide = placePaletteItem(*f, "データ操作\\ファイル分割", 1500, 4500);
  ASSERT_TRUE(divide && divide->capType == nodekind::FileDivide) << messages();
  link(*f, *data, *divide);
  ASSERT_EQ(divide->getParent(1), data);

  int divideDialogs = 0;
  answerOther = [&](QDialog& d) {
    auto* form = dynamic_cast<fileDivideFrm*>(&d);
    if (!form) return int(QDialog::Rejected);
    ++divideDialogs;
    return fillDivision(*form);
  };
  QTest::mouseDClick(imageOf(*f, divide->key()), Qt::LeftButton);
  EXPECT_EQ(divideDialogs, 1) << ::testing::PrintToString(dialogs);
  EXPECT_NE(messages().find(divide->name + "：OK"), std::string::npos) << messages();
  EXPECT_TRUE(divide->HasResult());
  EXPECT_TRUE(f->icon(divide->key())->hasResult());
  const auto files = resultFiles(*divide);
  ASSERT_EQ(files.size(), 2u) << ::testing::PrintToString(files);
  const long a = qdtRows(files[0]), b = qdtRows(files[1]);
  EXPECT_EQ(a + b, 14) << a << " + " << b;
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 7);
  std::vector<std::string> firstRun;
  for (const auto& file : files) firstRun.push_back(bytesOf(file));

  // Saved, closed and opened again: both parts are there; "再実行" divides
  // again on the stored ratio and seed, without the dialog, into the same rows.
  const int key = divide->key();
  f = saveCloseAndReopen();
  ASSERT_TRUE(f) << messages();
  divide = f->getQelNode(key);
  ASSERT_TRUE(divide);
  EXPECT_TRUE(divide->HasResult());
  EXPECT_TRUE(f->icon(key)->hasResult());
  EXPECT_EQ(resultFiles(*divide).size(), 2u);
  Module1::msgWindow->clearMessage();
  iconCommand(*f, *divide, "mnuIconReRun");
  EXPECT_EQ(divideDialogs, 1);
  EXPECT_NE(messages().find(divide->name + "：OK"), std::string::npos) << messages();
  const auto again = resultFiles(*divide);
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(qdtRows(again[0]) + qdtRows(again[1]), 14);
  // the given seed divides the same way
  EXPECT_EQ(bytesOf(again[0]), firstRun[0]);
  EXPECT_EQ(bytesOf(again[1]), firstRun[1]);
}

TEST_F(FlowScenariosTest, RunCommandsOnAChainOfTwoSamplings) {
  PrjFlow* f = startWithNewProject();
  ASSERT_TRUE(f);
  qelNode* data = dropTreeItem(*f, kSample, 1500, 1500);
  ASSERT_TRUE(data) << messages();
  qelNode* first = placePaletteItem(*f, "データ操作\\サンプリング", 1500, 4500);
  qelNode* second = placePaletteItem(*f, "データ操作\\サンプリング", 1500, 7500);
  ASSERT_TRUE(first && second && first != second) << messages();
  link(*f, *data, *first);
  link(*f, *first, *second);
  ASSERT_EQ(second->getParent(1), first);

  // "実行" asks the parameters and runs; the second node's run finds its
  // parent already run.
  iconCommand(*f, *first, "mnuIconRun");
  EXPECT_EQ(samplingDialogs, 1);
  EXPECT_TRUE(first->HasResult()) << messages();
  EXPECT_EQ(qdtRows(first->myNodeQdtPathName1()), 7);
  iconCommand(*f, *second, "mnuIconRun");
  EXPECT_EQ(samplingDialogs, 2);
  EXPECT_TRUE(second->HasResult()) << messages();
  EXPECT_TRUE(f->icon(second->key())->hasResult());
  const long secondRows = qdtRows(second->myNodeQdtPathName1());
  EXPECT_EQ(secondRows, 3) << messages();

  // "再実行" runs on the stored parameters without the dialog.
  Module1::msgWindow->clearMessage();
  iconCommand(*f, *second, "mnuIconReRun");
  EXPECT_EQ(samplingDialogs, 2);
  EXPECT_NE(messages().find(second->name + "：OK"), std::string::npos) << messages();
  EXPECT_EQ(qdtRows(second->myNodeQdtPathName1()), secondRows);

  // Run from scratch: the node and its parents forget their results and
  // parameters; both dialogs come again and both run.
  Module1::msgWindow->clearMessage();
  runcmd::mnuIconRunFirst(*f);
  EXPECT_EQ(samplingDialogs, 4);
  EXPECT_TRUE(first->HasResult()) << messages();
  EXPECT_TRUE(second->HasResult()) << messages();
  EXPECT_EQ(qdtRows(second->myNodeQdtPathName1()), secondRows);

  // "全処理アイコンの結果削除", confirmed: every result and mark goes.
  boxes.answer(platform::vbOK);
  iconCommand(*f, *second, "mnuPrjFlowClearResult");
  EXPECT_FALSE(first->HasResult());
  EXPECT_FALSE(second->HasResult());
  EXPECT_FALSE(f->icon(first->key())->hasResult());
  EXPECT_FALSE(f->icon(second->key())->hasResult());
  EXPECT_FALSE(fs::exists(second->myNodeQdtPathName1()));

  // "全処理流れの実行": both run again on their parameters.
  Module1::msgWindow->clearMessage();
  iconCommand(*f, *second, "mnuIconRunAll");
  EXPECT_EQ(samplingDialogs, 4);
  EXPECT_NE(messages().find("全てのアイコンの実行終了"), std::string::npos) << messages();
  EXPECT_TRUE(first->HasResult()) << messages();
  EXPECT_TRUE(second->HasResult()) << messages();
  EXPECT_TRUE(f->icon(first->key())->hasResult());
  EXPECT_TRUE(f->icon(second->key())->hasResult());
  EXPECT_EQ(qdtRows(second->myNodeQdtPathName1()), secondRows);

  // "パラメータの消去" on the first: its result goes and so does the one
  // made from it.
  iconCommand(*f, *first, "mnuIconRemovePar");
  EXPECT_FALSE(first->HasResult());
  EXPECT_FALSE(f->icon(first->key())->hasResult());
  EXPECT_FALSE(second->HasResult());
  EXPECT_FALSE(f->icon(second->key())->hasResult());
  // The parameters went with them, down the chain: "再実行" on the second
  // asks both dialogs again and runs both.
  iconCommand(*f, *second, "mnuIconReRun");
  EXPECT_EQ(samplingDialogs, 6);
  EXPECT_TRUE(first->HasResult()) << messages();
  EXPECT_TRUE(second->HasResult()) << messages();
  EXPECT_EQ(qdtRows(second->myNodeQdtPathName1()), secondRows);
}

TEST_F(FlowScenariosTest, ScriptNodeSelectsRows) {
  PrjFlow* f = startWithNewProject();
  ASSERT_TRUE(f);
  writeScript("晴れの日", "out = sel(in(\"天気\") == \"晴れ\", in);");
  writeScript("書き損じ", "out = sel(in(\"天気\") == , in);");
  browser().TrVwLoadTree();
  qelNode* data = dropTreeItem(*f, kSample, 1500, 1500);
  ASSERT_TRUE(data) << messages();
  qelNode* script = dropTreeItem(*f, "スクリプト\\晴れの日.edf", 1500, 4500);
  ASSERT_TRUE(script) << messages();
  EXPECT_EQ(script->capType, nodekind::Script);
  link(*f, *data, *script);
  ASSERT_EQ(script->getParent(1), data);
  QTest::mouseDClick(imageOf(*f, script->key()), Qt::LeftButton);
  EXPECT_TRUE(script->HasResult()) << messages();
  EXPECT_TRUE(f->icon(script->key())->hasResult());
  EXPECT_EQ(qdtRows(script->myNodeQdtPathName1()), 5);

  // A script that does not parse: the run fails, says so, and leaves no result.
  qelNode* broken = dropTreeItem(*f, "スクリプト\\書き損じ.edf", 4500, 4500);
  ASSERT_TRUE(broken) << messages();
  link(*f, *data, *broken);
  ASSERT_EQ(broken->getParent(1), data);
  Module1::msgWindow->clearMessage();
  boxes.clear();
  QTest::mouseDClick(imageOf(*f, broken->key()), Qt::LeftButton);
  EXPECT_NE(messages().find("構文エラー: 1行目"), std::string::npos) << messages();
  EXPECT_FALSE(broken->HasResult());
  EXPECT_FALSE(f->icon(broken->key())->hasResult());
  EXPECT_EQ(messages().find(broken->name + "：OK"), std::string::npos) << messages();

  // Saved, closed and opened again, the node keeps its definition and result
  // and runs again.
  const int key = script->key();
  f = saveCloseAndReopen();
  ASSERT_TRUE(f) << messages();
  script = f->getQelNode(key);
  ASSERT_TRUE(script);
  EXPECT_TRUE(f->icon(key)->hasResult());
  EXPECT_TRUE(fs::exists(script->scriptDefinitionPath())) << script->scriptDefinitionPath();
  boxes.answer(platform::vbOK);
  iconCommand(*f, *script, "mnuPrjFlowClearResult");
  EXPECT_FALSE(script->HasResult());
  iconCommand(*f, *script, "mnuIconReRun");
  EXPECT_TRUE(script->HasResult()) << messages();
  EXPECT_EQ(qdtRows(script->myNodeQdtPathName1()), 5);
}

TEST_F(FlowScenariosTest, DataFolderOfTwoFilesFeedsATableDisplay) {
  PrjFlow* f = startWithNewProject();
  ASSERT_TRUE(f);
  const fs::path folder = userRoot() / "データ/二つ";
  fs::create_directories(folder);
  std::ofstream(folder / "a.csv") << "天気,ゴルフ\n晴れ,する\n雨,しない\n曇り,する\n晴れ,しない\n";
  std::ofstream(folder / "b.csv") << "天気,ゴルフ\n雨,する\n雨,しない\n";
  browser().TrVwLoadTree();
  qelNode* data = dropTreeItem(*f, "データ\\二つ", 1500, 1500);
  ASSERT_TRUE(data) << messages();
  EXPECT_EQ(data->capType, nodekind::DataFolder);
  EXPECT_EQ(data->sizeFolder, 2);

  // A folder feeds only a module or a table display: the link to a sampling
  // is refused.
  qelNode* sampling = placePaletteItem(*f, "データ操作\\サンプリング", 4500, 1500);
  ASSERT_TRUE(sampling) << messages();
  link(*f, *data, *sampling);
  EXPECT_EQ(sampling->nParent, 0);
  EXPECT_NE(messages().find("フォルダはモジュール,テーブル表示アイコンとしか連結できません。"), std::string::npos)
      << messages();

  qelNode* display = placePaletteItem(*f, "表示\\テーブル表示", 1500, 4500);
  ASSERT_TRUE(display && display->capType == nodekind::TableDisplay) << messages();
  link(*f, *data, *display);
  ASSERT_EQ(display->getParent(1), data) << messages();
  Module1::msgWindow->clearMessage();
  QTest::mouseDClick(imageOf(*f, display->key()), Qt::LeftButton);
  // Every element of the folder was imported into its own data sheet.
  std::vector<long> rows;
  for (const auto& e : fs::directory_iterator(fs::path(data->myNodeQdtPathName1()).parent_path()))
    if (e.path().filename().string().find(".elm") != std::string::npos) {
      rows.push_back(qdtRows(e.path().string()));
    }
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<long>{2, 4}));

  // Saved, closed and opened again: the folder node and its link are back
  // and the display runs on it without a set-up failure.
  const int dataKey = data->key(), displayKey = display->key();
  f = saveCloseAndReopen();
  ASSERT_TRUE(f) << messages();
  data = f->getQelNode(dataKey);
  display = f->getQelNode(displayKey);
  ASSERT_TRUE(data && display);
  EXPECT_EQ(data->capType, nodekind::DataFolder);
  EXPECT_EQ(display->getParent(1), data);
  Module1::msgWindow->clearMessage();
  QTest::mouseDClick(imageOf(*f, display->key()), Qt::LeftButton);
  EXPECT_EQ(messages().find("フォルダの初期設定が失敗しました"), std::string::npos) << messages();
  // The work folder's empty files stand for the project folder's copies.
  rows.clear();
  for (const auto& e : fs::directory_iterator(fs::path(data->myNodeQdtPathName1()).parent_path()))
    if (e.path().filename().string().find(".elm") != std::string::npos)
      rows.push_back(qdtRows(e.file_size() ? e.path().string() : f->getPrjPath() + "/" + e.path().filename().string()));
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<long>{2, 4}));
}

// The part of the canvas the user sees: the canvas clipped by the windows
// that hold it; empty while its window is hidden or shrunk to a title bar.
QSize canvasInSight(PrjFlow& f) {
  QWidget* canvas = f.canvas();
  if (!canvas->isVisible()) return {};
  return canvas->visibleRegion().boundingRect().size();
}

TEST_F(FlowScenariosTest, NewAndOpenedProjectsShowTheirCanvas) {
  // The first window goes, so no other project window is open.
  PrjFlow* f = startWithNewProject();
  ASSERT_TRUE(f);
  EXPECT_FALSE(main().windowIcon().isNull());
  EXPECT_EQ(f->windowIcon().cacheKey(), main().windowIcon().cacheKey());
  QSize seen = canvasInSight(*f);
  EXPECT_GE(seen.width(), 400) << "new project";
  EXPECT_GE(seen.height(), 300) << "new project";

  f = saveCloseAndReopen();  // a double click on the project in the browser
  ASSERT_TRUE(f) << messages();
  QApplication::processEvents();
  seen = canvasInSight(*f);
  EXPECT_GE(seen.width(), 400) << "opened project";
  EXPECT_GE(seen.height(), 300) << "opened project";
}

}  // namespace

TEST_F(FlowScenariosTest, FilterAndColumnTypeNodesOnTheSampleData) {
  PrjFlow* f = startWithNewProject();
  ASSERT_TRUE(f);
  qelNode* data = dropTreeItem(*f, kSample, 1500, 1500);
  ASSERT_TRUE(data) << messages();
  qelNode* filter = placePaletteItem(*f, "データ操作\\フィルタリング", 1500, 4500);
  ASSERT_TRUE(filter && filter->capType == nodekind::Filtering) << messages();
  qelNode* retype = placePaletteItem(*f, "データ操作\\列属性変更", 4500, 4500);
  ASSERT_TRUE(retype && retype->capType == nodekind::ColumnRetype) << messages();
  link(*f, *data, *filter);
  link(*f, *data, *retype);
  ASSERT_EQ(filter->getParent(1), data);
  ASSERT_EQ(retype->getParent(1), data);

  int shown = 0;
  answerOther = [&](QDialog& d) {
    if (auto* form = dynamic_cast<FltrFrm*>(&d)) {
      ++shown;
      return fillFilter(*form);
    }
    if (auto* form = dynamic_cast<colRetypeFrm*>(&d)) {
      ++shown;
      return fillRetype(*form);
    }
    return int(QDialog::Rejected);
  };
  QTest::mouseDClick(imageOf(*f, filter->key()), Qt::LeftButton);
  EXPECT_EQ(shown, 1) << ::testing::PrintToString(dialogs);
  EXPECT_TRUE(filter->HasResult()) << messages();
  EXPECT_EQ(qdtRows(filter->myNodeQdtPathName1()), 5);

  QTest::mouseDClick(imageOf(*f, retype->key()), Qt::LeftButton);
  EXPECT_EQ(shown, 2) << ::testing::PrintToString(dialogs);
  EXPECT_TRUE(retype->HasResult()) << messages();
  dslib::DataSheet out(100);
  ASSERT_TRUE(out.read_from_binary_file(retype->myNodeQdtPathName1()));
  EXPECT_EQ(out.row_count(), 14);
  EXPECT_EQ(out.column_names(), (std::vector<std::string>{"天気", "気温", "湿度", "風", "ゴルフ", "天気.晴れ", "天気.曇り",
                                                          "天気.雨"}));
  EXPECT_EQ(out.column_type(1), dslib::kRealColumn);
}
