// S-PLUS help topics of the statistics-menu names, and the model print-outs
// run through the progress window's library run.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ScratchFiles.h"
#include "execution/Module3.h"
#include "execution/RunServices.h"
#include "system/ShellHooks.h"
#include "system/SystemPaths.h"

namespace {

// Checks the lookup from statistics-menu names to S-PLUS help topics, then the two model
// print-outs. Lookups are compared both with the table itself and with a few rows written out
// here. The print-outs run against a replaced library runner that records the call and may write a
// result file, so no library is loaded. Messages are collected through a shell hook, and the
// second fixture builds on the first to reuse that.
struct Topic {
  const char* key;
  const char* topic;
};

// Rows whose odd spelling is the help index's own, written out here apart
// from the table so that a well-meant correction of the table shows.
const Topic kOddlySpelled[] = {
    {"仮説検定.マンテル=ヘンツェル検定", "Mantel-Haenszle Chi-Square Test"},
    {"回帰.ロバストＭＭ", "ROBUST MM REGRESSION"},
    {"回帰.ロバストＬＴＳ", "robust lts"},
    {"１標本.カイ二乗適合度検定(1)", "One-sample Chi-Square Goodness of Fit Test"},
    {"ニューラルネットワーク.Neural Net", "nnet"},
    {"ニューラルネットワーク.Multinom", "multinom"},
};

class Module3Test : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = shellHooks::hooks();
    shellHooks::hooks().prtMessage = [this](const std::string& t) { messages.push_back(t); };
  }
  void TearDown() override {
    shellHooks::hooks() = saved;
    // Drops the runner that ModelPrintTest installs; it refers to the fixture, which is about to
    // be destroyed.
    execution::runServices() = execution::RunServices{};
  }
  shellHooks::Hooks saved;
  std::vector<std::string> messages;
};

