/*
 * Carries sixteen custom colours between a per-user text file, the byte table and an installed
 * dialog. initSet fills the table and has to run before the first selNumberColor, which offers the
 * table's colours and on OK rewrites the whole file from them.
 */
#include "system/ColorSelection.h"

#include <charconv>

#include "platform/Encoding.h"
#include "system/SystemPaths.h"

namespace {

clsColorSelection::ColorDialog& colorDialog() {
  static clsColorSelection::ColorDialog dialog;
  return dialog;
}

// The whole trimmed text must be a number: empty text, "12x" and an overflowing value give false.
// With "12x" out already holds 12, so callers go by the result.
bool parseInt(const std::string& text, int& out) {
  const std::string t = platform::trimSpace(text);
  if (t.empty()) return false;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), out);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

}  // namespace

void clsColorSelection::setColorDialog(ColorDialog dialog) { colorDialog() = std::move(dialog); }

std::string clsColorSelection::filePath() { return initGS::systemUserRoot + "/colorSelection"; }

void clsColorSelection::initSet() {
  static const uint8_t red[8] = {139, 188, 115, 200, 189, 200, 108, 236};
  static const uint8_t green[8] = {155, 213, 172, 249, 194, 249, 213, 164};
  static const uint8_t blue[8] = {184, 254, 183, 198, 253, 255, 210, 236};
  static const uint8_t entries8to14[28] = {79, 162, 83,  0, 87, 0,  210, 168, 0,  185, 215, 115, 0,   129,
                                           69, 71,  0,  47, 198, 0, 48,  56,  167, 0,  99,  89,  189, 0};
  table.fill(0);
  for (int i = 0; i < 8; ++i) {
    table[4 * i] = red[i];
    table[4 * i + 1] = green[i];
    table[4 * i + 2] = blue[i];
  }
  // Grey for colours 8 to 15; the 28 bytes copied next cover colours 8 to 14, so just colour 15
  // stays grey.
  for (int i = 8; i < 16; ++i) {
    table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = 160;
    table[4 * i + 3] = 0;
  }
  for (int b = 0; b < 28; ++b) table[32 + b] = entries8to14[b];

  const auto lines = platform::readTextLines(filePath());
  if (!lines || lines->empty()) return;
  const std::string& bounds = lines->front();
  const auto comma = bounds.find(',');
  int low = 0, high = -1;
  if (comma == std::string::npos || !parseInt(bounds.substr(0, comma), low) ||
      !parseInt(bounds.substr(comma + 1), high))
    return;
  // one value per index from low to high; a value that cannot be read, or
  // an index or byte outside the table, keeps the default
  size_t line = 1;
  for (long index = low; index <= high && line < lines->size(); ++index, ++line) {
    int value = 0;
    if (!parseInt((*lines)[line], value)) continue;
    if (index < 0 || index >= static_cast<long>(table.size()) || value < 0 || value > 255) continue;
    table[index] = static_cast<uint8_t>(value);
  }
}

// Needs i from 0 to 15, as the index is unchecked. Default colour 0 is 139 + 256 * 155 + 65536 *
// 184 = 12098443.
int32_t clsColorSelection::customColor(int i) const {
  return table[4 * i] + 256 * table[4 * i + 1] + 65536 * table[4 * i + 2];
}

void clsColorSelection::setCustomColor(int i, int32_t rgb) {
  table[4 * i] = rgb & 0xFF;
  table[4 * i + 1] = (rgb >> 8) & 0xFF;
  table[4 * i + 2] = (rgb >> 16) & 0xFF;
  table[4 * i + 3] = 0;
}

bool clsColorSelection::writeFile() const {
  // The upper bound is inclusive, so 64 bytes give "0,63", the form initSet reads back.
  std::string text = "0," + std::to_string(table.size() - 1) + "\r\n";
  for (uint8_t b : table) text += std::to_string(b) + "\r\n";
  return platform::replaceFileBytes(filePath(), text);
}

void clsColorSelection::selNumberColor(QWidget* ownerWindow, int32_t& colorNumber, bool& boolCancel) {
  // The dialog works on this copy, so a cancel leaves the table untouched.
  std::array<int32_t, 16> custom{};
  for (int i = 0; i < 16; ++i) custom[i] = customColor(i);
  int32_t chosen = 0;
  auto& dialog = colorDialog();
  if (!dialog || !dialog(ownerWindow, custom, chosen)) {
    boolCancel = true;
    return;
  }
  colorNumber = chosen;
  for (int i = 0; i < 16; ++i) setCustomColor(i, custom[i]);
  // a file that cannot be written keeps its old colours; the choice holds
  writeFile();
}

clsColorSelection& colorSelection() {
  static clsColorSelection selection;
  return selection;
}
