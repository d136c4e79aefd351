#pragma once
// A loop module put together through the real main and flow windows,
// offscreen: a data node of rows and a data folder of two files feed a
// module whose sub-project joins one row and one file per pass in a script
// node; the passes are accumulated into one table.  Variants carry one fault
// in the set-up.  Shared by the end-to-end tests and the loop benchmark.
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
#include "platform/qt/FlexGrid.h"
#include "tests/e2e/E2eFixture.h"
#include "tests/support/SheetRows.h"

namespace e2e {

class LoopModuleFixture : public E2eFixture {
 protected:
  qelNode* newOfKind(PrjFlow& f, const std::string& name, int kind, double x, double y) {
    const int before = f.getProject()->nNode();
    if (!flowCommands().makeNewIconOfKind(f, x, y, name, kind)) return nullptr;
    return f.getProject()->nNode() > before ? f.getQelNode(f.getProject()->nNode()) : nullptr;
  }
  // Every row of the table as "step|number|name|file|value".
  std::vector<std::string> rowsOf(const std::string& qdt) {
    dslib::DataSheet s(100);
    if (!s.read_from_binary_file(qdt)) return {"unreadable " + qdt};
    return testsupport::sheetRows(s);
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
    qelNode *data = nullptr, *folder = nullptr, *module = nullptr, *in = nullptr, *out = nullptr, *script = nullptr;
  };
  int rowCount = 3;  // rows of the data node (the loop makes rowCount x 2 passes)

  // A data node of rowCount rows and a data folder of two files feeding a module
  // whose sub-project is module input -> script -> module output; the row
  // input checked as loop variable (it turns fastest), accumulation on.
  void buildLoopModule(Variant v, LoopModule& m) {
    PrjFlow* f = startWithNewProject();
    ASSERT_TRUE(f);
    {
      std::ofstream rows(userRoot() / "データ/三行.csv");
      rows << "番号,名前\n";
      const char* names[] = {"一", "二", "三"};
      for (int r = 1; v != Variant::NoRows && r <= rowCount; ++r)
        rows << r << ',' << (r <= 3 ? std::string(names[r - 1]) : "行" + std::to_string(r)) << '\n';
    }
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
    m = LoopModule{f, sub, data, folder, module, in, out, script};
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

}  // namespace e2e
