// Arrows between the icons, the icon pictures and the input-number labels
// of a selected icon.
#include <QLineEdit>
#include <QPixmap>
#include <QScrollBar>
#include <cmath>

#include "flow/IconPictureChoice.h"
#include "flow/PrjFlow.h"
#include "flow/UsrIcon.h"
#include "flow/mGetFileIcon.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/MsgBox.h"
#include "platform/qt/Twips.h"
#include "system/SystemPaths.h"
#include "platform/FailureLog.h"

namespace {
}

// ---------------------------------------------------------------- pictures

void PrjFlow::setIconPicture(int key, qelNode& node) {
  UsrIcon* ic = icon(key);
  if (!ic) return;
  const IconPictureChoice c = chooseIconPicture(node, initGS::systemIcon, initGS::systemUserRoot);
  if (!c.message.empty()) nodeservice::prtMessage(c.message);
  QPixmap picture;
  if (c.shellIcon)
    picture = mGetFileIcon::getFileIconPicture(c.file, 2);
  else if (!c.file.empty())
    picture.load(QString::fromStdString(c.file));
  // An empty c.file also ends up here: no load is tried, so the picture stays null and the unknown
  // icon takes its place after the message.
  if (picture.isNull()) {
    nodeservice::prtMessage("アイコンのロードに失敗しました。");
    picture.load(QString::fromStdString(initGS::systemIcon + "/unknown.ico"));
  }
  ic->initPict(picture);
}

// ---------------------------------------------------------------- arrows

void PrjFlow::ensureArrowSlot(int n) {
  // Slot 0 is unused, so the capacity is the size less one. It doubles until n fits: from 10 with
  // n = 25 it goes to 20, then 40, giving 41 entries. It must start above 0, because doubling 0
  // never reaches n. Both vectors grow together, and references into them may not survive the
  // call.
  if (n < static_cast<int>(m_arrows.size())) return;
  size_t capacity = m_arrows.size() - 1;
  while (static_cast<int>(capacity) < n) capacity *= 2;
  m_arrows.resize(capacity + 1);
  m_shapes.resize(capacity + 1);
}

// Rebuilds the arrows from the parent links between valid nodes, numbered by child key and then by
// input order. This is the call to use when links or matching change; redrawAllArrows keeps the
// recorded links and cross flags.
void PrjFlow::reCreateAllArrow() {
  for (int n = 1; n < m_arrowCount; ++n) m_shapes[n] = ArrowShape{};
  m_arrowCount = 1;
  const size_t n = static_cast<size_t>(m_iconCount);
  // One flag per pair of icons plus the unused slot 0: 4 icons give 4 × 3 / 2 + 1 = 7. Several
  // links between one pair can exceed that, so the loop below grows the vector when needed.
  m_unmatched.assign(n * (n > 0 ? n - 1 : 0) / 2 + 1, false);
  if (qelProject* pj = getProject()) {
    for (int k = 1; k <= m_iconCount && k <= pj->nNode(); ++k) {
      qelNode* nd = pj->getNode(k);
      if (!nd->isValid()) continue;
      for (int i = 1; i <= nd->nParent; ++i) {
        qelNode* parent = nd->getParent(i);
        if (!parent || !parent->isValid()) continue;
        m_arrows[m_arrowCount] = {parent->key(), static_cast<int16_t>(k)};
        if (static_cast<size_t>(m_arrowCount) >= m_unmatched.size()) m_unmatched.resize(m_arrowCount + 1, false);
        // Set before addArrow, whose showArrow call reads this flag to decide on the cross.
        m_unmatched[m_arrowCount] = !nd->ioMatchingIsFixed() || nd->isUnMatched(parent);
        addArrow(parent->key(), static_cast<int16_t>(k));
      }
    }
  }
  canvas()->update();
}

void PrjFlow::redrawAllArrows() {
  for (int n = 1; n < m_arrowCount; ++n) updateArrow(n, m_arrows[n].PreIcon, m_arrows[n].NxtIcon);
  canvas()->update();
}

