/*
 * Moves one set of EM settings between an info file, the tab controls and the caller. loadFile
 * fills the settings and controls, Run reads the controls back, checks and stores them, and
 * makeInfoFile then writes what is stored. The outcome leaves through startType and the shared
 * flag g_isUpdateDlgCanceled: loadFile sets the flag, and only Run, ok and viewResult clear it
 * here. loadFile therefore has to come before each showing.
 */
#include "netmodule/nodes/gui/frmUpdateCPT.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "netmodule/nodes/EmSettingsFile.h"
#include "netmodule/nodes/gui/EmSettingsTabs.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"
#include "netmodule/toolbox/NodeGlobals.h"
#include "netmodule/toolbox/gui/modKBXUtilGui.h"
#include "platform/MsgBox.h"
#include "platform/qt/Modal.h"
#include "platform/qt/Twips.h"

namespace netnodes {

namespace {

using platform::named;
using platform::placeTwips;

// Start types of the node (eStartType).
constexpr int32_t kEdit = 0, kCompleteData = 2, kEm = 4;

}  // namespace

frmUpdateCPT::frmUpdateCPT(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmUpdateCPT"));
  setWindowTitle(QStringLiteral("CPT更新"));

  fraSelect_ = named(new QGroupBox(QStringLiteral("CPT更新方法"), this), "fraSelect");
  opComplete_ = named(new QRadioButton(QStringLiteral("完全データによるCPT更新"), fraSelect_), "opComplete");
  opMissing_ = named(new QRadioButton(QStringLiteral("不完全データによるCPT更新"), fraSelect_), "opMissing");
  tabs_ = new EmSettingsTabs(settings_, this);
  cmdEdit_ = dialogButton("結果閲覧", "cmdEdit", this);
  auto* cmdOK = dialogButton("実行", "cmdOK", this);
  auto* cmdCancel = dialogButton("キャンセル", "cmdCancel", this);
  auto* cmdHelp = dialogButton("ヘルプ", "cmdHelp", this);

  placeTwips(fraSelect_, 120, 120, 4800, 1000);
  placeTwips(opComplete_, 240, 300, 4400, 300);
  placeTwips(opMissing_, 240, 640, 4400, 300);
  placeTwips(tabs_, 120, 1240, 4800, 2900);
  placeTwips(cmdEdit_, 120, 4300, 1100, 375);
  placeTwips(cmdOK, 1350, 4300, 1100, 375);
  placeTwips(cmdCancel, 2580, 4300, 1100, 375);
  placeTwips(cmdHelp, 3810, 4300, 1100, 375);
  setFixedSize(platform::twipsToPixels(5040), platform::twipsToPixels(4840));

  // The two radio buttons share a parent and so exclude each other; checking opMissing_ unchecks
  // opComplete_, and watching one of them is enough. Run later reads the enabled state of the tabs
  // as the sign that the EM settings count.
  connect(opComplete_, &QRadioButton::toggled, this, [this](bool on) { tabs_->setEnabled(!on); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { ok(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(cmdEdit_, &QPushButton::clicked, this, [this] { viewResult(); });
  connect(cmdHelp, &QPushButton::clicked, this, [] { EmSettingsTabs::openHelp(); });
}

frmUpdateCPT::~frmUpdateCPT() = default;

bool frmUpdateCPT::loadFile(const std::string& inputFile, const std::string& outputFile, const std::string& infoFile,
                            const std::string& modelFile, int32_t startType) {
  settings_.setFiles(inputFile, outputFile, modelFile);
  infoFile_ = infoFile;
  startType_ = startType;
  // There is no result to view until the output model exists on disk.
  cmdEdit_->setEnabled(cvmodule::modUtility::fileExists(outputFile));

  settings_.resetControls();
  (startType == kCompleteData ? opComplete_ : opMissing_)->setChecked(true);
  // Set directly because toggled fires only on a change: on a fresh dialog loaded for EM,
  // opComplete_ was never checked and sends no signal.
  tabs_->setEnabled(!opComplete_->isChecked());
  // Counts as cancelled from the start, so that Escape and the window's close box need no handling
  // of their own.
  cvmodule::g_isUpdateDlgCanceled = true;

  // The result is held back until showControls has run, so the tabs are filled even when restore
  // gives false.
  const bool restored = settings_.restore(infoFile);
  tabs_->showControls();
  return restored;
}

// The controls are read first because the check works on settings_, not on the widgets. A failed
// check returns before startType_, the stored settings or the cancel flag change, and ok then
// leaves the dialog open.
bool frmUpdateCPT::Run() {
  tabs_->readControls();
  // Complete data needs none of the EM settings: no checks then.
  if (tabs_->isEnabled()) {
    const std::string message = settings_.check();
    if (!message.empty()) {
      platform::msgBox(message, platform::vbOKOnly, cvmodule::modCVError::kTitle);
      return false;
    }
  }
  // The start type given to loadFile does not survive: a dialog loaded with 0 selects opMissing_
  // and comes out of Run as 4.
  startType_ = opComplete_->isChecked() ? kCompleteData : kEm;
  settings_.store(true);
  cvmodule::g_isUpdateDlgCanceled = false;
  return true;
}

// The namespace qualifier is needed; without it the name would find this member and call itself
// without end.
bool frmUpdateCPT::makeEMInfoFile(const std::string& path) { return netnodes::makeEMInfoFile(path); }

bool frmUpdateCPT::makeInfoFile(int16_t fileNumber, bool writeSection) {
  return settings_.writeInfo(fileNumber, writeSection);
}

void frmUpdateCPT::ok() {
  if (!Run()) return;
  cvmodule::g_isUpdateDlgCanceled = false;
  accept();
}

// Bypasses Run, so edits made in the tabs are neither checked nor stored. The caller tells this
// case from an update by the start type 0.
void frmUpdateCPT::viewResult() {
  cvmodule::g_isUpdateDlgCanceled = false;
  startType_ = kEdit;
  accept();  // hidden; the caller opens the updated model
}

void frmUpdateCPT::showModal() {
  cvmodule::modKBXUtil::setTopMostWindow(this, true);
  platform::execModal(*this);
}

// Each call of the factory builds a new dialog without a Qt parent, so the returned unique_ptr is
// its sole owner.
void installUpdateCptDialog() {
  setUpdateCptDialogFactory([] { return std::unique_ptr<UpdateCptDialog>(new frmUpdateCPT); });
}

}  // namespace netnodes
