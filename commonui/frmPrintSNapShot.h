#pragma once
// Captures a window and prints the picture, or saves it as a bitmap when
// the user chose printing to a file.  The form itself is never shown.
#include <QPixmap>
#include <QWidget>
#include <functional>

class QLabel;

class frmPrintSNapShot : public QWidget {
 public:
  explicit frmPrintSNapShot(QWidget* parent = nullptr);

  void ShowCap(QWidget& form);

  QLabel* Picture1 = nullptr;  // the captured picture

  // The printer dialog (false when cancelled; toFile when printing to a file
  // was chosen) and the printing of the picture at a zoom in per cent (false
  // when it failed).  Tests replace them; empty ones restore the printer.
  using PrinterDialog = std::function<bool(bool& toFile)>;
  using PicturePrinter = std::function<bool(const QPixmap& picture, int zoom)>;
  static void setPrinter(PrinterDialog dialog, PicturePrinter printer);
};

// The zoom in per cent that fits the main window's size onto the printable
// area (all in one unit): 100, or less by one point than the fitting ratio.
int snapShotZoom(int mainWidth, int mainHeight, int printableWidth, int printableHeight);