// The lines follow the given keys; the record in m_arrows is not changed. Without valid ends the
// old lines stay stored but are hidden. With valid ends the standard colour comes back, so a
// colour given by setArrowColor does not outlast a redraw.
void PrjFlow::updateArrow(int n, int16_t parentKey, int16_t childKey) {
  if (n < 1 || n >= static_cast<int>(m_shapes.size())) return;
  double x1, y1, x2, y2;
  bool valid;
  getArrowEnds(parentKey, childKey, x1, y1, x2, y2, valid);
  ArrowShape& a = m_shapes[n];
  if (valid) {
    a.lines = arrowgeo::arrowLines({x1, y1}, {x2, y2});
    a.color = arrowColor();
    a.width = arrowWidth();
  }
  showArrow(n, valid);
  canvas()->update();
}

// Fills the spare record at m_arrowCount, then raises the count and clears the next spare, so a
// slot is ready for the following arrow. An arrow without valid ends is hidden but keeps its
// number.
void PrjFlow::addArrow(int16_t parentKey, int16_t childKey) {
  const int n = m_arrowCount;
  ensureArrowSlot(n);
  m_arrows[n] = {parentKey, childKey};
  double x1, y1, x2, y2;
  bool valid;
  getArrowEnds(parentKey, childKey, x1, y1, x2, y2, valid);
  ArrowShape& a = m_shapes[n];
  a.lines = arrowgeo::arrowLines({x1, y1}, {x2, y2});
  a.color = arrowColor();
  a.width = arrowWidth();
  showArrow(n, true);
  if (!valid) showArrow(n, false);
  ++m_arrowCount;
  ensureArrowSlot(m_arrowCount);
  m_arrows[m_arrowCount] = ClassArrow{};
}

// cx and cy are relative to the icon; adding Left and Top gives canvas coordinates. A key without
// an icon gives (0, 0).
void PrjFlow::getIconCenter(int key, double& x, double& y) const {
  x = y = 0;
  if (UsrIcon* ic = icon(key)) {
    x = ic->Left() + ic->cx();
    y = ic->Top() + ic->cy();
  }
}

std::vector<arrowgeo::Segment> PrjFlow::getIconOutline(int key) const {
  std::vector<arrowgeo::Segment> out;
  if (UsrIcon* ic = icon(key)) {
    out = ic->getGUIOutLine();
    for (auto& s : out) {
      s.x1 += ic->Left();
      s.x2 += ic->Left();
      s.y1 += ic->Top();
      s.y2 += ic->Top();
    }
  }
  return out;
}

void PrjFlow::getArrowEnds(int16_t parentKey, int16_t childKey, double& x1, double& y1, double& x2, double& y2,
                           bool& valid) const {
  arrowgeo::Point c1, c2, s, e;
  getIconCenter(parentKey, c1.x, c1.y);
  getIconCenter(childKey, c2.x, c2.y);
  arrowgeo::getArrowEnds(c1, getIconOutline(parentKey), c2, getIconOutline(childKey), s, e, valid);
  x1 = s.x;
  y1 = s.y;
  x2 = e.x;
  y2 = e.y;
}

// m_unmatched may be shorter than m_shapes; an arrow beyond its end counts as matched and gets no
// cross.
void PrjFlow::showArrow(int n, bool visible) {
  if (n < 1 || n >= static_cast<int>(m_shapes.size())) return;
  m_shapes[n].visible = visible;
  const bool unmatched = n < static_cast<int>(m_unmatched.size()) && m_unmatched[n];
  m_shapes[n].crossVisible = unmatched && visible;
  canvas()->update();
}

void PrjFlow::setArrowColor(int32_t color, int n) {
  if (n < 1 || n >= m_arrowCount) return;
  m_shapes[n].color = color;
  canvas()->update();
}

// Tests the shaft and both head strokes in arrow order, so where arrows overlap the lowest number
// wins; 0 means none.
int PrjFlow::findArrowAt(double x, double y) const {
  for (int n = 1; n < m_arrowCount; ++n) {
    const auto& l = m_shapes[n].lines;
    for (const arrowgeo::Segment& s : {l.shaft, l.head1, l.head2})
      if (arrowgeo::isNearLine(x, y, s.x1, s.y1, s.x2, s.y2)) return n;
  }
  return 0;
}

void PrjFlow::reset_arrow_size_and_color() {
  try {
    redrawAllArrows();
    // The same function runs in the open sub-project windows and goes down from there. Its own
    // catch logs a failure at that level, so the remaining windows are still redrawn.
    forEachSubProjectWindow([](PrjFlow& sub) { sub.reset_arrow_size_and_color(); });
  } catch (...) {
    platform::logCaught("redrawing the arrows");
  }
}

