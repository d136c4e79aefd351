#pragma once
// The flow window of one project: a 60000 × 30000 twip canvas in a scroll
// area, one UsrIcon per node (index = node key), the arrows between them and
// the input-number labels of a selected icon.  The project members come from
// ProjectFlow.
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "flow/ArrowGeometry.h"
#include "flow/CanvasMenuState.h"
#include "flow/EditorSlots.h"
#include "flow/IntegerResource.h"
#include "model/ProjectFlow.h"

class QCloseEvent;
class QLineEdit;
class QScrollArea;
class QScrollBar;
class QTextEdit;
class UsrIcon;
class FlowCanvas;
class NodeSpecDefineForm;
namespace automation {
class Object;
}

// A link drawn on the canvas: parent icon key and child icon key.
struct ClassArrow {
  int16_t PreIcon = 0;
  int16_t NxtIcon = 0;
};

// The five lines of arrow n as they are drawn.
struct ArrowShape {
  arrowgeo::ArrowLines lines;
  bool visible = false;       // shaft and head strokes
  bool crossVisible = false;  // the cross of an unmatched link
  int32_t color = 0;
  int width = 1;
};

// A rubber line (Line1, Line2).
struct RubberLine {
  arrowgeo::Segment seg;
  bool visible = false;
};

class PrjFlow : public QWidget, public ProjectFlow {
 public:
  static constexpr double canvasWidth = 60000;
  static constexpr double canvasHeight = 30000;

  explicit PrjFlow(QWidget* parent = nullptr);
  ~PrjFlow() override;

  // ---- window frame
  bool isWindowVisible() const override { return ProjectFlow::isWindowVisible(); }
  void setWindowVisible(bool visible) override;
  void setCaption(const std::string& caption) override;
  std::unique_ptr<ProjectFlow> createSubProjectWindow() override;
  ProjectFlow* findModuleWindow(qelNode& moduleNode) override;
  void leaveOpenProjectTable() override;
  bool unloading() const { return m_unloading; }
  void markUnloading(bool on = true) { m_unloading = on; }
  int windowTypeFlag() const { return 0; }

  // ---- canvas
  int16_t curIcon() const { return m_curIcon; }
  void setCurIcon(int16_t key);
  // The valid node of the current icon, or null.
  qelNode* curNode();
  int32_t iconCount() const { return m_iconCount; }
  UsrIcon* icon(int key) const;
  QScrollBar* HScroll1() const;
  QScrollBar* VScroll1() const;
  QWidget* canvas() const;
  // A wheel notch over `target` (the canvas or a widget inside it) scrolls
  // the canvas vertically by one small change.
  void moveScrollFromWheel(int delta, QWidget* target);
  void getProjectPrintStartPos(double& x, double& y) const;
  void actvPrint();
  void clearWindow() override;
  void getMenuPosition(double& x, double& y) const {
    x = m_menuPosX;
    y = m_menuPosY;
  }
  void setMenuPosition(double x, double y) {
    m_menuPosX = x;
    m_menuPosY = y;
  }
  bool ioBoxesHidden() const { return m_ioBoxesHidden; }
  // The items of the canvas menu as this window shows it on a right click.
  CanvasMenuState prepareCanvasMenu();

  // ---- icon menus, running mark and the selection frame
  int16_t menuIconIndex = 0;   // remembered by the icon menu, read by forgetResult
  bool blinking = false;       // the running mark shows
  int16_t blinkKey = 0;        // icon under the running mark
  struct Frame {               // wakuLabel
    bool visible = false;
    double left = 0, top = 0, width = 0, height = 0;
  } waku;
  double frameGrabX = 0, frameGrabY = 0;
  int16_t selectedCount = 0;
  std::vector<qelNode*> selectedNodes{nullptr};  // 1-based
  void startBlink(int key);
  void stopBlink(int key);
  void updateCanvas();
  // The release of a right press on an icon: hides the rubber line of a link
  // drag and tells whether the press is still waiting for its menu (cleared).
  bool takeMenuPending() {
    if (m_linkDragging) m_line2.visible = false;
    const bool pending = m_menuPending;
    m_menuPending = false;
    return pending;
  }

