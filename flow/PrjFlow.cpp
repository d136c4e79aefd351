/*
 * Shows a project's nodes as icons on a scrolling canvas, joined by arrows, and turns mouse, key
 * and drop input into edits of the project. Positions are kept in twips: the canvas converts its
 * input from pixels and scales its painting back, while the scroll bars count pixels. Icons are
 * found by node key and arrows are numbered from 1, the slot just past the last arrow holding the
 * ends of the drag in progress. The press, move and release handlers share button, panning and
 * dragging flags, so what a gesture does depends on what earlier handlers left in them. Larger
 * commands go through a table of handlers, each tested before it is called.
 */
#include "flow/PrjFlow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDrag>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <cmath>
#include <filesystem>

#include "flow/FlowCommands.h"
#include "flow/IconCreation.h"
#include "flow/IconInfo.h"
#include "flow/SelectionFrame.h"
#include "flow/UsrIcon.h"
#include "flow/VbColor.h"
#include "flow/WheelHook.h"
#include "model/CapType.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/FailureFrames.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/qt/Twips.h"
#include "system/ContextMenus.h"
#include "system/GUIConfig.h"
#include "system/Module1Outside.h"
#include "system/Module2.h"
#include "commonui/ShellGui.h"
#include "system/Module1Util.h"
#include "system/OpenPrjFlows.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "platform/FailureLog.h"

namespace {
// The data under this type is a decimal number: the key of the dragged icon, or -1 when the
// selection frame is dragged.
constexpr const char* kIconMime = "application/x-kbx-flow-icon";
// An item dragged from the object browser (the item itself is the browser's
// selection).
constexpr const char* kTreeItemMime = "application/x-kbx-tree-item";
}  // namespace

// The table is built on the first call and shared by every flow window, so a handler set once
// serves them all; the window it acts on is passed as an argument.
FlowCommands& flowCommands() {
  static FlowCommands commands;
  return commands;
}

