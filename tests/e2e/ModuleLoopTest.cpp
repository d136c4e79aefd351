// A loop module through the real main and flow windows, offscreen: a data
// node of three rows and a data folder of two files feed a module whose
// sub-project joins one row and one file per pass in a script node; the
// passes are accumulated into one table, and the project is saved, opened
// again and run again.
#include <QListWidget>
#include <QPushButton>
#include <fstream>

#include "execution/NodeRun.h"
#include "flow/FlowCommands.h"
#include "flow/ModuleIODefineForm.h"
#include "flow/ModuleParameterForm.h"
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
};

TEST_F(ModuleLoopTest, RowsAndFolderElementsTurnInLoopOrderAndAccumulate) {
  PrjFlow* f = startWithNewProject();
  ASSERT_TRUE(f);
  std::ofstream(userRoot() / "データ/三行.csv") << "番号,名前\n1,一\n2,二\n3,三\n";
  fs::create_directories(userRoot() / "データ/二つ");
  std::ofstream(userRoot() / "データ/二つ/a.csv") << "ファイル,値\nA,10\n";
  std::ofstream(userRoot() / "データ/二つ/b.csv") << "ファイル,値\nB,20\n";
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

  // The sub-project: module input -> script -> module output.
  qelNode* in = newOfKind(*sub, "外部からの入力", nodekind::ModuleInput, 1500, 1500);
  qelNode* out = newOfKind(*sub, "外部への出力", nodekind::ModuleOutput, 1500, 7500);
  qelNode* script = dropTreeItem(*sub, "スクリプト\\結合.edf", 1500, 4500);
  ASSERT_TRUE(in && out && script) << messages();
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
  ASSERT_TRUE(sub->getProject()->addAafterB(out->key(), script->key(), false));
  script->myIoMatchInfo->bindInput(1, in, 1, 1);
  script->myIoMatchInfo->bindInput(2, in, 1, 2);
  out->myIoMatchInfo->bindInput(1, script, 1, 1);
  for (qelNode* n : {script, out}) n->myIoMatchInfo->set_machingFixedFlg(true);
  link(*f, *data, *module);
  link(*f, *folder, *module);
  ASSERT_EQ(module->nParent, 2) << messages();
  module->myIoMatchInfo->bindInput(1, data, 1, 1);
  module->myIoMatchInfo->bindInput(2, folder, 2, 1);
  module->myIoMatchInfo->set_machingFixedFlg(true);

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
  EXPECT_EQ(propertyDialogs, 1) << messages();
  const std::string lpr = module->myNodeLoopParameterPathName();
  ASSERT_TRUE(fs::exists(lpr));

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

}  // namespace
