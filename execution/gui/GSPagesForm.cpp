/*
 * Puts a window with a tab strip and a picture area around pages_, which holds the real state.
 * Loads, tab clicks and menu commands are passed to pages_, and refresh then copies its tabs,
 * labels and caption back into the widgets. The refreshing_ flag keeps that copying from being
 * taken for a click. A right click on the picture area opens the menu, whose commands
 * callMenuMember maps to the handlers.
 */
#include "execution/gui/GSPagesForm.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QTabBar>

#include "platform/qt/FileDialog.h"
#include "platform/qt/Twips.h"
#include "system/ContextMenus.h"
#include "system/SystemParameters.h"
#include "platform/qt/QtText.h"

namespace execution {

namespace {
using platform::qtext::q;
}  // namespace

GSPagesForm::GSPagesForm(QWidget* parent) : QWidget(parent) {
  setObjectName("GSPagesForm");
  setWindowTitle("GraphSheet Pages Sample");
  resize(platform::twipsToPixels(6180), platform::twipsToPixels(4785));
  tabs_ = new QTabBar(this);
  tabs_->setObjectName("TabStrip1");
  platform::placeTwips(tabs_, 120, 105, 5775, 350);
  pathLabel_ = new QLabel(this);
  pathLabel_->setObjectName("path_label");
  pathLabel_->hide();
  nameLabel_ = new QLabel(this);
  nameLabel_->setObjectName("name_label");
  nameLabel_->hide();
  ole_ = new QLabel(this);
  ole_->setObjectName("OLE1");
  ole_->setAlignment(Qt::AlignCenter);
  ole_->setFrameShape(QFrame::Box);
  // The area is a plain QLabel, so its mouse presses are caught in this form's eventFilter.
  ole_->installEventFilter(this);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setGeometry(0, 0, width(), 2);
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
    if (refreshing_) return;
    pages_.selectTab(index);  // TabStrip1_Click
    refresh();
  });
  refresh();
}

GSPagesForm::~GSPagesForm() = default;

// winId() makes the native window when there is none yet, so a handle can be had before the form
// is shown.
int64_t GSPagesForm::handle() { return static_cast<int64_t>(winId()); }

bool GSPagesForm::loadGS(const std::string& sObject, const std::string& graphFile, bool parentIsSysFun) {
  // Set ahead of the load so that pages_ has the handle while loading. The refresh follows a
  // failed load too, so the widgets show whatever state it left.
  pages_.windowHandle = handle();
  const bool ok = pages_.loadGS(sObject, graphFile, parentIsSysFun);
  refresh();
  return ok;
}

bool GSPagesForm::initGGS(const std::string& graphFile, const std::string& sObject, bool protect) {
  const bool ok = pages_.initGGS(graphFile, sObject, protect);
  refresh();
  return ok;
}

bool GSPagesForm::initGS(const std::string& folder, const std::string& fileName) {
  const bool ok = pages_.initGS(folder, fileName);
  refresh();
  return ok;
}

void GSPagesForm::makTabStrip() {
  pages_.makTabStrip();
  refresh();
}

void GSPagesForm::refresh() {
  // Removing, adding and selecting tabs all emit currentChanged; without the flag the handler
  // would call selectTab and enter refresh again halfway through.
  refreshing_ = true;
  const auto& names = pages_.tabs();
  bool same = tabs_->count() == static_cast<int>(names.size());
  // The strip is rebuilt only when a count or a name differs. The count is compared first, which
  // keeps names[i] within range.
  for (int i = 0; same && i < tabs_->count(); ++i) same = tabs_->tabText(i) == q(names[i]);
  if (!same) {
    while (tabs_->count() > 0) tabs_->removeTab(0);
    for (const auto& n : names) tabs_->addTab(q(n));
  }
  // An index past the last tab, as with an empty strip, leaves the selection alone.
  if (pages_.currentTab() < tabs_->count()) tabs_->setCurrentIndex(pages_.currentTab());
  refreshing_ = false;
  const std::string sheet = pages_.sheetName();
  const std::string page = pages_.currentTab() < static_cast<int>(names.size()) ? names[pages_.currentTab()] : "";
  // Sheet GS1 with page Page2 shows "GS1 : Page2", without a page just "GS1", and without a sheet
  // nothing, even if a page has a name.
  ole_->setText(q(sheet.empty() ? std::string() : page.empty() ? sheet : sheet + " : " + page));
  pathLabel_->setText(q(pages_.pathLabel));
  nameLabel_->setText(q(pages_.nameLabel));
  if (!pages_.caption.empty()) setWindowTitle(q(pages_.caption));
}

bool GSPagesForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ole_ && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    popUp();
    // True ends the handling of the press here; other events go on to the base class.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void GSPagesForm::popUp() {
  // The menu is addressed by name and not built by this form, so its owner and the items to show
  // are set before each opening.
  shell::setPopUpMenuOwner(this);
  shell::setShown("mnuYOLE", "mnuYSave", pages_.saveItemShown);
  shell::setShown("mnuYOLE", "mnuYAddPlot", pages_.addPlotItemShown);
  shell::setShown("mnuYOLE", "mnuYOpen", pages_.openItemShown);
  shell::popMenu("mnuYOLE");
}

bool GSPagesForm::callMenuMember(const std::string& member) {
  // The window has no mnuSave_Click: its "保存" item stays hidden.
  if (member == "mnuOpen_Click") mnuOpen_Click();
  else if (member == "mnuAddPlot_Click") mnuAddPlot_Click();
  else if (member == "mnuSaveAs_Click") mnuSaveAs_Click();
  else if (member == "mnuPrint_Click") mnuPrint_Click();
  else if (member == "mnuClose_Click") mnuClose_Click();
  else return false;
  return true;
}

void GSPagesForm::mnuOpen_Click() { pages_.mnuOpen(); }

void GSPagesForm::mnuAddPlot_Click() {
  pages_.windowHandle = handle();
  pages_.mnuAddPlot();
  refresh();
}

void GSPagesForm::mnuSaveAs_Click() {
  if (GraphSheetPages::saveAsNeedsSplus()) return;
  platform::FileDialogSpec spec;
  spec.folder = Module1::lastSaveFolder;
  spec.filter = "File(*.jpg)|*.jpg|File(*.gif)|*.gif|File(*.bmp)|*.bmp";
  spec.save = true;
  const std::string file = platform::chooseFile(spec, this);
  // An empty name means no file was chosen, and nothing is written.
  if (!file.empty()) pages_.saveAsPicture(file);
}

void GSPagesForm::mnuPrint_Click() {
  if (GraphSheetPages::printNeedsSplus()) return;
  pages_.mnuPrint();
}

void GSPagesForm::mnuClose_Click() { close(); }

void GSPagesForm::closeEvent(QCloseEvent* event) {
  if (!unloaded_) {
    // Set before queryUnload, so a further close event, even one arriving during that call, does
    // not run it again.
    unloaded_ = true;
    pages_.queryUnload();
  }
  event->accept();
}

void GSPagesForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = platform::pixelsToTwips(width()), h = platform::pixelsToTwips(height());
  // Sizes are in twips. Below these limits the old layout stays, which keeps the widths and
  // heights computed below positive: at 6180 by 4785 the picture area becomes 5980 by 4185.
  if (w <= 700 || h <= 900) return;
  platform::placeTwips(tabs_, 100, 100, w - 200, 400);
  platform::placeTwips(ole_, 100, 500, w - 200, h - 600);
}

}  // namespace execution
