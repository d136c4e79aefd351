/*
 * Lets the user choose how a prediction node applies its models and passes the choice on to the
 * run. loadInputs fills setup_ from the node's data and models and restores saved parameters;
 * showSetup copies setup_ to the controls and readControls copies the controls back. The click
 * handlers read the controls, change setup_ and then show it, so typed text survives a redraw. run
 * checks the options, gives setup_ to a PredictRun and keeps the outcome in run_succ, nOutput and
 * outputName for the node. A load must come before a run, as it supplies the inputs.
 */
#include "dialogs/analysis/PredictFrm.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <algorithm>
#include <filesystem>

#include "dialogs/analysis/PredictRun.h"
#include "execution/NodeRun.h"
#include "model/DataFormatLink.h"
#include "model/CapType.h"
#include "model/ModelFile.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeIOData.h"
#include "model/NodeIOText.h"
#include "model/NodeServices.h"
#include "model/infoGetMod.h"
#include "model/qelNode.h"
#include "model/qelNodeIOMatchInfo.h"
#include "platform/MsgBox.h"
#include "platform/qt/Twips.h"
#include "commonui/MessageWindowObject.h"
#include "platform/qt/QtText.h"

using predictdlg::Mode;

namespace {

using platform::qtext::q;

// Tries three sources in turn: the learner name that belongs to the node's capType, the model file
// itself for a DataModel node, and otherwise the node's own answer for that output. An empty
// string means the kind is unknown, and loadInputs then refuses the whole load.
std::string kindOf(qelNode* parent, int outNo, const std::string& modelPath) {
  if (const char* learner = nodekind::modelNameOf(parent->capType)) return learner;
  if (parent->capType == nodekind::DataModel) {
    std::string kind;
    std::error_code ec;
    if (!std::filesystem::exists(modelPath, ec) || !initGS::getModelKindName(modelPath, kind)) return "";
    return kind;
  }
  return parent->getActiveXModelType(static_cast<int16_t>(outNo));
}

// The table columns of a data-sheet file through the node-run server; a
// placeholder of a saved project stands for the project folder's file.
std::optional<std::vector<std::string>> tableColumns(const std::string& file, NodeFlowWindow* flow) {
  std::error_code ec;
  // A missing file gives nullopt, which callers must keep apart from a table without columns.
  if (!std::filesystem::exists(file, ec)) return std::nullopt;
  const std::string path = modTransDataFormat::resolveDataFilePath(file, flow);
  std::vector<int16_t> types;
  std::vector<std::string> names;
  int32_t rows = 0, cols = 0;
  if (!modTransDataFormat::getDataSheetInfos(path, 0, types, rows, cols, names)) return std::nullopt;
  return names;
}

}  // namespace

