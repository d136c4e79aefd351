/*
 * Builds a two-tab dialog and leaves the algorithm and hidden-node settings to an embedded
 * clsInferenceOptions page. The constructor creates and wires the widgets but reads nothing; file
 * names given beforehand wait in members until load binds the page and fills the controls, once
 * per dialog. OK accepts only when the page's input is valid and an evidence file is named, and
 * onOK_ records that outcome for the caller. The results come from the page and its bound
 * controls, so they should be read after load or showModal.
 */
#include "netmodule/options/frmInferenceDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>

#include "netmodule/gui/DialogButtons.h"
#include "netmodule/gui/modUtilityGui.h"
#include "netmodule/options/NamedControl.h"
#include "netmodule/options/AppHelpFile.h"
#include "netmodule/options/CommonDialog.h"
#include "netmodule/options/clsInferenceOptions.h"
#include "netmodule/settings/StringTable.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "platform/qt/Help.h"
#include "platform/qt/Modal.h"

namespace cvmodule {
namespace {

constexpr long kHelpContext = 5000;

}  // namespace

frmInferenceDlg::frmInferenceDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmInferenceDlg"));
  setWindowTitle(QStringLiteral("Inference Property"));
  cdg_ = new CommonDialog(this);

  auto* tabs = named(new QTabWidget(this), "tabInference");
  // Widgets created without a parent here are taken over by the tab widget or by the widget whose
  // layout they join, so Qt deletes them together with the dialog.
  auto* inference = new QWidget;
  auto* cmbAlgo = named(new QComboBox, "cmbAlgo");
  auto* fmAlgoParam = named(new QGroupBox(QStringLiteral("Algorithm Parameter")), "fmAlgoParam");
  auto* cmbType = named(new QComboBox, "cmbType");
  auto* txtValue = named(new QLineEdit, "txtValue");
  auto* paramGrid = new QGridLayout(fmAlgoParam);
  paramGrid->addWidget(new QLabel(QStringLiteral("Type")), 0, 0);
  paramGrid->addWidget(cmbType, 0, 1);
  paramGrid->addWidget(new QLabel(QStringLiteral("Value")), 1, 0);
  paramGrid->addWidget(txtValue, 1, 1);
  auto* inferenceBox = new QVBoxLayout(inference);
  auto* algoRow = new QHBoxLayout;
  algoRow->addWidget(new QLabel(QStringLiteral("Algorithm")));
  algoRow->addWidget(cmbAlgo, 1);
  inferenceBox->addLayout(algoRow);
  inferenceBox->addWidget(fmAlgoParam);
  inferenceBox->addStretch();
  tabs->addTab(inference, QStringLiteral("Inference"));

  auto* evidence = new QWidget;
  txtFile_ = named(new QLineEdit, "txtFile");
  cmdFile_ = named(new QPushButton(QStringLiteral("...")), "cmdFile");
  auto* txtExpr = named(new QLineEdit, "txtExpr");
  auto* lstHidden = named(new QListWidget, "lstHidden");
  auto* cmdAddExpr = named(new QPushButton(QStringLiteral("Add")), "cmdAddExpr");
  auto* cmdDelExpr = named(new QPushButton(QStringLiteral("Delete")), "cmdDelExpr");
  auto* evidenceBox = new QVBoxLayout(evidence);
  evidenceBox->addWidget(new QLabel(QStringLiteral("Evidence File")));
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(txtFile_, 1);
  fileRow->addWidget(cmdFile_);
  evidenceBox->addLayout(fileRow);
  auto* hidden = new QGroupBox(QStringLiteral("Hidden State"));
  auto* hiddenGrid = new QGridLayout(hidden);
  hiddenGrid->addWidget(lstHidden, 0, 0, 1, 2);
  hiddenGrid->addWidget(txtExpr, 1, 0, 1, 2);
  hiddenGrid->addWidget(cmdAddExpr, 2, 0);
  hiddenGrid->addWidget(cmdDelExpr, 2, 1);
  evidenceBox->addWidget(hidden);
  tabs->addTab(evidence, QStringLiteral("Evidence"));

  const cvmodule::DialogButtons row = cvmodule::makeOkCancelRow();
  QPushButton* okButton = row.ok;
  QPushButton* cancelButton = row.cancel;
  auto* helpButton = named(new QPushButton(QStringLiteral("Help")), "cmdHelp");
  QHBoxLayout* buttons = row.row;
  buttons->addWidget(helpButton);
  auto* main = new QVBoxLayout(this);
  main->addWidget(tabs);
  main->addLayout(buttons);

