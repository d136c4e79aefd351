#pragma once
// The option page of the network window's look: the project window's
// background (section `prjwnd`), the nodes' colours, font and size (`node`)
// and the links' colour and width (`link`).
#include <QFont>
#include <string>

#include "netmodule/options/OptionPage.h"

class QLineEdit;
class QPushButton;

namespace cvmodule {

class ColorSwatch;
class CommonDialog;

class clsProjectOptions : public OptionPage {
  Q_OBJECT
 public:
  explicit clsProjectOptions(QObject* parent = nullptr);

  void Init(ColorSwatch* pcbPWBCol, QPushButton* cmdPWSelColor, ColorSwatch* pcbNodeBGClr,
            QPushButton* cmdNodeBGClr, ColorSwatch* pcbNodeNmClr, QPushButton* cmdNodeNmClr,
            QLineEdit* txtNodeFont, QPushButton* cmdNodeFont, QLineEdit* txtNodeW, QLineEdit* txtNodeH,
            ColorSwatch* pcbLinkClr, QPushButton* cmdLinkClr, QLineEdit* txtLinkW, CommonDialog* cdgComDlg);
  bool Apply();
  void SaveDefaultProp(const std::string& path);

  // The font the page writes on Apply.
  const QFont& pageFont() const { return font_; }

 private:
  void hookColor(QPushButton* button, ColorSwatch* swatch);
  void chooseFont();
  void check();
  ColorSwatch* pcbPWBCol_ = nullptr;
  ColorSwatch* pcbNodeBGClr_ = nullptr;
  ColorSwatch* pcbNodeNmClr_ = nullptr;
  ColorSwatch* pcbLinkClr_ = nullptr;
  QLineEdit* txtNodeFont_ = nullptr;
  QLineEdit* txtNodeW_ = nullptr;
  QLineEdit* txtNodeH_ = nullptr;
  QLineEdit* txtLinkW_ = nullptr;
  CommonDialog* cdg_ = nullptr;
  QFont font_;
};

}  // namespace cvmodule
