/*
 * Collects a separator string and hands it, with the paths kept in files_, to the dataMaintenance
 * functions that do the file work. One of the two load methods has to fill files_ before OK is
 * pressed, because the parameter, answer and attribute files are all reached through it. OK
 * prepares the run, starts the program through the progress window and finishes the run; Cancel
 * writes a cancel result instead.
 */
#include "execution/gui/MaintenanceFrm.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "execution/gui/ExecutionGui.h"
#include "framework/gui/PrgrssForm.h"
#include "system/RunResult.h"

MaintenanceFrm::MaintenanceFrm(QWidget* parent) : QDialog(parent) {
  setObjectName("MaintenanceFrm");
  setWindowTitle(QStringLiteral("整合性確認"));
  Label1 = new QLabel(QStringLiteral("区切り文字列"), this);
  Label1->setObjectName("Label1");
  Text1 = new QLineEdit(this);
  Text1->setObjectName("Text1");
  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName("OKButton");
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  CancelButton->setObjectName("CancelButton");
  auto* layout = new QGridLayout(this);
  layout->addWidget(Label1, 0, 0);
  layout->addWidget(Text1, 0, 1, 1, 2);
  layout->addWidget(OKButton, 1, 1);
  layout->addWidget(CancelButton, 1, 2);
  connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
  connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
}

bool MaintenanceFrm::loadFile(const std::string& dataFile, const std::string& resultFile) {
  return dataMaintenance::bindDataFile(files_, dataFile, resultFile);
}

bool MaintenanceFrm::loadSObject(const std::string& sName, const std::string& resultFile,
                                 const std::string& referencePath) {
  return dataMaintenance::bindSObject(files_, sName, resultFile, referencePath);
}

void MaintenanceFrm::writeParameterFile() { dataMaintenance::writeParameterFile(files_, Text1->text().toStdString()); }

std::string MaintenanceFrm::getKeyColumnList() const {
  return dataMaintenance::keyColumnList(dataMaintenance::attributeFile(files_.dataFile));
}

void MaintenanceFrm::OKButton_Click() {
  // Runs before the paths are copied out of files_ below, so that whatever it settles there
  // reaches the program.
  dataMaintenance::prepareRun(files_, Text1->text().toStdString());
  PrgrssForm& progress = execution::runProgressWindow();
  progress.setWindowTitle(QStringLiteral("Data Maintenance"));
  std::string program = dataMaintenance::programPath();
  // Copies are passed on, so files_ keeps its own paths for finishRun whatever runExe2 does with
  // its arguments.
  std::string parameters = files_.parameterFile;
  std::string answer = files_.answerFile;
  progress.runExe2(program, parameters, answer);
  dataMaintenance::finishRun(files_);
  hide();
  accept();
}

void MaintenanceFrm::CancelButton_Click() {
  // The window title goes into the cancel result, so changing the caption set in the constructor
  // also changes what is written here.
  Module2::writeCancelResult(windowTitle().toStdString(), "");
  hide();
  reject();
}
