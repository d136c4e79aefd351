#pragma once
// The network window of one open project, a child of the main window's MDI
// area.  This form carries what the main window calls: the project it
// follows (its caption is the project's name), the edit mode, and the hooks
// around saving and closing; the diagram itself is drawn by a later form.
#include <QWidget>
#include <string>

#include "netmodule/commands/clsProject.h"

namespace cvmodule {

class frmMain;

class frmProjectWnd : public QWidget {
  Q_OBJECT
 public:
  explicit frmProjectWnd(QWidget* parent = nullptr);
  ~frmProjectWnd() override;

  // Stores the edit mode, the CPT monitor and the main window; called before
  // the window is loaded.
  void Init(int32_t editMode, QWidget* cptMonitor, frmMain* mainWnd);
  // Binds the project: the caption follows its name, and the project becomes
  // the active one of the project manager.
  void setOwner(const ProjectPtr& prj);
  const ProjectPtr& Owner() const { return m_Owner; }
  // The project's name ("" without one).
  std::string PrjName() const;
  // Ignored while the network's structure is fixed.
  void setEditMode(int32_t mode);
  int32_t EditMode() const { return m_EditMode; }

  // Draws the network.
  void BuildNetwork();
  // Stores the diagram's layout into the network; nothing to store without
  // a diagram.
  void saveAllProperty();
  // The project's modified flag becomes flag.
  void initModified(bool flag);

 private:
  ProjectPtr m_Owner;
  QWidget* m_cptMonitor = nullptr;
  frmMain* m_mainWnd = nullptr;
  int32_t m_EditMode = 0;
};

}  // namespace cvmodule
