// The flow window's result commands: the names they choose (text and model
// files, tree keys and per-output files), the text save through its dialog,
// the data icons made from a result and the re-import that keeps the info
// file when it fails.
#include <QDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QPushButton>
#include <QLineEdit>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/OdbcTestSources.h"
#include "FlowWindowTest.h"
#include "datasheet/SelectDBFrm.h"
#include "execution/RunServices.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "flow/FlowCommands.h"
#include "flow/PrjFlowResultCommands.h"
#include "flow/UsrIcon.h"
#include "model/DataFormatLink.h"
#include "model/NodeIOData.h"
#include "model/qelNode.h"
#include "model/qelNodeIOMatchInfo.h"
#include "platform/MsgBox.h"
#include "platform/qt/Modal.h"
#include "commonui/frmSaveToTxtDialog.h"
#include "tests/support/ScratchFiles.h"
#include "tests/support/SmallDisk.h"

namespace fs = std::filesystem;

namespace {

using testsupport::readFile;

void writeFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Restores the real exec() when the test ends.
struct Responder {
  explicit Responder(platform::ModalResponder r) { platform::setModalResponder(std::move(r)); }
  ~Responder() { platform::setModalResponder(nullptr); }
};

class ResultCommandsTest : public FlowWindowTest {
 protected:
  // A one-node flow whose node's first result is a CSV file.
  qelNode* nodeWithTextResult(PrjFlow*& f) {
    f = newFlow(1);
    qelNode* nd = f->getQelNode(1);
    const std::string csv = root + "/result.csv";
    writeFile(csv, "a,b\r\n1,2\r\n");
    auto r = std::make_shared<NodeIOData>();
    r->setTxtPathName(csv);
    nd->setResultFromArray(1, {r});
    f->setCurIcon(nd->key());
    return nd;
  }
  // A one-node flow, current, whose node's first result is its binary file
  // (a scratch folder set up); the file's path.
  std::string nodeWithBinaryResult(PrjFlow*& f) {
    f = newFlow(1);
    qelNode* nd = f->getQelNode(1);
    f->setCurIcon(1);
    initGS::systemTemp = root + "/temp";
    fs::create_directories(initGS::systemTemp);
    const std::string qdt = nd->myNodeQdtPathName(nd->myIoMatchInfo->getMyOutputName(1));
    writeFile(qdt, "qdt");
    auto r = std::make_shared<NodeIOData>();
    r->setQdtPathName(qdt);
    nd->setResultFromArray(1, {r});
    return qdt;
  }
  // A one-node flow, current, whose node was imported from root/source.csv:
  // its settings' text, written to its info file.
  std::string importedNode(PrjFlow*& f, qelNode*& nd) {
    f = newFlow(1);
    nd = f->getQelNode(1);
    f->setCurIcon(1);
    writeFile(root + "/source.csv", "a,b\n1,2\n");
    const std::string text = "## Data\r\nfunction=import\r\nkey=0\r\nicon_name=N1\r\nmemo=N1\r\ninput_file=" + root +
                             "/source.csv\r\nseparator=,\r\n";
    writeFile(nd->getMyInfoFullPath(), text);
    return text;
  }
};

}  // namespace

TEST(ResultNames, TextAndModelFileNames) {
  const std::vector<std::pair<std::string, std::string>> text = {
      {"/d/out", "/d/out.csv"},         {"/d/x.TXT", "/d/x.TXT"},   {"/d/x.Csv", "/d/x.Csv"},
      {"/d/x.dat", "/d/x.dat.csv"},     {"/d.v/out", "/d.v/out.csv"}};
  for (const auto& [in, out] : text) EXPECT_EQ(prjresult::textSaveName(in), out) << in;
  EXPECT_EQ(prjresult::modelSaveName("/d/m"), "/d/m.qModel");
  EXPECT_EQ(prjresult::modelSaveName("/d/m.qModel"), "/d/m.qModel");
}

