/*
 * Puts a Qt font chooser and a colour list into one dialog. The constructor loads both from a
 * FontChoice, and choice() reads them back into a new one, so nothing is stored in between and the
 * start value is not changed. The dialog only reports the choice; applying it is up to the caller.
 */
#include "flow/FontEffectsDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// The name is UTF-8. The value holds no alpha, but QColor(QRgb) ignores alpha and gives an opaque
// colour.
struct NamedColor {
  const char* name;
  QRgb rgb;
};

// The colours of the effects list, in its order.
constexpr NamedColor kColors[] = {
    {"黒", 0x000000},       {"マルーン", 0x800000}, {"緑", 0x008000},     {"オリーブ", 0x808000},
    {"紺", 0x000080},       {"紫", 0x800080},       {"ティール", 0x008080}, {"灰色", 0x808080},
    {"銀", 0xC0C0C0},       {"赤", 0xFF0000},       {"ライム", 0x00FF00},   {"黄", 0xFFFF00},
    {"青", 0x0000FF},       {"フクシア", 0xFF00FF}, {"水色", 0x00FFFF},     {"白", 0xFFFFFF},
};

QIcon swatch(const QColor& c) {
  QPixmap p(16, 12);
  p.fill(c);
  return QIcon(p);
}

}  // namespace

FontEffectsDialog::FontEffectsDialog(const FontChoice& start, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FontEffectsDialog"));
  setWindowTitle(QStringLiteral("フォント"));
  auto* layout = new QVBoxLayout(this);
  // The chooser sits inside this dialog, without buttons of its own.
  m_font = new QFontDialog(this);
  // A native dialog cannot be embedded in a layout, so Qt's own widget version is required.
  m_font->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
  // A QFontDialog is a window by default; as a plain widget it takes its place in the layout.
  m_font->setWindowFlags(Qt::Widget);
  QFont font(start.family);
  font.setBold(start.bold);
  font.setItalic(start.italic);
  // Qt refuses sizes of 0 or less, so such a start value leaves the default size.
  if (start.pointSize > 0) font.setPointSizeF(start.pointSize);
  font.setUnderline(start.underline);
  font.setStrikeOut(start.strikeOut);
  m_font->setCurrentFont(font);
  layout->addWidget(m_font);

  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("色:"), this));
  m_color = new QComboBox(this);
  m_color->setObjectName(QStringLiteral("cmbColor"));
  for (const NamedColor& c : kColors) m_color->addItem(swatch(QColor(c.rgb)), QString::fromUtf8(c.name), QColor(c.rgb));
  int at = m_color->findData(start.color);
  // A colour not in the list is added after the sixteen, at index 16, under its "#rrggbb" name, so
  // that accepting the dialog unchanged keeps it.
  if (at < 0) {
    m_color->addItem(swatch(start.color), start.color.name(), start.color);
    at = m_color->count() - 1;
  }
  m_color->setCurrentIndex(at);
  row->addWidget(m_color, 1);
  layout->addLayout(row);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

FontChoice FontEffectsDialog::choice() const {
  const QFont f = m_font->currentFont();
  FontChoice c;
  c.family = f.family();
  c.bold = f.bold();
  c.italic = f.italic();
  c.color = m_color->currentData().value<QColor>();
  // Qt gives -1 for a font sized in pixels; the constructor takes that as no size given.
  c.pointSize = f.pointSizeF();
  c.underline = f.underline();
  c.strikeOut = f.strikeOut();
  return c;
}
