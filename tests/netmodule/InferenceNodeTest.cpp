// The inference node object in this process: the refusals of loadObject,
// the settings its run takes from the info file, the run itself, and its
// inference dialog confirmed, cancelled or followed by a declined
// normalisation.
#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "bnengine/com/CPTable.h"
#include "bnengine/com/Node.h"
#include "bnengine/com/ParamSmpM.h"
#include "model/InfoReaderAutomation.h"
#include "netmodule/nodes/InferenceNodeRun.h"
#include "netmodule/nodes/clsKBXIInference.h"
#include "netmodule/settings/clsProperty.h"
#include "netmodule/windows/frmProgressBar.h"
#include "platform/automation/Automation.h"
#include "tests/netmodule/NodeTestKit.h"

using namespace cvmodule;
using namespace netnodes;
using automation::Variant;
using nodetest::files;
namespace fs = std::filesystem;

namespace {

constexpr const char* kHeader =
    "##ベイジアンネット推論\r\nfunction=CVModule.clsKBXIInference\r\nkey=1\r\n"
    "icon_name=ベイジアンネット推論\r\nmemo=ベイジアンネット推論\r\nStartType=inference\r\n";

class InferenceNode : public nodetest::NodeFixture {
 protected:
  void SetUp() override {
    NodeFixture::SetUp();
    fs::copy_file(KBX_TEST_DATA_DIR "/bn/asia.xml", dir_ + "/model.mod");
    table_ = makeTable(dir_ + "/evidence.csv", "smoke,xray\r\nyes,no\r\nno,yes\r\nno,no\r\n");
    info_ = dir_ + "/node.ifo";
  }
  bool load(const std::string& model = "", const std::string& property = "") {
    node_ = std::make_shared<clsKBXIInference>();
    return node_->loadObject(property.empty() ? property_ : property,
                             files({model.empty() ? dir_ + "/model.qdt" : model, dir_ + "/evidence.csv"}),
                             files({dir_ + "/MAP.qdt", dir_ + "/Belief.qdt"}), info_);
  }
  bool result() {
    automation::Args handles{Variant(automation::makeArray(std::vector<int32_t>{}))};
    return automation::call(node_, "getResult", handles).toBool();
  }
  // The dialogs: the inference dialog confirmed or cancelled, the
  // normalisation question answered.
  static platform::ModalResponder answering(bool confirm, bool normalise, std::vector<std::string>& seen) {
    return [=, &seen](QDialog& d) {
      seen.push_back(d.objectName().toStdString());
      const char* button = d.objectName() == "frmInferenceDlg" ? (confirm ? "OKButton" : "CancelButton")
                                                               : (normalise ? "cmdOK" : "cmdCancel");
      if (auto* b = d.findChild<QPushButton*>(QString::fromLatin1(button))) b->click();
      return d.result();
    };
  }

  std::string table_, info_;
  std::shared_ptr<clsKBXIInference> node_;
};

TEST_F(InferenceNode, LoadObjectRefusals) {
  // A model with a numeric node, and an add-on info file of another class in
  // the temp folder.
  auto numeric = cvapi::test::newNetwork("numeric");
  std::shared_ptr<cvapi::CNode> n;
  numeric->AddNode("smoke", 0, 32, &n);
  n->put_Attribute("001", "0");
  n->put_Attribute("002", "5");
  numeric->SaveToFile(0, Variant(dir_ + "/numeric.mod"));
  const std::string tempInfo = record_.systemTemp + "/node.ifo";
  testsupport::writeFile(tempInfo, "##x\r\nfunction=AddOn:Other.clsNode\r\n");

  const struct {
    std::string model, property, info;
    std::vector<std::string> shown;
  } cases[] = {
      {dir_ + "/none.qdt", "", info_, {"モデルが存在しません"}},
      {dir_ + "/numeric.qdt", "", info_, {"smokeの列属性が異なります"}},
      {"", "", tempInfo, {"ベイジアンネット推論:パラメータ取得した結果がバージョン1.1.0より古いバージョンです"}},
      {"", dir_ + "/no-property.txt", info_, {}},
  };
  for (const auto& c : cases) {
    platform::ScriptedMsgBox boxes;
    info_ = c.info;
    EXPECT_FALSE(load(c.model, c.property)) << c.model << c.info;
    EXPECT_EQ(boxes.texts(), c.shown) << c.model << c.info;
  }
  info_ = dir_ + "/node.ifo";
  fs::remove(table_);
  platform::ScriptedMsgBox boxes;
  EXPECT_FALSE(load());
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"証拠状態ファイルが存在しません"});
}

