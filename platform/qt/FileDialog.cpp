#include "platform/qt/FileDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include "platform/qt/Modal.h"

namespace platform {

namespace {

QStringList nameFilterList(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList out;
  for (int i = 0; i < parts.size(); i += 2) {
    QString description = parts[i];
    // Qt reads the patterns from the parentheses at the end: put the pattern
    // part there, whatever the description shows.
    description.remove(QRegularExpression(QStringLiteral("\\s*\\([^()]*\\)\\s*$")));
    QString patterns = i + 1 < parts.size() ? parts[i + 1] : QStringLiteral("*");
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    if (patterns.trimmed().isEmpty()) patterns = QStringLiteral("*");
    out << description.trimmed() + QStringLiteral(" (") + patterns.trimmed() + QLatin1Char(')');
  }
  return out;
}

}  // namespace

QString qtNameFilters(const std::string& filter) { return nameFilterList(filter).join(QStringLiteral(";;")); }

std::string chooseFile(const FileDialogSpec& spec, QWidget* parent) {
  QFileDialog dialog(parent, QString::fromStdString(spec.title), QString::fromStdString(spec.folder));
  dialog.setObjectName(QStringLiteral("CommonDialog1"));
  const QStringList filters = nameFilterList(spec.filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    const int index = spec.filterIndex - 1;
    if (index >= 0 && index < filters.size()) dialog.selectNameFilter(filters[index]);
  }
  if (spec.save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  if (!spec.fileName.empty()) dialog.selectFile(QString::fromStdString(spec.fileName));
  if (execModal(dialog) != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  // with no name typed the dialog answers its folder: nothing chosen
  if (chosen.isEmpty() || QFileInfo(chosen.first()).isDir()) return {};
  return chosen.first().toStdString();
}

}  // namespace platform