// The canvas (Picture2): paints the background, the arrows and the rubber
// lines under the icons, and hands its input to the window in twips.
class FlowCanvas : public QWidget {
 public:
  explicit FlowCanvas(PrjFlow* flow) : QWidget(nullptr), m_flow(flow) {
    setObjectName(QStringLiteral("Picture2"));
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // Without tracking, Qt reports moves only while a button is held, and canvasMouseMove would
    // not get the buttonless moves by which it ends a link or arrow drag.
    setMouseTracking(true);
    // Qt then fills the canvas with the Window colour of its palette, the one applyBoardColor
    // sets, before paintEvent draws.
    setAutoFillBackground(true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // From here on coordinates and pen widths are in twips, which is why a line one pixel wide
    // needs a pen of kTwipsPerPixelReal.
    p.scale(1 / platform::kTwipsPerPixelReal, 1 / platform::kTwipsPerPixelReal);
    p.setRenderHint(QPainter::Antialiasing);
    auto line = [&](const arrowgeo::Segment& s) { p.drawLine(QLineF(s.x1, s.y1, s.x2, s.y2)); };
    // Arrows fill slots 1 to m_arrowCount - 1. Slot 0 is unused and slot m_arrowCount is scratch
    // space for a drag, so neither is drawn.
    for (int n = 1; n < m_flow->m_arrowCount; ++n) {
      const ArrowShape& a = m_flow->m_shapes[n];
      p.setPen(QPen(flow::vbColor(a.color), std::max(1, a.width) * platform::kTwipsPerPixelReal));
      if (a.visible) {
        line(a.lines.shaft);
        line(a.lines.head1);
        line(a.lines.head2);
      }
      if (a.crossVisible) {
        line(a.lines.cross1);
        line(a.lines.cross2);
      }
    }
    p.setPen(QPen(Qt::black, platform::kTwipsPerPixelReal));
    if (m_flow->m_line1.visible) line(m_flow->m_line1.seg);
    if (m_flow->m_line2.visible) line(m_flow->m_line2.seg);
    if (m_flow->waku.visible) {
      p.setPen(QPen(Qt::black, platform::kTwipsPerPixelReal));
      p.drawRect(QRectF(m_flow->waku.left, m_flow->waku.top, m_flow->waku.width, m_flow->waku.height));
    }
    if (m_flow->blinking)
      if (UsrIcon* ic = m_flow->icon(m_flow->blinkKey)) {
        // the running mark: a zigzag over the upper half of an ellipse
        // around the icon, drawn by the canvas while the node runs
        p.setPen(QPen(flow::vbColor(0x808000), 2 * platform::kTwipsPerPixelReal, Qt::DotLine));
        // The centre lies 500 twips right of and below the icon's corner, and the step is 10
        // degrees in radians.
        const double cx = ic->Left() + 500, cy = ic->Top() + 500, pi = 3.1415, step = 10 * pi / 180;
        QPointF prev(cx + 500, cy);
        bool larger = true;
        // Eighteen steps lead from the right end of the ellipse to the left. The small tolerance
        // keeps rounding in the summed angle from adding a nineteenth.
        for (double a = 0; a < pi - 1e-9; a += step) {
          const double rx = larger ? 650 : 630, ry = larger ? 975 : 945;
          larger = !larger;
          // The outer points take turns between radii 650 by 975 and 630 by 945, outside the 500
          // by 750 ellipse that holds the inner points. The sine is subtracted because y grows
          // downwards, which puts the mark above the centre.
          const QPointF mid(cx + rx * std::cos(a + step / 2), cy - ry * std::sin(a + step / 2));
          const QPointF next(cx + 500 * std::cos(a + step), cy - 750 * std::sin(a + step));
          p.drawLine(prev, mid);
          p.drawLine(mid, next);
          prev = next;
        }
      }
    if (m_flow->m_bandStarted) {
      p.setPen(QPen(Qt::black, platform::kTwipsPerPixelReal, Qt::DotLine));
      // The band may be pulled up or to the left, giving a negative width or height, so the
      // rectangle is normalized before it is drawn.
      p.drawRect(QRectF(QPointF(m_flow->m_bandLeft, m_flow->m_bandTop),
                        QPointF(m_flow->m_bandRight, m_flow->m_bandBottom)).normalized());
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    m_flow->canvasMouseDown(e->button(), e->modifiers(), e->position().x() * platform::kTwipsPerPixelReal, e->position().y() * platform::kTwipsPerPixelReal);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    m_flow->canvasMouseMove(e->buttons(), e->modifiers(), e->position().x() * platform::kTwipsPerPixelReal, e->position().y() * platform::kTwipsPerPixelReal);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    m_flow->canvasMouseUp(e->button(), e->modifiers(), e->position().x() * platform::kTwipsPerPixelReal, e->position().y() * platform::kTwipsPerPixelReal);
  }
  void keyPressEvent(QKeyEvent* e) override { m_flow->canvasKeyDown(e->key(), e->modifiers()); }
  // While the wheel hook is set the hook scrolls the canvas, once per turn.
  void wheelEvent(QWheelEvent* e) override {
    if (!modGrabCtrl::mouseWheelHookSet()) m_flow->moveScrollFromWheel(e->angleDelta().y(), this);
  }
  // The wheel hook is set when the canvas gains the focus and is taken off by the window's
  // destructor.
  void focusInEvent(QFocusEvent* e) override {
    modGrabCtrl::setMouseWheelHook();
    QWidget::focusInEvent(e);
  }
  void dragEnterEvent(QDragEnterEvent* e) override {
    // Icons of this canvas, items of the object browser, files of other programs.
    if (e->mimeData()->hasFormat(kIconMime) || e->mimeData()->hasFormat(kTreeItemMime) ||
        e->mimeData()->hasUrls())
      e->acceptProposedAction();
  }
  // Qt sends these moves only after the drag was accepted on entry, so the formats need no second
  // test.
  void dragMoveEvent(QDragMoveEvent* e) override { e->acceptProposedAction(); }
  void dropEvent(QDropEvent* e) override {
    const double x = e->position().x() * platform::kTwipsPerPixelReal, y = e->position().y() * platform::kTwipsPerPixelReal;
    if (e->mimeData()->hasFormat(kIconMime)) {
      m_flow->canvasDrop(e->mimeData()->data(kIconMime).toInt(), x, y);
    } else if (e->mimeData()->hasUrls()) {
      // The first file lands where an item of the object browser would; the
      // others beside it, 700 twips apart.
      int i = 0;
      for (const QUrl& url : e->mimeData()->urls()) {
        // Each file has its own try block, so one that fails is reported and logged and the files
        // after it are still taken in.
        try {
          // The counter goes up before the handler runs, so a failed file still uses its place:
          // the third file lands at x + 1400 whether or not the second succeeded.
          if (auto& f = flowCommands().oleDragDropProc) f(*m_flow, url.toLocalFile().toStdString(), x + 700 * i++, y);
        } catch (...) {
          nodeservice::prtMessage(
              platform::frameText<platform::Frame::DroppedFileNotImported>(url.toLocalFile().toStdString()));
          platform::logCaught("taking in a dropped file");
        }
      }
    } else if (e->mimeData()->hasFormat(kTreeItemMime)) {
      m_flow->canvasDropTreeItem(e->mimeData()->data(kTreeItemMime).toStdString(), x, y);
    } else {
      m_flow->canvasDrop(0, x, y);
    }
    e->acceptProposedAction();
  }

 private:
  PrjFlow* m_flow;
};

// ---------------------------------------------------------------- creation

PrjFlow::PrjFlow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PrjFlow"));
  std::error_code ec;
  // The error_code form reports a file that cannot be removed through ec instead of throwing, so
  // the window is still created.
  if (!initGS::systemTemp.empty()) std::filesystem::remove(initGS::systemTemp + "/DecisionTreeIsRunningNow", ec);
  m_picture1 = platform::named(new QScrollArea(this), "Picture1");
  m_picture1->setFrameShape(QFrame::Box);
  m_picture2 = new FlowCanvas(this);
  m_picture2->resize(static_cast<int>(canvasWidth / platform::kTwipsPerPixelReal), static_cast<int>(canvasHeight / platform::kTwipsPerPixelReal));
  m_picture1->setWidget(m_picture2);
  // The canvas keeps its full size and the scroll area moves over it; a resizable widget would be
  // stretched to the view instead.
  m_picture1->setWidgetResizable(false);
  m_picture1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_picture1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  for (QScrollBar* bar : {HScroll1(), VScroll1()}) {
    // Both steps are given in twips and set in pixels: at 15 twips to the pixel, 100 becomes 7
    // after rounding and 300 becomes 20. The wheel moves by the single step too.
    bar->setSingleStep(static_cast<int>(std::lround(100 / platform::kTwipsPerPixelReal)));
    bar->setPageStep(static_cast<int>(300 / platform::kTwipsPerPixelReal));
    // a bar's change deselects before the canvas moves
    QObject::connect(bar, &QScrollBar::valueChanged, this, [this](int) { hideIconIOInfo(); });
  }
  HScroll1()->setObjectName(QStringLiteral("HScroll1"));
  VScroll1()->setObjectName(QStringLiteral("VScroll1"));
  m_arrows.assign(101, ClassArrow{});
  m_shapes.assign(101, ArrowShape{});
  // The count is the next free slot, so 1 means that there are no arrows.
  m_arrowCount = 1;
  m_labelPool.init(1, 10000);
  m_labelNumbers.assign(1, {});
  if (theGUIConfig()) setWindowIcon(Module1::getAppIcon());
  // This changes the palette of m_picture2, so it has to come after the canvas is made.
  reset_back_ground_color();
  resize(800, 600);
}

PrjFlow::~PrjFlow() {
  unloadScriptEditors();
  modGrabCtrl::unhookMouseWheelHook();
}

QScrollBar* PrjFlow::HScroll1() const { return m_picture1->horizontalScrollBar(); }
QScrollBar* PrjFlow::VScroll1() const { return m_picture1->verticalScrollBar(); }
QWidget* PrjFlow::canvas() const { return m_picture2; }

void PrjFlow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  m_picture1->setGeometry(rect());
}

