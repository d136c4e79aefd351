#pragma once
// clsColorSelection: picks a colour in the colour dialog and keeps the
// dialog's sixteen custom colours per user in "<systemUserRoot>/colorSelection",
// so that colours chosen once are offered again in later runs.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QWidget;

class clsColorSelection {
 public:
  // Sixteen colours of four bytes each (red, green, blue, 0), the layout the
  // colour dialog takes its custom colours in.
  std::array<uint8_t, 64> table{};

  // The default table, then the custom colour file over it when it exists.
  void initSet();
  // The colour dialog: OK gives the colour as red + 256 * green + 65536 *
  // blue, takes the dialog's custom colours and rewrites the file; Cancel
  // sets boolCancel and changes nothing.
  void selNumberColor(QWidget* ownerWindow, int32_t& colorNumber, bool& boolCancel);

  // Custom colour i as red + 256 * green + 65536 * blue.
  int32_t customColor(int i) const;
  void setCustomColor(int i, int32_t rgb);

  static std::string filePath();
  // Replaces the file with the whole table; false (the old file kept) when it
  // cannot be written.
  bool writeFile() const;

  // The colour dialog: shows the custom colours (changed in place on OK) and
  // gives the chosen colour; false when cancelled.  Installed by the window
  // side; missing: cancelled.
  using ColorDialog = std::function<bool(QWidget* owner, std::array<int32_t, 16>& customColors, int32_t& chosen)>;
  static void setColorDialog(ColorDialog dialog);
};

// The one colour selection of the process.
clsColorSelection& colorSelection();
