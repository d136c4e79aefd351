#pragma once
// The windows of the start-up: the main window frmMain with its flow windows,
// the message window, the object browser and the progress window, docked by
// modDocking.  Installed by the start-up unless a test installed its own.
#include <QPointer>

#include "system/WorkbenchWindows.h"

class PrjFlow;
class frmMain;

namespace shell {

class MainWorkbench : public WorkbenchWindows {
 public:
  ~MainWorkbench() override;
  void createMainWindow(bool hidden) override;
  QWidget* mainWindow() override;
  void setMainCaption(const std::string& caption) override;
  void newPrjFlow() override;
  void createObjectBrowser() override;
  void createProgressWindow() override;
  void createPopUpMenuHolder() override;
  void createColorSelection() override;
  void setProgressWindowSize(int widthTwips, int heightTwips) override;
  void setProgressWindowTopmost() override;
  void setColors(int32_t boardBackColor, int32_t mainBackColor) override;
  void setMenu(const std::string& name, bool enabled, bool visible) override;
  void setHelpFile(const std::string& path) override;
  void setMessageWindowHeight(int twips) override;
  void setObjectBrowserWidth(int twips) override;
  void placeMainWindow(int left, int top, int width, int height) override;
  int mainWindowWidth() override;
  int mainWindowHeight() override;
  void showMainWindow() override;
  void setMessageWindowCaption(const std::string& caption) override;
  void dock() override;
  void loadLastProject() override;
  void focusFirstFlow() override;

  PrjFlow* firstFlow() const { return firstFlow_; }

 private:
  QPointer<frmMain> main_;  // also after the close sequence forgot it
  PrjFlow* firstFlow_ = nullptr;
};

}  // namespace shell
