/*
 * Connects an automation object, driven by name, to a Qt window that asks for one folder. The
 * setter methods only store strings and numbers in one environment record, so they have to run
 * before ShowDialog, which reads that record to propose a folder, write the report and log it. The
 * window knows nothing of reports: it hands back a trimmed path, and its modal result decides
 * whether anything is written. The factory and the registration at the end let callers create the
 * object by its ProgID.
 */
#include "outside/kbxreport/gui/frmReportingOption.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "outside/kbxreport/ReportHtml.h"
#include "platform/MsgBox.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Dispatch.h"
#include "platform/qt/Modal.h"

namespace fs = std::filesystem;

namespace kbxreport {

ReportingOptionWindow::ReportingOptionWindow(const std::string& folder, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmReportingOption"));
  setWindowTitle(QStringLiteral("レポーティング"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("レポートの出力先フォルダ"), this));
  auto* row = new QHBoxLayout;
  // Widgets get the dialog as parent, so Qt deletes them with it and folder_ is never freed by
  // hand.
  folder_ = new QLineEdit(QString::fromStdString(folder), this);
  folder_->setObjectName(QStringLiteral("txtFolder"));
  folder_->setMinimumWidth(360);
  auto* browse = new QPushButton(QStringLiteral("参照..."), this);
  browse->setObjectName(QStringLiteral("cmdBrowse"));
  row->addWidget(folder_);
  row->addWidget(browse);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("cmdOK"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
  cancel->setObjectName(QStringLiteral("cmdCancel"));
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(browse, &QPushButton::clicked, this, [this] { this->browse(); });
  connect(ok, &QPushButton::clicked, this, [this] { this->ok(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Trims on each read, so a path of blanks counts as empty both in ok() and in showDialog().
std::string ReportingOptionWindow::folder() const { return folder_->text().trimmed().toStdString(); }

void ReportingOptionWindow::browse() {
  QFileDialog dialog(this, QStringLiteral("レポートの出力先フォルダ"), folder_->text());
  dialog.setObjectName(QStringLiteral("CommonDialog1"));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  // Cancelling the chooser leaves the typed path as it was.
  if (platform::execModal(dialog) != QDialog::Accepted) return;
  const QStringList chosen = dialog.selectedFiles();
  if (!chosen.isEmpty()) folder_->setText(chosen.first());
}

// Refusing an empty path returns without accept(), so the dialog stays open for another try.
void ReportingOptionWindow::ok() {
  if (folder().empty()) {
    platform::msgBox("レポートの出力先フォルダを指定して下さい。", platform::vbOKOnly);
    return;
  }
  accept();
}

namespace {

using automation::Args;
using automation::Variant;

class frmReportingOption : public automation::Dispatch {
 public:
  frmReportingOption() {
    method("SetRootPath", [this](Args& a) {
      env_.projectFolder = a[0].toString();
      env_.workFolder = a[1].toString();
      return Variant();
    });
    method("SetHTMLCommonFilesPath", [this](Args& a) {
      env_.htmlCommonFiles = a[0].toString();
      return Variant();
    });
    // (system root, command folder, icon folder, temp folder, work memory)
    method("SetEnvList", [this](Args& a) {
      // The first three arguments are accepted but not kept; an empty fifth one becomes 0 instead
      // of being converted.
      env_.tempFolder = a[3].toString();
      env_.workMemory = a[4].isEmpty() ? 0 : a[4].toLong();
      return Variant();
    });
    method("SetLogFileName", [this](Args& a) {
      logFile_ = a[0].toString();
      return Variant();
    });
    method("ShowDialog", [this](Args&) {
      showDialog();
      return Variant();
    });
  }

 private:
  // Beside the project folder: "<project base name>_report".
  std::string defaultFolder() const {
    // stem() drops what follows the last dot: /work/sales.prj gives /work/sales_report. Without a
    // project folder the field starts empty and the user has to fill it.
    if (env_.projectFolder.empty()) return "";
    const fs::path project(env_.projectFolder);
    return (project.parent_path() / (project.stem().string() + "_report")).string();
  }

  void showDialog() {
    // Without a work folder there are no option files to report on or remove, so no window opens.
    if (env_.workFolder.empty()) return;
    ReportingOptionWindow window(defaultFolder());
    const bool accepted = platform::execModal(window) == QDialog::Accepted && !window.folder().empty();
    if (accepted) {
      std::vector<std::string> written;
      // The list of written files is filled by the writer and goes to the log only after a
      // successful write and when a log name was set.
      if (writeHtmlReport(env_, window.folder(), written)) {
        if (!logFile_.empty()) writeReportLog(logFile_, window.folder(), written);
      } else {
        platform::msgBox("レポートを書き込めません。\r\n" + window.folder(), platform::vbOKOnly);
      }
    }
    // Reached after OK, cancel and a failed write alike, so the next run starts without this run's
    // options.
    removeOptionFiles(env_.workFolder);
  }

  ReportEnvironment env_;
  std::string logFile_;
};

}  // namespace

automation::ObjectPtr newFrmReportingOption() { return std::make_shared<frmReportingOption>(); }

void registerFrmReportingOption() { automation::registerClass(kOptionDialogProgId, newFrmReportingOption); }

}  // namespace kbxreport
