// Reporting from the flow window: the marker of a node, the memo texts that
// go into the report, what a node hands the report writer, and the command
// "レポーティング" through the writer and the options dialog (offscreen).
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "FlowWindowTest.h"
#include "execution/NodeRunConnection.h"
#include "execution/ReportNodeRun.h"
#include "execution/Reporting.h"
#include "execution/RunServices.h"
#include "model/NodeIOData.h"
#include "flow/FlowCommands.h"
#include "flow/PrjFlowReporting.h"
#include "flow/UsrIcon.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "outside/kbxreport/KBXWriterOfFiles.h"
#include "outside/kbxreport/gui/frmReportingOption.h"
#include "platform/ProgramFolders.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Dispatch.h"
#include "platform/qt/Modal.h"
#include "plugins/dslib/DataSheet.h"
#include "commonui/MessageWindow.h"
#include "system/Module1Outside.h"
#include "system/SystemInit.h"
#include "system/SystemPaths.h"
#include "tests/support/ScratchFiles.h"

namespace fs = std::filesystem;
namespace rep = execution::reporting;
using automation::Args;
using automation::Variant;

namespace {

using testsupport::readFile;

// A report writer that records what it is handed; its delimiter is "|".
struct WriterRecord {
  // Folder passed to each SetRootPath call, in call order.
  std::vector<std::string> roots;
  // One entry per OutputIconOption call, holding its whole positional argument list. The outer
  // size is thus the number of nodes reported, the inner size the number of arguments.
  std::vector<std::vector<Variant>> icons;
};
// The writer is created by the code under test through the class registry, so a test never holds
// the object. What it was handed is kept in this one static record, which outlives each writer and
// has to be cleared before every run that is checked.
WriterRecord& record() {
  static WriterRecord r;
  return r;
}
class RecordingWriter : public automation::Dispatch {
 public:
  RecordingWriter() {
    // The separator the tests then expect between name and path, as in "out1|qelNode2.out1.qdt".
    property("delimiter", [] { return Variant("|"); });
    method("SetRootPath", [](Args& a) {
      record().roots.push_back(a[0].toString());
      return Variant();
    });
    method("OutputIconOption", [](Args& a) {
      record().icons.push_back(a.positional);
      return Variant(true);
    });
  }
};

class ReportingTest : public FlowWindowTest {
 protected:
  // The base fixture is set up first; what follows changes process-wide state (extension, hook,
  // class registry), and TearDown has to undo each of these.
  void SetUp() override {
    FlowWindowTest::SetUp();
    initGS::iconFileExtension = kbxreport::kIconFileExtension;
    record() = {};
    nodeServices().findRootPrjFlow = execution::connection::findRootPrjFlow;
    // The command connects the node-run server; none is needed here.
    automation::registerClass(Module1::dllRunNodeProgId(), [] { return std::make_shared<automation::Dispatch>(); });
  }
  // Runs after every test, whichever classes it registered. The responder goes first because it
  // may hold references to the finished test's locals, and the node-run server is disconnected
  // before its class is unregistered. The base fixture is torn down last, the reverse of SetUp.
  void TearDown() override {
    platform::setModalResponder({});
    execution::connection::disconnectDllRunNode();
    automation::unregisterClass(kbxreport::kProgId);
    automation::unregisterClass(kbxreport::kOptionDialogProgId);
    automation::unregisterClass(Module1::dllRunNodeProgId());
    initGS::iconFileExtension.clear();
    nodeServices().findRootPrjFlow = nullptr;
    FlowWindowTest::TearDown();
  }
  // Fills memo box i and attaches it to a node; a null node makes it a free memo of the whole
  // flow.
  static QTextEdit* memo(PrjFlow& f, int i, const QString& text, qelNode* node) {
    QTextEdit* box = f.rtBox(i);
    // Moves the box off (0, 0), since a free box still at the origin counts as never placed and is
    // left out of the report.
    box->move(20 * i, 10);
    box->setPlainText(text);
    f.memoNode(i) = node;
    return box;
  }
  // isHidden() tells whether the label itself was hidden, so the answer holds even when the flow
  // window is not on screen, where isVisible() would be false in either case.
  static bool markShown(PrjFlow& f, int key) { return !f.icon(key)->findChild<QLabel*>("Image2")->isHidden(); }
  // Output 1 of the node as a table of two rows.
  void giveTable(qelNode& n) {
    // The folder has to exist before it is named as program folder. A failing ASSERT in this
    // helper ends only the helper; the calling test goes on.
    fs::create_directories(root + "/sheets/temp/ds");
    platform::setProgramFolders(root + "/sheets", "");
    dslib::DataSheet s(10);
    ASSERT_TRUE(s.create(2, {"k", "名"}, {2, 1}, 2));
    s.begin_strings();
    const int32_t ids[2] = {10, 20};
    ASSERT_TRUE(s.fill_column(0, ids));
    // Arguments are row, column, text. With the ids above the rows become (10, いち) and (20, に);
    // the second is looked for in the HTML report.
    ASSERT_TRUE(s.set_string_cell(0, 1, "いち"));
    ASSERT_TRUE(s.set_string_cell(1, 1, "に"));
    s.end_strings();
    ASSERT_TRUE(s.finish());
    ASSERT_TRUE(s.write_to_binary_file(n.getMyRealResultQdtPath(1)));
  }
};

TEST_F(ReportingTest, WithoutTheWritersExtensionThereIsNoMarkerElseTheTickSetsAndClearsIt) {
  PrjFlow* f = newFlow(1);
  qelNode* n = f->getQelNode(1);
  f->setCurIcon(1);
  const std::string marker = f->getWorkPath() + "/qelNode1.for" + kbxreport::kIconFileExtension;
  EXPECT_EQ(rep::getReportingFilePath(*n), marker);

  // A lone blank counts as no extension: the path comes back empty and the command to mark the
  // node has no effect.
  initGS::iconFileExtension = " ";
  EXPECT_EQ(rep::getReportingFilePath(*n), "");
  flowCommands().menuCommand(*f, "mnuIconSetReporting", 1);
  EXPECT_FALSE(rep::getReportingFG(*n));
  // Looks at every file rather than at one path, so a marker written with a blank or missing
  // extension would be found too.
  for (const auto& e : fs::directory_iterator(f->getWorkPath()))
    EXPECT_EQ(e.path().filename().string().find(".for"), std::string::npos) << e.path();

  initGS::iconFileExtension = kbxreport::kIconFileExtension;
  // Cleared so that the check after the command proves that marking a node counts as an edit of
  // the flow.
  f->EditFLG = false;
  flowCommands().menuCommand(*f, "mnuIconSetReporting", 1);
  EXPECT_TRUE(fs::exists(marker));
  EXPECT_TRUE(rep::getReportingFG(*n));
  EXPECT_TRUE(markShown(*f, 1));
  EXPECT_TRUE(f->EditFLG);
  flowCommands().menuCommand(*f, "mnuIconSetReporting", 1);  // set twice: still one empty file
  EXPECT_EQ(fs::file_size(marker), 0u);
  // The command's last argument is the wanted state, 1 to set and 0 to clear; it does not toggle.
  flowCommands().menuCommand(*f, "mnuIconSetReporting", 0);
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_FALSE(markShown(*f, 1));
}

TEST_F(ReportingTest, MemoTextsGoToTheReportByWhatTheyAreAttachedTo) {
  PrjFlow* f = newFlow(2);
  qelNode* n1 = f->getQelNode(1);
  memo(*f, 2, "first of N1", n1);
  memo(*f, 5, "free A", nullptr);
  memo(*f, 7, "second of N1", n1);
  memo(*f, 9, "line1\nline2", nullptr);
  f->rtBox(11)->setPlainText("never placed");  // a free box at (0, 0)
  // Free boxes are joined in index order by CR LF, and a line break inside a box becomes CR LF
  // too: box 5 gives "free A", box 9 "line1" and "line2". Boxes 2 and 7 belong to N1, and box 11
  // was never moved.
  EXPECT_EQ(prjreport::getReportingMessage(*f, nullptr), "free A\r\nline1\r\nline2");
  // Only the lowest-numbered memo of a node is used; box 7 is dropped.
  EXPECT_EQ(prjreport::getReportingMessage(*f, n1), "first of N1");
  EXPECT_EQ(prjreport::getReportingMessage(*f, f->getQelNode(2)), "");
}

TEST_F(ReportingTest, ResultsGraphsAndInputsBecomeLinesRelativeToTheTopWorkFolder) {
  const std::string w = "/u/Work_1";
  const rep::ReportingList list = {
      {"Result", "out1", w + "/qelNode2.out1.qdt"},
      {"Result", "empty", ""},                       // a broken module chain
      {"Result", "short", w + "/"},                   // not longer than the folder and a separator
      {"Graph", "graphResult1", w + "/qelNode2.out1.graphResult1.bmp"},
      {"Input", "pout.P", w + "/qelNode4.module/qelNode1.pout.qdt"},
      {"Input", "far.Q", "/elsewhere/x.qdt"},        // outside the folder: kept whole
  };
  // The folder has 9 characters, so 10 with its separator are cut from a path below it. "short" is
  // exactly 10 long, leaving no file name, and gives no line, just as the empty path does.
  const rep::ReportingTexts t = rep::reportingTexts(list, w, "|");
  EXPECT_EQ(t.results, "out1|qelNode2.out1.qdt\r");
  // Graph paths stay absolute, unlike results and inputs.
  EXPECT_EQ(t.graphs, "graphResult1|" + w + "/qelNode2.out1.graphResult1.bmp\r");
  // Every line ends in a single CR, the last one included.
  EXPECT_EQ(t.inputs, "pout.P|qelNode4.module/qelNode1.pout.qdt\rfar.Q|/elsewhere/x.qdt\r");
  EXPECT_EQ(rep::reportingTexts({}, w, "|").results, "");
}

TEST_F(ReportingTest, AMarkedNodeHandsTheWriterItsNineArgumentsInOrder) {
  automation::registerClass(kbxreport::kProgId, [] { return std::make_shared<RecordingWriter>(); });
  PrjFlow* f = newFlow(0);
  const std::string work = f->getWorkPath();
  // The flow starts empty, so P becomes node 1 and N node 2; the file names qelNode1 and qelNode2
  // below rest on this order.
  qelNode* p = flowfixture::addNode(*f, nodekind::Filtering, "P", 1000, 600);
  qelNode* n = flowfixture::addNode(*f, nodekind::Filtering, "N", 3000, 600);
  p->myIoMatchInfo->setIOInfoOutput({"pout"});
  n->myIoMatchInfo->setIOInfoInput({"in"});
  n->myIoMatchInfo->setIOInfoOutput({"out1", "out2"});
  // Puts N after P, which makes P's output "pout" the input that is reported as "pout.P".
  ASSERT_TRUE(f->getProject()->addAafterB(n->key(), p->key(), true));
  std::ofstream(work + "/qelNode2.out1.graphResult1.bmp") << "BMP";
  // Shares the picture's name up to the extension, to show that only the .bmp is listed as a
  // graph.
  std::ofstream(work + "/qelNode2.out1.graphResult1.txt") << "not a picture";
  memo(*f, 3, "ノードのメモ", n);
  memo(*f, 4, "全体のメモ", nullptr);
  // P stays unmarked, so exactly one OutputIconOption call is expected although the flow has two
  // nodes.
  rep::setReportingFlg(*n, true);

  // The definition file: the script's ".edf", else its ".sdf", else the info file.
  const std::vector<std::pair<std::string, std::string>> definitions = {
      {"", "qelNode2.out1.ifo"}, {".sdf", "qelNode2.sdf"}, {".edf", "qelNode2.edf"}};
  // The files pile up from round to round: in the third both .sdf and .edf exist, which proves
  // that .edf wins. The order of the table therefore matters.
  for (const auto& [made, expected] : definitions) {
    if (!made.empty()) std::ofstream(work + "/qelNode2" + made);
    // The record outlives each writer; without this the second round would find two calls.
    record() = {};
    std::string memoText;
    ASSERT_TRUE(prjreport::mnuReportingOptionCore(*f, work, memoText));
    // The free memo comes back through the out parameter, while the node's own memo goes to the
    // writer as its third argument.
    EXPECT_EQ(memoText, "全体のメモ");
    ASSERT_EQ(record().icons.size(), 1u);
    EXPECT_EQ(record().roots, std::vector<std::string>{work});
    const std::vector<Variant>& a = record().icons[0];
    ASSERT_EQ(a.size(), 9u);
    EXPECT_EQ(a[0].toString(), "qelNode2");
    EXPECT_EQ(a[1].toString(), "N");
    EXPECT_EQ(a[2].toString(), "ノードのメモ");
    EXPECT_EQ(a[3].toString(), expected);
    EXPECT_EQ(a[4].toString(), "graphResult1|" + work + "/qelNode2.out1.graphResult1.bmp\r");
    EXPECT_EQ(a[5].toString(), "out1|qelNode2.out1.qdt\rout2|qelNode2.out2.qdt\r");
    EXPECT_EQ(a[6].toString(), "pout.P|qelNode1.pout.qdt\r");
    EXPECT_EQ(a[7].toString(), "1000");
    EXPECT_EQ(a[8].type(), automation::VarType::Bool);
    EXPECT_FALSE(a[8].toBool());
  }
}

// Uses the real writer and dialog. The marked node sits in the module's sub-flow, and the command
// must give the same report whether it is started from the top window or from the module's.
TEST_F(ReportingTest, TheCommandReportsAMarkedNodeInsideAModuleFromEitherWindow) {
  kbxreport::registerKBXWriterOfFiles();
  kbxreport::registerFrmReportingOption();
  PrjFlow* f = newFlow(1);
  memo(*f, 1, "トップのメモ", nullptr);
  qelNode* module = flowfixture::addNode(*f, nodekind::Module, "M", 3000, 600);
  ProjectFlow* sub = f->adoptSubProject(*module, f->createSubProjectWindow());
  sub->setWorkPath(module->myNodeModulePathName());
  sub->mnuPrjFlowNew();
  sub->setModuleNode(module);
  sub->setPrjName("Sub");
  auto* subFlow = dynamic_cast<PrjFlow*>(sub);
  ASSERT_NE(subFlow, nullptr);
  qelNode* inner = flowfixture::addNode(*subFlow, nodekind::Filtering, "内側", 1000, 600);
  inner->myIoMatchInfo->setIOInfoOutput({"res"});
  giveTable(*inner);
  rep::setReportingFlg(*inner, true);

  msgWndFrm messageWindow;
  // A global pointer to a local window; it has to be reset before the test returns.
  Module1::msgWindow = &messageWindow;
  int shown = 0;
  for (PrjFlow* from : {f, subFlow}) {
    // Read before the dialog raises the counter, so the two runs write to report0 and report1.
    const std::string out = root + "/report" + std::to_string(shown);
    platform::setModalResponder([&](QDialog& d) {
      ++shown;
      // Plays the user: types the output folder and accepts. The folder is taken by reference, so
      // the responder is set anew in each round.
      d.findChild<QLineEdit*>("txtFolder")->setText(QString::fromStdString(out));
      return QDialog::Accepted;
    });
    flowCommands().menuCommand(*from, "mnuReportingOption", 0);
    const std::string html = readFile(out + "/index.html");
    EXPECT_NE(html.find("<h2>内側</h2>"), std::string::npos) << html;
    // The top flow's memo comes first even when the command starts in the module, followed by a
    // heading with the module's project name.
    EXPECT_NE(html.find("トップのメモ\n=====Sub=====\n"), std::string::npos) << html;
    EXPECT_NE(html.find("<td>20</td><td>に</td>"), std::string::npos);
    EXPECT_EQ(html.find("<h2>N1</h2>"), std::string::npos) << "an unmarked node stays out";
    EXPECT_FALSE(fs::exists(sub->getWorkPath() + "/qelNode1.kbxReportIcon")) << "the options are used up";
  }
  EXPECT_EQ(shown, 2);
  EXPECT_TRUE(messages.empty());
  // the dialog's log of written files went to the message window and away
  const std::string logged = messageWindow.text().toStdString();
  EXPECT_NE(logged.find(root + "/report0/index.html\r\n"), std::string::npos) << logged;
  EXPECT_NE(logged.find(root + "/report1/index.html\r\n"), std::string::npos) << logged;
  // No temporary file may be left behind by either run.
  for (const auto& e : fs::directory_iterator(initGS::systemTemp))
    EXPECT_NE(e.path().extension(), ".tmp") << e.path();
  Module1::msgWindow = nullptr;
}

TEST_F(ReportingTest, WithNothingMarkedOrNoWriterTheCommandShowsNoDialog) {
  kbxreport::registerFrmReportingOption();
  PrjFlow* f = newFlow(2);
  int shown = 0;
  // Counts and rejects, so a dialog that should not appear fails the check at the end instead of
  // waiting for input.
  platform::setModalResponder([&](QDialog&) {
    ++shown;
    return QDialog::Rejected;
  });
  flowCommands().menuCommand(*f, "mnuReportingOption", 0);
  EXPECT_EQ(messages, std::vector<std::string>{"レポート出力対象アイコンを指定して下さい"});
  // a marked node but no writer: the command ends without a word
  messages.clear();
  // Only the dialog class is registered here. With a node marked, the command gets past the first
  // message and then finds no writer to create.
  rep::setReportingFlg(*f->getQelNode(2), true);
  flowCommands().menuCommand(*f, "mnuReportingOption", 0);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(shown, 0);
}

// The report node: text sheets of its inputs under an optimisation parent,
// else the table display.
class ReportNodeTest : public FlowWindowTest {
 protected:
  void SetUp() override {
    FlowWindowTest::SetUp();
    // Records the sheets instead of opening them and reports success. The lambda holds this
    // fixture, so TearDown must reset the hooks before the fixture is gone.
    rep::reportNodeHooks().showSheets = [this](qelNode&, const rep::ReportSheets& s, const std::string& caption) {
      shown.push_back(s);
      captions.push_back(caption);
      return true;
    };
  }
  void TearDown() override {
    rep::reportNodeHooks() = {};
    execution::runServices().kindRoutines.erase(nodekind::TableDisplay);
    FlowWindowTest::TearDown();
  }
  // A result whose data is already a text file.
  std::string giveText(qelNode& n, int output, const std::string& text) {
    // Built from caption and output number, for example "D1.txt" for output 1 of node D. The file
    // is written in binary mode so that CR LF stays as given.
    const std::string path = n.getPrjFlow()->getWorkPath() + "/" + n.captionN() + std::to_string(output) + ".txt";
    std::ofstream(path, std::ios::binary) << text;
    auto r = std::make_shared<NodeIOData>();
    r->setTxtPathName(path);
    n.setMyResult(output, r);
    return path;
  }
  // A report node under a model-data node "D" and a filter "F".
  qelNode* reportUnderTwo(PrjFlow& f) {
    d = flowfixture::addNode(f, nodekind::DataFile, "D", 1000, 600);
    // The path decides the branch: with "model.dat" the report node makes text sheets, while the
    // last test changes it to "plain.csv" and gets the table display.
    d->pathName = root + "/model.dat";
    fl = flowfixture::addNode(f, nodekind::Filtering, "F", 1000, 2000);
    qelNode* r = flowfixture::addNode(f, nodekind::Report38, "R", 3000, 600);
    r->name = "kbx.report";
    r->myIoMatchInfo->setIOInfoInput({"t1", "t2"});
    // A display node's link replaces its first parent: the second one is
    // put in place by hand.
    EXPECT_TRUE(f.getProject()->addAafterB(r->key(), d->key(), true));
    r->setParent(2, fl);
    // The count has to match the parents set by hand, or the second would not be counted.
    r->nParent = 2;
    return r;
  }

