#pragma once
// The export-options dialog of project export ("ExportProject"), icon
// definition export ("ExportProjectIcon") and the batch program
// ("MakeBatch"): an output path and two result options.
#include <QDialog>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmMyDialog : public QDialog {
 public:
  explicit frmMyDialog(QWidget* parent = nullptr);

  // Fills the dialog for the type.  A final separator of defaultPath is
  // removed and the type's extension added to fileName, both in the
  // caller's variables too.
  void loadObject(const std::string& dialogType, std::string& fileName, std::string& defaultPath);

  bool cancelButtonIsPressed = false;

  QLabel* Label1 = nullptr;
  QLineEdit* filePath = nullptr;
  QPushButton* Command1 = nullptr;  // "…"
  QCheckBox* chkSaveResult = nullptr;
  QCheckBox* chkStartIconReserved = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* Command2 = nullptr;  // "Cancel"

  void Command1_Click();
  void chkSaveResult_Click();

 private:
  std::string dialogType_;
  std::string folder_, proposed_, filter_;
};

// The export-options dialog of a type: path and the two result options;
// false when cancelled.
bool askExportOutput(const std::string& dialogType, const std::string& defaultName, const std::string& folder,
                     std::string& path, bool& keepResults, bool& includeStartIcons);
// The batch program's output dialog: path, keep results and include the
// start icons' results; false when cancelled.
bool askBatchOutput(const std::string& defaultName, const std::string& folder, std::string& path, bool& keepResults,
                    bool& includeStartIcons);
