#pragma once
// The common-dialog control an options dialog shares among its pages: the
// file dialog's title, and the colour and font choosers (Qt's own dialogs,
// not the desktop's, shown through the platform's modal hook).  Colours are
// Windows colour values: red in the low byte, then green, then blue.
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QObject>
#include <cstdint>
#include <string>

namespace cvmodule {

QColor colorOfValue(int32_t value);
int32_t valueOfColor(const QColor& color);

class CommonDialog : public QObject {
  Q_OBJECT
 public:
  explicit CommonDialog(QWidget* owner);

  QWidget* owner() const { return owner_; }
  const std::string& DialogTitle() const { return title_; }
  void setDialogTitle(const std::string& title) { title_ = title; }

  // The colour chooser preset with `color`; on confirmation `color` takes
  // the chosen colour and the result is true.
  bool ShowColor(int32_t& color);
  // The font chooser preset with `font`; on confirmation `font` takes the
  // chosen font and the result is true.
  bool ShowFont(QFont& font);

 private:
  QWidget* owner_;
  std::string title_;
};

// A picture box that shows one colour value.
class ColorSwatch : public QFrame {
  Q_OBJECT
 public:
  explicit ColorSwatch(QWidget* parent = nullptr);
  int32_t color() const { return color_; }
  void setColor(int32_t value);

 private:
  int32_t color_ = 0;
};

}  // namespace cvmodule