  // ---- icons
  // Creates (or recreates) the icon of a valid node at its stored place.
  UsrIcon* loadIcon(qelNode& node);
  void unloadIcon(int key);
  void setIconPicture(qelNode* node) override;
  void setIconPicture(int key, qelNode& node);
  void HasResult(int key, bool keepComment, const std::string& comment) override;
  void loadProjectIcon() override;
  void getIconPosition(const qelNode& node, float& x, float& y) override;
  void hideIconIOInfo() override;
  void clearCanvas() override;
  void resetCanvas() override;
  void UsrIcon1_RenameCaption(int key, const QString& caption);

  // ---- memo boxes: rich-text boxes 1..60 on the canvas, each made on first
  // use (hidden at (0, 0)), with the node a memo is attached to (or none).
  // A box whose left and top are both 0 is free.
  static constexpr int kMemoBoxes = 60;
  QTextEdit* rtBox(int i);
  bool rtBoxLoaded(int i) const;
  qelNode*& memoNode(int i);  // i = 1..60
  // The memos written to and read from the work folder (memoInfomation.txt
  // and memoItem<n>.rtf).
  void doExportMemoInfo();
  // The memo list and texts written into another folder.
  void doExportMemoInfo(const std::string& folder);
  void doImportMemoInfo();
  void saveMemos() override { doExportMemoInfo(); }
  void saveMemosTo(const std::string& folder) override { doExportMemoInfo(folder); }
  void readMemos() override { doImportMemoInfo(); }

  // ---- arrows
  void reCreateAllArrow() override;
  void redrawAllArrows();
  void addArrow(int16_t parentKey, int16_t childKey);
  void updateArrow(int n, int16_t parentKey, int16_t childKey);
  void getArrowEnds(int16_t parentKey, int16_t childKey, double& x1, double& y1, double& x2, double& y2,
                    bool& valid) const;
  void getIconCenter(int key, double& x, double& y) const;
  std::vector<arrowgeo::Segment> getIconOutline(int key) const;
  void showArrow(int n, bool visible);
  void setArrowColor(int32_t color, int n);
  int findArrowAt(double x, double y) const;
  void reset_arrow_size_and_color();
  void reset_back_ground_color();
  // Gives the canvas and every icon of this window the colour.
  void applyBoardColor(int32_t color);
  int arrowCount() const { return m_arrowCount; }  // arrows 1 .. count − 1 are drawn
  const ClassArrow& arrow(int n) const { return m_arrows.at(n); }
  const ArrowShape& arrowShape(int n) const { return m_shapes.at(n); }
  size_t arrowCapacity() const { return m_arrows.size() - 1; }
  const RubberLine& Line1() const { return m_line1; }
  const RubberLine& Line2() const { return m_line2; }
  int selectedArrow() const { return m_selectedArrow; }

  // ---- selection and input-number labels
  void iconIOInfoDrow(int key);
  void iconIOInfoDelete(int key);
  void iconInputArrowTextDrow(int key, const std::string& prefix);
  void iconInputArrowTextDelete(int key);
  void getInputNumberPosition(int childKey, int parentKey, double& left, double& top) const;
  // The label of input j of a node (nullptr when none shows).
  QLineEdit* inputNumberLabel(int key, int j) const;

