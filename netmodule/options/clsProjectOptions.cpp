/*
 * Loads, edits and saves the look of the network window. Init binds the controls, wires the
 * buttons to the common dialog and fills everything from the store; Apply checks the sizes and
 * writes the same keys back. Until Apply, colours live in the swatches and sizes in the text
 * boxes, while the complete font is held in font_, because its box shows just the family name.
 * Reads and writes act on the section set last, so each group follows its own setSection.
 */
#include "netmodule/options/clsProjectOptions.h"

#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "netmodule/gui/modUtilityGui.h"
#include "netmodule/options/CommonDialog.h"
#include "netmodule/options/OptionChecks.h"
#include "netmodule/settings/StringTable.h"
#include "netmodule/settings/clsProperty.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"

namespace cvmodule {
namespace {

// A stored whole number, or the default when the text is empty or no number.
int64_t storedNumber(const std::string& text, int64_t fallback) {
  double v = 0;
  if (!modUtility::parseNumber(text, v)) return fallback;
  // Under the default rounding mode a half goes to the even neighbour, so 2.5 gives 2 and 3.5
  // gives 4.
  return static_cast<int64_t>(std::nearbyint(v));
}

int32_t storedColor(const std::string& text, int32_t fallback) {
  return static_cast<int32_t>(storedNumber(text, fallback));
}

// Colours are stored as plain decimal numbers: 0xC0FFFF is written as 12648447, a form storedColor
// can read back.
std::string colorText(const ColorSwatch* swatch) { return std::to_string(swatch->color()); }

}  // namespace

clsProjectOptions::clsProjectOptions(QObject* parent) : OptionPage(parent) {}

void clsProjectOptions::Init(ColorSwatch* pcbPWBCol, QPushButton* cmdPWSelColor, ColorSwatch* pcbNodeBGClr,
                             QPushButton* cmdNodeBGClr, ColorSwatch* pcbNodeNmClr, QPushButton* cmdNodeNmClr,
                             QLineEdit* txtNodeFont, QPushButton* cmdNodeFont, QLineEdit* txtNodeW,
                             QLineEdit* txtNodeH, ColorSwatch* pcbLinkClr, QPushButton* cmdLinkClr,
                             QLineEdit* txtLinkW, CommonDialog* cdgComDlg) {
  pcbPWBCol_ = pcbPWBCol;
  pcbNodeBGClr_ = pcbNodeBGClr;
  pcbNodeNmClr_ = pcbNodeNmClr;
  pcbLinkClr_ = pcbLinkClr;
  txtNodeFont_ = txtNodeFont;
  txtNodeW_ = txtNodeW;
  txtNodeH_ = txtNodeH;
  txtLinkW_ = txtLinkW;
  cdg_ = cdgComDlg;
  hookColor(cmdPWSelColor, pcbPWBCol_);
  hookColor(cmdNodeBGClr, pcbNodeBGClr_);
  hookColor(cmdNodeNmClr, pcbNodeNmClr_);
  hookColor(cmdLinkClr, pcbLinkClr_);
  connect(cmdNodeFont, &QPushButton::clicked, this, [this] { chooseFont(); });
  hookIntBox(txtNodeW_);
  hookIntBox(txtNodeH_);
  hookIntBox(txtLinkW_);

  store().setSection("prjwnd");
  pcbPWBCol_->setColor(storedColor(store().Value("bgcolor"), 0xFFFF80));
  store().setSection("node");
  pcbNodeBGClr_->setColor(storedColor(store().Value("bgcolor"), 0xC0FFFF));
  pcbNodeNmClr_->setColor(storedColor(store().Value("fgcolor"), 0));
  const std::string font = store().Value("font");
  // With no stored font, font_ stays the default-constructed QFont, which is the application's
  // font; Apply then writes that one.
  if (!font.empty()) font_ = modUtility::makeFont(font);
  txtNodeFont_->setText(font_.family());
  const std::string size = store().Value("size");
  if (size.empty()) {
    txtNodeW_->setText(QStringLiteral("80"));
    txtNodeH_->setText(QStringLiteral("40"));
  } else {
    // The size is stored as width, comma, height, so "80,40" gives 80 and 40. Without a comma,
    // find returns npos, substr then takes the whole text as the width, and the height box is left
    // empty.
    const size_t comma = size.find(',');
    txtNodeW_->setText(QString::fromStdString(size.substr(0, comma)));
    txtNodeH_->setText(comma == std::string::npos ? QString() : QString::fromStdString(size.substr(comma + 1)));
  }
  store().setSection("link");
  pcbLinkClr_->setColor(storedColor(store().Value("fgcolor"), 0));
  // Passing through a number normalises the text: a stored 3.0 shows as 3, and text that is no
  // number shows as 2.
  txtLinkW_->setText(QString::number(storedNumber(store().Value("width"), 2)));
}

void clsProjectOptions::hookColor(QPushButton* button, ColorSwatch* swatch) {
  connect(button, &QPushButton::clicked, this, [this, swatch] {
    int32_t color = swatch->color();
    // ShowColor starts from the swatch's colour and changes the local copy; the swatch takes it
    // only when the dialog reports success.
    if (cdg_ && cdg_->ShowColor(color)) swatch->setColor(color);
  });
}

void clsProjectOptions::chooseFont() {
  // The dialog edits a copy, so a cancelled choice leaves font_ as it was.
  QFont chosen = font_;
  if (!cdg_ || !cdg_->ShowFont(chosen)) return;
  // Starts from a fresh font of the chosen family and copies just the four style flags and the
  // size, so other attributes of the dialog's font do not reach font_.
  QFont font(chosen.family());
  font.setBold(chosen.bold());
  font.setItalic(chosen.italic());
  font.setStrikeOut(chosen.strikeOut());
  font.setUnderline(chosen.underline());
  // The size is held between 1 and 100 points and then made whole: 10.4 becomes 10 and 250 becomes
  // 100. The lower bound also catches the -1 that Qt returns for a font sized in pixels, which
  // setPointSizeF would not accept.
  font.setPointSizeF(std::nearbyint(std::clamp(chosen.pointSizeF(), 1.0, 100.0)));
  font_ = font;
  txtNodeFont_->setText(font_.family());
}

void clsProjectOptions::check() {
  if (!OptionChecks::isPositiveNumber(txtNodeW_->text().toStdString()) ||
      !OptionChecks::isPositiveNumber(txtNodeH_->text().toStdString()))
    modCVError::raiseAppError(2, loadResString(126), "");
  if (!OptionChecks::isPositiveNumber(txtLinkW_->text().toStdString()))
    modCVError::raiseAppError(2, loadResString(127), "");
}

bool clsProjectOptions::Apply() {
  return applyWith([this] {
    // Runs before the first write, so a bad size raises while the stored settings are still
    // untouched.
    check();
    using OptionChecks::writeSetting;
    store().setSection("prjwnd");
    writeSetting(store(), "bgcolor", colorText(pcbPWBCol_));
    store().setSection("node");
    writeSetting(store(), "bgcolor", colorText(pcbNodeBGClr_));
    writeSetting(store(), "fgcolor", colorText(pcbNodeNmClr_));
    writeSetting(store(), "font", modUtility::fontToSpec(font_));
    // Joined in the order Init splits it, width first: boxes holding 80 and 40 are stored as
    // "80,40".
    writeSetting(store(), "size", (txtNodeW_->text() + QLatin1Char(',') + txtNodeH_->text()).toStdString());
    store().setSection("link");
    writeSetting(store(), "fgcolor", colorText(pcbLinkClr_));
    writeSetting(store(), "width", txtLinkW_->text().toStdString());
  });
}

void clsProjectOptions::SaveDefaultProp(const std::string& path) { saveProjectDefaults(path); }

}  // namespace cvmodule