void PrjFlow::setWindowVisible(bool visible) {
  ProjectFlow::setWindowVisible(visible);
  QWidget::setVisible(visible);
  // A window shown inside a hidden frame (a child window of the main window,
  // adopted before it was shown) brings its frame up with it.
  if (QWidget* frame = parentWidget(); visible && frame && frame->isHidden()) frame->show();
}

void PrjFlow::setCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

std::unique_ptr<ProjectFlow> PrjFlow::createSubProjectWindow() {
  auto window = std::make_unique<PrjFlow>();
  // The call names the base class to get past the override, which would also change the widget's
  // own visibility.
  window->ProjectFlow::setWindowVisible(false);
  return window;
}

ProjectFlow* PrjFlow::findModuleWindow(qelNode& moduleNode) { return Module1::getModulePrjFlow(&moduleNode, true); }

void PrjFlow::leaveOpenProjectTable() {
  // Set before the window is closed, so that a close event arriving from now on is accepted
  // without asking queryUnload.
  m_unloading = true;
  Module1::closePrjFlow(this);
}

void PrjFlow::closeEvent(QCloseEvent* event) {
  if (m_unloading) {
    event->accept();
    return;
  }
  // A true result refuses the close and leaves the window open.
  if (queryUnload(0))
    event->ignore();
  else
    event->accept();
}

// Closes the windows of the sub-projects. They are gathered into a local list first, so closing
// one cannot disturb the walk; an exception ends the loop and is logged, not passed on.
void PrjFlow::clearWindow() {
  try {
    int n = 0;
    std::vector<ProjectFlow*> subs;
    getSubProject(n, subs);
    // Unloaded by code: a module window goes with its project; closing it as
    // the user does would only hide it and leave it to outlive its node.
    for (ProjectFlow* sub : subs) {
      sub->closeWithOutSave = true;
      if (auto* w = dynamic_cast<PrjFlow*>(sub)) Module1::closePrjFlow(w);
    }
  } catch (...) {
    platform::logCaught("closing the sub-project windows");
  }
}

// ---------------------------------------------------------------- settings

int32_t PrjFlow::boardColor() {
  if (Module1::boardBackColor != 0) return Module1::boardBackColor;
  if (GUIConfig* c = theGUIConfig()) return c->projectBoardBackColor();
  return 0xC0FFFF;
}

int32_t PrjFlow::arrowColor() {
  if (Module1::arrowLineColor != 0) return Module1::arrowLineColor;
  if (GUIConfig* c = theGUIConfig()) return c->iconArrowColorNormal();
  return 0xFF0000;
}

int32_t PrjFlow::selectedArrowColor() {
  if (GUIConfig* c = theGUIConfig()) return c->iconArrowColorSelect();
  return 0x0000FF;
}

// A width of zero or less counts as not set and gives 1.
int PrjFlow::arrowWidth() { return Module1::arrowLineWidth > 0 ? Module1::arrowLineWidth : 1; }

// ---------------------------------------------------------------- canvas

UsrIcon* PrjFlow::icon(int key) const {
  return key > 0 && key < static_cast<int>(m_icons.size()) ? m_icons[key] : nullptr;
}

// Gives null also for a node that still exists but is no longer valid, so callers need only one
// test.
qelNode* PrjFlow::curNode() {
  qelNode* nd = getQelNode(m_curIcon);
  return nd && nd->isValid() ? nd : nullptr;
}

// The key is recorded even if it has no icon; in that case the focus stays where it is.
void PrjFlow::setCurIcon(int16_t key) {
  m_curIcon = key;
  if (UsrIcon* i = icon(key)) i->setFocus();
}

// Scrolls only if the target is the canvas or lies inside it, which the walk up through the
// parents finds out. Only the sign of delta counts, so -120 and -240 both move one step down. The
// ends are clamped: from value 5 with a step of 7, a turn upwards stops at 0.
void PrjFlow::moveScrollFromWheel(int delta, QWidget* target) {
  for (QWidget* w = target; w; w = w->parentWidget()) {
    if (w != m_picture2) continue;
    QScrollBar* v = VScroll1();
    const int step = v->singleStep();
    if (delta < 0)
      v->setValue(v->value() + step < v->maximum() ? v->value() + step : v->maximum());
    else if (delta > 0)
      v->setValue(step < v->value() ? v->value() - step : 0);
    return;
  }
}

void PrjFlow::getProjectPrintStartPos(double& x, double& y) const {
  x = HScroll1()->value() * platform::kTwipsPerPixelReal;
  y = VScroll1()->value() * platform::kTwipsPerPixelReal;
}

// The print snapshot of the window belongs to the shell's small forms; until
// it is there the command says so.
void PrjFlow::actvPrint() {
  if (auto& f = flowCommands().actvPrint)
    f(*this);
  else
    nodeservice::prtMessage("フローの印刷は、このシステムにまだ組み込まれていません。");
}

void PrjFlow::resetCanvas() {
  reset_back_ground_color();
  reset_arrow_size_and_color();
}

// ---------------------------------------------------------------- icons

