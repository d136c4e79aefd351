#include "datasheet/DataNodeEdit.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QObject>
#include <QPointer>

#include "commonui/sheet/DataSheet.h"
#include "execution/DataViews.h"
#include "model/NodeFlowWindow.h"
#include "model/qelNode.h"
#include "platform/qt/Twips.h"
#include "system/Module2.h"
#include "system/MainWindowHooks.h"
#include "commonui/repWindow.h"

namespace datasheet {

namespace {

bool zeltoEdition() { return Module2::getProductKind() == 2; }

// The frame of the node's flow window (its sub-window inside the main
// window, or the window itself).
QWidget* flowFrame(qelNode& node) {
  auto* w = dynamic_cast<QWidget*>(node.getPrjFlow());
  if (!w) return nullptr;
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (auto* sub = qobject_cast<QMdiSubWindow*>(p)) return sub;
  return w;
}

}  // namespace

bool showDataSheetForEdit(DataSheet& sheet, qelNode& node, QWidget* activeChild) {
  // The main window's active child window is disabled while the sheet is
  // open; it comes back with its noted state when the sheet closes.
  QPointer<QWidget> child = activeChild ? activeChild : shell::activeChildWindow();
  if (child) {
    const bool wasEnabled = child->isEnabled();
    child->setEnabled(false);
    QObject::connect(&sheet, &QObject::destroyed, child, [child, wasEnabled] {
      if (child) child->setEnabled(wasEnabled);
    });
  }
  QWidget* frame = zeltoEdition() ? flowFrame(node) : nullptr;
  const bool flowWasMaximised = frame && frame->isMaximized();
  const QRect before = frame ? frame->geometry() : QRect();
  if (frame) frame->showNormal();

  sheet.show();
  sheet.initPosition();
  if (sheet.isMaximized()) sheet.setFlag_setNextPosAtFormDeActive(true);
  sheet.activateWindow();
  sheet.setFocus();
  if (zeltoEdition()) {
    sheet.showNormal();
    if (frame && flowWasMaximised)
      frame->setGeometry(before.x(), before.y() + platform::twipsToPixels(400),
                         before.width() - platform::twipsToPixels(130), before.height());
  }
  auto* flow = dynamic_cast<QWidget*>(node.getPrjFlow());
  if (flow && !flow->isEnabled()) sheet.incrementPosition();
  return true;
}

void installDataNodeEdit() {
  auto& views = execution::dataView::dataViewServices();
  views.openDataSheetForEdit = [](qelNode& node, const std::string& layoutFile, const std::string& textPath) {
    auto* sheet = new DataSheet;
    sheet->parFileName = layoutFile;
    if (!sheet->loadObjectForDataNodeEdit(1, {textPath}, {node.captionN()}, {true}, &node)) {
      // Unloaded without its close question and without writing a layout
      // over the node's files.
      sheet->parFileName.clear();
      delete sheet;
      return false;
    }
    sheet->setWindowTitle(QString::fromStdString(node.captionN()));
    return showDataSheetForEdit(*sheet, node);
  };
  views.openReportForDataEdit = [](qelNode& node, const std::string& path) {
    auto* report = new repWindow;
    if (!report->loadFileForDataEdit(path, &node)) {
      report->close();
      return false;
    }
    report->setWindowTitle(QString::fromStdString("Report " + node.captionN()));
    report->show();
    return true;
  };
}

}  // namespace datasheet
