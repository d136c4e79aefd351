#pragma once
// The CPT-update dialog ("CPT更新") of the CPT-update node: update the tables
// from complete data or, by EM, from data with missing values, with the
// inference and EM settings, restored from the node's info file and written
// back into it.  "結果閲覧" asks for the updated model in the editor instead.
#include <QDialog>
#include <string>

#include "netmodule/nodes/EmSettings.h"
#include "netmodule/nodes/UpdateCptDialog.h"

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace netnodes {

class EmSettingsTabs;

class frmUpdateCPT : public QDialog, public UpdateCptDialog {
  Q_OBJECT
 public:
  explicit frmUpdateCPT(QWidget* parent = nullptr);
  ~frmUpdateCPT() override;

  int32_t startType() const override { return startType_; }
  bool loadFile(const std::string& inputFile, const std::string& outputFile, const std::string& infoFile,
                const std::string& modelFile, int32_t startType) override;
  // Checks the settings (not for complete data) and stores them; false
  // after the failing check's message was shown.
  bool Run();
  // The EM settings file from the info-file reader's entries.
  bool makeEMInfoFile(const std::string& path);
  bool makeInfoFile(int16_t fileNumber, bool writeSection) override;
  void showModal() override;

 private:
  void ok();
  void viewResult();

  EmSettings settings_{true};
  QGroupBox* fraSelect_ = nullptr;
  QRadioButton* opComplete_ = nullptr;
  QRadioButton* opMissing_ = nullptr;
  EmSettingsTabs* tabs_ = nullptr;
  QPushButton* cmdEdit_ = nullptr;
  std::string infoFile_;
  int32_t startType_ = 0;
};

// Makes this dialog the one the CPT-update node opens.
void installUpdateCptDialog();

}  // namespace netnodes