TEST(ResultNames, TreeKeysStayInTheDataArea) {
  const std::string userRoot = (fs::current_path() / "TreeKeysRoot").string();
  fs::remove_all(userRoot);
  fs::create_directories(userRoot + "/データ/sub");
  struct Case {
    std::string folder, name, key, error;
  };
  const std::vector<Case> cases = {
      {"データ", "x", "データ\\x.qdt", ""},
      {"データ\\sub", "y.qdt", "データ\\sub\\y.qdt", ""},
      {"データ\\sub\\.", "z", "データ\\sub\\z.qdt", ""},
      {"データ", "..\\x", "", "データ名が正しくありません"},
      {"データ\\sub", "..\\..\\x", "", "データ名が正しくありません"},
      {"データ\\missing", "x", "", "「データ」以下のフォルダ名が存在しません"},
      {"プロジェクト", "x", "", "名前は，「データ」からはじめて下さい"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(prjresult::treeSaveKey(c.folder, c.name, userRoot, error), c.key) << c.folder << " " << c.name;
    EXPECT_EQ(error, c.error) << c.folder << " " << c.name;
  }
  EXPECT_EQ(prjresult::treeSaveTargets("データ\\r.qdt", {"out"}, "/u"), std::vector<std::string>{"/u/データ/r.qdt"});
  EXPECT_EQ(prjresult::treeSaveTargets("データ\\r.qdt", {"a", "b"}, "/u"),
            (std::vector<std::string>{"/u/データ/r.a.qdt", "/u/データ/r.b.qdt"}));
}

TEST_F(ResultCommandsTest, TextSaveAppendsCsvAndKeepsTxt) {
  PrjFlow* f = nullptr;
  nodeWithTextResult(f);
  std::string typed;
  Responder r([&](QDialog& d) {
    auto* dlg = dynamic_cast<frmSaveToTxtDialog*>(&d);
    if (!dlg) return int(QDialog::Rejected);
    dlg->filePath->setText(QString::fromStdString(typed));
    dlg->cmdOK_Click();
    return int(QDialog::Accepted);
  });
  platform::ScriptedMsgBox boxes;
  typed = root + "/saved";
  flowCommands().menuCommand(*f, "mnuIconSave", 0);
  EXPECT_EQ(readFile(root + "/saved.csv"), "a,b\r\n1,2\r\n");
  typed = root + "/x.TXT";
  flowCommands().menuCommand(*f, "mnuIconSave", 0);
  EXPECT_TRUE(fs::exists(root + "/x.TXT"));
  EXPECT_FALSE(fs::exists(root + "/x.TXT.csv"));
  EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(ResultCommandsTest, NoResultShowsTheMessage) {
  PrjFlow* f = newFlow(1);
  f->setCurIcon(1);
  platform::ScriptedMsgBox boxes;
  for (const char* c : {"mnuIconSave", "mnuPrjIconFuncBinarySave", "mnuPrjIconFuncResultAsDataIcon"})
    flowCommands().menuCommand(*f, c, 0);
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>(3, "結果がありません")));
  boxes.clear();
  flowCommands().menuCommand(*f, "mnuIconSaveRuleTable", 0);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"保存可能な結果が存在しません"});
}

TEST_F(ResultCommandsTest, FailedReimportWithNewFormatKeepsTheInfoFile) {
  PrjFlow* f = nullptr;
  qelNode* nd = nullptr;
  const std::string text = importedNode(f, nd);
  const std::string info = nd->getMyInfoFullPath();
  // The import is asked for while the info file is away, and fails.
  bool infoGoneWhileAsking = false;
  dataFormatHooks().newDataImportForm = [&]() -> std::unique_ptr<DataImportForm> {
    infoGoneWhileAsking = !fs::exists(info);
    return nullptr;
  };
  platform::ScriptedMsgBox boxes;
  flowCommands().menuCommand(*f, "mnuPrjIconDataReRead", 1);
  EXPECT_TRUE(infoGoneWhileAsking);
  EXPECT_EQ(readFile(info), text);
  EXPECT_TRUE(boxes.texts().empty());

  // A missing source text is named, the info file untouched.
  writeFile(info, "## Data\r\nfunction=import\r\nkey=0\r\nicon_name=N1\r\nmemo=N1\r\ninput_file=" + root +
                      "/gone.csv\r\n");
  flowCommands().menuCommand(*f, "mnuPrjIconDataReRead", 0);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "元のテキストファイル（" + root + "/gone.csv）が存在しません");
  EXPECT_EQ(boxes.shown()[0].title, "Kobix Studio");
  EXPECT_TRUE(fs::exists(info));
  dataFormatHooks().newDataImportForm = nullptr;
}

