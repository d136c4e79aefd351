/*
 * Leads the user through five panels to a data file and a set of learning parameters. The dialog
 * lays out the widgets, while a step object per panel fills and checks them, and the parameter
 * steps share one param_. showModal calls load once, which needs the values from Init or the
 * setters beforehand. Every change of panel passes through moveTo: going forward, handOn first
 * gives the data of the finished step to the next one and may refuse, then showStep swaps the
 * panels and updates the buttons. Going back skips the hand-over.
 */
#include "netmodule/nodes/gui/frmModelCnstWiz.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <exception>
#include <optional>

#include "bnengine/com/ParamLearning.h"
#include "netmodule/gui/modUtilityGui.h"
#include "netmodule/nodes/ModelWizardSteps.h"
#include "netmodule/nodes/gui/ModelCnstWizSteps.h"
#include "netmodule/options/AppHelpFile.h"
#include "netmodule/settings/StringTable.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"
#include "netmodule/windows/clsCVProApp.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Help.h"
#include "platform/qt/Modal.h"
#include "platform/qt/Twips.h"

namespace netnodes {
namespace {

using platform::named;
using platform::placeTwips;

constexpr long kWizardHelpContext = 2000;
constexpr int kWizardWidth = 8000, kWizardHeight = 6000;
constexpr int kPanelLeft = 16, kPanelTop = 8, kPanelWidth = 7335, kPanelHeight = 4695;
constexpr int kAway = -10000;  // where panels not shown stand
// Just below the panels: 8 + 4695 + 150 gives 4853 twips.
constexpr int kButtonTop = kPanelTop + kPanelHeight + 150;
constexpr int kWizardButtonWidth = 1100, kWizardButtonHeight = 375;
// Positions in cmdNavi_; constructor and showStep both rely on them.
constexpr int kBack = 0, kNext = 1, kCancel = 2, kFinish = 3;

QPushButton* wizardButton(const char* text, const char* name, QWidget* parent) {
  auto* b = named(new QPushButton(QString::fromUtf8(text), parent), name);
  b->setAutoDefault(false);  // Enter in a box presses no button
  return b;
}

// A label whose text the form's localisation takes from the string table.
QLabel* label(int id, const char* name, QWidget* parent) {
  auto* l = named(new QLabel(QString::fromStdString(cvmodule::loadResString(id)), parent), name);
  l->setProperty("Tag", QString::number(id));
  return l;
}

}  // namespace

// Creates the widgets of all steps at fixed places but leaves them without content; load hands
// them to the step objects.
frmModelCnstWiz::frmModelCnstWiz(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmModelCnstWiz"));
  setWindowTitle(QString::fromLatin1(wizard::kCaption));

  // Steps are numbered from 1, so entry 0 is a filler that lets the step number serve as the
  // index. The list needs one name for each of wizard::kSteps.
  static const char* const kPanelNames[] = {"", "fraStep1", "fraStep2", "fraStep3", "fraStep4", "fraStep5"};
  for (int n = 1; n <= wizard::kSteps; ++n) {
    fraStep_[n] = named(new QGroupBox(this), kPanelNames[n]);
    fraStep_[n]->setProperty("Tag", QString::number(wizard::stepTitleId(n)));
    placeTwips(fraStep_[n], kPanelLeft, kPanelTop, kPanelWidth, kPanelHeight);
  }

  // Step 1: the data file.
  QWidget* p = fraStep_[1];
  placeTwips(named(new QLabel(QStringLiteral("File Path:"), p), "lblFile"), 300, 600, 6700, 250);
  txtFile_ = named(new QLineEdit(p), "txtFile");
  placeTwips(txtFile_, 300, 900, 5400, 330);
  cmdBrowse_ = wizardButton("Browse", "cmdBrowse", p);
  placeTwips(cmdBrowse_, 5850, 885, 1100, 360);

  // Step 2: the columns.
  p = fraStep_[2];
  placeTwips(label(1118, "llblTotal", p), 300, 350, 1300, 250);
  lblNodes_ = named(new QLabel(p), "lblNodes");
  placeTwips(lblNodes_, 1700, 350, 1000, 250);
  grdNodes_ = named(new platform::FlexGrid(p), "grdNodes");
  placeTwips(grdNodes_, 300, 700, 6735, 3800);

  // Step 3: link constraints and the maximum number of parents.
  p = fraStep_[3];
  placeTwips(label(1119, "lblFrom", p), 300, 300, 2500, 250);
  lstFrom_ = named(new QListWidget(p), "lstFrom");
  placeTwips(lstFrom_, 300, 580, 2500, 3300);
  placeTwips(label(1120, "lblTo", p), 3000, 300, 4000, 250);
  grdTo_ = named(new platform::FlexGrid(p), "grdTo");
  placeTwips(grdTo_, 3000, 580, 4035, 3900);
  placeTwips(label(1121, "lblMaxPrnt", p), 300, 4050, 1300, 300);
  txtMaxPrnt_ = named(new QLineEdit(p), "txtMaxPrnt");
  placeTwips(txtMaxPrnt_, 1700, 4020, 1100, 330);

  // Step 4: the learning criteria.
  p = fraStep_[4];
  placeTwips(label(1122, "lblInfoType", p), 600, 500, 2600, 250);
  cmbInfoType_ = named(new QComboBox(p), "cmbInfoType");
  placeTwips(cmbInfoType_, 3400, 450, 2000, 340);
  placeTwips(label(1123, "lblInfoThrs", p), 600, 1200, 2600, 250);
  txtInfoThresh_ = named(new QLineEdit(p), "txtInfoThresh");
  placeTwips(txtInfoThresh_, 3400, 1150, 2000, 330);
  placeTwips(label(1124, "lblQMType", p), 600, 1900, 2600, 250);
  cmbQMType_ = named(new QComboBox(p), "cmbQMType");
  placeTwips(cmbQMType_, 3400, 1850, 2000, 340);
  placeTwips(label(1125, "lblQMThresh", p), 600, 2600, 2600, 250);
  txtQMThresh_ = named(new QLineEdit(p), "txtQMThresh");
  placeTwips(txtQMThresh_, 3400, 2550, 2000, 330);

  // Step 5: the summary.
  txtConfirm_ = named(new QPlainTextEdit(fraStep_[5]), "txtConfirm");
  placeTwips(txtConfirm_, 200, 350, 6935, 4150);

  cmdHelp_ = wizardButton("Help", "cmdHelp", this);
  placeTwips(cmdHelp_, 200, kButtonTop, kWizardButtonWidth, kWizardButtonHeight);
  cmdNavi_[kBack] = wizardButton("< Back", "cmdBack", this);
  cmdNavi_[kNext] = wizardButton("Next >", "cmdNext", this);
  cmdNavi_[kCancel] = wizardButton("ｷｬﾝｾﾙ", "cmdCancel", this);
  cmdNavi_[kFinish] = wizardButton("Finish", "cmdFinish", this);
  placeTwips(cmdNavi_[kBack], 3500, kButtonTop, kWizardButtonWidth, kWizardButtonHeight);
  placeTwips(cmdNavi_[kNext], 4650, kButtonTop, kWizardButtonWidth, kWizardButtonHeight);
  placeTwips(cmdNavi_[kCancel], 6000, kButtonTop, kWizardButtonWidth, kWizardButtonHeight);
  // Finish starts on the same spot as Cancel but hidden; showStep moves it onto the place of Next
  // before it is shown.
  placeTwips(cmdNavi_[kFinish], 6000, kButtonTop, kWizardButtonWidth, kWizardButtonHeight);
  cmdNavi_[kFinish]->setEnabled(false);
  cmdNavi_[kFinish]->hide();

  connect(cmdHelp_, &QPushButton::clicked, this, [this] { help(); });
  // Going back passes false, so no check can hold the user on a step with unfinished entries.
  connect(cmdNavi_[kBack], &QPushButton::clicked, this, [this] { moveTo(step_ - 1, false); });
  connect(cmdNavi_[kNext], &QPushButton::clicked, this, [this] { moveTo(step_ + 1, true); });
  connect(cmdNavi_[kCancel], &QPushButton::clicked, this, [this] { reject(); });
  connect(cmdNavi_[kFinish], &QPushButton::clicked, this, [this] {
    onOK_ = true;
    accept();  // hidden; the caller reads the members
  });
}

frmModelCnstWiz::~frmModelCnstWiz() = default;

// Only stores the values; load uses them on the first showModal, so a call after that no longer
// reaches the step objects.
void frmModelCnstWiz::Init(const std::string& dataFile, std::shared_ptr<cvapi::CParamLearning> param) {
  dataFile_ = dataFile;
  param_ = std::move(param);
}

// Prepares the wizard for its first display: creates the step objects, parks the panels and opens
// the first useful step.
void frmModelCnstWiz::load() {
  cvmodule::modUtility::localizeForm(this);
  resize(platform::twipsToPixels(kWizardWidth), platform::twipsToPixels(kWizardHeight));
  // Recorded before the new object is assigned, since param_ is no longer null afterwards. Step 4
  // is told whether the parameters were made here or came from the caller.
  madeHere_ = !param_;
  if (madeHere_) param_ = std::make_shared<cvapi::CParamLearning>();
  // 0 means that no panel is on display yet; showStep then has no old panel to put away.
  step_ = 0;
  onOK_ = false;

  step1_ = new clsModelCnstWiz1(this);
  step1_->Init(txtFile_, cmdBrowse_);
  // Step 1 has to know the file before moveTo below, because entering step 2 asks it for its
  // nodes.
  if (!dataFile_.empty()) step1_->setDataFile(dataFile_);
  step2_ = new clsModelCnstWiz2(this);
  step2_->Init(param_, grdNodes_, lblNodes_);
  step3_ = new clsModelCnstWiz3(this);
  step3_->Init(param_, lstFrom_, grdTo_, txtMaxPrnt_);
  step4_ = new clsModelCnstWiz4(this);
  step4_->Init(param_, cmbInfoType_, txtInfoThresh_, cmbQMType_, txtQMThresh_, madeHere_);
  step5_ = new clsModelCnstWiz5(this);
  step5_->Init(param_, txtConfirm_);

  // Every panel was built at the visible place, so all are moved aside and hidden before the first
  // one is shown.
  for (int n = 1; n <= wizard::kSteps; ++n) {
    placeTwips(fraStep_[n], kAway, kPanelTop, kPanelWidth, kPanelHeight);
    fraStep_[n]->hide();
  }
  const bool given = !dataFile_.empty();
  // With a given file the wizard opens at step 2 and is done if that works. Without one it opens
  // at step 1 and returns here whatever the result.
  if (moveTo(given ? 2 : 1, true) || !given) return;
  // The caller's file gave no columns: step 1 opens holding it, so that
  // another file can be chosen.
  dataFile_.clear();
  moveTo(1, true);
}

// Tries to go to step t and tells whether it did. A number outside the steps, a refused check or
// an exception, which is shown, leaves the current panel and step_ as they were.
bool frmModelCnstWiz::moveTo(int t, bool forward) {
  if (t < 1 || t > wizard::kSteps) return false;
  try {
    bool goOn = true;
    if (forward) handOn(t, goOn);
    if (!goOn) return false;
  } catch (...) {
    cvmodule::modCVError::showErrInfo(std::current_exception());
    return false;
  }
  showStep(t);
  return true;
}

// t is the step about to be entered, so each case takes its data from the step before: entering 3
// passes on the columns chosen in step 2. goOn arrives as true and is changed only by the checks
// of steps 3 and 4. Step 1 has nothing before it.
void frmModelCnstWiz::handOn(int t, bool& goOn) {
  switch (t) {
    case 2:
      step2_->setNodes(step1_->Nodes());
      // The user may have picked another file in step 1, so the member follows it; showStep and
      // the caller read it from here.
      dataFile_ = step1_->DataFile();
      break;
    case 3:
      step3_->setNodes(step2_->SelData());
      break;
    case 4:
      goOn = step3_->CheckParameter();
      break;
    case 5:
      goOn = step4_->CheckParameter();
      // The summary is also refreshed when the check has failed, but moveTo then stops before step
      // 5 is shown.
      step5_->UpdateSummary(step2_->SelData());
      break;
    default:
      break;
  }
}

// Swaps the panels and sets the buttons. Going from 2 to 3 disables panel 2, places and shows
// panel 3, then moves panel 2 aside and hides it.
void frmModelCnstWiz::showStep(int t) {
  if (step_ >= 1) fraStep_[step_]->setEnabled(false);
  placeTwips(fraStep_[t], kPanelLeft, kPanelTop, kPanelWidth, kPanelHeight);
  fraStep_[t]->show();
  // Showing the current step again must not hide it, hence the test that the two numbers differ.
  if (step_ >= 1 && t != step_) {
    placeTwips(fraStep_[step_], kAway, kPanelTop, kPanelWidth, kPanelHeight);
    fraStep_[step_]->hide();
  }
  fraStep_[t]->setEnabled(true);

  // The choice of buttons depends on the step and on whether a data file is known, so dataFile_
  // has to be up to date before this point.
  const wizard::Buttons b = wizard::buttonsFor(t, !dataFile_.empty());
  cmdNavi_[kBack]->setEnabled(b.backEnabled);
  cmdNavi_[kNext]->setEnabled(b.nextEnabled);
  cmdNavi_[kNext]->setVisible(b.nextShown);
  cmdNavi_[kFinish]->setEnabled(b.finishEnabled);
  if (b.finishShown) cmdNavi_[kFinish]->move(cmdNavi_[kNext]->pos());
  cmdNavi_[kFinish]->setVisible(b.finishShown);
  setWindowTitle(QString::fromStdString(wizard::captionFor(t)));
  // Set last, because the code above still needs the number of the old panel.
  step_ = t;
}

void frmModelCnstWiz::help() {
  const std::string& file = cvmodule::appHelpFile();
  if (file.empty() || !cvmodule::modUtility::fileExists(file)) return;
  platform::showHelp(file, platform::HelpCommand::Topic, kWizardHelpContext);
}

void frmModelCnstWiz::showModal() {
  if (!loaded_) {
    // Set before load runs, so a later showModal does not create the step objects a second time,
    // even if load threw. The wizard then reopens where it was left.
    loaded_ = true;
    load();
  }
  platform::execModal(*this);
}

void installModelWizard() {
  // Each call runs a wizard of its own on the stack and reads the file and the parameters before
  // it is destroyed. Closing it without Finish gives no value, so the caller can tell a cancel
  // from a choice.
  cvmodule::setModelWizard([](const std::string& dataFile) -> std::optional<cvmodule::ModelWizardChoice> {
    frmModelCnstWiz wizard;
    wizard.setDataFile(dataFile);
    wizard.showModal();
    if (!wizard.OnOK()) return std::nullopt;
    return cvmodule::ModelWizardChoice{wizard.DataFile(), wizard.LearningParam()};
  });
}

}  // namespace netnodes
