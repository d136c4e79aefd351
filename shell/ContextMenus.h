#pragma once
// The shared context menus of the main window and of the pop-up menu holder
// that the flow window opens on its icons.  Each menu is a tree of items
// with their design-time captions and states; the window that pops a menu
// sets the items' visibility, enabled state and ticks first.  Picking an item
// inverts the tick of a tick item and then calls its command (by name, with
// the item's argument or the new tick) on the active flow window through
// the command handler.  Plain C++: the pop-up itself is in gui/.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace shell {

struct MenuItem {
  std::string control;   // control name
  std::string caption;   // "-" is a separator
  std::string command;   // flow-window command; "" for submenus and separators
  int arg = 0;           // argument passed with the command (index, kind, flag)
  bool tickItem = false; // picking it inverts `checked` and passes the new state
  bool visible = true;
  bool enabled = true;
  bool checked = false;
  std::vector<MenuItem> children;
};

struct ContextMenu {
  std::string name;     // control name of the top-level menu
  std::string caption;
  std::vector<MenuItem> items;
  // The item of that control anywhere in the tree; throws std::out_of_range
  // when the menu has none.
  MenuItem& item(const std::string& control);
  const MenuItem& item(const std::string& control) const;
  MenuItem* find(const std::string& control);
};

// The menus of the process by control name: "mnuPrjFlow", "mnuPrjIconFunc",
// "mnuPrjIconData", "mnuPrjIconEntry", "mnuPrjIconAny", "mnuBatchSubMenu",
// "mnuPrjArrow" (main window), "mnuWindowFile", "mnuWakuMenu" (pop-up menu
// holder).  Made once with their design-time states.
std::map<std::string, ContextMenu>& contextMenus();
ContextMenu& contextMenu(const std::string& name);
// Back to the design-time states (tests, a new main window).
void resetContextMenus();

// Shorthands for the preparation of a menu.
void setShown(const std::string& menu, const std::string& control, bool shown);
void setEnabled(const std::string& menu, const std::string& control, bool enabled);
void setChecked(const std::string& menu, const std::string& control, bool checked);

// Receives the picked item's command and argument; installed by the flow
// editor (it finds the active flow window).  Not installed: nothing runs.
using MenuCommandHandler = std::function<void(const std::string& command, int arg)>;
MenuCommandHandler& menuCommandHandler();

// What picking an item does: inverts a tick item's tick, then hands the
// command to the handler (tick items pass the new tick as 1 or 0).
void pickMenuItem(const std::string& menu, const std::string& control);

// Pops a menu at the mouse and runs the picked item after it closes.  The
// GUI library installs the real pop-up; tests may record instead.
using MenuPopper = std::function<void(const std::string& menu)>;
MenuPopper& menuPopper();
void popMenu(const std::string& menu);

}  // namespace shell