// A re-import in the same format with the temp folder on a full disk (a
// small file system of this process's own mount namespace): the box names
// the user's source file and the reason, never the copy of the settings the
// re-import keeps aside there; the settings stay as they were.
TEST_F(ResultCommandsTest, AReimportOnAFullDiskNamesTheSourceAndTheReason) {
  PrjFlow* f = nullptr;
  qelNode* nd = nullptr;
  const std::string text = importedNode(f, nd);
  const std::string info = nd->getMyInfoFullPath();
  const std::string source = root + "/source.csv";
  const std::string savedTemp = initGS::systemTemp;
  initGS::systemTemp = root + "/fulltemp";
  const testsupport::SmallDisk small(initGS::systemTemp, "64k");
  if (!small.mounted()) GTEST_SKIP() << "no private mount on this machine";
  testsupport::fillDiskTo(initGS::systemTemp + "/filler.bin", 0);
  platform::ScriptedMsgBox boxes;
  flowCommands().menuCommand(*f, "mnuPrjIconDataReRead", 0);
  initGS::systemTemp = savedTemp;
  EXPECT_EQ(boxes.texts(),
            std::vector<std::string>{"再取り込みできませんでした。\r\n" + source + "を取り込めません(ディスクに空きがありません)。"});
  EXPECT_EQ(readFile(info), text);
}

TEST_F(ResultCommandsTest, NeuralNetworkModelSavedUnderTheChosenName) {
  PrjFlow* f = nullptr;
  qelNode* nd = nodeWithTextResult(f);
  nd->capType = nodekind::NeuralNet;
  initGS::systemCmd = fs::path(KBX_TAR11).parent_path().string();
  initGS::systemTemp = root + "/temp";
  fs::create_directories(initGS::systemTemp);
  const std::string info = nd->getMyInfoFullPath();
  writeFile(info, "## NN\r\n");
  writeFile(fs::path(info).replace_extension(".mod").string(), "weights");
  // The model printer of the engine writes the text it is asked for.
  std::vector<std::string> printed;
  execution::runServices().runDll = [&](DllCallRec& rec, const std::string&) {
    printed.push_back(rec.strArg2);
    writeFile(rec.strArg2, "model text");
    return true;
  };
  Responder r([&](QDialog& d) {
    auto* fd = dynamic_cast<QFileDialog*>(&d);
    if (!fd) return int(QDialog::Rejected);
    fd->selectFile(QString::fromStdString(root + "/m"));
    return int(QDialog::Accepted);
  });
  flowCommands().menuCommand(*f, "mnuSaveModel", 0);
  execution::runServices().runDll = nullptr;
  EXPECT_TRUE(fs::is_regular_file(root + "/m.qModel"));
  EXPECT_FALSE(fs::exists(root + "/m"));
  EXPECT_EQ(printed, std::vector<std::string>{root + "/m.txt"});
  EXPECT_EQ(Module1::lastSaveFolder, root);
}