UsrIcon* PrjFlow::loadIcon(qelNode& node) {
  const int key = node.key();
  if (key <= 0) return nullptr;
  // The list is indexed by key and gaps stay null: key 7 in a list of one slot makes it eight
  // slots long.
  if (static_cast<int>(m_icons.size()) <= key) m_icons.resize(key + 1, nullptr);
  // This is the highest key seen, not the number of icons, so loops up to it must expect empty
  // slots.
  m_iconCount = std::max<int32_t>(m_iconCount, key);
  UsrIcon* ic = m_icons[key];
  if (!ic) {
    ic = new UsrIcon(m_picture2);
    ic->setObjectName(QStringLiteral("UsrIcon1_%1").arg(key));
    m_icons[key] = ic;
    // The mouse handlers capture the key and look the icon up again on each call, so they follow
    // whatever icon holds that slot.
    ic->MouseDown = [this, key](Qt::MouseButton b, Qt::KeyboardModifiers s, double x, double y) {
      iconMouseDown(key, b, s, x, y);
    };
    ic->MouseMove = [this, key](Qt::MouseButtons b, Qt::KeyboardModifiers s, double x, double y) {
      iconMouseMove(key, b, s, x, y);
    };
    ic->MouseUp = [this, key](Qt::MouseButton b, Qt::KeyboardModifiers s, double x, double y) {
      iconMouseUp(key, b, s, x, y);
    };
    ic->KeyDown = [this, key](int k, Qt::KeyboardModifiers s) { iconKeyDown(key, k, s); };
    ic->RenameCaption = [this, key](const QString& c) { UsrIcon1_RenameCaption(key, c); };
    ic->DblClick = [this, key] {
      if (auto& f = flowCommands().iconDblClick) f(*this, key);
    };
    // Picture 1 is shown while the icon has the focus and picture 2 while it has not.
    ic->GotFocus = [ic] { ic->setPicture(static_cast<int16_t>(1)); };
    ic->LostFocus = [ic] { ic->setPicture(static_cast<int16_t>(2)); };
  }
  ic->setRenameAbleCaptionName(true);
  ic->setColorProperty(boardColor());
  ic->setCaption(QString::fromStdString(node.captionN()));
  ic->setComment(QString::fromStdString(node.memoN()));
  ic->move(node.x, node.y);
  setIconPicture(key, node);
  ic->HasResult(node);
  ic->setPicture(static_cast<int16_t>(2));
  ic->show();
  return ic;
}

void PrjFlow::unloadIcon(int key) {
  if (UsrIcon* ic = icon(key)) {
    // The canvas takes the focus of an icon that goes (a save reloads every
    // icon): else it passes on to the next widget of the main window, which
    // may lie in another flow window and bring that project to the front.
    if (QWidget* focus = ic->window()->focusWidget(); focus && (focus == ic || ic->isAncestorOf(focus)))
      m_picture2->setFocus(Qt::OtherFocusReason);
    iconInputArrowTextDelete(key);
    ic->hide();
    // Deletion waits for the event loop because an icon can be unloaded from inside its own
    // handler: Ctrl+S on an icon saves, and the save reloads the icons. Deleting at once would
    // destroy the object while its key event is still running.
    ic->deleteLater();
    // With the slot empty, icon() gives null for this key and loadIcon builds a new icon.
    m_icons[key] = nullptr;
  }
}

void PrjFlow::setIconPicture(qelNode* node) {
  if (node) setIconPicture(node->key(), *node);
}

// The flag keeps the given comment (callers pass their node's HasResult); the
// mark itself is read from the node.
void PrjFlow::HasResult(int key, bool keepComment, const std::string& comment) {
  iconcreate::HasResult(*this, key, keepComment, comment);
}

void PrjFlow::loadProjectIcon() {
  clearCanvas();
  qelProject* pj = getProject();
  if (!pj) return;
  for (int k = 1; k <= pj->nNode(); ++k) {
    qelNode* nd = pj->getNode(k);
    if (nd && nd->isValid()) loadIcon(*nd);
  }
  // Invalid nodes get no icon but still count: with five nodes of which the fifth is invalid, the
  // count is 5.
  m_iconCount = std::max<int32_t>(m_iconCount, pj->nNode());
  // Arrows come last because their ends are taken from icons that must already be in place.
  reCreateAllArrow();
}

// If the node has no icon, x and y keep the values the caller gave them.
void PrjFlow::getIconPosition(const qelNode& node, float& x, float& y) {
  if (UsrIcon* ic = icon(node.key())) {
    x = static_cast<float>(ic->Left());
    y = static_cast<float>(ic->Top());
  }
}

void PrjFlow::clearCanvas() {
  for (int k = 1; k < static_cast<int>(m_icons.size()); ++k) unloadIcon(k);
  // One empty slot remains at index 0, so that keys, which start at 1, go on matching their index.
  m_icons.assign(1, nullptr);
  m_iconCount = 0;
  m_arrowCount = 1;
  m_arrows.assign(101, ClassArrow{});
  m_shapes.assign(101, ArrowShape{});
  m_line1.visible = m_line2.visible = false;
  // Moving a bar runs hideIconIOInfo through its signal; by now the icon list is empty, so that
  // call finds nothing to delete.
  HScroll1()->setValue(0);
  VScroll1()->setValue(0);
  m_picture2->update();
}

// Besides the information boxes this hides the selection frame, so a scroll, a press on the bare
// canvas or a press on an icon without Shift ends the selection.
void PrjFlow::hideIconIOInfo() {
  for (int k = 1; k < static_cast<int>(m_icons.size()); ++k)
    if (m_icons[k] && m_icons[k]->nodeIOInfoIsVisiable()) iconIOInfoDelete(k);
  m_ioBoxesHidden = true;
  waku.visible = false;
}

