/*
 * Converts between packed colour integers and Qt colours, and runs the choosers on a caller's
 * value, which changes only on acceptance.
 */
#include "netmodule/options/CommonDialog.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QPalette>

#include "platform/qt/Modal.h"

namespace cvmodule {

// The masks ignore the top byte: 0x0000FF gives pure red, 0xFF0000 pure blue.
QColor colorOfValue(int32_t value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

// Alpha is dropped; red 1, green 2, blue 0 give 1 + 512 = 513.
int32_t valueOfColor(const QColor& color) { return color.red() + 256 * color.green() + 65536 * color.blue(); }

CommonDialog::CommonDialog(QWidget* owner) : QObject(owner), owner_(owner) {
  setObjectName(QStringLiteral("cdgComDlg"));
}

bool CommonDialog::ShowColor(int32_t& color) {
  QColorDialog dialog(colorOfValue(color), owner_);
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  if (platform::execModal(dialog) != QDialog::Accepted) return false;
  color = valueOfColor(dialog.currentColor());
  return true;
}

bool CommonDialog::ShowFont(QFont& font) {
  QFontDialog dialog(font, owner_);
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  if (platform::execModal(dialog) != QDialog::Accepted) return false;
  font = dialog.currentFont();
  return true;
}

ColorSwatch::ColorSwatch(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setAutoFillBackground(true);
  setMinimumSize(40, 20);
  // color_ is already 0, but the palette is not yet black; this call brings the two into line.
  setColor(0);
}

void ColorSwatch::setColor(int32_t value) {
  color_ = value;
  QPalette p = palette();
  p.setColor(QPalette::Window, colorOfValue(value));
  setPalette(p);
}

}  // namespace cvmodule
