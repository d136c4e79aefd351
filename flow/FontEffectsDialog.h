#pragma once
// The font dialog with effects: face, style, size, underline and
// strike-through from the font chooser, and the text colour from the sixteen
// colours of the effects list (a colour outside them is offered as well).
#include <QColor>
#include <QDialog>
#include <QString>

class QComboBox;
class QFontDialog;

struct FontChoice {
  QString family;
  bool bold = false;
  bool italic = false;
  QColor color = Qt::black;
  double pointSize = 9;
  bool underline = false;
  bool strikeOut = false;
};

class FontEffectsDialog : public QDialog {
 public:
  explicit FontEffectsDialog(const FontChoice& start, QWidget* parent = nullptr);
  FontChoice choice() const;
  QFontDialog* fontChooser() const { return m_font; }
  QComboBox* colorList() const { return m_color; }

 private:
  QFontDialog* m_font = nullptr;
  QComboBox* m_color = nullptr;
};