void PrjFlow::UsrIcon1_RenameCaption(int key, const QString& caption) {
  m_curIcon = static_cast<int16_t>(key);
  qelNode* nd = getQelNode(key);
  // With no valid node behind the key, the user gets a message and no name is changed.
  if (!nd || !nd->isValid()) {
    platform::msgBox("internal errro : PrjFlow::UsrIcon1_RenameCaption()");
    return;
  }
  nd->setNodeName(Module1::newLineToDollar(caption.toStdString()));
}

// Visits the windows of this project's own module nodes. A module without a PrjFlow window gives
// null in the cast and is skipped. Deeper levels are reached only if fn calls back into the
// sub-window, as reset_back_ground_color does.
void PrjFlow::forEachSubProjectWindow(const std::function<void(PrjFlow&)>& fn) {
  qelProject* pj = getProject();
  if (!pj) return;
  for (int k = 1; k <= pj->nNode(); ++k) {
    qelNode* nd = pj->getNode(k);
    if (nd->isValid() && nd->capType == nodekind::Module)
      if (auto* sub = dynamic_cast<PrjFlow*>(subProjectOf(*nd))) fn(*sub);
  }
}

// The icons are given the colour as well as the canvas, because each icon holds a board colour of
// its own.
void PrjFlow::applyBoardColor(int32_t color) {
  for (int k = 1; k <= m_iconCount; ++k)
    if (UsrIcon* ic = icon(k)) ic->setColorProperty(color);
  QPalette p = m_picture2->palette();
  p.setColor(QPalette::Window, flow::vbColor(color));
  m_picture2->setPalette(p);
}

void PrjFlow::reset_back_ground_color() {
  try {
    applyBoardColor(boardColor());
    forEachSubProjectWindow([](PrjFlow& sub) { sub.reset_back_ground_color(); });
  } catch (...) {
    platform::logCaught("resetting the board colour");
  }
}

// One mark is shown at a time: while a node is marked, a further start is ignored and the mark
// stays on the first node.
void PrjFlow::startBlink(int key) {
  if (blinking) return;
  blinking = true;
  blinkKey = static_cast<int16_t>(key);
  updateCanvas();
}

// The key is not compared, since there is only one mark to end.
void PrjFlow::stopBlink(int key) {
  (void)key;
  if (!blinking) return;
  blinking = false;
  updateCanvas();
}

void PrjFlow::updateCanvas() { m_picture2->update(); }

// ---------------------------------------------------------------- mouse and keys

void PrjFlow::canvasMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, double x, double y) {
  m_picture2->setFocus();
  if (waku.visible && x >= waku.left && x <= waku.left + waku.width && y >= waku.top && y <= waku.top + waku.height) {
    // the selection frame: a left press drags it with its icons, a right
    // press opens its menu
    if (button == Qt::LeftButton) {
      frameGrabX = x;
      frameGrabY = y;
      auto* drag = new QDrag(m_picture2);
      auto* mime = new QMimeData;
      // The number -1 tells canvasDrop that the frame itself was dragged, not a single icon.
      mime->setData(kIconMime, QByteArray::number(-1));
      drag->setMimeData(mime);
      // This call returns only when the drag is over, so the drop has been handled by then. The
      // return after it keeps the same press from also counting as a click on the bare canvas.
      drag->exec(Qt::MoveAction);
      return;
    }
    if (button == Qt::RightButton) {
      shell::popMenu("mnuWakuMenu");
      return;
    }
  }
  // This must follow the test of the frame above, because it hides the frame.
  hideIconIOInfo();
  if (button == Qt::LeftButton) {
    m_leftButtonDown = true;
    // An anchor of (0, 0) means "none yet": the first move only records its position, and
    // scrolling starts with the second.
    m_panAnchorX = m_panAnchorY = 0;
    // A click makes a node of the palette's item; a project becomes a
    // module node only when it is dropped.
    auto& fc = flowCommands();
    const IconInfo* item = iconcreate::hooks().selectedIconInfo ? iconcreate::hooks().selectedIconInfo() : nullptr;
    if (fc.paletteHasItem && fc.paletteHasItem(*this) && !(item && item->capType == nodekind::Module) &&
        fc.createIconFromPalette)
      fc.createIconFromPalette(*this, x, y);
  } else if (button == Qt::RightButton) {
    unsetCursor();
    m_rightButtonDown = true;
    // A right press during a pan or with the middle button down asks for no menu and takes hold of
    // no arrow.
    if (m_panning || m_middleButtonDown) return;
    m_menuPending = true;
    if (int n = findArrowAt(x, y)) startArrowDrag(n);
  } else if (button == Qt::MiddleButton) {
    // With another button already held, the middle press is only noted and starts neither an arrow
    // drag nor a band.
    if (m_leftButtonDown || m_rightButtonDown) {
      m_middleButtonDown = true;
      return;
    }
    m_middleButtonDown = true;
    if (int n = findArrowAt(x, y)) {
      clearRubberBand();
      startArrowDrag(n);
    } else if (shift & Qt::ShiftModifier) {
      clearRubberBand();
    } else {
      // The band starts with no size at the press point; later moves shift only its right and
      // bottom edges.
      m_bandStarted = true;
      m_bandLeft = m_bandRight = x;
      m_bandTop = m_bandBottom = y;
    }
  }
  m_picture2->update();
}