TEST_F(InferenceNode, ARunModelEntryWinsOverTheModelInput) {
  testsupport::writeFile(info_, std::string(kHeader) + "runmodel=" + dir_ + "/model.mod\r\n");
  platform::ScriptedMsgBox boxes;
  ASSERT_TRUE(load(dir_ + "/missing.qdt"));
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(node_->modelPath(), dir_ + "/model.mod");
  EXPECT_TRUE(fs::exists(dir_ + "/evidence.csv"));
}

TEST_F(InferenceNode, RunWithoutAnAlgorithmTakesTheModuleSettingsAndWritesBothTables) {
  testsupport::writeFile(info_, kHeader);
  ASSERT_TRUE(load());
  // The module's own settings decide, as they do for the editor's inference
  // (their default "Sample,1000"; here another count, so that the run shows
  // which one it took).
  clsProperty& settings = modSingleton::getProperty();
  const std::string before = settings.GetValue("param", "inference", "<none>");
  settings.SetValue("param", "Sample,1200", "inference");
  window_->lines.clear();
  platform::ScriptedMsgBox boxes;
  EXPECT_TRUE(automation::call(node_, "run").toBool());
  if (before == "<none>")
    settings.DeleteKey("param", "inference");
  else
    settings.SetValue("param", before, "inference");
  EXPECT_TRUE(boxes.shown().empty());
  // 1200 points are too few to promise beliefs within 0.02: the notice
  // names the count sampled.
  ASSERT_EQ(lines().size(), 3u) << testing::PrintToString(lines());
  EXPECT_EQ(lines()[0], "開始: 確率推論");
  EXPECT_EQ(lines()[1].rfind("確率推論: 有効標本数が ", 0), 0u) << lines()[1];
  EXPECT_NE(lines()[1].find("（標本数 1200）"), std::string::npos) << lines()[1];
  EXPECT_EQ(lines()[2], "終了: 確率推論");
  EXPECT_TRUE(result());
  const std::string map = tableText(dir_ + "/MAP.qdt");
  EXPECT_EQ(map.substr(0, map.find("\r\n")), "smoke,xray,asia,tub,lung,bronc,either,dysp");
  EXPECT_NE(map.find("\r\nyes,no,"), std::string::npos) << map;
  EXPECT_NE(tableText(dir_ + "/Belief.qdt").find("asia"), std::string::npos);
  for (const char* gone : {"evidence.transe.qdt", "evidence.revise.csv", "MAP.csv", "Belief.csv"})
    EXPECT_FALSE(fs::exists(dir_ + "/" + gone)) << gone;
  EXPECT_TRUE(fs::exists(dir_ + "/model.tmp.mod"));
  // Only the Belief table decides the result.
  fs::remove(dir_ + "/MAP.qdt");
  EXPECT_TRUE(result());
}

TEST_F(InferenceNode, AFailedInferenceIsShownAndItsWorkFilesGo) {
  testsupport::writeFile(info_, kHeader);
  node_ = std::make_shared<clsKBXIInference>();
  // The result tables would go to a folder that does not exist.
  ASSERT_TRUE(node_->loadObject(property_, files({dir_ + "/model.qdt", table_}),
                                files({dir_ + "/none/MAP.qdt", dir_ + "/none/Belief.qdt"}), info_));
  window_->lines.clear();
  platform::ScriptedMsgBox boxes;
  EXPECT_FALSE(node_->Run());
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_NE(boxes.shown()[0].text.find(dir_ + "/none/Belief.csv"), std::string::npos) << boxes.shown()[0].text;
  EXPECT_EQ(lines(), std::vector<std::string>{"開始: 確率推論"});
  EXPECT_FALSE(fs::exists(dir_ + "/evidence.transe.qdt"));
  EXPECT_FALSE(fs::exists(dir_ + "/evidence.revise.csv"));
  EXPECT_TRUE(fs::exists(dir_ + "/model.tmp.mod"));
}

