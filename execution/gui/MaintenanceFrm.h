#pragma once
// The consistency check dialog ("整合性確認"): asks for the separator string
// and runs "qelDataMaintenance.exe" of the command folder on the data file
// it was bound to, through the progress window.
#include <QDialog>
#include <string>

#include "execution/DataMaintenance.h"

class QLabel;
class QLineEdit;
class QPushButton;

class MaintenanceFrm : public QDialog {
 public:
  explicit MaintenanceFrm(QWidget* parent = nullptr);

  // Binds the dialog to a data file (see dataMaintenance::bindDataFile).
  bool loadFile(const std::string& dataFile, const std::string& resultFile);
  // Binds the dialog to an S-PLUS object written out as a temporary data
  // file, or to the reference file when one is given.
  bool loadSObject(const std::string& sName, const std::string& resultFile, const std::string& referencePath);
  void writeParameterFile();
  std::string getKeyColumnList() const;

  const dataMaintenance::Files& files() const { return files_; }

  QLineEdit* Text1 = nullptr;
  QLabel* Label1 = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* CancelButton = nullptr;

 private:
  void OKButton_Click();
  void CancelButton_Click();
  dataMaintenance::Files files_;
};
