/*
 * Runs a Qt file dialog from the stored settings and writes the outcome back into the same object.
 * Both public calls end in show, which rebuilds the flags, sets up the dialog, runs it modally and
 * then updates canceled_ and filePath_. After a cancel filePath_ keeps its value, so the next
 * dialog starts from it again.
 */
#include "netmodule/core/FileSelectDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include "netmodule/settings/FSOHelper.h"
#include "platform/qt/FileDialog.h"
#include "platform/qt/Modal.h"

namespace cvmodule {

// The mode bits go into the result and not into flags_. With the default options show sets flags_
// to 0x80004, which gives 0x81004 for open and 0x80806 for save.
int32_t FileSelectDialog::dialogFlags(bool save) const {
  return flags_ | (save ? OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST : OFN_FILEMUSTEXIST);
}

bool FileSelectDialog::ShowOpenDialog(QWidget* OwnerForm) { return show(OwnerForm, false); }
bool FileSelectDialog::ShowSaveDialog(QWidget* OwnerForm) { return show(OwnerForm, true); }

void FileSelectDialog::LoadFilterFromFile(const std::string& FilePath) {
  filter_ = FSOHelper::readTextFile(FilePath);
}

bool FileSelectDialog::show(QWidget* owner, bool save) {
  flags_ = OFN_EXPLORER | (readOnly_ ? OFN_READONLY : OFN_HIDEREADONLY);
  if (multiSelect_) flags_ |= OFN_ALLOWMULTISELECT;
  const int32_t effective = dialogFlags(save);

  QFileDialog dialog(owner, QString::fromStdString(title_));
  dialog.setObjectName(QStringLiteral("FileSelectDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  // Qt's option has the opposite sense to the flag, hence the negation.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !(effective & OFN_OVERWRITEPROMPT));
  const QString filters = platform::qtNameFilters(filter_);
  if (!filter_.empty()) {
    const QStringList list = filters.split(QStringLiteral(";;"));
    dialog.setNameFilters(list);
    // The index counts from 1: 3 selects list[2]. Zero or a number past the list leaves Qt's own
    // choice.
    if (filterIndex_ >= 1 && filterIndex_ <= list.size()) dialog.selectNameFilter(list[filterIndex_ - 1]);
  }
  if (!defaultExtension_.empty()) dialog.setDefaultSuffix(QString::fromStdString(defaultExtension_));
  if (save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(multiSelect_ ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
  if (!filePath_.empty()) {
    const QFileInfo initial(QString::fromStdString(filePath_));
    // For "/data/nets/a.txt" the dialog opens in "/data/nets" with "a.txt" selected; a relative
    // path contributes only its file name.
    if (initial.isAbsolute()) dialog.setDirectory(initial.absolutePath());
    dialog.selectFile(initial.fileName());
  }

  QStringList chosen;
  if (platform::execModal(dialog) == QDialog::Accepted) chosen = dialog.selectedFiles();
  // with no name typed the dialog answers its folder: nothing chosen
  if (chosen.size() == 1 && QFileInfo(chosen.first()).isDir()) chosen.clear();
  canceled_ = chosen.isEmpty();
  if (canceled_) return false;
  if (chosen.size() == 1) {
    filePath_ = QDir::toNativeSeparators(chosen.first()).toStdString();
  } else {
    // The first file supplies the folder for all: "/d/a.txt" and "/d/b.txt" become
    // "/d|a.txt|b.txt".
    QString joined = QFileInfo(chosen.first()).absolutePath();
    for (const QString& f : chosen) joined += QLatin1Char('|') + QFileInfo(f).fileName();
    filePath_ = joined.toStdString();
  }
  return true;
}

}  // namespace cvmodule
