#pragma once
// The state monitor: a small tool window bound to one node of a project.
// It lists the node's states with their beliefs, emphasises the most
// probable state and marks the evidence state; a click in the Evidence
// column (or a double-click on a state's name or belief) sets, moves or
// clears the evidence through the command queue.  It rewrites the beliefs
// after each inference and the marks whenever its node's evidence changes.
//
// The network window makes one per monitored node, calls Init, then load(),
// and drops it when OnUnload reports that the user closed it.
#include <QWidget>

#include "netmodule/commands/clsProject.h"

namespace platform {
class FlexGrid;
}

namespace cvmodule {

class frmStateMon : public QWidget {
  Q_OBJECT
 public:
  explicit frmStateMon(QWidget* parent = nullptr);
  ~frmStateMon() override;

  // Binds the window (before it loads); x and y place it on the screen in
  // pixels.
  void Init(const ProjectPtr& prj, const NodePtr& node, int x, int y);
  // Reads the precision, takes the node's name as caption, moves to the
  // place, shows the window and fills the table.
  void load();
  // Re-reads the precision and the caption, then rewrites the beliefs.
  void UpdateFormat();
  void m_Prj_OnInference();
  void m_Prj_OnSetEvidence(const NodePtr& node);

  platform::FlexGrid* grid() const { return grdStateMon; }
  int precision() const { return precision_; }

 signals:
  // The user closed the window.
  void OnUnload();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setUpGrid();
  void writeBeliefs();
  void writeEvidence();
  void emphasise();
  void fitToTable();
  void toggleEvidence(int state);
  void disconnectProject();

  ProjectPtr m_Prj;
  NodePtr node_;
  int x_ = 0, y_ = 0;
  int precision_ = 4;
  platform::FlexGrid* grdStateMon;
};

}  // namespace cvmodule
