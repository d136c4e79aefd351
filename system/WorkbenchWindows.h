#pragma once
// The windows the start-up sequence creates and arranges: the main window,
// the first flow window, the object browser, the progress window, the pop-up
// menu holder and the colour selection.  MainWorkbench (MainWorkbench.h) is
// the workbench's; a test may install its own.
// Sizes and positions are in twips (15 twips = 1 pixel).
#include <cstdint>
#include <memory>
#include <string>

class QWidget;

namespace shell {

class WorkbenchWindows {
 public:
  virtual ~WorkbenchWindows() = default;

  virtual void createMainWindow(bool hidden) = 0;           // frmMain
  virtual QWidget* mainWindow() = 0;
  virtual void setMainCaption(const std::string& caption) = 0;
  virtual void newPrjFlow() = 0;                            // the first flow window
  // Object browser, progress window, pop-up menu holder, colour selection
  // (with its initSet), in this order.  The message window is made before.
  virtual void createObjectBrowser() = 0;
  virtual void createProgressWindow() = 0;
  virtual void createPopUpMenuHolder() = 0;
  virtual void createColorSelection() = 0;
  virtual void setProgressWindowSize(int widthTwips, int heightTwips) = 0;
  virtual void setProgressWindowTopmost() = 0;
  virtual void setColors(int32_t boardBackColor, int32_t mainBackColor) = 0;
  virtual void setMenu(const std::string& name, bool enabled, bool visible) = 0;
  virtual void setHelpFile(const std::string& path) = 0;
  virtual void setMessageWindowHeight(int twips) = 0;
  virtual void setObjectBrowserWidth(int twips) = 0;
  virtual void placeMainWindow(int left, int top, int width, int height) = 0;
  virtual int mainWindowWidth() = 0;
  virtual int mainWindowHeight() = 0;
  virtual void showMainWindow() = 0;
  virtual void setMessageWindowCaption(const std::string& caption) = 0;
  virtual void dock() = 0;                                  // flow, message, browser
  virtual void loadLastProject() = 0;
  virtual void focusFirstFlow() = 0;
};

WorkbenchWindows* workbenchWindows();
void setWorkbenchWindows(std::unique_ptr<WorkbenchWindows> windows);

}  // namespace shell