PredictFrm::PredictFrm(QWidget* parent) : NodeForm(parent) {
  setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint &
                 ~Qt::WindowMinMaxButtonsHint);
  setWindowTitle("Prediction");
  auto* model = platform::named(new QGroupBox("モデル", this), "Frame1");
  platform::placeTwips(model, 120, 120, 4600, 1300);
  auto* l8 = platform::named(new QLabel("学習方法", model), "Label8");
  auto* l6 = platform::named(new QLabel("タイプ", model), "Label6");
  auto* l3 = platform::named(new QLabel("目的変数", model), "Label3");
  Label2 = platform::named(new QLabel(model), "Label2");
  Label5 = platform::named(new QLabel(model), "Label5");
  Label4 = platform::named(new QLabel(model), "Label4");
  // Caption and value pairs share a row, 320 twips apart: 300, 620, 940.
  int y = 300;
  for (auto [caption, value] : {std::pair{l8, Label2}, {l6, Label5}, {l3, Label4}}) {
    platform::placeTwips(caption, 150, y, 1200, 300);
    platform::placeTwips(value, 1400, y, 3100, 300);
    y += 320;
  }
  auto* modeFrame = platform::named(new QGroupBox("処理選択", this), "Frame2");
  platform::placeTwips(modeFrame, 120, 1500, 4600, 700);
  Option1 = platform::named(new QRadioButton("予測", modeFrame), "Option1");
  Option2 = platform::named(new QRadioButton("検証", modeFrame), "Option2");
  Option3 = platform::named(new QRadioButton("評価", modeFrame), "Option3");
  platform::placeTwips(Option1, 200, 300, 1200, 300);
  platform::placeTwips(Option2, 1600, 300, 1200, 300);
  platform::placeTwips(Option3, 3000, 300, 1200, 300);
  auto* outFrame = platform::named(new QGroupBox("出力オプション", this), "Frame3");
  platform::placeTwips(outFrame, 120, 2300, 4600, 700);
  Check1 = platform::named(new QCheckBox("対象データも出力", outFrame), "Check1");
  platform::placeTwips(Check1, 200, 300, 3000, 300);
  FrameEnsembleMethod = platform::named(new QGroupBox("Boostingオプション", this), "FrameEnsembleMethod");
  platform::placeTwips(FrameEnsembleMethod, 120, 3100, 4600, 1000);
  LabelEnsembleMethodModelNum = platform::named(new QLabel(FrameEnsembleMethod), "LabelEnsembleMethodModelNum");
  TextEnsembleMethodModelNum = platform::named(new QLineEdit(FrameEnsembleMethod), "TextEnsembleMethodModelNum");
  VScrollEnsembleMethodModelNum =
      platform::named(new QScrollBar(Qt::Vertical, FrameEnsembleMethod), "VScrollEnsembleMethodModelNum");
  LabelEnsembleMethodThreshold =
      platform::named(new QLabel("判別閾値", FrameEnsembleMethod), "LabelEnsembleMethodThreshold");
  TextEnsembleMethodThreshold = platform::named(new QLineEdit(FrameEnsembleMethod), "TextEnsembleMethodThreshold");
  platform::placeTwips(LabelEnsembleMethodModelNum, 150, 300, 2200, 300);
  platform::placeTwips(TextEnsembleMethodModelNum, 2400, 280, 900, 300);
  platform::placeTwips(VScrollEnsembleMethodModelNum, 3300, 280, 250, 300);
  platform::placeTwips(LabelEnsembleMethodThreshold, 150, 650, 2200, 300);
  platform::placeTwips(TextEnsembleMethodThreshold, 2400, 630, 900, 300);
  Frame4 = platform::named(new QGroupBox("Treeの欠損対処方法", this), "Frame4");
  platform::placeTwips(Frame4, 120, 4200, 4600, 700);
  Check2 = platform::named(new QCheckBox("判定不能", Frame4), "Check2");
  Check3 = platform::named(new QCheckBox("中間ノードでの予測", Frame4), "Check3");
  Check4 = platform::named(new QCheckBox("子ノードによる予測", Frame4), "Check4");
  platform::placeTwips(Check2, 150, 300, 1200, 300);
  platform::placeTwips(Check3, 1400, 300, 1700, 300);
  platform::placeTwips(Check4, 3100, 300, 1700, 300);
  Command1 = platform::named(new QPushButton("OK", this), "Command1");
  Command2 = platform::named(new QPushButton("Cancel", this), "Command2");
  Command3 = platform::named(new QPushButton("HELP", this), "Command3");
  platform::placeTwips(Command1, 1500, 5000, 1000, 360);
  platform::placeTwips(Command2, 2600, 5000, 1000, 360);
  platform::placeTwips(Command3, 3700, 5000, 1000, 360);
  setFixedSize(platform::twipsToPixels(4935), platform::twipsToPixels(5520));

  // clicked is sent for user clicks and not for setChecked, so showSetup can set the buttons and
  // boxes without coming back into these handlers.
  connect(Option1, &QRadioButton::clicked, this, [this] { optionClick(Mode::Predict); });
  connect(Option2, &QRadioButton::clicked, this, [this] { optionClick(Mode::Validate); });
  connect(Option3, &QRadioButton::clicked, this, [this] { optionClick(Mode::Evaluate); });
  connect(Check2, &QCheckBox::clicked, this, [this] { treeOptionClick(2); });
  connect(Check3, &QCheckBox::clicked, this, [this] { treeOptionClick(3); });
  connect(Check4, &QCheckBox::clicked, this, [this] { treeOptionClick(4); });
  // valueChanged is also sent when the program moves the bar, so showSetup has to block it.
  connect(VScrollEnsembleMethodModelNum, &QScrollBar::valueChanged, this, [this](int v) { scrollChange(v); });
  connect(Command1, &QPushButton::clicked, this, [this] { run(true); });
  connect(Command2, &QPushButton::clicked, this, [this] { hide(); });
  connect(Command3, &QPushButton::clicked, this, [this] { showHelp("予測"); });
  connect(this, &QDialog::rejected, this, [this] { hide(); });
  // The lambda looks at myQelnode on each call, so a node bound after construction is used, and
  // without a node the flow is null.
  setup_.tableColumns = [this](const std::string& path) {
    return tableColumns(path, myQelnode ? myQelnode->getPrjFlow() : nullptr);
  };
  // Comes last because showSetup writes to the controls created above.
  initEnvSet();
}