// ---------------------------------------------------------------- selection and labels

void PrjFlow::iconIOInfoDrow(int key) {
  UsrIcon* ic = icon(key);
  qelNode* nd = getQelNode(key);
  if (!ic || !nd) return;
  ic->nodeIOInfoDraw(QString::fromStdString(nd->getNodeIOInfoStr()));
  iconInputArrowTextDrow(key, "");
  m_ioBoxesHidden = false;
}

void PrjFlow::iconIOInfoDelete(int key) {
  if (UsrIcon* ic = icon(key)) ic->nodeIOInfoDelete();
  iconInputArrowTextDelete(key);
}

void PrjFlow::iconInputArrowTextDrow(int key, const std::string& prefix) {
  // Old labels go first: their numbers return to the pool before new ones are taken, and
  // labels.clear() below would otherwise lose track of them.
  iconInputArrowTextDelete(key);
  qelNode* nd = getQelNode(key);
  if (!nd || !nd->isValid()) {
    platform::msgBox("internal error : PrjFlow::iconInputArrowTextDrow()");
    return;
  }
  if (nd->nParent <= 0) return;
  if (static_cast<int>(m_labelNumbers.size()) <= key) m_labelNumbers.resize(key + 1);
  auto& labels = m_labelNumbers[key];
  labels.clear();
  for (int j = 1; j <= nd->nParent; ++j) {
    bool ok = false;
    const int32_t number = m_labelPool.alloc(ok);
    if (!ok) {
      platform::msgBox("internal error : PrjFlow::iconInputArrowTextDrow()");
      continue;  // no label for this input
    }
    labels[std::to_string(j)] = number;
  }
  for (int j = 1; j <= nd->nParent; ++j) {
    auto it = labels.find(std::to_string(j));
    if (it == labels.end()) continue;
    qelNode* parent = nd->getParent(j);
    double left, top;
    // An input without a parent passes key 0, which has no icon, so its label is placed as if the
    // parent lay at (0, 0).
    getInputNumberPosition(key, parent ? parent->key() : 0, left, top);
    auto* box = new QLineEdit(this);
    box->setObjectName(QStringLiteral("m_arrowTextBox_%1").arg(it->second));
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignRight);
    box->hide();
    const QString text = QString::fromStdString(prefix) + QString::number(j);
    box->setText(text);
    // 130 twips per character plus 130 more: an empty prefix and input 12 give 2 × 130 + 130 =
    // 390.
    const double width = text.size() * 130 + 130;
    platform::placeTwips(box, static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)),
                         static_cast<int>(width), 270);
    box->show();
    box->raise();
    m_arrowTextBox[it->second] = box;
  }
}

void PrjFlow::iconInputArrowTextDelete(int key) {
  if (key < 0 || key >= static_cast<int>(m_labelNumbers.size())) return;
  for (const auto& [input, number] : m_labelNumbers[key]) {
    if (auto it = m_arrowTextBox.find(number); it != m_arrowTextBox.end()) {
      // hide() takes effect at once, while deleteLater waits for the event loop. The map entry
      // goes now, so inputNumberLabel no longer finds the box.
      it->second->hide();
      it->second->deleteLater();
      m_arrowTextBox.erase(it);
    }
    m_labelPool.free(number);
  }
  m_labelNumbers[key].clear();
}

QLineEdit* PrjFlow::inputNumberLabel(int key, int j) const {
  if (key < 0 || key >= static_cast<int>(m_labelNumbers.size())) return nullptr;
  auto it = m_labelNumbers[key].find(std::to_string(j));
  if (it == m_labelNumbers[key].end()) return nullptr;
  auto box = m_arrowTextBox.find(it->second);
  return box == m_arrowTextBox.end() ? nullptr : box->second;
}

void PrjFlow::getInputNumberPosition(int childKey, int parentKey, double& left, double& top) const {
  arrowgeo::Point c, p;
  getIconCenter(childKey, c.x, c.y);
  getIconCenter(parentKey, p.x, p.y);
  const arrowgeo::Point off = arrowgeo::inputNumberOffset(c, p);
  // the labels lie on the window: canvas Left and Top are the negative scroll values
  left = -HScroll1()->value() * platform::kTwipsPerPixelReal + c.x + off.x;
  top = -VScroll1()->value() * platform::kTwipsPerPixelReal + c.y + off.y;
}