  // ---- input of the canvas and of the icons (twips of the canvas or icon)
  void canvasMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, double x, double y);
  void canvasMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, double x, double y);
  void canvasMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, double x, double y);
  void canvasKeyDown(int key, Qt::KeyboardModifiers shift);
  void canvasDrop(int draggedKey, double x, double y);
  // An item of the object browser dropped at a canvas point (twips): a node
  // of that item, or a message why there is none.
  void canvasDropTreeItem(const std::string& treePath, double x, double y);
  void iconMouseDown(int key, Qt::MouseButton button, Qt::KeyboardModifiers shift, double x, double y);
  void iconMouseMove(int key, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, double x, double y);
  // A button released on an icon (the icon where the press began); a middle
  // release ends a link drag, linking to the icon under the release point.
  void iconMouseUp(int key, Qt::MouseButton button, Qt::KeyboardModifiers shift, double x, double y);
  // The key of the icon whose picture or caption lies under the canvas
  // point (the topmost one); 0 when none.
  int iconKeyAt(double x, double y) const;
  void iconKeyDown(int key, int keyCode, Qt::KeyboardModifiers shift);

  // ---- data views: the viewer objects this window created, in order (an
  // entry is emptied when its view is found closed); see PrjFlowDataViews.h.
  std::vector<std::shared_ptr<automation::Object>> viewerList;
  int viewerCount() const { return static_cast<int>(viewerList.size()); }

  // ---- script editors opened from this window, one per node
  // (PrjFlowScriptEditors.cpp).
  // Opens the editor of a script, S-Script or R-Script node, or brings its
  // open editor to the front.
  void openScriptEditor(qelNode& node);
  // Enters the editor in the slot table for the node (none: a node still to
  // be made); true when it was entered for the node and is to be shown,
  // false when the node's open editor was brought forward instead.
  bool registerScriptEditor(NodeSpecDefineForm* editor, qelNode* node);
  NodeSpecDefineForm* get_editwin_by_vnode(const qelNode* node) const;
  // Disconnects and unloads the node's editor (the node is being removed).
  void destory_editwin_by_vnode(qelNode* node) override;
  // The editor is closing: its slot is emptied and it is unloaded.
  void destory_editwin_called(NodeSpecDefineForm* editor);
  const EditorSlots<NodeSpecDefineForm>& scriptEditorSlots() const { return m_scriptEditors; }
  // New Script, S-Script and R-Script nodes at (x, y) canvas twips, made by
  // an unshown editor saving its default definition.
  void mnuCreateIconScript02(double x, double y);
  void mnuCreateIconSScript02(double x, double y);
  void mnuCreateIconRScript02(double x, double y);

  // Canvas colour and arrow colour and width from the settings.
  static int32_t boardColor();
  static int32_t arrowColor();
  static int32_t selectedArrowColor();
  static int arrowWidth();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class FlowCanvas;
  void pan(double& x, double& y);
  void startArrowDrag(int n);
  // Ends a pending link drag on the icon of the key: the drag's icon
  // becomes its parent.
  void finishLinkDrag(int key);
  void clearRubberBand();
  void ensureArrowSlot(int n);
  // Calls fn for the open sub-project window of every module node.
  void forEachSubProjectWindow(const std::function<void(PrjFlow&)>& fn);
  void unloadScriptEditors();
  void createScriptIcon(int16_t editorType, double x, double y, const std::string& name);

  bool m_unloading = false;
  QScrollArea* m_picture1 = nullptr;
  FlowCanvas* m_picture2 = nullptr;
  std::vector<UsrIcon*> m_icons{nullptr};  // index = key; 0 unused
  int32_t m_iconCount = 0;
  int16_t m_curIcon = 0;

  std::vector<ClassArrow> m_arrows;   // 1-based; m_arrows[count] is the spare record
  std::vector<ArrowShape> m_shapes;   // drawn lines of arrows 1 .. count − 1
  std::vector<bool> m_unmatched;
  int m_arrowCount = 1;
  RubberLine m_line1, m_line2;

  IntegerResource m_labelPool;
  std::vector<std::map<std::string, int32_t>> m_labelNumbers;  // per node key: input number → label
  std::map<int32_t, QLineEdit*> m_arrowTextBox;

  bool m_leftButtonDown = false, m_rightButtonDown = false, m_middleButtonDown = false;
  bool m_panning = false, m_menuPending = false, m_linkDragging = false, m_arrowDragging = false;
  int m_selectedArrow = 0;
  double m_panAnchorX = 0, m_panAnchorY = 0;
  double m_bandLeft = 0, m_bandTop = 0, m_bandRight = 0, m_bandBottom = 0;
  bool m_bandStarted = false;
  double m_menuPosX = 0, m_menuPosY = 0;
  bool m_ioBoxesHidden = true;
  std::array<QTextEdit*, kMemoBoxes + 1> m_rtBox{};  // 0 unused
  std::array<qelNode*, kMemoBoxes + 1> m_memoNode{};
  EditorSlots<NodeSpecDefineForm> m_scriptEditors;
};
