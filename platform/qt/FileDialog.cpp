#include "platform/qt/FileDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStringList>
#include <QTreeView>
#include <filesystem>

#include "platform/Paths.h"
#include "platform/qt/Modal.h"
#include "platform/qt/ScreenPlace.h"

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

// The open dialog takes an existing file named in its name field, in full or
// by its name in the folder shown, whatever the filter lets the list show:
// the filter only decides what the list offers.  Such a name also wins over
// a folder the list selected while the path was typed, so a folder is never
// the answer; anything else is left to the dialog's own rules.
class OpenDialog : public QFileDialog {
 public:
  OpenDialog(QWidget* parent, const QString& caption, const QString& folder) : QFileDialog(parent, caption, folder) {}

  // Keeps the accepting button enabled while the name field names an
  // existing file (the dialog disables it for a file its filter hides).
  void watchTypedFile() {
    name_ = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* box = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    open_ = box ? box->button(QDialogButtonBox::Open) : nullptr;
    if (!name_ || !open_) return;
    open_->installEventFilter(this);
    // Connected after the dialog's own handlers, so this one has the last word.
    connect(name_, &QLineEdit::textChanged, this, [this] {
      if (!typedFile().isEmpty()) open_->setEnabled(true);
    });
  }

  // The existing file the name field names, "" when it names none.
  QString typedFile() const {
    if (!name_ || acceptMode() != AcceptOpen) return {};
    const QString text = name_->text();
    if (text.isEmpty()) return {};
    const QFileInfo info(directory().filePath(text));
    return info.isFile() ? info.absoluteFilePath() : QString();
  }

  const QString& typedChoice() const { return typed_; }

  void accept() override {
    typed_ = typedFile();
    if (!typed_.isEmpty()) {
      QDialog::accept();
      return;
    }
    QFileDialog::accept();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == open_ && event->type() == QEvent::EnabledChange && !open_->isEnabled() &&
        !typedFile().isEmpty())
      open_->setEnabled(true);
    return QFileDialog::eventFilter(watched, event);
  }

 private:
  QLineEdit* name_ = nullptr;
  QPushButton* open_ = nullptr;
  QString typed_;
};

}  // namespace

QString qtNameFilters(const std::string& filter) { return nameFilterList(filter).join(QStringLiteral(";;")); }

QString openingFolder(const std::string& folder) {
  if (folder.empty()) return {};
  namespace fs = std::filesystem;
  fs::path path = toSlashPath(folder);
  std::error_code ec;
  // A folder gone since it was remembered: the nearest one still there.
  while (!fs::is_directory(path, ec) && path.has_relative_path()) path = path.parent_path();
  return QString::fromStdString(path.string());
}

void fitFileDialog(QFileDialog& dialog) {
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setViewMode(QFileDialog::Detail);
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  auto* model = dialog.findChild<QFileSystemModel*>();
  if (!view || !model) return;
  QHeaderView* header = view->header();
  header->setStretchLastSection(false);
  auto fit = [&dialog, view, header] {
    for (int c = 0; c < header->count(); ++c)
      if (!header->isSectionHidden(c))
        header->resizeSection(c, std::max(static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(c), header->sectionSizeHint(c)));
    // The window grows by what the columns lack, up to its screen's width.
    const int scrollBar = view->verticalScrollBar()->sizeHint().width();
    const int lacking = header->length() + scrollBar - view->viewport()->width();
    if (lacking <= 0 || !dialog.isVisible()) return;
    const QRect area = usableArea(&dialog);
    const int frame = dialog.frameGeometry().width() - dialog.width();
    const int width = std::min(dialog.width() + lacking, area.width() - frame);
    if (width <= dialog.width()) return;
    dialog.resize(width, dialog.height());
    const QRect placed = fittedFrame(dialog.frameGeometry(), area);
    dialog.move(dialog.pos() + placed.topLeft() - dialog.frameGeometry().topLeft());
  };
  // The entries come in after the dialog shows, from a thread of the model.
  QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog, [fit](const QString&) { fit(); },
                   Qt::QueuedConnection);
  fit();
}

std::string chooseFile(const FileDialogSpec& spec, QWidget* parent) {
  OpenDialog dialog(parent, QString::fromStdString(spec.title), openingFolder(spec.folder));
  dialog.setObjectName(QStringLiteral("CommonDialog1"));
  fitFileDialog(dialog);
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
    dialog.watchTypedFile();
  }
  if (!spec.fileName.empty()) dialog.selectFile(QString::fromStdString(toSlashPath(spec.fileName)));
  if (execModal(dialog) != QDialog::Accepted) return {};
  if (!dialog.typedChoice().isEmpty()) return dialog.typedChoice().toStdString();
  const QStringList chosen = dialog.selectedFiles();
  // with no name typed the dialog answers its folder: nothing chosen
  if (chosen.isEmpty() || QFileInfo(chosen.first()).isDir()) return {};
  return chosen.first().toStdString();
}

}  // namespace platform
