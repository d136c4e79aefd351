#pragma once
// KBX.UiDriver: the windows of a running program driven by another program
// of the same user, as a person drives them with mouse and keyboard.  A
// program registers it as its active object only when the environment
// variable KBX_UI_DRIVER is set (an end-to-end test starts the installed
// program so); a client finds it with automation::getActiveObject.
//
// Widgets are named by paths "window/child/child": the first part is a
// visible top-level window by object name or title, each further part a
// descendant by object name or class name, "name[i]" the i-th visible match
// (depth first, from 0), "name*" a name that begins so.  Mouse and key input goes through the window
// system's event queue (as a real mouse's does: grabs, modal blocking,
// double clicks and drags behave as for a person).  Input members return at
// once and do their work from the event loop, in order: an action that opens
// a modal window does not hold the caller up; `Busy` tells whether some are
// still queued.
//
// Members (paths and texts are UTF-8):
//   Windows(all)                  lines "objectName\tclass\ttitle\tmodal" of
//                                 the shown windows (all: also the hidden
//                                 ones, with "\tvisible" or "\thidden")
//   Describe(path)                lines "objectName\tclass\ttext" of the
//                                 visible descendants
//   Exists(path), Text(path), Items(path) (list, tree paths with "\",
//                                 combo box, table rows tab-separated, menu
//                                 commands "objectName\ttext")
//   Enabled(path), Geometry(path) ("x y w h" in the window)
//   Click(path, x, y, button, count)   x, y < 0: the centre; button
//                                 "left", "middle" or "right"; count 1 or 2
//   Move(path, x, y)              the pointer moved there, no button held
//   ClickItem(path, item, button, count) an item of a list, tree (path
//                                 with "\") or table, a combo box entry, or
//                                 a command of a shown menu (name or text)
//   ClickCell(path, row, col, button, count) a cell of a table or list by
//                                 its row and column (from 0, headers not
//                                 counted), an empty one too
//   Drag(path, x, y, button, toPath, toX, toY)  press, move, release
//   DragItem(path, item, button, toPath, toX, toY)  the same from an item
//   DropFiles(path, x, y, files)  files of another program (paths, one a
//                                 line) dragged in and dropped at (x, y)
//   Type(path, text), Key(path, keyName)      into the widget, focused first
//   Trigger(path)                 a QAction (menu command) by object name
//   Close(path)                   the window of the widget, as its title
//                                 bar's close button closes it
//   Busy()                        queued input not yet done
//   Errors()                      why queued input could not be given
//                                 (a widget or item not found), since the
//                                 last call; one line each
//   Grab(path, file)              the widget as a PNG file
#include "platform/automation/Object.h"

namespace automation {

ObjectPtr newUiDriver();
// When KBX_UI_DRIVER is set, registers the driver as the active object
// "KBX.UiDriver.<process id>" and, for the main program (the one a test
// starts), "KBX.UiDriver"; the programs it starts inherit the variable and
// are found by their process ids.  Call after the QApplication is made.
void registerUiDriverWhenAsked(bool mainProgram);

}  // namespace automation