  page_ = new clsInferenceOptions(this);
  page_->setObjectName(QStringLiteral("clsInferenceOptions"));
  // The page is bound now; it reads the files when the dialog loads.
  connect(okButton, &QPushButton::clicked, this, [this] { ok(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { reject(); });
  connect(helpButton, &QPushButton::clicked, this, [this] { help(); });
  connect(cmdFile_, &QPushButton::clicked, this, [this] { browse(); });
  // The order must follow the members of Controls, since this is aggregate initialisation. The
  // pointers are only kept here; load hands them to the page's Init, after the caller has had the
  // chance to name the files.
  controls_ = {cmbAlgo, fmAlgoParam, cmbType, txtValue, txtExpr, lstHidden, cmdAddExpr, cmdDelExpr};
}

void frmInferenceDlg::load() {
  // Showing the dialog a second time therefore keeps what the user left in the controls instead of
  // reading the files again.
  if (loaded_) return;
  loaded_ = true;
  const Controls& c = controls_;
  // Has to come before either LoadParam call, because those fill the controls bound here. It also
  // gives the controls the stored settings, which an info file then replaces.
  page_->Init(c.cmbAlgo, c.fmAlgoParam, c.cmbType, c.txtValue, c.txtExpr, c.lstHidden, c.cmdAddExpr, c.cmdDelExpr);
  if (!infoFile_.empty()) {
    // The version check picks the reader: a file that passes it is read as a node info file, and
    // one that does not is read as an ini file.
    if (modKBXUtil::checkInfoFileVersion("inference", infoFile_)) page_->LoadParam(infoFile_);
    else page_->LoadParam_INI(infoFile_);
  }
  if (!evidenceFile_.empty()) {
    txtFile_->setText(QString::fromStdString(evidenceFile_));
    // An evidence file set in advance is fixed by the caller, so the button for browsing to
    // another one is turned off.
    cmdFile_->setEnabled(false);
  }
  // Starts as not confirmed; only ok sets it, so cancelling the dialog leaves it false.
  onOK_ = false;
}

int frmInferenceDlg::showModal() {
  load();
  return platform::execModal(*this);
}

int32_t frmInferenceDlg::AlgoType() const { return page_->AlgoType(); }
automation::Variant frmInferenceDlg::AlgoParam() const { return page_->AlgoParam(); }
std::vector<std::string> frmInferenceDlg::HiddenExpr() const { return page_->HiddenExpr(); }
void frmInferenceDlg::WriteParam(int16_t fileNo) const { page_->WriteParam(fileNo); }

std::string frmInferenceDlg::EvidenceFile() const {
  // Once loaded, the text box is the truth, because the user may have typed a name that never
  // reached evidenceFile_. Before that the box is still empty and the member has to answer.
  return loaded_ ? txtFile_->text().toStdString() : evidenceFile_;
}

void frmInferenceDlg::setEvidenceFile(const std::string& path) {
  evidenceFile_ = path;
  // Before loading, the member alone is enough, since load copies it into the box.
  if (loaded_) txtFile_->setText(QString::fromStdString(path));
}

void frmInferenceDlg::Init(const std::string& evidenceFile, const std::string& infoFile) {
  evidenceFile_ = evidenceFile;
  infoFile_ = infoFile;
}

void frmInferenceDlg::browse() {
  std::string file = txtFile_->text().toStdString();
  // A cancelled file dialog leaves both the box and the member as they were.
  if (!modUtility::showFileDialog(this, cdg_->DialogTitle(), false, "csv", loadResString(1085), file)) return;
  setEvidenceFile(file);
}

void frmInferenceDlg::ok() {
  // A failed check jumps to the handler, which shows the error and leaves the dialog open with the
  // user's input, since accept is not reached.
  try {
    // The page has already stored its own message, so this error has no text and serves to reach
    // the handler.
    if (!page_->IsInputValid()) modCVError::raiseAppError(2, "", "");
    if (txtFile_->text().isEmpty()) modCVError::raiseAppError(2, loadResString(121), "");
    onOK_ = true;
    accept();
  } catch (...) {
    modCVError::showErrInfo(std::current_exception());
  }
}

void frmInferenceDlg::help() {
  // Without a help file name, or when the file is not there, the button quietly does nothing.
  if (appHelpFile().empty() || !modUtility::fileExists(appHelpFile())) return;
  platform::showHelp(appHelpFile(), platform::HelpCommand::Topic, kHelpContext);
}

}  // namespace cvmodule
