/*
 * Carries out the memo commands of a flow canvas on its fixed set of text boxes. A box is taken
 * when its position is not (0, 0), and its memo is attached or free depending on whether its node
 * reference still passes attachedNode. Free memos are numbered by box order at each request, so
 * filling the menu and toggling an entry both go through nthFreeMemo. Mouse presses arrive through
 * a filter on each box, and menu commands through install, which puts itself in front of the
 * handlers already set.
 */
#include "flow/MemoCommands.h"

#include <QEvent>
#include <QMouseEvent>
#include <QTextEdit>

#include "flow/FlowCommands.h"
#include "flow/PrjFlow.h"
#include "flow/UsrIcon.h"
#include "flow/VbColor.h"
#include "flow/frmResizeableText.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/qt/Twips.h"
#include "system/ContextMenus.h"
#include "system/SystemParameters.h"

namespace memocmd {

namespace {

constexpr const char* kCanvasMenu = "mnuPrjFlow";
constexpr const char* kListSeparator = "mnuMemoSep";
constexpr const char* kFull = "メモウィンドウが一杯になりました。";

std::string entryControl(int n) { return "mnuMemoItem" + std::to_string(n); }

// A new memo's size and colour: the defaults of the user parameters.
void giveDefaults(QTextEdit* box) {
  box->resize(platform::twipsToPixels(Module1::memoDefaultWidth), platform::twipsToPixels(Module1::memoDefaultHeight));
  QPalette p = box->palette();
  p.setColor(QPalette::Base, flow::vbColor(Module1::memoDefaultBackColor));
  box->setPalette(p);
}

// Beside the icon: 800 twips right of its left and 100 below its top.
void placeBesideIcon(QTextEdit* box, const UsrIcon& icon) {
  // The offset is in twips, so it is added before the conversion to pixels: an icon at 1200, 600
  // puts the box at 2000, 700 twips.
  box->move(platform::twipsToPixels(static_cast<int>(icon.Left()) + 800),
            platform::twipsToPixels(static_cast<int>(icon.Top()) + 100));
}

void bringForward(QTextEdit* box) {
  box->show();
  box->raise();
}

// The box of the n-th free memo (box order), nullptr when there are fewer.
QTextEdit* nthFreeMemo(PrjFlow& f, int n) {
  int seen = 0;
  for (int i = 1; i <= PrjFlow::kMemoBoxes; ++i) {
    // rtBoxLoaded is asked first because rtBox would create a missing box. With box 1 attached and
    // boxes 2 and 4 free, n = 2 gives box 4.
    if (!f.rtBoxLoaded(i) || !inUse(f.rtBox(i)) || attachedNode(f, i)) continue;
    if (++seen == n) return f.rtBox(i);
  }
  return nullptr;
}

// Reports the mouse presses of one memo box to its flow window.
class PressWatcher : public QObject {
 public:
  PressWatcher(PrjFlow& f, int index, QObject* parent) : QObject(parent), m_flow(&f), m_index(index) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonPress) return false;
    const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
    rtBoxMouseDown(*m_flow, m_index, button);
    // the text box keeps a left press (caret and focus); the right one is
    // the menu's
    return button == Qt::RightButton;
  }

 private:
  PrjFlow* m_flow;
  int m_index;
};

}  // namespace

bool inUse(const QTextEdit* box) { return box && (box->x() != 0 || box->y() != 0); }

qelNode* attachedNode(PrjFlow& f, int i) {
  qelNode* node = f.memoNode(i);
  qelProject* project = f.getProject();
  if (!node || !project) return nullptr;
  // Compared before it is looked at: a node gone from the project may be
  // freed already.
  for (int k = 1; k <= project->nNode(); ++k)
    if (project->getNode(k) == node) return node->isValid() ? node : nullptr;
  // A memo whose node has left the project counts as free from here on; the old pointer stays in
  // its slot and is not followed.
  return nullptr;
}

