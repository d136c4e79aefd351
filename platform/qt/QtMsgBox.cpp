#include "platform/qt/QtMsgBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

#include "platform/MsgBox.h"

namespace platform {

namespace {

// Keeps the box at least as wide as its title needs in a title bar: the
// text in a bold form of the font (as window managers draw titles), with
// room for the window's icon and its buttons.  A box sized to a short text
// would show its title cut.
void fitTitle(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  QFont font = QApplication::font();
  font.setBold(true);
  const int bar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
  const int need = QFontMetrics(font).horizontalAdvance(box.windowTitle()) + 5 * std::max(bar, 20);
  grid->addItem(new QSpacerItem(need, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                grid->columnCount());
}

int showQt(const MsgBoxRequest& r) {
  QMessageBox box;
  box.setText(QString::fromStdString(r.text));
  box.setWindowTitle(QString::fromStdString(
      r.title.empty() ? QApplication::applicationName().toStdString() : r.title));
  switch (r.style & 0x70) {
    case vbCritical: box.setIcon(QMessageBox::Critical); break;
    case vbQuestion: box.setIcon(QMessageBox::Question); break;
    case vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vbInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  struct B { int result; const char* text; };
  static const std::vector<std::vector<B>> sets = {
      {{vbOK, "OK"}},
      {{vbOK, "OK"}, {vbCancel, "キャンセル"}},
      {{vbAbort, "中止(&A)"}, {vbRetry, "再試行(&R)"}, {vbIgnore, "無視(&I)"}},
      {{vbYes, "はい(&Y)"}, {vbNo, "いいえ(&N)"}, {vbCancel, "キャンセル"}},
      {{vbYes, "はい(&Y)"}, {vbNo, "いいえ(&N)"}},
      {{vbRetry, "再試行(&R)"}, {vbCancel, "キャンセル"}}};
  int set = r.style & 7;
  if (set > 5) set = 0;
  std::vector<std::pair<QPushButton*, int>> buttons;
  for (const auto& b : sets[set])
    buttons.emplace_back(box.addButton(QString::fromUtf8(b.text), QMessageBox::AcceptRole), b.result);
  int def = (r.style & 0x300) >> 8;
  if (def < static_cast<int>(buttons.size())) box.setDefaultButton(buttons[def].first);
  if (r.style & vbSystemModal) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  fitTitle(box);
  box.exec();
  for (const auto& [btn, result] : buttons)
    if (box.clickedButton() == btn) return result;
  // Closed without a button: Cancel where the set has it, else the default.
  for (const auto& [btn, result] : buttons)
    if (result == vbCancel) return vbCancel;
  return defaultButton(r.style);
}
}  // namespace

void installQtMsgBox() { setMsgBoxHandler(showQt); }

}  // namespace platform
