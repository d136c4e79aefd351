/*
 * Keeps one grid per node in a tool window and routes control events to the grid they belong to.
 * AddNode creates a control, stores it in the control array under a free index and gives it to a
 * new clsCPTGrid, while all grids share one edit box and two focus catchers. Event handlers hold
 * only the index and look the grid up through gridAt, so an event for a released grid finds
 * nothing. Grids are released together by clearMonitor, on removal of a shown node, a change of
 * project or unloading.
 */
#include "netmodule/windows/frmCPTMonitor.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QResizeEvent>

#include "netmodule/commands/clsPrjManager.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/gui/FormLayout.h"
#include "netmodule/gui/modUtilityGui.h"
#include "netmodule/settings/clsLogger.h"
#include "netmodule/settings/clsProperty.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/toolbox/NodeGlobals.h"
#include "netmodule/windows/clsCPTGrid.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Twips.h"

namespace cvmodule {
namespace {

constexpr int32_t kModeLearningNode = 1001;
constexpr int32_t kModeInferenceNode = 1002;
constexpr int kCatcherPlace = -1000;  // pixels, out of sight

}  // namespace

frmCPTMonitor::frmCPTMonitor(QWidget* parent) : QWidget(parent, Qt::Window) {
  using platform::named;
  setObjectName(QStringLiteral("frmCPTMonitor"));
  setWindowTitle(QStringLiteral("CPT Monitor"));
  resize(320, 200);
  picCPTPane = named(new QWidget(this), "picCPTPane");
  // The hidden template keeps slot 0 of the control array occupied.
  auto* templ = named(new platform::FlexGrid(picCPTPane), "grdCPT");
  templ->hide();
  grdCPT.emplace_back(templ);
  txtCell = named(new QLineEdit(picCPTPane), "txtCell");
  txtCell->setFrame(false);
  txtCell->hide();
  txtDmy1 = named(new QLineEdit(this), "txtDmy1");
  txtDmy2 = named(new QLineEdit(this), "txtDmy2");
  setTabOrder(txtCell, txtDmy1);
  setTabOrder(txtDmy1, txtDmy2);

  // Captions are string numbers until the form is localised.
  mnuCPT = named(new QMenu(QStringLiteral("1099"), this), "mnuCPT");
  mnuCPTNormalize = named(mnuCPT->addAction(QStringLiteral("1100")), "mnuCPTNormalize");
  mnuCPTUpdate = named(mnuCPT->addAction(QStringLiteral("1101")), "mnuCPTUpdate");
  connect(mnuCPTNormalize, &QAction::triggered, this, [this] { mnuCPTNormalize_Click(); });
  connect(mnuCPTUpdate, &QAction::triggered, this, [this] { mnuCPTUpdate_Click(); });

  modUtility::localizeForm(this);
  m_PrjMgr = modSingleton::getSystem().PrjManager();
  // The manager can be null here, and the other methods test for that too.
  if (m_PrjMgr)
    connect(m_PrjMgr, &clsPrjManager::OnChangeActivePrj, this, &frmCPTMonitor::m_PrjMgr_OnChangeActivePrj);
  // The catchers are moved out of sight and not hidden, because a hidden widget cannot take the
  // keyboard focus that focusNextPrevChild gives them.
  txtDmy1->move(kCatcherPlace, kCatcherPlace);
  txtDmy2->move(kCatcherPlace, kCatcherPlace);

  // The mode and the structure flag are read once, here; a later change does not alter the states
  // of these menu items and the edit box.
  const int32_t mode = modSingleton::getSystem().AppMode();
  if (mode == kModeLearningNode) {
    mnuCPTUpdate->setEnabled(false);
    if (g_isStructureFixed) {
      mnuCPTNormalize->setEnabled(false);
      txtCell->setEnabled(false);
    }
  } else if (mode == kModeInferenceNode) {
    mnuCPTUpdate->setEnabled(false);
    mnuCPTNormalize->setEnabled(false);
    txtCell->setEnabled(false);
  }
  restoreFormLayout(modSingleton::getProperty().path(), this);
}

// Does nothing more if unloadForm was already called at program end.
frmCPTMonitor::~frmCPTMonitor() { unloadForm(); }

void frmCPTMonitor::unloadForm() {
  if (unloaded_) return;
  unloaded_ = true;
  // The grids go first, while the edit box and the pane they use still exist.
  clearMonitor();
  if (m_PrjMgr) disconnect(m_PrjMgr, nullptr, this, nullptr);
  m_PrjMgr = nullptr;
  // A minimised window is not saved, so this leaves the previously stored layout as it was.
  if (!isMinimized()) saveFormLayout(modSingleton::getProperty().path(), this);
}

// ---- nodes in and out

void frmCPTMonitor::AddNode(const NodePtr& node) {
  // A node already shown is left alone, so its grid keeps its place and no second control is made.
  for (const auto& g : m_Grids)
    if (g->Owner() == node) return;
  std::vector<QWidget*> loaded;
  // The slots are QPointers, so a control that has been destroyed shows up here as null.
  for (const auto& p : grdCPT) loaded.push_back(p.data());
  const int index = modUtility::getFreeCtlIndex(loaded);
  // Grows the array only when the index lies past its end: with size 1 and index 1 it becomes 2.
  // An index inside the array refills that slot.
  if (index >= static_cast<int>(grdCPT.size())) grdCPT.resize(index + 1);
  auto* control = platform::named(new platform::FlexGrid(picCPTPane), "grdCPT");
  control->setProperty("Index", index);
  grdCPT[index] = control;
  // Connected before Init, but gridAt finds the grid only once it is in m_Grids, so events raised
  // during Init are dropped.
  connectGridEvents(control, index);

  auto grid = std::make_unique<clsCPTGrid>();
  try {
    grid->Init(m_PrjMgr ? m_PrjMgr->ActivePrj() : nullptr, node, index, control, txtCell, txtDmy1, txtDmy2,
               picCPTPane->width(), picCPTPane->height());
  } catch (...) {
    // The released grid unloads its control.
    modCVError::showErrInfo(std::current_exception());
    return;
  }
  // A new child widget is stacked above its older siblings, so the shared edit box must be raised
  // over the new control again.
  txtCell->raise();
  m_Grids.push_back(std::move(grid));
}

void frmCPTMonitor::RemoveNode(const NodePtr& node) {
  for (const auto& g : m_Grids)
    if (g->Owner() == node) {
      // Drops all grids, not just this one. The return must follow at once, because clearMonitor
      // empties the vector this loop is walking.
      clearMonitor();
      return;
    }
}

void frmCPTMonitor::m_PrjMgr_OnChangeActivePrj(const ProjectPtr&) { clearMonitor(); }

void frmCPTMonitor::clearMonitor() {
  // Reset before the grids are destroyed, as this raw pointer owns nothing and would dangle.
  m_CurGrid = nullptr;
  // Released one by one, each hides the edit box and unloads its control.
  std::vector<std::unique_ptr<clsCPTGrid>> released;
  // After the swap m_Grids is empty while the destructors run, so focus or cell events they raise
  // find no grid through gridAt.
  released.swap(m_Grids);
  released.clear();
}

void frmCPTMonitor::RefreshValues() {
  for (const auto& g : m_Grids) g->Refresh();
}

clsCPTGrid* frmCPTMonitor::gridAt(int index) const {
  // Searches by control index, not by position: the grid with index 1 can be the first element of
  // m_Grids.
  for (const auto& g : m_Grids)
    if (g->index() == index) return g.get();
  return nullptr;
}

bool frmCPTMonitor::isGrid(QWidget* w) const {
  for (const auto& g : m_Grids)
    if (w && g->grid() == w) return true;
  return false;
}

// ---- grid events, passed to the grid of that index

void frmCPTMonitor::connectGridEvents(platform::FlexGrid* control, int index) {
  // Made current before its handler runs, so the menu commands act on the grid that has the focus.
  control->onGotFocus = [this, index] {
    if (clsCPTGrid* g = gridAt(index)) {
      m_CurGrid = g;
      g->m_grdCPT_GotFocus();
    }
  };
  control->onLostFocus = [this, index] {
    if (gridAt(index)) m_CurGrid = nullptr;
  };
  control->onKeyDown = [this, index](int key, Qt::KeyboardModifiers shift) {
    if (clsCPTGrid* g = gridAt(index)) g->m_grdCPT_KeyDown(key, shift);
  };
  control->onKeyPress = [this, index](int& key) {
    if (clsCPTGrid* g = gridAt(index)) g->m_grdCPT_KeyPress(key);
  };
  control->onDblClick = [this, index] {
    if (clsCPTGrid* g = gridAt(index)) g->m_grdCPT_DblClick();
  };
  control->onLeaveCell = [this, index] {
    if (clsCPTGrid* g = gridAt(index)) g->m_grdCPT_LeaveCell();
  };
  control->onMouseUp = [this, index](Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
    gridMouseUp(index, button, x, y);
  };
}

void frmCPTMonitor::gridMouseUp(int index, Qt::MouseButton button, int x, int y) {
  clsCPTGrid* g = gridAt(index);
  // The position arrives in twips and is checked against the control's size in twips, since the
  // button may be released outside it. At 15 twips per pixel, a control 200 pixels wide accepts x
  // from 0 to 3000. Only then is it converted back to pixels for the popup.
  if (!g || button != Qt::RightButton) return;
  const platform::FlexGrid* control = g->grid();
  if (x < 0 || y < 0 || x > platform::pixelsToTwips(control->width()) ||
      y > platform::pixelsToTwips(control->height()))
    return;
  mnuCPT->popup(control->mapToGlobal(QPoint(platform::twipsToPixels(x), platform::twipsToPixels(y))));
}

void frmCPTMonitor::mnuCPTNormalize_Click() {
  if (m_CurGrid) m_CurGrid->Normalize();
}

void frmCPTMonitor::mnuCPTUpdate_Click() {
  if (m_CurGrid) m_CurGrid->UpdateCPTFromData();
}

// ---- the window

bool frmCPTMonitor::focusNextPrevChild(bool next) {
  QWidget* focus = QApplication::focusWidget();
  // Visibility matters: a hidden edit box that still has the focus must fall through to the branch
  // that returns to the top grid.
  const bool editing = focus == txtCell && txtCell->isVisible();
  if (next && (editing || isGrid(focus))) {
    txtDmy1->setFocus(Qt::TabFocusReason);
    return true;
  }
  if (!next && isGrid(focus)) {
    txtDmy2->setFocus(Qt::BacktabFocusReason);
    return true;
  }
  // Shift+Tab from the edit box, or the box hidden while it had the focus:
  // back to the grid on top.
  if (focus == txtCell && !m_Grids.empty()) {
    // The last element is the newest grid and therefore the one on top.
    m_Grids.back()->grid()->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
  }
  return QWidget::focusNextPrevChild(next);
}

void frmCPTMonitor::closeEvent(QCloseEvent* event) {
  // Before unloading, a close request only hides the window, so its grids survive; after
  // unloadForm the close is accepted.
  if (unloaded_) {
    event->accept();
    return;
  }
  hide();
  event->ignore();
}

void frmCPTMonitor::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (isMinimized()) return;
  picCPTPane->move(0, 0);
  // A width below 4 or a height of 4 or less keeps the pane's present size in that direction, so
  // the grids are not laid out in almost no room. A 320 by 4 window sets the width to 320 and
  // leaves the height.
  const int w = width() >= 4 ? width() : picCPTPane->width();
  const int h = height() > 4 ? height() : picCPTPane->height();
  picCPTPane->resize(w, h);
  for (const auto& g : m_Grids) g->SetSize(picCPTPane->width(), picCPTPane->height());
}

}  // namespace cvmodule