// Starts pulling an arrow towards an icon that is to be put between its two ends. Both rubber
// lines start with no length, one at each end icon, and a move stretches them to the pointer.
void PrjFlow::startArrowDrag(int n) {
  m_selectedArrow = n;
  setArrowColor(selectedArrowColor(), n);
  m_arrowDragging = true;
  double px, py, cx, cy;
  getIconCenter(m_arrows[n].PreIcon, px, py);
  getIconCenter(m_arrows[n].NxtIcon, cx, cy);
  m_line1.seg = {px, py, px, py};
  m_line2.seg = {cx, cy, cx, cy};
  // In this kind of drag the scratch slot's PreIcon holds the number of the arrow, not an icon
  // key. For arrow 3 from icon 2 to icon 5 the slot holds 3 and 5, and iconMouseMove uses the 3 to
  // look the arrow up again.
  m_arrows[m_arrowCount].PreIcon = static_cast<int16_t>(n);
  m_arrows[m_arrowCount].NxtIcon = m_arrows[n].NxtIcon;
}

void PrjFlow::clearRubberBand() {
  m_bandStarted = false;
  m_bandLeft = m_bandTop = m_bandRight = m_bandBottom = 0;
}

// Scrolls so that the canvas follows the pointer. Positions are relative to the canvas, which
// moves beneath the pointer, so x and y are shifted by the distance scrolled before they become
// the new anchor. With the anchor at y 1000 and the pointer at 900, dy is 100: the view scrolls by
// 100 and y becomes 1000 again.
void PrjFlow::pan(double& x, double& y) {
  if (m_panAnchorX != 0 || m_panAnchorY != 0) {
    QScrollBar* v = VScroll1();
    QScrollBar* h = HScroll1();
    const double dy = m_panAnchorY - y, dx = m_panAnchorX - x;
    const double vv = v->value() * platform::kTwipsPerPixelReal, hv = h->value() * platform::kTwipsPerPixelReal;
    const double vmax = v->maximum() * platform::kTwipsPerPixelReal, hmax = h->maximum() * platform::kTwipsPerPixelReal;
    if (vv + dy >= 0 && (vv + dy <= vmax || vv + dy + height() * platform::kTwipsPerPixelReal <= canvasHeight)) {
      v->setValue(static_cast<int>(std::lround(std::min(vv + dy, vmax) / platform::kTwipsPerPixelReal)));
      y += dy;
    }
    if (hv + dx >= 0) {
      if (hv + dx <= hmax) {
        h->setValue(static_cast<int>(std::lround((hv + dx) / platform::kTwipsPerPixelReal)));
        x += dx;
      } else if (hv + dx + width() * platform::kTwipsPerPixelReal < canvasWidth) {
        x += dx;
      }
    }
  }
  m_panAnchorX = x;
  m_panAnchorY = y;
}

// The set of buttons held selects the action: left alone pans, left and right together pull an
// arrow, and the middle button stretches the band or pulls an arrow.
void PrjFlow::canvasMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers, double x, double y) {
  const bool l = buttons & Qt::LeftButton, r = buttons & Qt::RightButton, m = buttons & Qt::MiddleButton;
  if (l && !r && !m) {
    if (!m_panning) {
      setCursor(Qt::ClosedHandCursor);
      m_panning = true;
    }
    pan(x, y);
  } else if (r && !l && !m) {
    m_panning = true;
    // Moving with only the right button held gives up the arrow drag but leaves the menu pending,
    // so the release can still open it.
    m_arrowDragging = false;
  } else if (l && r && !m) {
    if (m_panning || !m_arrowDragging) {
      // Dropping the anchor keeps the canvas from jumping when the pan goes on with the left
      // button alone.
      m_panAnchorX = m_panAnchorY = 0;
    } else {
      m_line1.seg.x2 = m_line2.seg.x2 = x;
      m_line1.seg.y2 = m_line2.seg.y2 = y;
      m_line1.visible = m_line2.visible = true;
      // Once the arrow is being pulled, releasing the right button must not open a menu.
      m_menuPending = false;
    }
  } else if (m && l) {  // left and middle, or all three
    if (m_panning) m_panAnchorX = m_panAnchorY = 0;
  } else if (m && !r) {
    if (m_bandStarted) {
      m_bandRight = x;
      m_bandBottom = y;
    }
    if (m_arrowDragging) {
      m_line1.seg.x2 = m_line2.seg.x2 = x;
      m_line1.seg.y2 = m_line2.seg.y2 = y;
      m_line1.visible = m_line2.visible = true;
    }
  } else if (!buttons) {
    // A drop on an icon is handled by iconMouseMove, so a buttonless move arriving here means that
    // the pointer is off the icons, and the drag is given up without a change.
    if (m_linkDragging) {
      m_linkDragging = false;
      m_line2.visible = false;
    }
    if (m_arrowDragging) {
      m_line1.visible = m_line2.visible = false;
      m_arrowDragging = false;
    }
  }
  m_picture2->update();
}

