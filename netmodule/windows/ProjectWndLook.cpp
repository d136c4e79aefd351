/*
 * Turns the text of look settings into Qt colours, fonts and whole numbers. The colour reader
 * builds on the integer reader, so text that yields no integer yields no colour; the font reader
 * swaps the family only when it looks like a Japanese face and is not installed.
 */
#include "netmodule/windows/ProjectWndLook.h"

#include <QFontDatabase>
#include <cmath>
#include <limits>

#include "netmodule/gui/modUtilityGui.h"
#include "netmodule/settings/modUtility.h"

namespace cvmodule {
namespace {

// The installed face for Japanese text: Noto Sans CJK JP when present, else
// the first face that writes Japanese.
QString installedJapaneseFace() {
  // Looked up on the first call and kept for the life of the process.
  static const QString face = [] {
    const QStringList all = QFontDatabase::families();
    for (const char* preferred : {"Noto Sans CJK JP", "IPAPGothic", "IPAGothic", "TakaoPGothic"})
      if (all.contains(QString::fromUtf8(preferred))) return QString::fromUtf8(preferred);
    const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
    return japanese.isEmpty() ? QString() : japanese.first();
  }();
  return face;
}

bool namesJapaneseFace(const QString& family) {
  return family.startsWith(QStringLiteral("ＭＳ")) || family.startsWith(QStringLiteral("MS "));
}

}  // namespace

std::optional<int> intFromSetting(const std::string& value) {
  double number = 0;
  if (!modUtility::parseNumber(value, number)) return std::nullopt;
  // Written as a negated comparison so that NaN, which fails it, is turned away too; what passes
  // rounds to a value an int can hold.
  if (!(std::abs(number) <= double(std::numeric_limits<int>::max()))) return std::nullopt;
  return static_cast<int>(std::lround(number));
}

std::optional<QColor> colorFromSetting(const std::string& value) {
  const std::optional<int> bgr = intFromSetting(value);
  if (!bgr) return std::nullopt;
  const unsigned v = static_cast<unsigned>(*bgr);
  // For example 255 gives pure red and 16711680 (0xFF0000) pure blue.
  return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

QFont fontFromSetting(const std::string& value) {
  QFont font = modUtility::makeFont(value);
  const QString family = font.family();
  if (namesJapaneseFace(family) && !QFontDatabase::hasFamily(family)) {
    const QString face = installedJapaneseFace();
    if (!face.isEmpty()) font.setFamily(face);
  }
  return font;
}

}  // namespace cvmodule