TEST_F(Module3Test, EveryMenuNameWrittenWithABackslashFindsItsTopic) {
  const auto table = Module3::helpTopics();
  // Pins the table's size, so adding or removing a row means changing this number too.
  ASSERT_EQ(table.size(), 77u);
  std::set<std::string_view> seen;
  for (const auto& [name, topicName] : table) {
    const std::string row(name);
    // insert reports false in second when the name was already seen, which catches duplicate rows.
    EXPECT_TRUE(seen.insert(name).second) << row << " is in the table twice";
    ASSERT_NE(row.find('.'), std::string::npos) << row;
    std::string key = row;
    // Only the first dot separates menu from item; later dots belong to the item's name and stay.
    key[key.find('.')] = '\\';
    const auto topic = Module3::getSplusHelpTopic(key);
    ASSERT_TRUE(topic) << row;
    EXPECT_EQ(*topic, topicName) << row;
    EXPECT_EQ(key, row);  // the caller's key reads "<menu>.<item>" afterwards
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(Module3Test, OddlySpelledTopicsStayAsTheHelpIndexSpellsThem) {
  for (const Topic& row : kOddlySpelled) {
    std::string key = row.key;
    key[key.find('.')] = '\\';
    EXPECT_EQ(Module3::getSplusHelpTopic(key), std::optional<std::string>(row.topic)) << row.key;
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(Module3Test, KeysAreComparedExactly) {
  // Look-alikes of table keys: the other 形/型, half-width for full-width,
  // the corrected spelling, a trailing blank.
  for (const char* near : {"回帰.非線型(Reg)", "一般化最小二乗モデル.非線形(LS)", "k標本.一元分散分析",
                           "回帰.ロバストMM", "分散分析.Multiple Comparisons", "回帰.ロジスティック ", ""}) {
    std::string key = near;
    // Cleared for each key, so that every miss must produce exactly one message of its own.
    messages.clear();
    EXPECT_FALSE(Module3::getSplusHelpTopic(key)) << near;
    EXPECT_EQ(messages, std::vector<std::string>{"対応するヘルプは存在しません。"}) << near;
  }
  // The counterpart to the key with the trailing blank above: without the blank the topic is
  // found, and the key is rewritten with a dot.
  std::string key = "回帰\\ロジスティック";
  EXPECT_EQ(Module3::getSplusHelpTopic(key), "Logistic Regression");
  EXPECT_EQ(key, "回帰.ロジスティック");
}

class ModelPrintTest : public Module3Test {
 protected:
  void SetUp() override {
    Module3Test::SetUp();
    savedTemp = initGS::systemTemp;
    savedCmd = initGS::systemCmd;
    initGS::systemTemp = testsupport::freshFolder("print-temp");
    initGS::systemCmd = "/opt/kbx/Cmd";
    execution::runServices().runDll = [this](DllCallRec& rec, const std::string& caption) {
      seen = rec;
      captions.push_back(caption);
      // The result file is the only sign of how the run went, since the runner itself returns true
      // in any case. An empty answer writes no file.
      if (!answer.empty()) testsupport::writeFile(initGS::systemTemp + "/runDllResult.txt", answer + "\r\n");
      return true;
    };
  }
  void TearDown() override {
    initGS::systemTemp = savedTemp;
    initGS::systemCmd = savedCmd;
    // The base part comes last and resets the run services, whose runner refers to this fixture.
    Module3Test::TearDown();
  }
  std::string savedTemp, savedCmd;
  DllCallRec seen;
  std::vector<std::string> captions;
  std::string answer;
};

TEST_F(ModelPrintTest, EachModelKindCallsItsLibrarysPrintExport) {
  struct Case {
    // Both print functions share this signature, so one loop can check them.
    bool (*print)(const std::string&, const std::string&);
    const char* library;
    const char* exportName;
    const char* caption;
  };
  for (const Case& c : {Case{Module3::printNNetModel, "/opt/kbx/Cmd/NeuroPredict.dll", "nnetprint", "Neural Network"},
                        Case{Module3::printRbfnModel, "/opt/kbx/Cmd/RadialPredict.dll", "rbfnprint",
                             "Radial Basis Function Network"}}) {
    // The result line is the export's name and a code: "nnetprint,0" counts as success, while the
    // 102 used further down counts as failure.
    answer = std::string(c.exportName) + ",0";
    captions.clear();
    EXPECT_TRUE(c.print("/m/model.mdl", "/m/model.txt")) << c.exportName;
    EXPECT_EQ(seen.dllPath, c.library);
    EXPECT_EQ(seen.funName, c.exportName);
    EXPECT_EQ(seen.intLen, 0);
    EXPECT_EQ(seen.dblLen, 0);
    EXPECT_EQ(seen.lngLen, 1);
    // Stops the test here if the array is empty, before the next line indexes it.
    ASSERT_GE(seen.lngArgs.size(), 1u);
    EXPECT_EQ(seen.lngArgs[0], 0);
    EXPECT_EQ(seen.strArg1, "/m/model.mdl");
    EXPECT_EQ(seen.strArg2, "/m/model.txt");
    EXPECT_EQ(captions, std::vector<std::string>{c.caption});
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(ModelPrintTest, AFailedRunIsReported) {
  answer = "nnetprint,102";
  EXPECT_FALSE(Module3::printNNetModel("/m/model.mdl", "/m/model.txt"));
  ASSERT_EQ(messages.size(), 1u);
  // rfind with position 0 tests for a prefix, so the message must begin with the caption while its
  // remaining text is left open.
  EXPECT_EQ(messages[0].rfind("Neural Network：", 0), 0u) << messages[0];

  // No result at all: the run was killed; an earlier run's file never counts.
  messages.clear();
  // The runner now writes nothing, although the file of the step above was written to the same
  // folder. The print-out must fail all the same.
  answer.clear();
  EXPECT_FALSE(Module3::printRbfnModel("/m/model.mdl", "/m/model.txt"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("Radial Basis Function Network：", 0), 0u) << messages[0];
}

}  // namespace
