/*
 * Helps forms with number entry, file choice, fonts and texts from the string table. Localising
 * goes through numbered, which answers only for a text naming an existing string, so ordinary
 * captions pass unchanged. The two font functions share one format of four comma-separated fields,
 * so what one writes the other reads.
 */
#include "netmodule/gui/modUtilityGui.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStringList>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <optional>

#include "netmodule/settings/StringTable.h"
#include "netmodule/settings/modUtility.h"
#include "platform/Encoding.h"
#include "platform/qt/FileDialog.h"

namespace cvmodule::modUtility {
namespace {

// Codes 32 to 44 run from blank to comma, and letters lie above "9". Digits, the dot and control
// codes below 32 pass; a minus passes only at position 0.
bool refused(QChar c, int position) {
  const ushort u = c.unicode();
  if (u == '-') return position != 0;
  return (u >= 32 && u <= 44) || u == '/' || u > '9';
}

// The string numbered by a text, when the text is a number naming one.
std::optional<QString> numbered(const QString& text) {
  bool ok = false;
  const int id = text.trimmed().toInt(&ok);
  // Numbers outside the signed 16-bit range are turned away before any lookup, and text such as
  // "101a" fails the conversion.
  if (!ok || id < -32768 || id > 32767 || !hasResString(id)) return std::nullopt;
  return QString::fromStdString(loadResString(id));
}

std::optional<QString> byTag(const QObject* o) {
  const QVariant tag = o->property("Tag");
  return tag.isValid() ? numbered(tag.toString()) : std::nullopt;
}

void localizeActions(const QList<QAction*>& actions) {
  for (QAction* a : actions) {
    if (auto s = numbered(a->text())) a->setText(*s);
    // An action without a tool tip of its own reports its text, so the text is replaced first and
    // the tool tip then follows it.
    if (auto s = numbered(a->toolTip())) a->setToolTip(*s);
    if (a->menu()) localizeActions(a->menu()->actions());
  }
}

}  // namespace

bool checkIntTextBox(QLineEdit* box) {
  QString text = box->text();
  for (int i = 0; i < text.size(); ++i) {
    if (!refused(text[i], i)) continue;
    const bool minus = text[i] == QLatin1Char('-');
    text.remove(i, 1);
    // Setting the text emits textChanged, so a box that calls this from that signal is cleaned by
    // nested calls: "1a2b" becomes "12b", then "12".
    box->setText(text);
    QApplication::beep();
    box->setCursorPosition(static_cast<int>(text.size()));
    if (minus) box->setFocus();
    return true;
  }
  return false;
}

bool showFileDialog(QWidget* parent, const std::string& title, bool save,
                    const std::string& defaultExtension, const std::string& filter,
                    std::string& file) {
  platform::FileDialogSpec spec;
  spec.title = title;
  spec.save = save;
  spec.filter = filter;
  // An existing file is split into folder and name; otherwise the whole text is offered as the
  // name.
  if (fileExists(file)) {
    spec.folder = getFolderPart(file);
    spec.fileName = getFileNamePart(file);
  } else {
    spec.fileName = file;
  }
  std::string chosen = platform::trimBlanks(platform::chooseFile(spec, parent));
  if (chosen.empty()) return false;
  // Only the name part is searched for a dot, so one in a folder name does not count. With "txt"
  // as the extension, "net1" becomes "net1.txt" and "v1.2" stays.
  if (save && !defaultExtension.empty() && getFileNamePart(chosen).find('.') == std::string::npos)
    chosen += "." + defaultExtension;
  file = chosen;
  return true;
}

int getFreeCtlIndex(const std::vector<QWidget*>& controls) {
  // Two loaded controls followed by a null give 2; an empty array gives 1.
  size_t i = 0;
  while (i < controls.size() && controls[i]) ++i;
  return i == 0 ? 1 : static_cast<int>(i);
}

QFont makeFont(const std::string& spec) {
  const QStringList parts = QString::fromStdString(spec).split(QLatin1Char(','));
  QFont font;
  // Each field is optional, and a missing one keeps the default font's value.
  // "True,False,Sans,9.5" gives bold, upright, Sans, 9.5 points; a size that is not a positive
  // number is ignored.
  if (parts.size() > 0) font.setBold(parts[0].trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0);
  if (parts.size() > 1) font.setItalic(parts[1].trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0);
  if (parts.size() > 2) font.setFamily(parts[2]);
  if (parts.size() > 3) {
    bool ok = false;
    const double size = parts[3].trimmed().toDouble(&ok);
    if (ok && size > 0) font.setPointSizeF(size);
  }
  return font;
}

// A font sized in pixels has a point size of -1, which makeFont skips when it reads the text back.
std::string fontToSpec(const QFont& font) {
  const auto flag = [](bool b) { return QStringLiteral("%1").arg(b ? "True" : "False"); };
  return (flag(font.bold()) + QLatin1Char(',') + flag(font.italic()) + QLatin1Char(',') +
          font.family() + QLatin1Char(',') + QString::number(font.pointSizeF()))
      .toStdString();
}

void localizeForm(QWidget* form) {
  if (auto s = byTag(form)) form->setWindowTitle(*s);
  // The search covers all descendants, not just direct children. Every class tested here derives
  // from QWidget except in name order, so the plain QWidget test must stay last: an object takes
  // only the first branch that fits.
  for (QObject* o : form->findChildren<QObject*>()) {
    if (auto* label = qobject_cast<QLabel*>(o)) {
      if (auto s = byTag(label)) label->setText(*s);
    } else if (auto* menu = qobject_cast<QMenu*>(o)) {
      if (auto s = numbered(menu->title())) menu->setTitle(*s);
      localizeActions(menu->actions());
    } else if (auto* tabs = qobject_cast<QTabWidget*>(o)) {
      for (int i = 0; i < tabs->count(); ++i) {
        if (auto s = numbered(tabs->tabText(i))) tabs->setTabText(i, *s);
        if (auto s = numbered(tabs->tabToolTip(i))) tabs->setTabToolTip(i, *s);
      }
    } else if (auto* bar = qobject_cast<QToolBar*>(o)) {
      for (QAction* a : bar->actions())
        if (auto s = numbered(a->toolTip())) a->setToolTip(*s);
    } else if (auto* tree = qobject_cast<QTreeWidget*>(o)) {
      // The number is kept in the column's user data and not in its text, so it survives the
      // replacement and the header can be filled again.
      QTreeWidgetItem* header = tree->headerItem();
      for (int c = 0; header && c < header->columnCount(); ++c)
        if (auto s = numbered(header->data(c, Qt::UserRole).toString())) header->setText(c, *s);
    } else if (auto* w = qobject_cast<QWidget*>(o)) {
      if (auto s = byTag(w)) {
        if (auto* button = qobject_cast<QAbstractButton*>(w)) button->setText(*s);
        else if (auto* group = qobject_cast<QGroupBox*>(w)) group->setTitle(*s);
      }
      if (auto s = numbered(w->toolTip())) w->setToolTip(*s);
    }
  }
}

}  // namespace cvmodule::modUtility
