// A loop module through the real main and flow windows, offscreen: a data
// node of three rows and a data folder of two files feed a module whose
// sub-project joins one row and one file per pass in a script node; the
// passes are accumulated into one table, and the project is saved, opened
// again and run again.  The same module with one fault in its set-up is
// refused before any pass, or its join says why the steps do not fit.
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <fstream>

#include "execution/ModuleRun.h"
#include "execution/NodeRun.h"
#include "flow/FlowCommands.h"
#include "flow/ModuleIODefineForm.h"
#include "flow/ModuleParameterForm.h"
#include "model/ModuleDefinitionFiles.h"
#include "model/NodeIOData.h"
#include "outside/rowpick/RowPickNames.h"
#include "platform/Process.h"
#include "platform/qt/FlexGrid.h"
#include "shell/ContextMenus.h"
#include "tests/e2e/E2eFixture.h"

namespace {

namespace fs = std::filesystem;

class ModuleLoopTest : public e2e::E2eFixture {
 protected:
  void iconCommand(PrjFlow& f, const qelNode& nd, const std::string& command) {
    f.setCurIcon(static_cast<int16_t>(nd.key()));
    f.menuIconIndex = static_cast<int16_t>(nd.key());
    shell::menuCommandHandler()(command, 0);
  }
  qelNode* newOfKind(PrjFlow& f, const std::string& name, int kind, double x, double y) {
    const int before = f.getProject()->nNode();
    if (!flowCommands().makeNewIconOfKind(f, x, y, name, kind)) return nullptr;
    return f.getProject()->nNode() > before ? f.getQelNode(f.getProject()->nNode()) : nullptr;
  }
  // Every row of the table as "step|number|name|file|value".
  std::vector<std::string> rowsOf(const std::string& qdt) {
    fs::create_directories(tree->base / "reader/temp/ds");
    setenv("ROOTDIR", (tree->base / "reader").c_str(), 1);
    dslib::DataSheet s(100);
    if (!s.read_from_binary_file(qdt)) return {"unreadable " + qdt};
    std::vector<std::string> out;
    for (int r = 0; r < s.row_count(); ++r) {
      std::string line;
      for (int c = 0; c < s.column_count(); ++c) {
        if (c) line += "|";
        if (s.column_type(c) == dslib::kStringColumn) {
          line += s.string_cell(r, c);
        } else if (s.column_type(c) == dslib::kIntegerColumn) {
          int32_t v = 0;
          s.get_int_cell(r, c, &v);
          line += std::to_string(v);
        } else {
          double v = 0;
          s.get_real_cell(r, c, &v);
          line += std::to_string(static_cast<long>(v));
        }
      }
      out.push_back(line);
    }
    return out;
  }
  // The temp files a run left behind, except the notes of the text imports
  // (one line naming the imported text file), which are not the loop's.
  std::vector<std::string> leftoverTempFiles() {
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(userRoot() / "temp")) {
      if (!e.is_regular_file() || e.path().extension() != ".tmp") continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::string line;
      std::getline(in, line);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() > 4 && line.substr(line.size() - 4) == ".csv") continue;
      files.push_back(e.path().filename().string());
    }
    return files;
  }
  // The ways the fixture module is put together: as the scenario builds it,
  // or with one fault that the run must refuse or report.

 public:
  enum class Variant { Plain, NoOutput, InputUnused, NoRows, UnknownLoopName, UnequalFiles };

 protected:
  struct LoopModule {
    PrjFlow* f = nullptr;
    PrjFlow* sub = nullptr;
    qelNode *data = nullptr, *folder = nullptr, *module = nullptr, *in = nullptr, *out = nullptr;
  };
  // A data node of three rows and a data folder of two files feeding a module
  // whose sub-project is module input -> script -> module output; the row
  // input checked as loop variable (it turns fastest), accumulation on.
  void buildLoopModule(Variant v, LoopModule& m) {
    PrjFlow* f = startWithNewProject();
    ASSERT_TRUE(f);
    std::ofstream(userRoot() / "データ/三行.csv") << (v == Variant::NoRows ? "番号,名前\n" : "番号,名前\n1,一\n2,二\n3,三\n");
    fs::create_directories(userRoot() / "データ/二つ");
    std::ofstream(userRoot() / "データ/二つ/a.csv") << "ファイル,値\nA,10\n";
    std::ofstream(userRoot() / "データ/二つ/b.csv") << (v == Variant::UnequalFiles ? "ファイル,値,余分\nB,20,1\n" : "ファイル,値\nB,20\n");
    fs::create_directories(userRoot() / "スクリプト");
    std::ofstream(userRoot() / "スクリプト/結合.edf", std::ios::binary)
        << "## Script\r\nfunction=Script\r\nkey=0\r\nicon_name=結合\r\nmemo=結合\r\n関数名=Script\r\nタイプ=スクリプト\r\n"
           "入力テーブル名=a,b\r\n出力テーブル名=out\r\n定義=\r\n$$$start\r\nout = cbind(a, b);\r\n$$$end\r\n"
           "max_memory=100\r\n";
    browser().TrVwLoadTree();

    qelNode* data = dropTreeItem(*f, "データ\\三行.csv", 1500, 1500);
    qelNode* folder = dropTreeItem(*f, "データ\\二つ", 4500, 1500);
    ASSERT_TRUE(data && folder) << messages();
    ASSERT_EQ(folder->capType, nodekind::DataFolder);
    qelNode* module = newOfKind(*f, "ループ", nodekind::Module, 3000, 4500);
    ASSERT_TRUE(module) << messages();
    auto* sub = dynamic_cast<PrjFlow*>(ProjectFlow::subProjectOf(*module));
    ASSERT_TRUE(sub);

    qelNode* in = newOfKind(*sub, "外部からの入力", nodekind::ModuleInput, 1500, 1500);
    qelNode* out = v == Variant::NoOutput ? nullptr : newOfKind(*sub, "外部への出力", nodekind::ModuleOutput, 1500, 7500);
    qelNode* script = dropTreeItem(*sub, "スクリプト\\結合.edf", 1500, 4500);
    ASSERT_TRUE(in && script && (out || v == Variant::NoOutput)) << messages();
    ASSERT_EQ(script->capType, nodekind::Script);
    {
      ModuleIODefineForm form;
      ASSERT_TRUE(form.formLoad(in, ""));
      platform::FlexGrid* g = form.grid();
      g->setRows(4);
      g->setText(1, 1, "行");
      g->setText(2, 1, "ファイル");
      g->setText(3, 1, "");
      form.okButton()->click();
    }
    ASSERT_EQ(module->myIoMatchInfo->m_nInput, 2);
    ASSERT_TRUE(sub->getProject()->addAafterB(script->key(), in->key(), false));
    script->myIoMatchInfo->bindInput(1, in, 1, 1);
    script->myIoMatchInfo->bindInput(2, in, 1, 2);
    script->myIoMatchInfo->set_machingFixedFlg(true);
    if (out) {
      // Unused loop variables: the output takes a table of the sub-project's
      // own, so nothing reads the module input.
      qelNode* feed = v == Variant::InputUnused ? dropTreeItem(*sub, "データ\\三行.csv", 4500, 4500) : script;
      ASSERT_TRUE(feed) << messages();
      ASSERT_TRUE(sub->getProject()->addAafterB(out->key(), feed->key(), false));
      out->myIoMatchInfo->bindInput(1, feed, 1, 1);
      out->myIoMatchInfo->set_machingFixedFlg(true);
    }
    link(*f, *data, *module);
    link(*f, *folder, *module);
    ASSERT_EQ(module->nParent, 2) << messages();
    module->myIoMatchInfo->bindInput(1, data, 1, 1);
    module->myIoMatchInfo->bindInput(2, folder, 2, 1);
    module->myIoMatchInfo->set_machingFixedFlg(true);
    m = LoopModule{f, sub, data, folder, module, in, out};
    if (!out) return;

    // The property dialog: the row input checked; the folder input is a loop
    // variable by itself; the rows turn fastest; accumulation stays on.
    int propertyDialogs = 0;
    answerOther = [&](QDialog& d) {
      auto* form = dynamic_cast<ModuleParameterForm*>(&d);
      if (!form) return int(QDialog::Rejected);
      ++propertyDialogs;
      QListWidget* list = form->loopList();
      if (list->count() != 2) return int(QDialog::Rejected);
      list->item(0)->setCheckState(Qt::Checked);
      form->okButton()->click();
      return form->result();
    };
    execution::nodeRun::runPropertyForm(*module, 1);
    answerOther = nullptr;
    EXPECT_EQ(propertyDialogs, 1) << messages();
    ASSERT_TRUE(fs::exists(module->myNodeLoopParameterPathName()));
    if (v == Variant::UnknownLoopName) {
      // A loop order naming an input the module does not have.
      moduledef::LoopParameters p;
      p.inputName = {"行", "消えた入力"};
      p.isCheck = {true, true};
      p.corInputName = {"行", "ファイル"};
      p.corOutputName = {"", ""};
      ASSERT_TRUE(moduledef::writeLoopParameterFile(module->myNodeLoopParameterPathName(), p));
    }
  }
};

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
  const char* message;  // a line of the message window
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
  EXPECT_NE(std::find(lines.begin(), lines.end(), c.message), lines.end()) << text;
  EXPECT_EQ(text.find("ループ(ループ): 1 / ") != std::string::npos, c.passesRun) << text;
  EXPECT_FALSE(m.module->HasResult()) << text;
  EXPECT_TRUE(leftoverTempFiles().empty()) << ::testing::PrintToString(leftoverTempFiles());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ModuleLoopRefusalTest,
    ::testing::Values(
        Refusal{"NoOutputNode", ModuleLoopTest::Variant::NoOutput, "モジュールに「外部への出力」が見つかりません", false},
        Refusal{"InputNotUsed", ModuleLoopTest::Variant::InputUnused, "ループ変数が使われていないので、実行失敗しました",
                false},
        Refusal{"LoopVariableWithoutRows", ModuleLoopTest::Variant::NoRows, "Loop 変数取得に失敗しました", false},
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