void PredictFrm::initEnvSet() {
  setup_.initEnvSet();
  state_.infoPath.clear();
  run_succ = false;
  showSetup();
}

void PredictFrm::showSetup() {
  const auto& s = setup_;
  Label2->setText(q(s.label2));
  Label4->setText(q(s.label4));
  Label5->setText(q(s.label5));
  Option1->setChecked(s.mode == Mode::Predict);
  Option2->setChecked(s.mode == Mode::Validate);
  Option3->setChecked(s.mode == Mode::Evaluate);
  Option3->setVisible(s.evaluateVisible);
  Check1->setChecked(s.check1);
  Check2->setChecked(s.check2);
  Check3->setChecked(s.check3);
  Check4->setChecked(s.check4);
  Frame4->setVisible(s.treeFrame);
  FrameEnsembleMethod->setVisible(s.ensembleFrame);
  FrameEnsembleMethod->setTitle(q(s.ensembleCaption));
  LabelEnsembleMethodModelNum->setText(q("使用モデル数 (最大 " + std::to_string(s.ensembleCount) + ")"));
  {
    // Without the blocker, setRange or setValue could call scrollChange, whose readControls would
    // copy the old text of the two edit boxes over the values in setup_ that are shown only
    // further down.
    const QSignalBlocker block(VScrollEnsembleMethodModelNum);
    // With no ensemble models the range is 1 to 1 and not 1 to 0.
    VScrollEnsembleMethodModelNum->setRange(1, std::max(1, s.ensembleCount));
    VScrollEnsembleMethodModelNum->setValue(s.scrollValue);
  }
  TextEnsembleMethodModelNum->setText(q(s.modelNumText));
  TextEnsembleMethodThreshold->setText(q(s.thresholdText));
  LabelEnsembleMethodThreshold->setVisible(s.thresholdVisible);
  TextEnsembleMethodThreshold->setVisible(s.thresholdVisible);
}

void PredictFrm::readControls() {
  auto& s = setup_;
  // Evaluate is what remains when neither of the first two buttons is checked.
  s.mode = Option1->isChecked() ? Mode::Predict : Option2->isChecked() ? Mode::Validate : Mode::Evaluate;
  s.check1 = Check1->isChecked();
  s.check2 = Check2->isChecked();
  s.check3 = Check3->isChecked();
  s.check4 = Check4->isChecked();
  s.modelNumText = TextEnsembleMethodModelNum->text().toStdString();
  s.thresholdText = TextEnsembleMethodThreshold->text().toStdString();
}

void PredictFrm::optionClick(Mode mode) {
  // Reading first keeps edits not yet in setup_; showSetup would otherwise overwrite the text
  // boxes with old values.
  readControls();
  // Set from the argument, so a direct call works without the button having been clicked.
  setup_.mode = mode;
  showSetup();
}