int freeMemoCount(PrjFlow& f) {
  int n = 0;
  for (int i = 1; i <= PrjFlow::kMemoBoxes; ++i)
    if (f.rtBoxLoaded(i) && inUse(f.rtBox(i)) && !attachedNode(f, i)) ++n;
  return n;
}

void mnuSetMemo(PrjFlow& f, int index) {
  // An index of -1 means the current icon; other values are taken as a node key.
  const int key = index == -1 ? f.curIcon() : index;
  qelNode* node = f.getQelNode(key);
  UsrIcon* icon = node ? f.icon(node->key()) : nullptr;
  if (!node || !icon) return;
  for (int i = 1; i <= PrjFlow::kMemoBoxes; ++i) {
    // A memo the node already has is reused with its text, size and colour, and only moved back
    // beside the icon, so no second one is made.
    if (!f.rtBoxLoaded(i) || !inUse(f.rtBox(i)) || attachedNode(f, i) != node) continue;
    placeBesideIcon(f.rtBox(i), *icon);
    bringForward(f.rtBox(i));
    return;
  }
  for (int i = 1; i <= PrjFlow::kMemoBoxes; ++i) {
    QTextEdit* box = f.rtBox(i);
    if (inUse(box)) continue;
    f.memoNode(i) = node;
    // Moving the box off (0, 0) is also what marks it as taken.
    placeBesideIcon(box, *icon);
    giveDefaults(box);
    bringForward(box);
    return;
  }
  nodeservice::prtMessage(kFull);
}

void mnuMemoNew(PrjFlow& f) {
  int freeBox = 0;
  for (int i = 1; i <= PrjFlow::kMemoBoxes && !freeBox; ++i)
    if (!inUse(f.rtBox(i))) freeBox = i;
  // Two limits apply: a box must be empty, and the free memos must stay within the number of menu
  // entries. The test comes before EditFLG, so a refused command does not mark the flow as edited.
  if (!freeBox || freeMemoCount(f) >= kMaxFreeMemos) {
    nodeservice::prtMessage(kFull);
    return;
  }
  f.EditFLG = true;
  QTextEdit* box = f.rtBox(freeBox);
  // Drops a reference the slot may still hold, so that the new memo counts as free and gets a menu
  // entry.
  f.memoNode(freeBox) = nullptr;
  double x = 0, y = 0;
  f.getMenuPosition(x, y);
  box->move(platform::twipsToPixels(static_cast<int>(x)), platform::twipsToPixels(static_cast<int>(y)));
  giveDefaults(box);
  bringForward(box);
}

void mnuMemoDisp(PrjFlow& f) {
  f.EditFLG = true;
  for (int i = 1; i <= PrjFlow::kMemoBoxes; ++i) {
    if (!f.rtBoxLoaded(i) || !inUse(f.rtBox(i))) continue;
    if (qelNode* node = attachedNode(f, i))
      mnuSetMemo(f, node->key());
    else
      bringForward(f.rtBox(i));
  }
}

void mnuMemoUnDisp(PrjFlow& f) {
  f.EditFLG = true;
  // Hiding leaves the position alone, so the boxes stay in use and mnuMemoDisp can bring them
  // back.
  for (int i = 1; i <= PrjFlow::kMemoBoxes; ++i)
    if (f.rtBoxLoaded(i)) f.rtBox(i)->hide();
}

QString memoListCaption(int n, const QString& text) {
  // Leading half-width and full-width blanks are skipped before ten characters are taken: memo 2
  // with "  Check the totals" becomes "M2.Check the ". A text of blanks alone gives just "M2.".
  int start = 0;
  while (start < text.size() && (text[start] == QLatin1Char(' ') || text[start] == QChar(0x3000))) ++start;
  return QStringLiteral("M%1.").arg(n) + text.mid(start, 10);
}

