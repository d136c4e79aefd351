#pragma once
// The docking frame of the main window: the message window and the object
// browser docked as panes, a file toolbar and a data toolbar whose buttons
// run the main window's commands, and a four-pane status bar.  Built once per
// interactive run, after the main window is shown; never in automation mode.
#include <string>

class PrjFlow;
class QLabel;
class QStatusBar;
class QToolBar;
class QWidget;

namespace modDocking {

// The pane flags of the two docked windows.
inline constexpr int kMessagePaneFlags = 33280;  // bottom edge
inline constexpr int kBrowserPaneFlags = 5120;   // left edge

// Builds the frame around the main window (Module1::mainForm).
void initDocking(PrjFlow* firstFlow);
// Docks a window as a pane of the main frame (again: nothing new).
void dockPane(QWidget* window, int flags);
// The click routine of both toolbars: toolbar 1 or 2, button 1 to 5.
void toolbarButtonClicked(int toolbar, int button);
// The second notification routine of the toolbars: nothing to do.
void toolbarNotify();
// Releases the frame: the panes leave it before they are unloaded.
void releaseFrame();

void setToolbarsVisible(bool visible);
void setStatusBarVisible(bool visible);

// The parts of the frame while it exists (nullptr otherwise).
QToolBar* toolbar(int index);  // 0 file toolbar, 1 data toolbar
QStatusBar* statusBar();
QLabel* statusPane(int index);  // 0 to 3

// Pictures of the buttons, in the icon folder.
struct ToolbarButton {
  const char* text;  // nullptr for a separator
  const char* picture;
};

}  // namespace modDocking