void PredictFrm::treeOptionClick(int box) {
  QCheckBox* b = box == 2 ? Check2 : box == 3 ? Check3 : Check4;
  readControls();
  // The box's new state goes through setup_, and showSetup then redraws all three boxes, so the
  // boxes show what setup_ made of the click.
  setup_.setTreeOption(box, b->isChecked());
  showSetup();
}

void PredictFrm::scrollChange(int value) {
  readControls();
  setup_.scrollChanged(value);
  // Only the number's text follows the bar; the other controls were just read and need no redraw.
  TextEnsembleMethodModelNum->setText(q(setup_.modelNumText));
}

std::vector<predictdlg::PredictInput> PredictFrm::gatherInputs(qelNode* node) {
  std::vector<predictdlg::PredictInput> inputs;
  if (!node) return inputs;
  const auto& io = *node->myIoMatchInfo;
  // Inputs and their parents are numbered from 1. Inputs without a valid parent are skipped, so
  // the list can be shorter than m_nInput and its index is not the input number.
  for (int i = 1; i <= io.m_nInput; ++i) {
    qelNode* parent = io.getParent(i);
    int outNo = io.getParentOutputNumber(i);
    if (!parent || !parent->isValid()) continue;
    predictdlg::PredictInput in;
    // The input as the matching dialog names it, for the messages.
    if (const int seq = io.getParentSeqNo(i); seq > 0)
      in.label = nodeiotext::parentOutputLabel(seq, *parent, parent->myIoMatchInfo->getMyOutputName(outNo));
    // A module's output is the real parent inside its sub-project.
    if (parent->capType == nodekind::Module && parent->m_module_project) {
      // Parent and output number are replaced together, since the number counts the outputs of the
      // inner node. The label was made before this, so messages still name the module itself. If
      // the sub-project has no valid output node, or that node has no valid input, the module
      // stays the parent.
      if (qelNode* out = parent->m_module_project->getModuleOutputNode(); out && out->isValid()) {
        const auto& oio = *out->myIoMatchInfo;
        if (oio.m_nInput >= 1 && oio.getParent(1)->isValid()) {
          outNo = oio.getParentOutputNumber(1);
          parent = oio.getParent(1);
        }
      }
    }
    // Taken after the module step, because the name, paths and kind below must belong to the real
    // parent.
    const std::string outName = parent->myIoMatchInfo->getMyOutputName(outNo);
    in.parentName = parent->myIoMatchInfo->activeX_objectName;
    in.isModel = parent->isModel(static_cast<int16_t>(outNo));
    if (in.isModel || predictdlg::isModelObjectName(in.parentName)) {
      // A plain pointer into a result the parent keeps; in.held stays empty here, while the data
      // branch fills it to own what it read.
      in.result = parent->getResultData(outNo).get();
    } else {
      // The data is read as the run of any other node reads its parent's
      // result: a data node imported, a saved project's file found.
      in.held = execution::nodeRun::readParentResult(parent, outNo, parent->getPrjFlow(), "kbx", true);
      in.result = in.held.get();
      if (in.result) in.dataPath = in.result->getQdtPathName();
    }
    if (in.isModel) {
      in.infoPath = parent->myNodeInfoPathName(outName);
      in.caption = parent->captionN();
      in.modelPath = parent->myNodeModelPathName(outName);
      std::error_code ec;
      // Falls back to the node's model list file when there is no single model file. kindOf gets
      // the path chosen here.
      if (!std::filesystem::exists(in.modelPath, ec)) in.modelPath = parent->myNodeModelListPathName(outName);
      in.kind = kindOf(parent, outNo, in.modelPath);
    }
    inputs.push_back(in);
  }
  return inputs;
}

bool PredictFrm::loadObject(const std::string& tName, bool parflg) {
  return loadInputs(gatherInputs(myQelnode), tName, parflg);
}

bool PredictFrm::loadObject(NodeIOData*, const std::string&, const std::string& tName, bool parflg) {
  // The data and infofile arguments are not used; the inputs come from myQelnode.
  return loadObject(tName, parflg);
}