void mnuMemoSubMenu(PrjFlow& f) {
  shell::setShown(kCanvasMenu, kListSeparator, false);
  // The menu keeps its items between pops, so entries of memos that are gone must be hidden before
  // the current ones are filled in.
  for (int n = 1; n <= kMaxFreeMemos; ++n) shell::setShown(kCanvasMenu, entryControl(n), false);
  for (int n = 1; n <= kMaxFreeMemos; ++n) {
    QTextEdit* box = nthFreeMemo(f, n);
    if (!box) break;
    shell::setShown(kCanvasMenu, kListSeparator, true);
    shell::MenuItem& entry = shell::contextMenu(kCanvasMenu).item(entryControl(n));
    entry.caption = memoListCaption(n, box->toPlainText()).toStdString();
    entry.visible = true;
    // isHidden tells about the box itself; isVisible would also be false while a parent window is
    // not shown.
    entry.checked = !box->isHidden();
  }
}

void mnuMemoItem(PrjFlow& f, int index) {
  f.EditFLG = true;
  QTextEdit* box = nthFreeMemo(f, index);
  // A number above kMaxFreeMemos could still find a box, but the list fills no entry for it.
  if (!box || index < 1 || index > kMaxFreeMemos) return;
  shell::MenuItem& entry = shell::contextMenu(kCanvasMenu).item(entryControl(index));
  // The tick set by mnuMemoSubMenu decides the direction, not the box's present state.
  if (entry.checked) {
    box->hide();
    entry.checked = false;
  } else {
    bringForward(box);
    entry.checked = true;
  }
}

void rtBoxMouseDown(PrjFlow& f, int i, Qt::MouseButton button) {
  f.EditFLG = true;
  QTextEdit* box = f.rtBox(i);
  if (!box) return;
  frmResizeableText& tool = memoTool(f);
  if (button == Qt::LeftButton) {
    box->raise();
    tool.start_grab_box(f.canvas(), box);
  } else if (button == Qt::RightButton) {
    // Grabbed before the menu is called, so the tool is already on this box when the menu opens.
    tool.start_grab_box(f.canvas(), box);
    tool.callMenuMember("mnuRtTextMenu");
  }
}

// Searches the window's direct children before making a tool, so the boxes of one window share it.
frmResizeableText& memoTool(PrjFlow& f) {
  // (a class without its own meta-object: found by name and checked by type)
  for (QWidget* w : f.findChildren<QWidget*>(QStringLiteral("frmResizeableText"), Qt::FindDirectChildrenOnly))
    if (auto* tool = dynamic_cast<frmResizeableText*>(w)) return *tool;
  auto* tool = new frmResizeableText(&f);
  tool->hide();
  return *tool;
}

void watchMemoBox(PrjFlow& f, int i, QTextEdit* box) {
  box->setContextMenuPolicy(Qt::PreventContextMenu);
  // A text edit receives its mouse events on the viewport, so a filter on the box itself would
  // miss them. The box is the filter's parent and deletes it.
  box->viewport()->installEventFilter(new PressWatcher(f, i, box));
}

void install() {
  auto& fc = flowCommands();
  // The earlier handler is kept in the closure and gets the commands not matched here; without it,
  // they would be lost.
  auto previousCommand = fc.menuCommand;
  fc.menuCommand = [previousCommand](PrjFlow& f, const std::string& command, int arg) {
    if (command == "mnuSetMemo") return mnuSetMemo(f, arg);
    if (command == "mnuMemoNew") return mnuMemoNew(f);
    if (command == "mnuMemoDisp") return mnuMemoDisp(f);
    if (command == "mnuMemoUnDisp") return mnuMemoUnDisp(f);
    if (command == "mnuMemoItem") return mnuMemoItem(f, arg);
    if (previousCommand) previousCommand(f, command, arg);
  };
  auto previousPop = fc.popCanvasMenu;
  fc.popCanvasMenu = [previousPop](PrjFlow& f, const CanvasMenuState& m) {
    // The entries are brought up to date before the earlier handler pops the menu.
    mnuMemoSubMenu(f);
    if (previousPop) previousPop(f, m);
  };
}

}  // namespace memocmd