  // Both are null until reportUnderTwo() has run; tests use them to give the parents results.
  qelNode *d = nullptr, *fl = nullptr;
  std::vector<rep::ReportSheets> shown;
  std::vector<std::string> captions;
};

TEST_F(ReportNodeTest, UnderAModelDataNodeItsInputsBecomeTextSheets) {
  PrjFlow* f = newFlow(0);
  qelNode* r = reportUnderTwo(*f);
  giveText(*d, 1, "a,b\r\n1,2\r\n");
  const std::string filtered = giveText(*fl, 1, "x\r\n9\r\n");
  int16_t flag = 0;
  ASSERT_TRUE(rep::runPrintTableAndReport(*r, flag)) << ::testing::PrintToString(messages);
  ASSERT_EQ(shown.size(), 1u);
  const rep::ReportSheets& s = shown[0];
  ASSERT_EQ(s.paths.size(), 2u);
  // the data parent's text is a temporary copy, protected, titled by caption
  EXPECT_EQ(fs::path(s.paths[0]).parent_path().string(), initGS::systemTemp);
  // The copy must still exist after the call has returned, with the same bytes as the parent's
  // text.
  EXPECT_EQ(readFile(s.paths[0]), "a,b\r\n1,2\r\n");
  EXPECT_EQ(s.names[0], "D");
  EXPECT_TRUE(s.protectedFlags[0]);
  // the filter's result as it is, open for editing, titled by output name
  EXPECT_EQ(s.paths[1], filtered);
  EXPECT_EQ(s.names[1], fl->myIoMatchInfo->getMyOutputName(1));
  EXPECT_FALSE(s.protectedFlags[1]);
  EXPECT_EQ(captions, std::vector<std::string>{"D"});
}

TEST_F(ReportNodeTest, AParentWithoutResultStopsItAndNothingIsShown) {
  PrjFlow* f = newFlow(0);
  qelNode* r = reportUnderTwo(*f);
  // Only D gets a result. F has none, so the whole run fails with a message naming F, and not even
  // D's sheet is shown.
  giveText(*d, 1, "a\r\n1\r\n");
  int16_t flag = 0;
  EXPECT_FALSE(rep::runPrintTableAndReport(*r, flag));
  EXPECT_EQ(messages, std::vector<std::string>{"[F] の結果を開けません。"});
  EXPECT_TRUE(shown.empty());
}

TEST_F(ReportNodeTest, UnderAnyOtherParentItIsTheTableDisplay) {
  PrjFlow* f = newFlow(0);
  qelNode* r = reportUnderTwo(*f);
  d->pathName = root + "/plain.csv";
  std::vector<int> displayed;
  // Takes the place of the table display and notes which node it is called with. It refers to this
  // test's locals; TearDown erases it.
  execution::runServices().kindRoutines[nodekind::TableDisplay] = [&](qelNode& n, int16_t& flag) {
    displayed.push_back(n.key());
    return true;
  };
  int16_t flag = 1;
  EXPECT_TRUE(rep::runPrintTableAndReport(*r, flag));
  // The display routine is called once, with the report node itself. Neither parent was given a
  // result, so this branch does not stop for missing ones.
  EXPECT_EQ(displayed, std::vector<int>{r->key()});
  EXPECT_TRUE(shown.empty());
}

}  // namespace