bool PredictFrm::loadInputs(const std::vector<predictdlg::PredictInput>& inputs, const std::string& tName,
                            bool parflg) {
  auto& s = setup_;
  // setup_ and state_ each carry the flag and the path, so both are set before anything can fail.
  state_.parflg = s.parflg = parflg;
  state_.infoPath = s.infoPath = tName;
  // loadObject passes a temporary list, so a result owned only by its in.held would be gone after
  // this call while setup_ and state_ still point to it. These shared pointers keep it alive until
  // the next load.
  heldResults_.clear();
  for (const auto& in : inputs)
    if (in.held) heldResults_.push_back(in.held);
  if (std::string m = s.takeInputs(inputs); !m.empty()) {
    nodeservice::prtMessage(m);
    // The second message is added only when there are data inputs to name as surplus; the load
    // fails either way.
    if (const std::string drop = predictdlg::dataInputsToDrop(inputs); !drop.empty()) nodeservice::prtMessage(drop);
    return false;
  }
  for (const auto& m : s.models) {
    if (m.kind.empty()) {
      nodeservice::prtMessage((myQelnode ? myQelnode->captionN() : std::string()) + ": 分類モデルを開けません");
      return false;
    }
  }
  state_.inputData = s.data;
  // readTableInfo fills s.table, so the path is saved before the call and put back after it.
  // state_.table is copied after that and so gets the restored path.
  const std::string dataPath = s.table.qdtPath;
  if (!nodedlg::readTableInfo(s.data, s.table)) {
    nodeservice::prtMessage("予測対象データを取得できませんでした。");
    return false;
  }
  if (!dataPath.empty()) s.table.qdtPath = dataPath;  // the parent's data-sheet file
  state_.table = s.table;
  if (std::string m = s.checkModels(); !m.empty()) {
    nodeservice::prtMessage(m);
    return false;
  }
  // A "pre" file left by the node becomes the parameter file.
  const std::string pre = tName.size() >= 4 ? tName.substr(0, tName.size() - 4) + ".pre" : "";
  // The last four characters of tName give way to .pre: node5.prm looks for node5.pre. The rename
  // has to precede savedFileFits, which looks at tName, and its error is ignored, so a failed
  // rename does not fail the load.
  std::error_code ec;
  if (!pre.empty() && std::filesystem::exists(pre, ec)) std::filesystem::rename(pre, tName, ec);
  // Saved parameters are taken over only if they fit the table just read; otherwise setup_ keeps
  // the values it has.
  if (nodedlg::savedFileFits(tName, s.table)) s.restoreParameters(tName);
  showSetup();
  return true;
}

std::vector<std::string> PredictFrm::outputNames() const {
  // Slot 0 is unused, so nOutput 2 returns elements 1 and 2. The clamp keeps the count within the
  // vector: with 31 slots, 40 becomes 30 and a negative count becomes 0.
  const auto n = static_cast<size_t>(std::clamp<int32_t>(nOutput, 0, static_cast<int32_t>(outputName.size()) - 1));
  return std::vector<std::string>(outputName.begin() + 1, outputName.begin() + 1 + static_cast<std::ptrdiff_t>(n));
}

bool PredictFrm::run(bool) {
  run_succ = false;
  // With parflg set, no model is applied: the dialog closes and both the return value and run_succ
  // are false.
  if (setup_.parflg) {
    hide();
    return false;
  }
  // The edit boxes have no handler of their own, so text typed since the last click reaches setup_
  // here.
  readControls();
  if (const std::string m = setup_.checkEnsembleOptions(); !m.empty()) {
    platform::msgBox(m, platform::vbOKOnly | platform::vbExclamation, "Prediction");
    // The dialog stays open so that the options can be corrected.
    return false;
  }
  state_.started = true;
  predictdlg::PredictRun r(setup_, myQelnode);
  r.messageWindow = [] { return Module1::msgWindowObject(); };
  const bool ok = r.run();
  // The outcome is copied after a failed run as well, so nOutput may count tables made before the
  // failing step; run_succ tells whether the whole run succeeded.
  run_succ = r.runSucc;
  call_ = r.callRecord();
  nOutput = r.nOutput;
  outputName = r.outputName;
  hide();
  return ok;
}
