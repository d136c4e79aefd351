#pragma once
// The CPT monitor: a tool window showing, as editable grids, the tables of
// the nodes selected in the network window of the active project.  The
// network window adds and removes nodes; each shown node gets one
// clsCPTGrid on its own grid control (all grids share the pane's place, the
// newest on top).  A pop-up menu on a grid normalises its table.  Grids are
// dropped together when a node leaves or the active project changes.
//
// In start mode 1002 (the inference node) nothing can be edited; in 1001
// (learning or CPT-update node) updating from data is off, and with the
// structure fixed editing and normalising are off too.
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "netmodule/commands/clsProject.h"

class QAction;
class QLineEdit;
class QMenu;

namespace platform {
class FlexGrid;
}

namespace cvmodule {

class clsCPTGrid;
class clsPrjManager;

class frmCPTMonitor : public QWidget {
  Q_OBJECT
 public:
  // Loads the window: texts, the project manager's events, the focus
  // catchers, the states of the start mode and the stored layout.
  explicit frmCPTMonitor(QWidget* parent = nullptr);
  ~frmCPTMonitor() override;

  // A grid for the node unless one shows it already.
  void AddNode(const NodePtr& node);
  // When a grid shows the node: removes it, then clears the monitor.
  void RemoveNode(const NodePtr& node);
  void m_PrjMgr_OnChangeActivePrj(const ProjectPtr& prj);

  // Program end: clears the monitor, stops following the project manager
  // and saves the layout (unless minimised).
  void unloadForm();

  const std::vector<std::unique_ptr<clsCPTGrid>>& grids() const { return m_Grids; }
  clsCPTGrid* currentGrid() const { return m_CurGrid; }
  // Rewrites every grid's value cells from its node's table.
  void RefreshValues();
  QLineEdit* editBox() const { return txtCell; }
  QMenu* cptMenu() const { return mnuCPT; }

  // The menu items.
  void mnuCPTNormalize_Click();
  void mnuCPTUpdate_Click();

 protected:
  // The close box hides the window; its grids stay.
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Tab from a grid or the edit box goes to the first focus catcher,
  // Shift+Tab from a grid to the second.
  bool focusNextPrevChild(bool next) override;

 private:
  void clearMonitor();
  clsCPTGrid* gridAt(int index) const;
  void connectGridEvents(platform::FlexGrid* grid, int index);
  void gridMouseUp(int index, Qt::MouseButton button, int x, int y);
  bool isGrid(QWidget* w) const;

  QPointer<clsPrjManager> m_PrjMgr;
  std::vector<std::unique_ptr<clsCPTGrid>> m_Grids;
  clsCPTGrid* m_CurGrid = nullptr;
  QWidget* picCPTPane;
  // The control array; element 0 is the design template, never shown.
  std::vector<QPointer<platform::FlexGrid>> grdCPT;
  QLineEdit* txtCell;
  QLineEdit* txtDmy1;
  QLineEdit* txtDmy2;
  QMenu* mnuCPT;
  QAction* mnuCPTNormalize;
  QAction* mnuCPTUpdate;
  bool unloaded_ = false;
};

}  // namespace cvmodule