TEST_F(ResultCommandsTest, RuleTableBecomesADataIconBesideTheNode) {
  PrjFlow* f = nullptr;
  // The tree workbench leaves its rule table beside the first result.
  const std::string qdt = nodeWithBinaryResult(f);
  const std::string rtb = (fs::path(qdt).parent_path() / (fs::path(qdt).stem().string() + ".rtb")).string();
  platform::ScriptedMsgBox boxes;
  flowCommands().menuCommand(*f, "mnuIconSaveRuleTable", 0);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"保存可能なファイルが存在しません"});
  writeFile(rtb, "1,a,b,0.5,1.5,c,2,3,d,4\r\n");
  // The engine reads the table and dumps it where the script says.
  std::string script, dumped;
  execution::runServices().runExprEvalOnText = [&](const std::string& text, const std::string&, const std::string&) {
    script = text;
    const auto at = text.find("dump_to_file(a,\"") + 16;
    dumped = text.substr(at, text.find('"', at) - at);
    writeFile(dumped, "sorted table");
    return true;
  };
  flowCommands().menuCommand(*f, "mnuIconSaveRuleTable", 0);
  execution::runServices().runExprEvalOnText = nullptr;
  EXPECT_NE(script.find("a=read_file(\"" + rtb + "\",\"10,int,str,str,dbl,dbl,str,dbl,dbl,str,int\");a=sort(a,1,2,0);"),
            std::string::npos);
  qelNode* made = f->getQelNode(2);
  ASSERT_TRUE(made && made->isValid());
  EXPECT_EQ(made->captionN(), "N1 RuleTable");
  EXPECT_FALSE(fs::exists(dumped));  // the temporary file is gone
  UsrIcon* from = f->icon(1);
  UsrIcon* to = f->icon(2);
  ASSERT_TRUE(from && to);
  EXPECT_GT(to->Left(), from->Left());
}

TEST_F(ResultCommandsTest, OdbcTableOnlyOnceTheSourceOpensAndWithoutThePassword) {
  PrjFlow* f = nullptr;
  const std::string qdt = nodeWithBinaryResult(f);
  testsupport::OdbcSources odbc(root + "/odbc");
  odbc.addSqlite("kbxresult", root + "/export.sqlite");
  odbc.addDsn("broken", "NoSuchDriver", {});
  odbc.write();
  const char* password = "pw-Qx4-not-in-any-script";
  std::string source;
  int tableAsked = 0;
  Responder resp([&](QDialog& d) {
    if (auto* s = dynamic_cast<SelectDBFrm*>(&d)) {
      s->Combo1->setCurrentText(QString::fromStdString(source));
      s->Text1->setText(QString::fromStdString(source));
      s->Text2->setText("ann");
      s->Text3->setText(password);
      s->Command1->click();
      return int(QDialog::Accepted);
    }
    if (auto* in = dynamic_cast<QInputDialog*>(&d)) {
      ++tableAsked;
      in->setTextValue("t");
      return int(QDialog::Accepted);
    }
    return int(QDialog::Rejected);
  });
  std::vector<std::string> scripts;
  execution::runServices().runDll = [&](DllCallRec& rec, const std::string&) {
    scripts.push_back(readFile(rec.strArg1));
    return false;
  };
  platform::ScriptedMsgBox boxes;
  // A source that does not open: the driver's text, no table asked for.
  source = "broken";
  flowCommands().menuCommand(*f, "mnuPrjIconFuncResultAsDBODBC", 51);
  EXPECT_EQ(tableAsked, 0);
  EXPECT_TRUE(scripts.empty());
  EXPECT_FALSE(messages.empty());
  // An open source: the table is asked for and written by the engine.
  source = "kbxresult";
  flowCommands().menuCommand(*f, "mnuPrjIconFuncResultAsDBODBC", 51);
  execution::runServices().runDll = nullptr;
  EXPECT_EQ(tableAsked, 1);
  ASSERT_FALSE(scripts.empty());
  EXPECT_NE(scripts[0].find("write_table_to_db(db_def, \"t\", data);"), std::string::npos) << scripts[0];
  for (const auto& s : scripts) EXPECT_EQ(s.find(password), std::string::npos);
}

TEST_F(ResultCommandsTest, AccessTableNeedsAnExistingFile) {
  PrjFlow* f = nullptr;
  nodeWithTextResult(f);
  Responder r([&](QDialog& d) {
    auto* fd = dynamic_cast<QFileDialog*>(&d);
    if (!fd) return int(QDialog::Rejected);
    fd->selectFile(QString::fromStdString(root + "/none.mdb"));
    return int(QDialog::Accepted);
  });
  platform::ScriptedMsgBox boxes;
  flowCommands().menuCommand(*f, "mnuPrjIconFuncResultAsDBAccess", 0);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"アクセスファイル " + root + "/none.mdb が存在しません."});
}
