#pragma once
// The flow window of one project.  This is the window's frame: the project
// members come from ProjectFlow; the canvas with its icons and arrows is
// added to this class by the flow editor.
#include <QWidget>

#include "model/ProjectFlow.h"

class QCloseEvent;

class PrjFlow : public QWidget, public ProjectFlow {
 public:
  explicit PrjFlow(QWidget* parent = nullptr);
  ~PrjFlow() override;

  bool isWindowVisible() const override { return ProjectFlow::isWindowVisible(); }
  void setWindowVisible(bool visible) override;
  void setCaption(const std::string& caption) override;
  std::unique_ptr<ProjectFlow> createSubProjectWindow() override;
  ProjectFlow* findModuleWindow(qelNode& moduleNode) override;
  void leaveOpenProjectTable() override;

  // The window is leaving the open-project table (its unload has begun).
  bool unloading() const { return m_unloading; }
  void markUnloading() { m_unloading = true; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  bool m_unloading = false;
};