void PrjFlow::canvasMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, double x, double y) {
  if (button == Qt::MiddleButton && m_bandStarted && !(shift & Qt::ShiftModifier)) {
    // The corners are passed on as they were dragged, so left can be greater than right. The
    // handler must run before clearRubberBand sets them to zero.
    if (auto& f = flowCommands().finishRubberBand) f(*this, m_bandLeft, m_bandTop, m_bandRight, m_bandBottom);
    clearRubberBand();
    m_middleButtonDown = false;
    m_picture2->update();
    return;
  }
  // Set before either menu can be opened further down.
  setMenuPosition(x, y);
  if (button == Qt::LeftButton) {
    m_leftButtonDown = false;
    m_panning = false;
    unsetCursor();
    // Both lines show only while an arrow is pulled; a link drag uses the second line alone.
    if (m_line1.visible && m_line2.visible) {
      m_line1.visible = m_line2.visible = false;
      if (m_selectedArrow) setArrowColor(arrowColor(), m_selectedArrow);
    }
  } else if (button == Qt::MiddleButton) {
    m_middleButtonDown = false;
    if (m_arrowDragging && !m_rightButtonDown) {
      if (m_selectedArrow) setArrowColor(arrowColor(), m_selectedArrow);
      // m_arrowDragging stays set here, so the next buttonless move decides the outcome: over an
      // icon it inserts the icon into the arrow, over the canvas it cancels.
      m_line1.visible = m_line2.visible = false;
    }
  } else if (button == Qt::RightButton) {
    m_rightButtonDown = false;
    m_panning = false;
    // An arrow picked by the press gets the arrow menu, otherwise the canvas menu opens, and
    // neither does if a drag cleared m_menuPending.
    if (m_selectedArrow) {
      m_line1.visible = m_line2.visible = false;
      if (m_menuPending)
        if (auto& f = flowCommands().popArrowMenu) f(*this);
      // The normal colour returns and the selection is cleared only after the menu handler has
      // returned, as the handler is given the window and not the arrow.
      setArrowColor(arrowColor(), m_selectedArrow);
      m_selectedArrow = 0;
    } else if (m_menuPending) {
      const CanvasMenuState menu = prepareCanvasMenu();
      if (auto& f = flowCommands().popCanvasMenu) f(*this, menu);
    }
    m_menuPending = false;
  }
  m_picture2->update();
}

void PrjFlow::canvasKeyDown(int key, Qt::KeyboardModifiers shift) {
  // Ctrl must be the only one of the three keys held, so Ctrl+Shift+V does nothing.
  if ((shift & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier)) != Qt::ControlModifier) return;
  auto& fc = flowCommands();
  switch (key) {
    case Qt::Key_V:
      if (fc.paste) fc.paste(*this);
      break;
    case Qt::Key_Z:
      if (fc.undo) fc.undo(*this);
      break;
    case Qt::Key_S:
      mnuPrjFlowSaveCommon(true);
      // The focus returns to the canvas so that the next shortcut is received here again.
      m_picture2->setFocus();
      break;
    case Qt::Key_F:
      if (fc.scriptSearch) fc.scriptSearch(*this);
      m_picture2->setFocus();
      break;
    default:
      break;
  }
}

// The key tells what was dropped: a positive number is an icon, 0 an item of the palette and a
// negative number the selection frame. A single icon moves only if it is the current one, as set
// by its press, and no frame is shown; otherwise a positive key has no effect.
void PrjFlow::canvasDrop(int draggedKey, double x, double y) {
  auto& fc = flowCommands();
  const bool frameShown = fc.selectionFrameShown && fc.selectionFrameShown(*this);
  if (!frameShown && draggedKey > 0 && draggedKey == m_curIcon) {
    if (UsrIcon* ic = icon(draggedKey)) {
      selection::icon1Move(*this, *ic, x, y);
      ic->setFocus();
      // The arrows are drawn from icon positions, so they are redrawn after the move.
      redrawAllArrows();
      EditFLG = true;
    }
    return;
  }
  if (draggedKey == 0) {
    if (fc.createIconFromPalette) fc.createIconFromPalette(*this, x, y);
  } else if (draggedKey < 0 && frameShown && fc.wakuLabelMove) {
    // only the frame itself moves the selection
    fc.wakuLabelMove(*this, x, y);
  }
}

void PrjFlow::canvasDropTreeItem(const std::string& treePath, double x, double y) {
  // The drag carries its item: the drop does not depend on the browser's
  // selection surviving the drag.
  if (auto& select = iconcreate::hooks().selectTreeItem; select && !select(treePath)) {
    nodeservice::prtMessage("「" + treePath + "」からはアイコンを作れません。");
    return;
  }
  canvasDrop(0, x, y);
}

CanvasMenuState PrjFlow::prepareCanvasMenu() {
  CanvasMenuState m;
  m.sPlusItems = Module1::canUseSplus();
  // The flags are worked out anew each time the menu is about to open. The save items are offered
  // only where the project has no module node above it.
  m.saveItems = getModuleNode() == nullptr;
  m.serverItems = !Module2::isStandAlone();
  GUIConfig* config = theGUIConfig();
  m.externalDataEntry = !(config && config->getAppTitle() == "ZELTO");
  m.paste = flowCommands().hasCopiedIcons && flowCommands().hasCopiedIcons();
  return m;
}

void PrjFlow::iconMouseDown(int key, Qt::MouseButton button, Qt::KeyboardModifiers shift, double x, double y) {
  UsrIcon* ic = icon(key);
  if (!ic) return;
  ic->setFocus();
  // canvasDrop compares the dropped key with this one, so it has to be set before a drag can
  // start.
  m_curIcon = static_cast<int16_t>(key);
  double cx, cy;
  getIconCenter(key, cx, cy);
  if (button == Qt::LeftButton) {
    ic->PreX = x;
    ic->PreY = y;
    ic->raise();
    if (shift & Qt::ShiftModifier)
      iconIOInfoDrow(key);
    else
      hideIconIOInfo();
  } else if (button == Qt::RightButton || button == Qt::MiddleButton) {
    if (button == Qt::RightButton)
      m_menuPending = true;
    else
      m_linkDragging = true;
    // The line is visible from the start but has no length until the pointer moves.
    m_line2 = {{cx, cy, cx, cy}, true};
    // In a link drag the scratch slot's PreIcon holds the key of the icon the link starts from,
    // unlike in an arrow drag, where it holds an arrow number.
    m_arrows[m_arrowCount].PreIcon = static_cast<int16_t>(key);
  }
  m_picture2->update();
}

