/*
 * Builds each Qt dialog on the stack, runs it through execModal and returns its answer as UTF-8.
 */
#include "platform/qt/CommonDialogs.h"

#include <QFileDialog>
#include <QInputDialog>

#include "platform/qt/Modal.h"

namespace platform {

std::string inputBox(const std::string& prompt, const std::string& title, const std::string& defaultText) {
  QInputDialog box;
  box.setWindowTitle(QString::fromStdString(title));
  box.setLabelText(QString::fromStdString(prompt));
  box.setTextValue(QString::fromStdString(defaultText));
  // An accepted but empty box gives the same "" as a cancelled one, so callers cannot tell them
  // apart.
  if (execModal(box) != QDialog::Accepted) return {};
  return box.textValue().toStdString();
}

std::string saveFileName(const std::string& title, const std::string& folder, const std::string& filter,
                         const std::string& selectedFilter) {
  QFileDialog dialog(nullptr, QString::fromStdString(title), QString::fromStdString(folder),
                     QString::fromStdString(filter));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Must be one whole entry of filter, such as "CSV (*.csv)"; left empty, the dialog keeps its
  // first entry.
  if (!selectedFilter.empty()) dialog.selectNameFilter(QString::fromStdString(selectedFilter));
  if (execModal(dialog) != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? std::string() : files.first().toStdString();
}

}  // namespace platform
