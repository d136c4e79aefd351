#pragma once
// The three pop-up menus of the network window (project, node and link),
// never shown as a window: each item raises one event, which the network
// window handles.  Each network window makes its own.  The submenu parents
// (rearranging, CPT update) raise nothing.
#include <QObject>

class QAction;
class QMenu;

namespace cvmodule {

class frmPrjWndMenu : public QObject {
  Q_OBJECT
 public:
  // Builds the menus with their texts from the string table.
  explicit frmPrjWndMenu(QObject* parent = nullptr);
  ~frmPrjWndMenu() override;

  QMenu* PrjMenu() const { return mnuPrjWnd; }
  QMenu* NodeMenu() const { return mnuNode; }
  QMenu* RinkMenu() const { return mnuRink; }
  // An item or submenu by its form name, or null.
  QAction* item(const char* name) const;

 signals:
  void OnAddNode();
  void OnAddLink();
  void OnReposCircular();
  void OnReposLinear();
  void OnreposFree();
  void OnResetZoom();
  void OnProperty();
  void OnNodeProperty();
  void OnNodeState();
  void OnNodeDelete();
  void OnRinkDelete();
  void OnUpdateCPT();
  void OnUpdateEM();

 private:
  QMenu* mnuPrjWnd;
  QMenu* mnuNode;
  QMenu* mnuRink;
};

}  // namespace cvmodule