TEST_F(InferenceNode, AnInfoFileOfAnotherAddOnClassFailsTheRunBeforeTheInference) {
  testsupport::writeFile(info_, kHeader);
  ASSERT_TRUE(load());
  testsupport::writeFile(info_, "##x\r\nfunction=AddOn:Other.clsNode\r\n");
  window_->lines.clear();
  platform::ScriptedMsgBox boxes;
  EXPECT_FALSE(node_->Run());
  EXPECT_EQ(boxes.texts(),
            std::vector<std::string>{"ベイジアンネット推論:パラメータ取得した結果がバージョン1.1.0より古いバージョンです"});
  EXPECT_EQ(lines(), std::vector<std::string>{"開始: 確率推論"});
  EXPECT_FALSE(fs::exists(dir_ + "/Belief.qdt"));
  EXPECT_FALSE(fs::exists(dir_ + "/model.tmp.mod"));
}

TEST_F(InferenceNode, TheInfoFileGivesTheAlgorithmItsParameterAndTheHiddenTexts) {
  g_infoReader = infoReaderAutomation::newReaderObject();
  const struct {
    std::string text;
    int32_t type;
    int32_t approx, value;  // -1: no parameter object
    std::vector<std::string> hidden;
  } cases[] = {
      {std::string(kHeader) + "algo=Modified Systematic Sampling Method\r\nparam=Sample,5000\r\nhidden=NA,-\r\n", 1, 1,
       5000, {"NA", "-"}},
      {std::string(kHeader) + "algo=Loopy Belief Propagation\r\nparam=Sample,5000\r\nhidden=\r\n", 0, -1, -1, {}},
      {std::string(kHeader) + "param=Sample,5000\r\n", 0, -1, -1, {}},
      {"[inference]\r\nalgo=Modified Systematic Sampling Method\r\nparam=Precision,7.9\r\nhidden=x\r\n", 1, 0, 7, {"x"}},
  };
  for (const auto& c : cases) {
    testsupport::writeFile(info_, c.text);
    const InferenceSettings s = readInferenceSettings(info_);
    EXPECT_EQ(s.algoType, c.type) << c.text;
    EXPECT_EQ(s.hidden, c.hidden) << c.text;
    if (c.approx < 0) {
      EXPECT_TRUE(s.algoParam.isEmpty()) << c.text;
      continue;
    }
    auto param = std::dynamic_pointer_cast<cvapi::CParamSmpM>(s.algoParam.toObject());
    ASSERT_TRUE(param) << c.text;
    int32_t approx = -1, value = -1;
    param->get_ApproxType(&approx);
    param->get_Value(&value);
    EXPECT_EQ(approx, c.approx) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST_F(InferenceNode, ShowConfirmedRewritesTheInfoFileAndRuns) {
  testsupport::writeFile(info_, std::string(kHeader) + "algo=Modified Systematic Sampling Method\r\n"
                                                       "param=Sample,2000\r\nhidden=NULL\r\nrunmodel=\r\n");
  ASSERT_TRUE(load());
  window_->lines.clear();
  std::vector<std::string> seen;
  wintest::Responder dialogs(answering(true, true, seen));
  automation::call(node_, "Show");
  EXPECT_EQ(seen, std::vector<std::string>{"frmInferenceDlg"});
  EXPECT_EQ(testsupport::readFile(info_),
            std::string(kHeader) + "algo=Modified Systematic Sampling Method\r\nparam=Sample,2000\r\nhidden=NULL\r\n");
  // 2000 points are too few to promise beliefs within 0.02: the run says so.
  ASSERT_EQ(lines().size(), 3u) << testing::PrintToString(lines());
  EXPECT_EQ(lines()[0], "開始: 確率推論");
  EXPECT_EQ(lines()[1].rfind("確率推論: 有効標本数が ", 0), 0u) << lines()[1];
  EXPECT_EQ(lines()[2], "終了: 確率推論");
  EXPECT_TRUE(result());
}

TEST_F(InferenceNode, ShowCancelledOrNormalisationDeclinedGivesNoResult) {
  // Cancelled beside the Belief table of an earlier run.
  testsupport::writeFile(dir_ + "/Belief.qdt", "old");
  ASSERT_TRUE(load());
  {
    std::vector<std::string> seen;
    wintest::Responder dialogs(answering(false, true, seen));
    automation::call(node_, "Show");
    EXPECT_EQ(seen, std::vector<std::string>{"frmInferenceDlg"});
  }
  EXPECT_FALSE(result());
  EXPECT_FALSE(fs::exists(info_));
  fs::remove(dir_ + "/Belief.qdt");

  // A table a little short of one (within what a model file may hold), and
  // the question declined.
  g_resultInvalid = false;
  auto net = cvapi::test::loadNetwork(dir_ + "/model.mod");
  std::shared_ptr<cvapi::CCPTable> cpt;
  cvapi::test::node(*net, "smoke")->get_CPT(&cpt);
  cpt->put_Data(0, 0, 0.4999995);
  net->SaveToFile(0, Variant(dir_ + "/model.mod"));
  ASSERT_TRUE(load());
  window_->lines.clear();
  std::vector<std::string> seen;
  platform::ScriptedMsgBox boxes;
  wintest::Responder dialogs(answering(true, false, seen));
  automation::call(node_, "Show");
  EXPECT_EQ(seen, (std::vector<std::string>{"frmInferenceDlg", "frmErrMsg"}));
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(lines(), std::vector<std::string>{"開始: 確率推論"});
  EXPECT_FALSE(fs::exists(dir_ + "/evidence.transe.qdt"));
  EXPECT_FALSE(result());
}

TEST_F(InferenceNode, ASamplingNoticeReachesTheMessageWindowWithItsBeliefs) {
  // Evidence on b that only the rare state of a explains well: nearly all
  // weight falls on the one point that draws a = yes, an effective sample
  // size near 1 of 1000 points.
  testsupport::writeFile(dir_ + "/model.mod",
                         "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<BIF VERSION=\"0.3\"><NETWORK><NAME>heavy</NAME>"
                         "<VARIABLE TYPE=\"nature\"><NAME>a</NAME><OUTCOME>yes</OUTCOME><OUTCOME>no</OUTCOME></VARIABLE>"
                         "<VARIABLE TYPE=\"nature\"><NAME>b</NAME><OUTCOME>yes</OUTCOME><OUTCOME>no</OUTCOME></VARIABLE>"
                         "<DEFINITION><FOR>a</FOR><TABLE>0.001 0.999</TABLE></DEFINITION>"
                         "<DEFINITION><FOR>b</FOR><GIVEN>a</GIVEN><TABLE>0.9 0.1 0.0001 0.9999</TABLE></DEFINITION>"
                         "</NETWORK></BIF>\n");
  makeTable(dir_ + "/evidence.csv", "b\r\nyes\r\n");
  testsupport::writeFile(info_, std::string(kHeader) +
                                    "algo=Modified Systematic Sampling Method\r\nparam=Sample,1000\r\nhidden=\r\n");
  ASSERT_TRUE(load());
  window_->lines.clear();
  platform::ScriptedMsgBox boxes;
  EXPECT_TRUE(node_->Run());
  EXPECT_TRUE(boxes.shown().empty());
  ASSERT_EQ(lines().size(), 3u) << testing::PrintToString(lines());
  EXPECT_EQ(lines()[0], "開始: 確率推論");
  EXPECT_EQ(lines()[1].rfind("確率推論: 有効標本数が 1.", 0), 0u) << lines()[1];
  EXPECT_NE(lines()[1].find("（標本数 1000）で 5000 に満たないため"), std::string::npos) << lines()[1];
  EXPECT_EQ(lines()[2], "終了: 確率推論");
  EXPECT_TRUE(result());
  EXPECT_NE(tableText(dir_ + "/Belief.qdt").find("a"), std::string::npos);
}

TEST_F(InferenceNode, StateLabelsThatAreNumbersRunInEveryNode) {
  // Labels as in published networks with numbered states: whole numbers,
  // decimals and a sign, in evidence and in the nodes without it.
  testsupport::writeFile(dir_ + "/model.mod",
                         "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<BIF VERSION=\"0.3\"><NETWORK><NAME>numbered</NAME>"
                         "<VARIABLE TYPE=\"nature\"><NAME>p1</NAME><OUTCOME>0</OUTCOME><OUTCOME>1</OUTCOME><OUTCOME>2</OUTCOME></VARIABLE>"
                         "<VARIABLE TYPE=\"nature\"><NAME>p2</NAME><OUTCOME>1.5</OUTCOME><OUTCOME>-2</OUTCOME></VARIABLE>"
                         "<DEFINITION><FOR>p1</FOR><TABLE>0.2 0.3 0.5</TABLE></DEFINITION>"
                         "<DEFINITION><FOR>p2</FOR><GIVEN>p1</GIVEN><TABLE>0.9 0.1 0.5 0.5 0.2 0.8</TABLE></DEFINITION>"
                         "</NETWORK></BIF>\n");
  makeTable(dir_ + "/evidence.csv", "p2\r\n1.5\r\n-2\r\n");
  testsupport::writeFile(info_, std::string(kHeader) +
                                    "algo=Modified Systematic Sampling Method\r\nparam=Sample,20000\r\nhidden=\r\n");
  ASSERT_TRUE(load());
  window_->lines.clear();
  platform::ScriptedMsgBox boxes;
  EXPECT_TRUE(node_->Run());
  EXPECT_TRUE(boxes.texts().empty()) << testing::PrintToString(boxes.texts());
  EXPECT_EQ(lines(), (std::vector<std::string>{"開始: 確率推論", "終了: 確率推論"}));
  EXPECT_TRUE(result());
  const std::string map = tableText(dir_ + "/MAP.qdt");
  EXPECT_EQ(map.substr(0, map.find("\r\n")), "p2,p1") << map;
  EXPECT_NE(map.find("\r\n1.5,0\r\n"), std::string::npos) << map;
  EXPECT_NE(map.find("\r\n-2,2\r\n"), std::string::npos) << map;
}

// The progress window of the node's inference: the command's name as its
// caption, the bar showing the command's rate, and its Stop.  Stop is
// clicked (or the program is asked to end, as its SIGTERM does) once the bar
// has shown progress; the run on alarm with a precision of 10^-12 would
// sample for hours, so only the stop ends it within the test program's time
// limit (the hang guard).  The stopped run is a failure that leaves nothing:
// no table written (an earlier run's Belief table stays as it was and is no
// result), the work files gone, one line in the message window.
TEST_F(InferenceNode, AStoppedInferenceIsAFailureThatLeavesNothing) {
  fs::copy_file(KBX_TEST_DATA_DIR "/bn/alarm.xml", dir_ + "/model.mod", fs::copy_options::overwrite_existing);
  makeTable(dir_ + "/evidence.csv", "CVP,HRBP,MINVOL\r\nNORMAL,HIGH,ZERO\r\n");
  const std::string settings =
      std::string(kHeader) + "algo=Modified Systematic Sampling Method\r\nparam=Precision,12\r\nhidden=\r\n";
  const struct {
    const char* member;  // "run" or "Show" (its dialog confirmed)
    bool click;          // Stop clicked, else the program asked to end
  } cases[] = {{"run", true}, {"Show", true}, {"run", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.member) + (c.click ? ", Stop" : ", the program's end"));
    testsupport::writeFile(info_, settings);
    testsupport::writeFile(dir_ + "/Belief.qdt", "earlier");
    fs::remove(dir_ + "/MAP.qdt");
    ASSERT_TRUE(load());
    window_->lines.clear();
    std::string caption;
    std::vector<int> shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* bar = qobject_cast<frmProgressBar*>(w);
        if (!bar || !bar->isVisible() || !shown.empty()) continue;
        caption = bar->windowTitle().toStdString();
        const int value = bar->findChild<QProgressBar*>(QStringLiteral("pbrPBar"))->value();
        if (value <= 0) continue;
        shown.push_back(value);
        if (c.click)
          bar->findChild<QPushButton*>(QStringLiteral("cmdStop"))->click();
        else
          modSingleton::getSystem().QuitCommands();
      }
    });
    watch.start(5);
    platform::ScriptedMsgBox boxes;
    std::vector<std::string> seen;
    wintest::Responder dialogs(answering(true, true, seen));
    const Variant answer = automation::call(node_, c.member);
    watch.stop();
    if (std::string(c.member) == "run") {
      EXPECT_FALSE(answer.toBool());
    }
    EXPECT_EQ(caption, "Repeated Inference");
    ASSERT_EQ(shown.size(), 1u) << "the bar followed the command's rate";
    EXPECT_LT(shown[0], 50);
    EXPECT_TRUE(boxes.shown().empty()) << testing::PrintToString(boxes.texts());
    EXPECT_EQ(lines(), (std::vector<std::string>{"開始: 確率推論", kInferenceStoppedText}));
    EXPECT_FALSE(result());
    EXPECT_EQ(testsupport::readFile(dir_ + "/Belief.qdt"), "earlier");
    for (const char* gone : {"MAP.qdt", "evidence.transe.qdt", "evidence.revise.csv", "MAP.csv", "Belief.csv"})
      EXPECT_FALSE(fs::exists(dir_ + "/" + gone)) << gone;
    for (QWidget* w : QApplication::topLevelWidgets())
      EXPECT_EQ(qobject_cast<frmProgressBar*>(w), nullptr) << "the window goes with its command";
  }
}

}  // namespace
