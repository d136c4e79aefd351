#pragma once
// The shared context menus of the main window and of the pop-up menu holder.
// Each menu is a tree of items with their design-time captions and states;
// the window that pops a menu sets the items' visibility, enabled state and
// ticks first.  Picking an item inverts the tick of a tick item and then
// calls its command by name on the item's target: the active flow window
// (with the item's argument or the new tick, through the command handler),
// the window that opened the menu (popUpMenuOwner), the message window, the
// object browser, or a command of the holder itself.  Plain C++: the pop-up
// itself is in gui/.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace shell {

enum class MenuTarget { flow, owner, messageWindow, objectBrowser, holder };

struct MenuItem {
  std::string control;   // control name
  std::string caption;   // "-" is a separator
  std::string command;   // flow-window command; "" for submenus and separators
  int arg = 0;           // argument passed with the command (index, kind, flag)
  bool tickItem = false; // picking it inverts `checked` and passes the new state
  bool visible = true;
  bool enabled = true;
  bool checked = false;
  MenuTarget target = MenuTarget::flow;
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
// "mnuPrjArrow", "mnuTree", "mnuEditColName", "mnuYOLE" (main window),
// "mnuWindowFile", "mnuWakuMenu", "mnuZFile", "mnuXDS", "mnuMsgWnd",
// "mnuCommon" (pop-up menu holder).  Made once with their design-time states.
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

// Receives the member name of an item aimed at the message window or the
// object browser; installed by the part that owns the target.  Not
// installed, or a member the target lacks: nothing runs.
using MenuMemberCaller = std::function<void(const std::string& member)>;
MenuMemberCaller& menuMemberCaller(MenuTarget target);

// The commands the holder carries out itself, by name: "mnuMsgSave",
// "mnuMsgSaveAs" (the message text), "respecifyCommonFolder" (the common
// folder dialog), "openTreeProject" and "exportTreeProject" (the tree's
// selected project); each installed by the part that does the work.
std::map<std::string, std::function<void()>>& holderCommands();

// What picking an item does: inverts a tick item's tick, then hands the
// command to its target (flow-window tick items pass the new tick as 1 or
// 0; items aimed at popUpMenuOwner do nothing when there is none).
void pickMenuItem(const std::string& menu, const std::string& control);

// Pops a menu at the mouse and runs the picked item after it closes.  The
// GUI library installs the real pop-up; tests may record instead.
using MenuPopper = std::function<void(const std::string& menu)>;
MenuPopper& menuPopper();
void popMenu(const std::string& menu);

// The openers' preparation of the shared text and grid menus.
// "ファイル" for a report window (withOpenAndSave) or a data sheet's text view.
void prepareTextMenu(bool withOpenAndSave);
// The data sheet's grid menu: overwrite save as the sheet allows; the
// column value item and its separator hidden unless offered.
void prepareGridMenu(bool canOverwrite, bool columnValueItem);

}  // namespace shell
