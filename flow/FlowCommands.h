#pragma once
// Commands of the flow window that other parts of the flow editor provide
// (selection frame, copy and paste, context menus, palette drops, the frame
// menus of the main window).  Each is installed by the part that builds it;
// until then the flow window does nothing for that input.
#include <QPoint>
#include <functional>
#include <string>

#include "flow/CanvasMenuState.h"

class PrjFlow;

struct FlowCommands {
  // Frame menus of the main window, opened at the cursor; the canvas menu
  // takes its items' states from PrjFlow::prepareCanvasMenu.
  std::function<void(PrjFlow&, const CanvasMenuState&)> popCanvasMenu;  // "プロジェクト" (mnuPrjFlow)
  std::function<void(PrjFlow&)> popArrowMenu;   // "矢印" (mnuPrjArrow)
  // Icon menus and the double click of an icon (release of a right or middle
  // press and double click on the icon of that key).
  std::function<void(PrjFlow&, int key, Qt::MouseButton, Qt::KeyboardModifiers, double x, double y)> iconMouseUp;
  std::function<void(PrjFlow&, int key)> iconDblClick;
  // Keys of the canvas and the icons.
  std::function<void(PrjFlow&)> paste;                      // mnuPrjPaste
  std::function<void(PrjFlow&)> undo;                       // mnuPrjUndo
  std::function<void(PrjFlow&)> scriptSearch;               // mnuScriptSearch
  std::function<void(PrjFlow&)> copyIcons;                  // mnuPrjIconCopy
  std::function<void(PrjFlow&, bool completely)> deleteSelection;  // mnuWakuDelete
  std::function<void(PrjFlow&, bool completely)> deleteIcon;       // mnuIconDel
  std::function<bool(PrjFlow&)> selectionFrameShown;
  // The selection frame follows its icons dropped at a canvas point.
  std::function<void(PrjFlow&, double x, double y)> wakuLabelMove;
  // Copied icons wait for a paste.
  std::function<bool()> hasCopiedIcons;
  // A palette item dropped or clicked onto the canvas at a canvas point.
  std::function<bool(PrjFlow&)> paletteHasItem;
  std::function<void(PrjFlow&, double x, double y)> createIconFromPalette;
  // The rubber band of the middle button was released (canvas rectangle).
  std::function<void(PrjFlow&, double left, double top, double right, double bottom)> finishRubberBand;
  // Files dropped from other programs, one call per file.
  std::function<void(PrjFlow&, const std::string& file, double x, double y)> oleDragDropProc;
  // Menu commands built by other parts of the flow editor, by name with the
  // item's argument (the shared menus' handler falls back on it).
  std::function<void(PrjFlow&, const std::string& command, int arg)> menuCommand;
  // A node of a kind with a name at a canvas point (makeNewIconOfKind).
  std::function<bool(PrjFlow&, double x, double y, const std::string& name, int32_t capType)> makeNewIconOfKind;
  // Print snapshot of the window.
  std::function<void(PrjFlow&)> actvPrint;
};

FlowCommands& flowCommands();
