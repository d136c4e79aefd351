/*
 * Builds a fixed-size dialog around an EmSettingsTabs panel that works on the settings_ member,
 * and moves the values between controls, settings_ and the info file. loadFile fills settings_ and
 * shows it; OK goes through Run, which reads the controls back, checks them and stores them. The
 * global g_isUpdateDlgCanceled carries the outcome: loadFile sets it and a passed check clears it,
 * so Cancel leaves it set.
 */
#include "netmodule/windows/frmEM.h"

#include <QPushButton>

#include "netmodule/nodes/EmSettingsFile.h"
#include "netmodule/nodes/gui/EmSettingsTabs.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/toolbox/NodeGlobals.h"
#include "platform/MsgBox.h"
#include "platform/qt/Modal.h"
#include "platform/qt/Twips.h"

namespace cvmodule {

using netnodes::dialogButton;
using netnodes::EmSettingsTabs;
using platform::placeTwips;

frmEM::frmEM(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmEM"));
  setWindowTitle(QStringLiteral("EM Algorithm"));

  tabs_ = new EmSettingsTabs(settings_, this);
  auto* cmdOK = dialogButton("OK", "cmdOK", this);
  auto* cmdCancel = dialogButton("Cancel", "cmdCancel", this);
  auto* cmdHelp = dialogButton("Help", "cmdHelp", this);
  placeTwips(tabs_, 120, 120, 4800, 2900);
  placeTwips(cmdOK, 1350, 3180, 1100, 375);
  placeTwips(cmdCancel, 2580, 3180, 1100, 375);
  placeTwips(cmdHelp, 3810, 3180, 1100, 375);
  setFixedSize(platform::twipsToPixels(5040), platform::twipsToPixels(3720));

  connect(cmdOK, &QPushButton::clicked, this, [this] { ok(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(cmdHelp, &QPushButton::clicked, this, [] { EmSettingsTabs::openHelp(); });
}

frmEM::~frmEM() = default;

bool frmEM::loadFile(const std::string& inputFile, const std::string& outputFile, const std::string& infoFile,
                     const std::string& modelFile) {
  settings_.setFiles(inputFile, outputFile, modelFile);
  infoFile_ = infoFile;
  // The reset comes before restore, which would otherwise lose its values again, and showControls
  // comes last so that the tabs show the outcome of both.
  settings_.resetControls();
  g_isUpdateDlgCanceled = true;
  const bool restored = settings_.restore(infoFile);
  tabs_->showControls();
  return restored;
}

bool frmEM::Run() {
  tabs_->readControls();
  const std::string message = settings_.check();
  if (!message.empty()) {
    platform::msgBox(message, platform::vbOKOnly, modCVError::kTitle);
    return false;
  }
  settings_.store(false);
  g_isUpdateDlgCanceled = false;
  return true;
}

bool frmEM::makeEMInfoFile(const std::string& path) { return netnodes::makeEMInfoFile(path); }

bool frmEM::makeInfoFile(int16_t fileNumber, bool writeSection) {
  tabs_->readControls();
  // Has to stand between readControls and writeInfo: it turns the list just read into the field
  // that is written.
  settings_.fields.missingValue = settings_.joinedHidden();
  return settings_.writeInfo(fileNumber, writeSection);
}

void frmEM::ok() {
  // After a failed check accept() is not reached, so the dialog stays open with the user's
  // entries.
  if (!Run()) return;
  g_isUpdateDlgCanceled = false;
  accept();
}

void frmEM::showModal() { platform::execModal(*this); }

}  // namespace cvmodule
