#include "platform/qt/QtMsgBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/MsgBox.h"

namespace platform {

namespace {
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
