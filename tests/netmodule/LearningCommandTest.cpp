// Structure Learning: the parameter built from the learning settings, the
// new project named after the data file, and the failure path (a taken
// name, a stop through Quit).
#include <gtest/gtest.h>

#include <QTimer>

#include "bnengine/com/ParamLearning.h"
#include "bnengine/learning/LearningJob.h"
#include "netmodule/commands/clsLearningCmd.h"
#include "netmodule/settings/clsProperty.h"
#include "tests/bnengine/learning/LearningTestSupport.h"
#include "tests/netmodule/CommandFixture.h"

using namespace cvmodule;

namespace {

// The property object and the library folder outlive a single test, so the fixture sets both
// before each test and puts fixed values back after it. A test that needs other settings calls
// setLearning itself before the parameter is built.
class LearningCommand : public cmdtest::CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    bn::setLearningLibraryFolder(KBX_BUILD_ROOT);
    // The three blank entries are deliberate input: the first test reads the parameter afterwards
    // and expects its defaults where the setting is empty.
    setLearning({{"max_parents", "3"}, {"info_type", "BIC"}, {"info_thrs", ""}, {"qm_type", ""}, {"qm_thrs", ""}});
  }
  void TearDown() override {
    bn::setLearningLibraryFolder({});
    // These are fixed values and not the ones found in SetUp. Without this step a blank threshold
    // or another criterion would still be in the property object when the next test reads it.
    setLearning({{"max_parents", "5"}, {"info_type", "AIC"}, {"info_thrs", "1"}, {"qm_type", "CHM"}, {"qm_thrs", "0.0"}});
  }
  static void setLearning(const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [key, value] : values) modSingleton::getProperty().SetValue(key, value, "learning");
  }
  // Rows sampled from a standard network into folder/name.
  static std::string sample(const char* network, int rows, const std::string& name) {
    auto truth = learningtest::readNetwork(std::string(KBX_TEST_DATA_DIR) + "/bn/" + network);
    // The folder name contains the file name, so samples of different names do not share a folder.
    // The last path part must stay exactly the given name, because the opened project is named
    // after it.
    const std::string path = testsupport::freshFolder("learndata-" + name) + "/" + name;
    learningtest::sampleRows(*truth, rows, 5, path);
    return path;
  }

  // As a member it exists before SetUp and is destroyed after TearDown, so it covers the whole
  // test.
  learningtest::ScratchTemp temp_{"learncmd-temp"};
};

TEST_F(LearningCommand, LearnsANetworkAndOpensItNamedAfterTheFile) {
  const std::string csv = sample("cancer.xml", 2000, "Sales.csv");
  auto cmd = std::make_shared<clsLearningCmd>();
  cmd->SetArg(csv, nullptr);
  EXPECT_EQ(cmd->Name(), "Structure Learning");
  // run hands back an error object on failure and nothing on success, hence the negated assertion
  // here and the positive one in the failure tests.
  ASSERT_FALSE(run(cmd));
  // The file is Sales.csv and the lookup uses "sales": the extension is gone and the upper case
  // letter does not matter.
  ProjectPtr prj = manager().Project("sales");
  ASSERT_TRUE(prj);
  // Opening the learned project registers it with the manager but does not make it the active one.
  EXPECT_EQ(manager().ActivePrj(), nullptr);
  int32_t count = 0;
  prj->Network()->get_NumberOfNodes(&count);
  EXPECT_EQ(count, 5);
  // The whole log is compared, so an additional line fails the test too. The start line carries
  // the path and the end line does not.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"開始: LearnStruct " + csv + " ...", "終了: LearnStruct"}));

  // The parameter built from the settings.
  auto param = std::dynamic_pointer_cast<cvapi::CParamLearning>(cmd->Param());
  ASSERT_TRUE(param);
  std::shared_ptr<cvapi::CAttributeCollection> sizes;
  param->get_ParentsMaxSize(&sizes);
  // The setting max_parents=3 becomes one entry with the key "[ALL]", not one entry for each
  // column.
  ASSERT_EQ(sizes->items().size(), 1u);
  EXPECT_EQ(sizes->items()[0]->key(), "[ALL]");
  EXPECT_EQ(sizes->items()[0]->value(), "3");
  // The start values differ from the expected results, so a getter that fills in nothing is
  // noticed.
  int32_t criterion = -1, measure = -1;
  double threshold = -1, qmThreshold = -1;
  param->get_InfoCriterion(&criterion);
  param->get_QualityMeasure(&measure);
  param->get_InfoThreshold(&threshold);
  param->get_QMThreshold(&qmThreshold);
  EXPECT_EQ(criterion, 1);
  EXPECT_EQ(measure, cvapi::eQualityMeasureTypeCHM) << "empty settings keep the defaults";
  EXPECT_EQ(threshold, 1.0);
  EXPECT_EQ(qmThreshold, 0.0);

  // Again while "sales" is open: the failure path with the manager's message.
  log.lines.clear();
  // The first project is still registered under the name, so the second run of the same file must
  // fail on it.
  auto again = std::make_shared<clsLearningCmd>();
  again->SetArg(csv, nullptr);
  const auto error = run(again);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->level(), 3);
  EXPECT_EQ(error->description(), "同名のプロジェクトが既に存在します");
  // The error is available in two places with the same text: the returned object and the error
  // information saved in modCVError.
  EXPECT_EQ(modCVError::savedErrInfo().description, "同名のプロジェクトが既に存在します");
  // The log was cleared before this run, so the one line left is the start line.
  EXPECT_EQ(log.lines.size(), 1u) << "no end line";
  EXPECT_EQ(manager().Projects().size(), 1u);
}

