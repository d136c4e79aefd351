/*
 * Asks the user where an export or a batch program is to be written and whether icon results go
 * with it. askExportOutput drives it: it builds the dialog, lets loadObject set it up for the
 * wanted kind of output, runs it modally and reads the widgets afterwards. loadObject also keeps
 * the folder, proposed name and filter for the browse button. The two check boxes are coupled, the
 * second being free only while the first is off.
 */
#include "commonui/frmMyDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cctype>

#include "platform/Encoding.h"
#include "platform/FileNames.h"
#include "platform/qt/FileDialog.h"
#include "platform/qt/Modal.h"
#include "platform/qt/Twips.h"
#include "system/MainWindowHooks.h"
#include "commonui/ShellGui.h"
#include "platform/TextCase.h"

using platform::named;
using platform::placeTwips;

frmMyDialog::frmMyDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmMyDialog"));
  // CustomizeWindowHint with just the title hint gives a title bar without the usual system
  // buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  // Sizes and positions are in twips, 1440 to the inch; at 96 dpi this is 414 by 128 pixels.
  setFixedSize(platform::twipsToPixels(6210), platform::twipsToPixels(1920));
  Label1 = named(new QLabel(this), "Label1");
  QFont bold(QStringLiteral("ＭＳ Ｐゴシック"), 9);
  bold.setBold(true);
  Label1->setFont(bold);
  placeTwips(Label1, 120, 120, 1200, 255);
  filePath = named(new QLineEdit(this), "filePath");
  placeTwips(filePath, 1320, 90, 4200, 315);
  Command1 = named(new QPushButton(QStringLiteral("…"), this), "Command1");
  placeTwips(Command1, 5580, 90, 480, 315);
  chkSaveResult = named(new QCheckBox(QStringLiteral("処理アイコンの結果をプロジェクトに含む"), this), "chkSaveResult");
  chkSaveResult->setChecked(true);
  placeTwips(chkSaveResult, 240, 560, 4200, 300);
  chkStartIconReserved =
      named(new QCheckBox(QStringLiteral("起点になるアイコンの結果は含める"), this), "chkStartIconReserved");
  chkStartIconReserved->setChecked(true);
  // Matches the checked state of chkSaveResult set above; chkSaveResult_Click keeps the pair in
  // step later.
  chkStartIconReserved->setEnabled(false);
  placeTwips(chkStartIconReserved, 480, 900, 4200, 300);
  cmdOK = named(new QPushButton(QStringLiteral("OK"), this), "cmdOK");
  placeTwips(cmdOK, 3720, 1380, 1095, 375);
  Command2 = named(new QPushButton(QStringLiteral("Cancel"), this), "Command2");
  placeTwips(Command2, 4920, 1380, 1095, 375);
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
  // clicked is emitted for user action but not for setChecked, so changes made by code do not run
  // the handler.
  connect(chkSaveResult, &QCheckBox::clicked, this, [this] { chkSaveResult_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { accept(); });
  connect(Command2, &QPushButton::clicked, this, [this] {
    // askExportOutput looks at this flag and not at the dialog's result code, so it must be set
    // here.
    cancelButtonIsPressed = true;
    reject();
  });
}

void frmMyDialog::loadObject(const std::string& dialogType, std::string& fileName, std::string& defaultPath) {
  dialogType_ = dialogType;
  // Drops one trailing separator, since the path is joined with "/" below. Both strings belong to
  // the caller and are changed in place.
  if (!defaultPath.empty() && (defaultPath.back() == '\\' || defaultPath.back() == '/')) defaultPath.pop_back();
  folder_ = defaultPath;
  Label1->setText(QStringLiteral("出力ファイル"));
  chkSaveResult->setVisible(true);
  chkStartIconReserved->setVisible(true);
  // Stays empty for the folder export, and then no extension is added to the name.
  std::string extension;
  bool known = true;
  if (dialogType == "ExportProject") {
    setWindowTitle(QStringLiteral("KobixStudio:プロジェクトエクスポート"));
    extension = ".prj";
    filter_ = "File(*.prj)|*.prj";
  } else if (dialogType == "ExportProjectIcon") {
    setWindowTitle(QStringLiteral("KobixStudio:プロジェクトアイコン定義エクスポート"));
    filter_ = "Folder(*)";
    Label1->setText(QStringLiteral("出力フォルダ"));
    chkSaveResult->setVisible(false);
    chkStartIconReserved->setVisible(false);
  } else if (dialogType == "MakeBatch") {
    setWindowTitle(QStringLiteral("KobixStudio:バッチプログラム作成"));
    extension = ".bch";
    filter_ = "File(*.bch)|*.bch";
  } else {
    // An unknown type leaves the title, path box, filter and proposed name as they were.
    known = false;
  }
  if (known) {
    const bool hasName = !platform::trimBlanks(fileName).empty();
    // The comparison ignores case and the dot. For ".prj", "plan" becomes "plan.prj", "plan.PRJ"
    // stays, and "plan.txt" becomes "plan.txt.prj".
    if (!extension.empty() && hasName && platform::lowerAscii(platform::extensionOf(fileName)) != extension.substr(1))
      fileName += extension;
    filePath->setText(hasName ? QString::fromStdString(defaultPath + "/" + fileName) : QString());
    proposed_ = fileName;
  }
  cancelButtonIsPressed = false;
  if (QWidget* main = shell::mainWindow()) {
    const QRect inner = main->geometry();
    // Puts the top left corner two fifths into the main window: with left 100 and width 1000, x is
    // 500.
    move(inner.left() + inner.width() * 2 / 5, inner.top() + inner.height() * 2 / 5);
  }
}

// A cancelled dialog leaves the path box as it was.
void frmMyDialog::Command1_Click() {
  platform::FileDialogSpec spec;
  spec.save = true;
  // Folder and name are those given to loadObject, not what the user has since typed into the path
  // box.
  spec.folder = folder_;
  spec.fileName = proposed_;
  spec.filter = filter_;
  const std::string chosen = platform::chooseFile(spec, this);
  if (!chosen.empty()) filePath->setText(QString::fromStdString(chosen));
}

void frmMyDialog::chkSaveResult_Click() {
  if (chkSaveResult->isChecked()) {
    // Saving all results takes in those of the start icons, so the second box is ticked and
    // locked. Switching the first off merely unlocks it; the tick stays until the user removes it.
    chkStartIconReserved->setChecked(true);
    chkStartIconReserved->setEnabled(false);
  } else {
    chkStartIconReserved->setEnabled(true);
  }
}

bool askBatchOutput(const std::string& defaultName, const std::string& folder, std::string& path, bool& keepResults,
                    bool& includeStartIcons) {
  return askExportOutput("MakeBatch", defaultName, folder, path, keepResults, includeStartIcons);
}

bool askExportOutput(const std::string& dialogType, const std::string& defaultName, const std::string& folder,
                     std::string& path, bool& keepResults, bool& includeStartIcons) {
  frmMyDialog dialog(shell::mainWindow());
  // Copies, because loadObject may cut the folder and extend the name.
  std::string name = defaultName, where = folder;
  dialog.loadObject(dialogType, name, where);
  platform::execModal(dialog);
  // On cancel the three output arguments keep the caller's values.
  if (dialog.cancelButtonIsPressed) return false;
  path = dialog.filePath->text().toStdString();
  keepResults = dialog.chkSaveResult->isChecked();
  includeStartIcons = dialog.chkStartIconReserved->isChecked();
  return true;
}