void PrjFlow::iconMouseMove(int key, Qt::MouseButtons buttons, Qt::KeyboardModifiers, double x, double y) {
  UsrIcon* ic = icon(key);
  if (!ic) return;
  // The icon reports positions relative to itself; adding its corner gives canvas coordinates for
  // the rubber line.
  const double canvasX = ic->Left() + x, canvasY = ic->Top() + y;
  const bool l = buttons & Qt::LeftButton, r = buttons & Qt::RightButton, m = buttons & Qt::MiddleButton;
  if (l && !r && !m) {
    if (!m_linkDragging) {
      auto* drag = new QDrag(ic);
      auto* mime = new QMimeData;
      mime->setData(kIconMime, QByteArray::number(key));
      drag->setMimeData(mime);
      drag->setPixmap(ic->Picture());
      drag->exec(Qt::MoveAction);
    }
  } else if (l && r) {
    // Adding the left button to a right press turns it into a link drag, so the release must no
    // longer open the menu.
    m_menuPending = false;
    m_linkDragging = true;
    m_line2.seg.x2 = canvasX;
    m_line2.seg.y2 = canvasY;
  } else if (m) {
    m_line2.seg.x2 = canvasX;
    m_line2.seg.y2 = canvasY;
  } else if (!buttons && m_linkDragging) {
    // While a button is held Qt sends the moves to the icon that was pressed; after the release
    // they go to the icon under the pointer. The key here is therefore the target of the link.
    finishLinkDrag(key);
  } else if (!buttons && m_arrowDragging) {
    m_arrowDragging = false;
    m_line1.visible = m_line2.visible = false;
    // The inner slot gives the arrow's number and the outer lookup the arrow. If arrow 3 runs from
    // icon 2 to icon 5 and is dropped on icon 8, the call asks for 8 between 2 and 5. Arrows are
    // rebuilt and the edit flag set only if the project accepts.
    const ClassArrow& dragged = m_arrows[m_arrows[m_arrowCount].PreIcon];
    if (qelProject* pj = getProject())
      if (pj->insertAbetweenBC(static_cast<int16_t>(key), dragged.PreIcon, dragged.NxtIcon)) {
        reCreateAllArrow();
        EditFLG = true;
      }
  }
  m_picture2->update();
}

void PrjFlow::finishLinkDrag(int key) {
  // Cleared first, so that a buttonless move after a middle release does not make the link a
  // second time.
  m_linkDragging = false;
  m_line2.visible = false;
  // The start of the link was stored here by iconMouseDown. Key 0 means that no icon was hit, and
  // a link from an icon to itself is left out; in both cases the project stays as it was.
  const int16_t parent = m_arrows[m_arrowCount].PreIcon;
  if (qelProject* pj = getProject())
    if (key > 0 && parent != key && pj->addAafterB(static_cast<int16_t>(key), parent, true)) EditFLG = true;
}

void PrjFlow::iconMouseUp(int key, Qt::MouseButton button, Qt::KeyboardModifiers shift, double x, double y) {
  // The release reaches the icon where the press began; the icon under the
  // release point takes the link, whether or not the mouse moves afterwards.
  // Released elsewhere, the link is dropped.
  if (button == Qt::MiddleButton && m_linkDragging) {
    const UsrIcon* ic = icon(key);
    finishLinkDrag(ic ? iconKeyAt(ic->Left() + x, ic->Top() + y) : 0);
    m_picture2->update();
  }
  if (auto& f = flowCommands().iconMouseUp) f(*this, key, button, shift, x, y);
}

// Finds the topmost icon whose picture or caption holds the point, or 0 if there is none; the
// blank parts of an icon's widget do not count. Where two icons overlap at stacking levels 4 and
// 9, the one at 9 wins.
int PrjFlow::iconKeyAt(double x, double y) const {
  int found = 0, foundLevel = -1;
  const QObjectList& stack = m_picture2->children();  // bottom to top
  for (size_t k = 1; k < m_icons.size(); ++k) {
    const UsrIcon* ic = m_icons[k];
    if (!ic || ic->isHidden()) continue;
    const QPointF at(x - ic->Left(), y - ic->Top());
    if (!ic->imageRect().contains(at) && !ic->captionRect().contains(at)) continue;
    const int level = static_cast<int>(stack.indexOf(const_cast<UsrIcon*>(ic)));
    if (level > foundLevel) {
      found = static_cast<int>(k);
      foundLevel = level;
    }
  }
  return found;
}

void PrjFlow::iconKeyDown(int key, int keyCode, Qt::KeyboardModifiers shift) {
  auto& fc = flowCommands();
  // Masking leaves out other modifier bits, such as the one Qt sets for the number pad, so Delete
  // on the pad counts as a plain Delete.
  const Qt::KeyboardModifiers mods = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (keyCode == Qt::Key_Delete) {
    if (mods != Qt::NoModifier && mods != Qt::ShiftModifier) return;
    // Shift+Delete passes true and plain Delete false. With the selection frame shown the command
    // goes to the whole selection, otherwise to the single icon.
    const bool completely = mods == Qt::ShiftModifier;
    if (fc.selectionFrameShown && fc.selectionFrameShown(*this)) {
      if (fc.deleteSelection) fc.deleteSelection(*this, completely);
    } else if (fc.deleteIcon) {
      fc.deleteIcon(*this, completely);
    }
  } else if (mods == Qt::ControlModifier && keyCode == Qt::Key_C) {
    if (fc.copyIcons) fc.copyIcons(*this);
    hideIconIOInfo();
  } else if (mods == Qt::ControlModifier && keyCode == Qt::Key_S) {
    mnuPrjFlowSaveCommon(true);
  } else if (mods == Qt::ControlModifier && keyCode == Qt::Key_Z) {
    if (fc.undo) fc.undo(*this);
  } else if (keyCode == Qt::Key_F2) {
    // F2 works with any modifiers held, but only on an icon whose caption may be renamed.
    if (UsrIcon* ic = icon(key); ic && ic->renameAbleCaptionName()) ic->showNameEditBox();
  }
}
