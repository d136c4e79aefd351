#include "workspace/gui/CommonFolderDialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/qt/Modal.h"
#include "shell/StartUpState.h"
#include "workspace/CommonFolder.h"
#include "workspace/gui/TrVw.h"

namespace workspace {

namespace {
constexpr const char* kTitle = "共通ディレクトリ再指定";
}

bool askPath(const std::string& title, const std::string& label, std::string& path) {
  QDialog dialog;
  dialog.setObjectName(QStringLiteral("GetPathForm"));
  dialog.setWindowTitle(QString::fromStdString(title));
  auto* edit = new QLineEdit(QString::fromStdString(path));
  edit->setObjectName(QStringLiteral("pathText"));
  auto* browse = new QPushButton(QStringLiteral("..."));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(QString::fromStdString(label)));
  auto* row = new QHBoxLayout;
  row->addWidget(edit);
  row->addWidget(browse);
  layout->addLayout(row);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(browse, &QPushButton::clicked, &dialog, [&] {
    const QString chosen = QFileDialog::getExistingDirectory(&dialog, dialog.windowTitle(), edit->text());
    if (!chosen.isEmpty()) edit->setText(chosen);
  });
  if (platform::execModal(dialog) != QDialog::Accepted) return false;
  path = edit->text().toStdString();
  return true;
}

void respecifyCommonFolder() {
  std::string chosen = Module1::commonFolder;
  if (!askPath(kTitle, "共通ディレクトリ", chosen)) return;
  const std::string folder = commonFolderOfChoice(chosen);
  if (!platform::folderExists(folder)) {
    if (platform::msgBox("ディレクトリが存在しません、新規作成しますか？", platform::vbYesNo, kTitle) !=
        platform::vbYes)
      return;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !platform::folderExists(folder)) {
      platform::msgBox("ディレクトリ作成に失敗しました", platform::vbOKOnly, kTitle);
      return;
    }
  }
  if (!setupCommonFolder(folder)) {
    platform::msgBox("共通ディレクトリの初期設定が失敗しました", platform::vbOKOnly, kTitle);
    return;
  }
  Module1::commonFolder = folder;
  if (TrVw* browser = objectBrowser()) {
    browser->makeTree();
    browser->update();
  }
}

}  // namespace workspace
