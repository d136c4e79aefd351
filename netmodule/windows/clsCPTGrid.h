#pragma once
// The logic behind one CPT grid of the CPT monitor: the probability table of
// one node laid out with the parents' state configurations as rows (the
// parents' labels at the left, equal labels merged) and the node's states as
// columns.  Typing into a cell opens the monitor's shared edit box over it;
// each committed value goes to the module core as a Set CPT Value command,
// and Normalize runs a Normalize CPT command and rewrites the value cells.
// The engine's table is the only store: the grid is a view of it.
//
// Grid columns: column 0 (the row header) is hidden; the parents' label
// columns follow (1 .. P), then one column per state.  Rows: row 0 holds
// the parents' names and the state labels, rows 1 .. the configurations.
//
// The edit box and the two focus catchers are shared by all grids of the
// monitor; their events reach the grid whose Init connected them last.
#include <QObject>
#include <QPointer>
#include <string>

#include "netmodule/commands/clsProject.h"

class QLineEdit;

namespace platform {
class FlexGrid;
}

namespace cvmodule {

class clsCPTGrid : public QObject {
 public:
  // Reads the precision of the numbers ("num_prec" of "misc").
  clsCPTGrid();
  // Hides the edit box, drops the box connections and unloads the grid
  // control.
  ~clsCPTGrid() override;

  const NodePtr& Owner() const { return node_; }
  int index() const { return index_; }
  int precision() const { return precision_; }
  platform::FlexGrid* grid() const { return grid_; }

  // Stores the references, connects the three boxes, sizes the grid
  // (pixels), builds it and shows it.
  void Init(const ProjectPtr& prj, const NodePtr& node, int index, platform::FlexGrid* grid,
            QLineEdit* txtCell, QLineEdit* txtDmy1, QLineEdit* txtDmy2, int width, int height);
  void SetSize(int width, int height);
  // Normalises the node's table through the command queue and rewrites all
  // value cells from it.
  void Normalize();
  // Rewrites all value cells from the node's table.
  void Refresh() { writeValues(); }
  // Updating from data is not offered by the grid.
  void UpdateCPTFromData() {}

  // The grid's events, forwarded by the monitor.
  void m_grdCPT_KeyPress(int keyAscii);
  void m_grdCPT_DblClick();
  void m_grdCPT_GotFocus();
  void m_grdCPT_LeaveCell();
  void m_grdCPT_KeyDown(int keyCode, Qt::KeyboardModifiers shift);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build();
  void writeValues();
  void fitWidth(int col, const QString& text);
  void beginEdit(const QString& text);
  // Ends a visible edit: with copy the box text goes into the current cell.
  void endEdit(bool copy);
  void commit();
  void editKeyDown(int key);
  void onEditChange();
  void moveByTab(bool forward);
  bool connected() const;
  void disconnectBoxes();
  int firstValueCol() const;
  // "" without a project: the commands then report the missing project.
  std::string prjName() const;

  ProjectPtr prj_;
  NodePtr node_;
  int index_ = 0;
  QPointer<platform::FlexGrid> grid_;
  QPointer<QLineEdit> m_txtCell, m_txtDmy1, m_txtDmy2;
  int precision_ = 4;
  int parents_ = 0;
  int states_ = 0;
  // While set, the box's focus loss commits nothing and the grid's focus
  // copies nothing (Escape).
  bool cancelling_ = false;
};

}  // namespace cvmodule
