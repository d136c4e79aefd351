/*
 * Grabs a widget as a pixmap and sends it to a printer or to a BMP file. ShowCap drives the steps:
 * it grabs, asks through g_dialog, then either saves or computes a zoom and prints through
 * g_picturePrinter. The dialog step must come before the printing, because it stores the QPrinter
 * that printableTwips and printPicture read. Sizes are in twips, 1440 to the inch, until
 * printPicture turns them into device dots.
 */
#include "commonui/frmPrintSNapShot.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "platform/qt/FileDialog.h"
#include "platform/qt/Modal.h"
#include "platform/qt/Twips.h"
#include "commonui/MessageWindow.h"
#include "system/SystemParameters.h"
#include "system/MainWindowHooks.h"

namespace {

// The printer of the last dialog, kept for the printing that follows it.
std::unique_ptr<QPrinter>& currentPrinter() {
  static std::unique_ptr<QPrinter> printer;
  return printer;
}

bool printerDialog(bool& toFile) {
  // Replaced on every call, so settings from an earlier dialog do not carry over.
  currentPrinter() = std::make_unique<QPrinter>();
  QPrintDialog dialog(currentPrinter().get());
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  if (platform::execModal(dialog) != QDialog::Accepted) return false;
  toFile = !currentPrinter()->outputFileName().isEmpty();
  return true;
}

QSize mainWindowTwips() {
  QWidget* main = shell::mainWindow();
  const QSize px = main ? main->size() : QSize(800, 600);
  return {platform::pixelsToTwips(px.width()), platform::pixelsToTwips(px.height())};
}

bool printPicture(const QPixmap& picture, int zoom) {
  QPrinter* printer = currentPrinter().get();
  if (!printer) return false;
  QPainter painter;
  if (!painter.begin(printer)) return false;
  // Device dots per twip after zoom: at 600 dpi and zoom 75 this is 600 / 1440 * 0.75 = 0.3125, so
  // the 10-twip margin is about 3 dots.
  const double perTwip = printer->resolution() / 1440.0 * zoom / 100.0;
  const QSize main = mainWindowTwips();
  painter.drawPixmap(QRectF(10 * perTwip, 10 * perTwip, main.width() * perTwip, main.height() * perTwip), picture,
                     QRectF(picture.rect()));
  return painter.end();
}

frmPrintSNapShot::PrinterDialog g_dialog = printerDialog;
frmPrintSNapShot::PicturePrinter g_picturePrinter = printPicture;

// The printable area of the chosen printer in twips (a letter page when
// there is none).
QSize printableTwips() {
  if (QPrinter* p = currentPrinter().get()) {
    // A point is 1/72 inch, which makes 20 twips.
    const QRectF r = p->pageRect(QPrinter::Point);
    return {static_cast<int>(r.width() * 20), static_cast<int>(r.height() * 20)};
  }
  return {11520, 15120};
}

// Restores the cursor on each way out of ShowCap, including the early returns.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

int snapShotZoom(int mainWidth, int mainHeight, int printableWidth, int printableHeight) {
  double z = 100;
  // Example: a main window of 15000 x 9000 on an area of 11520 x 15120 fits in height; the width
  // gives 76.8 - 1 = 75.8, cut to 75. When both sides are too large, the smaller zoom wins.
  if (mainHeight > printableHeight) z = 100.0 * printableHeight / mainHeight - 1;
  if (mainWidth > printableWidth) z = std::min(z, 100.0 * printableWidth / mainWidth - 1);
  return static_cast<int>(z);
}

void frmPrintSNapShot::setPrinter(PrinterDialog dialog, PicturePrinter printer) {
  g_dialog = dialog ? std::move(dialog) : PrinterDialog(printerDialog);
  g_picturePrinter = printer ? std::move(printer) : PicturePrinter(printPicture);
}

frmPrintSNapShot::frmPrintSNapShot(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmPrintSNapShot"));
  resize(platform::twipsToPixels(8370), platform::twipsToPixels(5385));
  Picture1 = platform::named(new QLabel(this), "Picture1");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Picture1);
}

void frmPrintSNapShot::ShowCap(QWidget& form) {
  WaitCursor wait;
  resize(form.width() + platform::twipsToPixels(800), form.height() + platform::twipsToPixels(1600));
  // Taken before the dialog opens, so the picture shows the form as it was at the call.
  const QPixmap picture = form.grab();
  Picture1->setPixmap(picture);
  bool toFile = false;
  if (!g_dialog(toFile)) return;
  if (toFile) {
    platform::FileDialogSpec spec;
    spec.save = true;
    spec.title = "画像ファイルへ保存する";
    spec.folder = Module1::lastSaveFolder;
    spec.filter = "画像ファイル(*.bmp)|*.bmp";
    const std::string chosen = platform::chooseFile(spec, this);
    // a cancelled or failed save ends the call without a message
    if (!chosen.empty()) picture.save(QString::fromStdString(chosen), "BMP");
    return;
  }
  const QSize main = mainWindowTwips();
  // Read after the dialog, as the area depends on the printer chosen there.
  const QSize page = printableTwips();
  if (!g_picturePrinter(picture, snapShotZoom(main.width(), main.height(), page.width(), page.height())) &&
      Module1::msgWindow)
    Module1::msgWindow->prtMessage("ShowCap. Cannot continue");
}