TEST_F(LearningCommand, SettingsWordsMapToCodesAndOthersSetNothing) {
  struct Case {
    std::string info, qm;
    int32_t criterion, measure;
  };
  // The words are matched with their exact case. "bic" gives 0, the default, where "BIC" would
  // give 1. For the measure the default is 2, so "chm" and an empty word both end at 2.
  for (const Case& c : {Case{"AIC", "AIC", 0, 0}, Case{"MIC", "BIC", 2, 1}, Case{"bic", "CHM", 0, 2},
                        Case{"", "chm", 0, 2}}) {
    setLearning({{"max_parents", ""}, {"info_type", c.info}, {"qm_type", c.qm}, {"info_thrs", "2.5"},
                 {"qm_thrs", "0.25"}});
    auto param = std::dynamic_pointer_cast<cvapi::CParamLearning>(learningParamFromSettings());
    ASSERT_TRUE(param);
    int32_t criterion = -1, measure = -1;
    double threshold = 0, qmThreshold = 0;
    param->get_InfoCriterion(&criterion);
    param->get_QualityMeasure(&measure);
    param->get_InfoThreshold(&threshold);
    param->get_QMThreshold(&qmThreshold);
    EXPECT_EQ(criterion, c.criterion) << c.info;
    EXPECT_EQ(measure, c.measure) << c.qm;
    // The thresholds are taken over in each case, also where the word beside them was not
    // recognised.
    EXPECT_EQ(threshold, 2.5);
    EXPECT_EQ(qmThreshold, 0.25);
    std::shared_ptr<cvapi::CAttributeCollection> sizes;
    param->get_ParentsMaxSize(&sizes);
    // An empty max_parents adds no "[ALL]" entry at all, unlike a number, which adds one.
    EXPECT_TRUE(sizes->items().empty());
  }
}

TEST_F(LearningCommand, QuitStopsTheLearningThroughTheFailurePath) {
  // The large sample keeps the learning busy long enough for the timer below to fire while it is
  // still running.
  const std::string csv = sample("alarm.xml", 20000, "alarm.csv");
  auto cmd = std::make_shared<clsLearningCmd>();
  cmd->SetArg(csv, nullptr);
  // The value -2 lies below the accepted range, so the later check for at least -1 also proves
  // that the timer callback ran.
  int16_t rate = -2;
  // A zero timer fires only when Qt processes events. It is therefore set before run and reaches
  // the command from inside it.
  QTimer::singleShot(0, [&] {
    rate = cmd->ProcRate();
    cmd->Quit();
  });
  const auto error = run(cmd);
  ASSERT_TRUE(error);
  // A stop is reported like any other failure, with this text as the description, and no project
  // is left open.
  EXPECT_EQ(error->description(), "cannot open KBX-stop file");
  EXPECT_GE(rate, -1);
  EXPECT_TRUE(manager().Projects().empty());
  EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(LearningCommand, UnreadableDataFails) {
  auto cmd = std::make_shared<clsLearningCmd>();
  // Only the folder is created, so the command gets a path at which there is no file.
  cmd->SetArg(testsupport::freshFolder("learn-none") + "/none.csv", nullptr);
  const auto error = run(cmd);
  ASSERT_TRUE(error);
  EXPECT_FALSE(error->description().empty());
  EXPECT_TRUE(manager().Projects().empty());
}

}  // namespace

namespace {

TEST_F(LearningCommand, RaggedDataIsRefusedInTheWorkbenchsWordsAndTheEnginesGoToTheLog) {
  const std::string csv = testsupport::freshFolder("learn-ragged") + "/ragged.csv";
  testsupport::writeFile(csv, "a,b\r\n1,2\r\n1\r\n2,1\r\n");
  auto cmd = std::make_shared<clsLearningCmd>();
  cmd->SetArg(csv, nullptr);
  const auto error = run(cmd);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->description(),
            "ファイル「" + csv + "」の3行目：項目の数が1個で、1行目（列名）の2個と違います。データを取り込めません。");
  EXPECT_TRUE(manager().Projects().empty());
  const std::string english = "data file " + csv + ", line 3: the row has 1 cells, the first line 2 (0 more rows differ).";
  bool logged = false;
  // The engine's text may stand anywhere inside a log line, so each line is searched for it
  // instead of being compared whole.
  for (const auto& line : log.lines) logged = logged || line.find(english) != std::string::npos;
  EXPECT_TRUE(logged);
}

}  // namespace
