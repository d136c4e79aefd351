// A loop module through the real main and flow windows, offscreen: the
// module of the shared fixture runs its passes and accumulates them; the
// project is saved, opened again and run again.  The same module with one
// fault in its set-up is refused before any pass, or its join says why the
// steps do not fit.
#include "outside/rowpick/RowPickNames.h"
#include "platform/Process.h"
#include "tests/e2e/LoopModuleFixture.h"
#include "tests/support/ProcessLives.h"

namespace {

namespace fs = std::filesystem;

using ModuleLoopTest = e2e::LoopModuleFixture;

TEST_F(ModuleLoopTest, RowsAndFolderElementsTurnInLoopOrderAndAccumulate) {
  LoopModule m;
  ASSERT_NO_FATAL_FAILURE(buildLoopModule(Variant::Plain, m));
  PrjFlow* f = m.f;
  qelNode *module = m.module, *out = m.out;
  PrjFlow* sub = m.sub;
  Module1::msgWindow->clearMessage();
  iconCommand(*f, *module, "mnuIconRun");
  const std::string text = messages();
  for (int i = 1; i <= 6; ++i)
    EXPECT_NE(text.find("ループ(ループ): " + std::to_string(i) + " / 6 終了"), std::string::npos) << i << "\n" << text;
  ASSERT_TRUE(module->HasResult()) << text;
  const std::vector<std::string> expected{"1|1|一|A|10", "2|2|二|A|10", "3|3|三|A|10",
                                          "4|1|一|B|20", "5|2|二|B|20", "6|3|三|B|20"};
  const std::string qdt = out->myNodeQdtPathName(out->myIoMatchInfo->getMyOutputName(1));
  EXPECT_EQ(rowsOf(qdt), expected);
  EXPECT_EQ(module->getMyResult(1)->getQdtPathName(), qdt);
  EXPECT_TRUE(leftoverTempFiles().empty()) << ::testing::PrintToString(leftoverTempFiles());
  EXPECT_FALSE(platform::process::findWindow(rowpick::kWindowTitle) &&
               platform::process::isRunning(*platform::process::findWindow(rowpick::kWindowTitle)));
  // No server of a pass, nor one started ahead for a next pass, is left.
  EXPECT_TRUE(testsupport::childrenRunning("ZeltoNodeRun").empty());
  EXPECT_TRUE(testsupport::childrenRunning("RowPick").empty());

  // Saved, closed and opened again: the definitions stay and a re-run gives
  // the same table.
  const int moduleKey = module->key();
  f = saveCloseAndReopen();
  ASSERT_TRUE(f) << messages();
  module = f->getQelNode(moduleKey);
  ASSERT_TRUE(module && module->capType == nodekind::Module);
  sub = dynamic_cast<PrjFlow*>(ProjectFlow::subProjectOf(*module));
  ASSERT_TRUE(sub && sub->input_from_outside && sub->output_to_outside);
  EXPECT_TRUE(fs::exists(sub->input_from_outside->myNodeModuleIODefPathName()));
  EXPECT_TRUE(fs::exists(sub->output_to_outside->myNodeModuleIODefPathName()));
  EXPECT_TRUE(fs::exists(module->myNodeLoopParameterPathName()));
  Module1::msgWindow->clearMessage();
  iconCommand(*f, *module, "mnuIconReRun");
  out = sub->output_to_outside;
  EXPECT_EQ(rowsOf(out->myNodeQdtPathName(out->myIoMatchInfo->getMyOutputName(1))), expected) << messages();
}

// Faults in a module's set-up: the four refusals come before any pass; steps
// of unequal layout run, and the join names the output and the reason.
struct Refusal {
  const char* name;
  ModuleLoopTest::Variant variant;
  const char* message;  // a part of a line of the message window
  bool passesRun;
};

class ModuleLoopRefusalTest : public ModuleLoopTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ModuleLoopRefusalTest, RunIsRefusedWithTheMessage) {
  const Refusal& c = GetParam();
  LoopModule m;
  ASSERT_NO_FATAL_FAILURE(buildLoopModule(c.variant, m));
  Module1::msgWindow->clearMessage();
  iconCommand(*m.f, *m.module, "mnuIconRun");
  const std::string text = messages();
  std::vector<std::string> lines;
  for (size_t from = 0; from < text.size();) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    from = end + 1;
  }
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.find(c.message) != std::string::npos; }),
            lines.end())
      << text;
  EXPECT_EQ(text.find("ループ(ループ): 1 / ") != std::string::npos, c.passesRun) << text;
  EXPECT_FALSE(m.module->HasResult()) << text;
  EXPECT_TRUE(leftoverTempFiles().empty()) << ::testing::PrintToString(leftoverTempFiles());
  EXPECT_TRUE(testsupport::childrenRunning("RowPick").empty()) << "a row selector outlived the loop";
  EXPECT_TRUE(testsupport::childrenRunning("ZeltoNodeRun").empty()) << "a node-run server outlived the loop";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ModuleLoopRefusalTest,
    ::testing::Values(
        Refusal{"NoOutputNode", ModuleLoopTest::Variant::NoOutput, "モジュールに「外部への出力」が見つかりません", false},
        Refusal{"InputNotUsed", ModuleLoopTest::Variant::InputUnused, "ループ変数が使われていないので、実行失敗しました",
                false},
        // The loop variable's file of column names only is refused at its import, named.
        Refusal{"LoopVariableWithoutRows", ModuleLoopTest::Variant::NoRows,
                "：列名の行だけで、データの行がありません。データを取り込めません。", false},
        Refusal{"LoopOrderNamesNoInput", ModuleLoopTest::Variant::UnknownLoopName,
                "モジュール入出力指定がされていません", false},
        Refusal{"StepsOfUnequalLayout", ModuleLoopTest::Variant::UnequalFiles,
                "ループの累積結果(result): 4 番目の結果の形式が異なります: 列数が異なります(5 と 6)", true}),
    [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

// The module input run by itself in a loop module shows the first step: row
// 1 of the rows and the folder's first file; without "thisModel.lpr" the
// module writes one with its defaults, the data-folder input checked.
TEST_F(ModuleLoopTest, TheInputAloneShowsTheFirstStepAndMissingLoopSettingsGetDefaults) {
  LoopModule m;
  ASSERT_NO_FATAL_FAILURE(buildLoopModule(Variant::Plain, m));
  ASSERT_TRUE(execution::nodeRun::newRunProc(*m.in, 1, 0)) << messages();
  ASSERT_TRUE(m.in->HasResult());
  EXPECT_EQ(rowsOf(m.in->getMyResult(1)->getQdtPathName()), (std::vector<std::string>{"1|一"}));
  EXPECT_EQ(rowsOf(m.in->getMyResult(2)->getQdtPathName()), (std::vector<std::string>{"A|10"}));
  EXPECT_FALSE(m.module->HasResult());

  const std::string lpr = m.module->myNodeLoopParameterPathName();
  fs::remove(lpr);
  EXPECT_TRUE(execution::moduleRun::module_is_loop(*m.module));
  moduledef::LoopParameters p;
  ASSERT_TRUE(moduledef::readLoopParameterFile(lpr, p));
  EXPECT_EQ(p.inputName, (std::vector<std::string>{"行", "ファイル"}));
  EXPECT_EQ(p.isCheck, (std::vector<bool>{false, true}));
  EXPECT_EQ(p.corOutputName, (std::vector<std::string>{"", ""}));
  EXPECT_TRUE(p.ruisekiResult);
}

}  // namespace
