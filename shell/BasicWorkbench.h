#pragma once
// The plain main window that the start-up shows until the main window, the
// flow windows, the object browser and the docking frame are installed: an
// empty flow area, an empty object-browser pane and the message window below.
#include <QPointer>

#include "shell/WorkbenchWindows.h"

class QDockWidget;
class QMainWindow;
class QMdiArea;
class QTreeWidget;

namespace shell {

class BasicWorkbench : public WorkbenchWindows {
 public:
  ~BasicWorkbench() override;
  void createMainWindow(bool hidden) override;
  QWidget* mainWindow() override;
  void setMainCaption(const std::string& caption) override;
  void newPrjFlow() override;
  void createObjectBrowser() override;
  void createProgressWindow() override {}
  void createPopUpMenuHolder() override {}
  void createColorSelection() override {}
  void setProgressWindowSize(int, int) override {}
  void setProgressWindowTopmost() override {}
  void setColors(int32_t boardBackColor, int32_t mainBackColor) override;
  void setMenu(const std::string&, bool, bool) override {}
  void setHelpFile(const std::string& path) override { helpFile_ = path; }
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

  const std::string& helpFile() const { return helpFile_; }

 private:
  QPointer<QMainWindow> main_;
  QPointer<QMdiArea> flowArea_;
  QPointer<QWidget> firstFlow_;
  QPointer<QWidget> browser_;
  QPointer<QDockWidget> messageDock_;
  QPointer<QDockWidget> browserDock_;
  std::string helpFile_;
  int messageHeight_ = 0;  // twips, applied again once docked
  int browserWidth_ = 0;
};

}  // namespace shell
