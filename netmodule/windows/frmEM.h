#pragma once
// The EM dialog ("EM Algorithm") of the network window: the inference and EM
// settings for updating the open network's tables from data with missing
// values, written into the EM settings file the EM run takes.  The twin of
// the CPT-update dialog without the choice of method and the result view.
#include <QDialog>
#include <cstdint>
#include <string>

#include "netmodule/nodes/EmSettings.h"

namespace netnodes {
class EmSettingsTabs;
}

namespace cvmodule {

class frmEM : public QDialog {
  Q_OBJECT
 public:
  explicit frmEM(QWidget* parent = nullptr);
  ~frmEM() override;

  // Prepares the dialog; true when saved settings were restored from the
  // info file (saved epsilon and seed are not taken).
  bool loadFile(const std::string& inputFile, const std::string& outputFile, const std::string& infoFile,
                const std::string& modelFile);
  // Checks the settings and stores them; false after the failing check's
  // message was shown.
  bool Run();
  // The EM settings file from the info-file reader's entries.
  bool makeEMInfoFile(const std::string& path);
  // The settings into the info file the module's reader has open, with the
  // markers of the "Hidden State" list as they are now.
  bool makeInfoFile(int16_t fileNumber, bool writeSection);
  // Shows the dialog modally; g_isUpdateDlgCanceled tells afterwards whether
  // it was confirmed.
  void showModal();

 private:
  void ok();

  netnodes::EmSettings settings_{false};
  netnodes::EmSettingsTabs* tabs_ = nullptr;
  std::string infoFile_;
};

}  // namespace cvmodule
