/*
 * Turns a dragged band into a set of selected icons and runs the frame commands on that set. An
 * icon counts as selected while its I/O box shows; f.selectedCount and f.selectedNodes are a copy
 * of that state, taken by finishRubberBand, and moving the frame, aligning and deleting work from
 * the copy. Moving and aligning end in finishRubberBand again, so the frame and the copy are
 * rebuilt from the icons' new places. The reporting, copy and delete commands do nothing unless
 * f.waku.visible is set.
 */
#include "flow/SelectionFrame.h"

#include <algorithm>
#include <cmath>

#include "flow/FlowCommands.h"
#include "flow/IconNodeHooks.h"
#include "flow/PrjFlow.h"
#include "flow/UsrIcon.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/MsgBox.h"

namespace selection {

void normalizeRect(double x1, double y1, double x2, double y2, double& left, double& top, double& width,
                   double& height) {
  left = std::min(x1, x2);
  top = std::min(y1, y2);
  // A band without extent gets size 1, not 0: a click at (500, 700) gives left 500, top 700, width
  // 1 and height 1.
  width = x1 == x2 ? 1 : std::abs(x2 - x1);
  height = y1 == y2 ? 1 : std::abs(y2 - y1);
}

namespace {
int nodeCount(PrjFlow& f) {
  qelProject* pj = f.getProject();
  return pj ? pj->nNode() : 0;
}
}  // namespace

int getNSelectedNodes(PrjFlow& f) {
  int n = 0;
  for (int k = 1; k <= nodeCount(f); ++k)
    if (UsrIcon* ic = f.icon(k); ic && ic->nodeIOInfoIsVisiable()) ++n;
  return n;
}

void getSelectedNodes(PrjFlow& f, int16_t& count, std::vector<qelNode*>& nodes) {
  const int n = nodeCount(f);
  // Slot 0 stays null because nodes are counted from 1; the slots past count stay null too.
  nodes.assign(n + 1, nullptr);
  count = 0;
  for (int k = 1; k <= n; ++k)
    if (UsrIcon* ic = f.icon(k); ic && ic->nodeIOInfoIsVisiable()) nodes[++count] = f.getQelNode(k);
}

void hideFrame(PrjFlow& f) {
  f.waku.visible = false;
  f.updateCanvas();
}

void selectIconsInRubberBand(PrjFlow& f, double x1, double y1, double x2, double y2) {
  const double l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
  for (int k = 1; k <= nodeCount(f); ++k) {
    UsrIcon* ic = f.icon(k);
    if (!ic) continue;
    const double x = ic->Left() + 300, y = ic->Top() + 400;
    if (x >= l && x <= r && y >= t && y <= b) {
      // The icon gets a left press with Shift, as if clicked, and no list is filled here;
      // getSelectedNodes reads the outcome from the boxes afterwards.
      f.iconMouseDown(k, Qt::LeftButton, Qt::ShiftModifier, ic->Left(), ic->Top());
    }
  }
  f.redrawAllArrows();
}

void finishRubberBand(PrjFlow& f, double x1, double y1, double x2, double y2) {
  double l, t, w, h;
  normalizeRect(x1, y1, x2, y2, l, t, w, h);
  // Stored hidden at first, since only the count taken below tells whether there is anything to
  // frame.
  f.waku = {false, l, t, w, h};
  selectIconsInRubberBand(f, x1, y1, x2, y2);
  getSelectedNodes(f, f.selectedCount, f.selectedNodes);
  f.waku.visible = f.selectedCount > 0;
  f.updateCanvas();
}

void wakuLabelMove(PrjFlow& f, double x, double y) {
  double dx = x - f.frameGrabX, dy = y - f.frameGrabY;
  auto& w = f.waku;
  // A frame that would cross the canvas edge is put 150 inside it: with left 400 and dx -600 the
  // new left would be -200, so dx becomes -250 and the frame lands at 150.
  if (w.left + dx < 0) dx = 150 - w.left;
  if (w.top + dy < 0) dy = 150 - w.top;
  if (w.left + w.width + dx > PrjFlow::canvasWidth - 100) dx = PrjFlow::canvasWidth - w.left - w.width - 150;
  if (w.top + w.height + dy > PrjFlow::canvasHeight - 100) dy = PrjFlow::canvasHeight - w.top - w.height - 150;
  for (int i = 1; i <= f.selectedCount; ++i) {
    qelNode* nd = i < static_cast<int>(f.selectedNodes.size()) ? f.selectedNodes[i] : nullptr;
    UsrIcon* ic = nd ? f.icon(nd->key()) : nullptr;
    if (!ic) {
      // Set on this way out as well, since icons earlier in the list may already have moved.
      f.EditFLG = true;
      return;
    }
    ic->move(ic->Left() + dx, ic->Top() + dy);
  }
  f.hideIconIOInfo();
  f.redrawAllArrows();
  // w refers to f.waku, which finishRubberBand overwrites, so the new corner is worked out first
  // and passed by value.
  const double l = w.left + dx, t = w.top + dy;
  finishRubberBand(f, l, t, l + w.width, t + w.height);
  f.frameGrabX = f.frameGrabY = 0;
  f.EditFLG = true;
}

void icon1Move(PrjFlow& f, UsrIcon& icon, double x, double y) {
  // PreX and PreY are taken off the drop point before the lower limit of 100 applies; the far
  // edges are checked after that.
  double left = std::max(100.0, x - icon.PreX), top = std::max(100.0, y - icon.PreY);
  // the picture reports its size in hundredths of a millimetre
  const double pw = icon.Picture().width() * 2540.0 / 96.0, ph = icon.Picture().height() * 2540.0 / 96.0;
  if (left + pw > PrjFlow::canvasWidth - 100) left = PrjFlow::canvasWidth - pw - 50;
  if (top + ph > PrjFlow::canvasHeight - 100) top = PrjFlow::canvasHeight - ph - 50;
  icon.move(left, top);
  (void)f;
}

namespace {
double snap(double v, double grid) {
  // Rounds to the nearer grid line: for 1500 on a 975 grid the remainder 525 is over half, becomes
  // -450, and the result is 1950; 1400 leaves 425 and goes back to 975.
  double r = std::fmod(std::round(v), grid);
  if (r > grid / 2) r -= grid;
  return v - r;
}
}  // namespace

void menuIconAligne(PrjFlow& f) {
  for (int k = 1; k <= nodeCount(f); ++k)
    if (UsrIcon* ic = f.icon(k)) ic->move(snap(ic->Left(), 975), snap(ic->Top(), 855));
  f.redrawAllArrows();
}

namespace {
void alignLine(PrjFlow& f, bool row) {
  const int n = f.selectedCount;
  std::vector<UsrIcon*> ic;
  for (int i = 1; i <= n; ++i) {
    qelNode* nd = i < static_cast<int>(f.selectedNodes.size()) ? f.selectedNodes[i] : nullptr;
    UsrIcon* u = nd ? f.icon(nd->key()) : nullptr;
    // The icons are gathered before any is moved, so one missing icon leaves the whole row or
    // column as it was.
    if (!u) return;
    ic.push_back(u);
  }
  if (ic.empty()) return;
  auto along = [row](UsrIcon* u) { return row ? u->Left() : u->Top(); };
  // Sorts by position along the line, so the icons keep their visible order whatever their order
  // in the selection.
  for (size_t i = 0; i < ic.size(); ++i)
    for (size_t j = i + 1; j < ic.size(); ++j)
      if (along(ic[i]) > along(ic[j])) std::swap(ic[i], ic[j]);
  // A copy, because the frame is still needed after the icons have moved.
  const auto w = f.waku;
  double a = std::round(along(ic[0]));
  // Shares out the room from the first icon to the frame's end: left 1000, width 3000, first icon
  // at 1200 and three icons give 2800 / 3 = 933, so they land at 1200, 2134 and 3068.
  const double step = std::round(row ? (w.width - (a - w.left)) / n : (w.height - (a - w.top)) / n);
  const double across = row ? ic[0]->Top() : ic[0]->Left();
  for (UsrIcon* u : ic) {
    if (row)
      u->move(a, across);
    else
      u->move(across, a);
    a = a + step + 1;
  }
  f.hideIconIOInfo();
  f.redrawAllArrows();
  // The new band is 1000 deep across the line and selects afresh: with the frame's top at 2000, an
  // icon is taken when its Top lies between 1600 and 2600.
  if (row)
    finishRubberBand(f, w.left, w.top, w.left + w.width, w.top + 1000);
  else
    finishRubberBand(f, w.left, w.top, w.left + 1000, w.top + w.height);
}
}  // namespace

void mnuWakuOneRow(PrjFlow& f) { alignLine(f, true); }
void mnuWakuOneCol(PrjFlow& f) { alignLine(f, false); }

void mnuWakuReportingFG(PrjFlow& f, bool flag) {
  if (!f.waku.visible) return;
  for (int k = 1; k <= nodeCount(f); ++k) {
    UsrIcon* ic = f.icon(k);
    qelNode* nd = f.getQelNode(k);
    if (!ic || !ic->nodeIOInfoIsVisiable() || !nd || !nd->isValid()) continue;
    // The hook may be unset; the mark on the icon changes either way.
    if (auto& s = iconNodeHooks().setReportingFlg) s(*nd, flag);
    ic->setReportingMark(flag);
  }
}

void mnuWakuCopy(PrjFlow& f) {
  if (!f.waku.visible) return;
  if (auto& c = flowCommands().copyIcons) c(f);
  f.hideIconIOInfo();
  hideFrame(f);
}

void mnuWakuDelete(PrjFlow& f, int16_t key, bool removeCompletely) {
  if (!f.waku.visible) return;
  if (platform::msgBox("選択されたアイコンを削除してもよろしいですか？", platform::vbYesNo) == platform::vbYes) {
    // The loop runs over a copy, so changes to f.selectedNodes during a deletion don't disturb it.
    const std::vector<qelNode*> nodes = f.selectedNodes;
    for (int i = 1; i <= f.selectedCount && i < static_cast<int>(nodes.size()); ++i) {
      if (!nodes[i]) continue;
      f.setCurIcon(nodes[i]->key());
      if (auto& d = flowCommands().deleteIcon) d(f, removeCompletely);
    }
    hideFrame(f);
    return;
  }
  f.canvas()->setFocus();
  // After a "no", a negative key stands for the first selected node, and the focus goes back to
  // that icon.
  if (key < 0 && f.selectedCount > 0 && f.selectedNodes[1]) key = f.selectedNodes[1]->key();
  if (UsrIcon* ic = f.icon(key)) {
    f.setCurIcon(key);
    f.iconIOInfoDelete(key);
    f.iconIOInfoDrow(key);
    ic->setFocus();
  }
}

}  // namespace selection
