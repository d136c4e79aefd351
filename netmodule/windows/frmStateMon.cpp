/*
 * Shows one node's states in a grid and turns clicks on it into evidence commands. Init must bind
 * a node before load, which reads the node to build the grid; after that the project's signals
 * rewrite just the columns they affect. A click never writes to the grid: it queues a command, and
 * the mark moves when the project reports the new evidence. Throughout, state s sits in grid row s
 * + 1, below the header row.
 */
#include "netmodule/windows/frmStateMon.h"

#include <QCloseEvent>
#include <QResizeEvent>

#include "bnengine/com/Node.h"
#include "netmodule/commands/CommandSupport.h"
#include "netmodule/commands/EngineCall.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/commands/clsTableCmds.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"
#include "netmodule/windows/NumPrecision.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Twips.h"

namespace cvmodule {
namespace {

// Grid columns (column 0, the row header, is hidden).
constexpr int kColName = 1, kColBelief = 2, kColEvidence = 3;
constexpr int kMargin = 100;  // twips around the table and beyond a label
const QColor kEmphasis(0xFF, 0xC0, 0x80);
const QString kNoBelief = QStringLiteral("─");
const QString kEvidenceMark = QStringLiteral("■");

}  // namespace

frmStateMon::frmStateMon(QWidget* parent)
    : QWidget(parent, Qt::Tool), grdStateMon(platform::named(new platform::FlexGrid(this), "grdStateMon")) {
  setObjectName(QStringLiteral("frmStateMon"));
  grdStateMon->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grdStateMon->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Row() - 1 turns a grid row into a state; the header row gives -1, which toggleEvidence
  // ignores.
  grdStateMon->onClick = [this] {
    if (grdStateMon->Col() == kColEvidence) toggleEvidence(grdStateMon->Row() - 1);
  };
  // The Evidence column is left out because its single click already toggles.
  grdStateMon->onDblClick = [this] {
    if (grdStateMon->Col() == kColName || grdStateMon->Col() == kColBelief) toggleEvidence(grdStateMon->Row() - 1);
  };
}

frmStateMon::~frmStateMon() { disconnectProject(); }

void frmStateMon::Init(const ProjectPtr& prj, const NodePtr& node, int x, int y) {
  // Runs while m_Prj still holds the former project, so binding again leaves no signals arriving
  // from it.
  disconnectProject();
  m_Prj = prj;
  node_ = node;
  x_ = x;
  y_ = y;
  if (!m_Prj) return;
  connect(m_Prj.get(), &clsProject::OnInference, this, &frmStateMon::m_Prj_OnInference);
  connect(m_Prj.get(), &clsProject::OnSetEvidence, this, &frmStateMon::m_Prj_OnSetEvidence);
}

void frmStateMon::disconnectProject() {
  // The null signal and null slot act as wildcards: every connection from this project to this
  // window goes at once.
  if (m_Prj) disconnect(m_Prj.get(), nullptr, this, nullptr);
}

void frmStateMon::load() {
  precision_ = readNumPrecision();
  setWindowTitle(QString::fromStdString(cmdsupport::nodeName(node_)));
  move(x_, y_);
  show();
  setUpGrid();
  fitToTable();
}

void frmStateMon::setUpGrid() {
  platform::FlexGrid* g = grdStateMon;
  g->reset();
  // One header row and one state row to start with, so row 1 exists when its height is read below.
  // The loop adds rows as needed: with three states, s = 0 fits and s = 2 brings the grid to four
  // rows.
  g->setRows(2);
  g->setCols(4);
  g->setColWidth(0, 0);
  // The header row is as high as a state's row, so the table's height is
  // the rows' count times one height.
  g->setRowHeight(0, g->RowHeight(1));
  g->setTextMatrix(0, kColName, QStringLiteral("Name"));
  g->setTextMatrix(0, kColBelief, QStringLiteral("Belief"));
  g->setTextMatrix(0, kColEvidence, QStringLiteral("Evidence"));
  g->setColAlignment(kColEvidence, Qt::AlignCenter);
  int32_t states = 0;
  checkHr(node_->get_NumberOfStates(&states));
  for (int s = 0; s < states; ++s) {
    if (g->Rows() < s + 2) g->setRows(s + 2);
    std::string label;
    checkHr(node_->get_StateLabel(s, &label));
    const QString text = QString::fromStdString(label);
    g->setTextMatrix(s + 1, kColName, text);
    // The text is measured in pixels but column widths are in twips, hence the conversion. The
    // column only grows, so it ends as wide as the longest label needs.
    const int need = platform::pixelsToTwips(fontMetrics().horizontalAdvance(text)) + kMargin;
    if (g->ColWidth(kColName) < need) g->setColWidth(kColName, need);
  }
  writeBeliefs();
  writeEvidence();
  emphasise();
}

void frmStateMon::writeBeliefs() {
  int32_t states = 0;
  checkHr(node_->get_NumberOfStates(&states));
  // The second condition keeps the writing inside the grid, whose row count was fixed when the
  // table was built.
  for (int s = 0; s < states && s + 1 < grdStateMon->Rows(); ++s) {
    double belief = 0;
    checkHr(node_->get_Belief(s, &belief));
    grdStateMon->setTextMatrix(s + 1, kColBelief,
                               belief < 0 ? kNoBelief
                                          : QString::fromStdString(modUtility::formatPicture(belief, precision_)));
  }
}

void frmStateMon::writeEvidence() {
  bool isEvidence = false;
  // -1 matches no row, since r - 1 starts at 0, so a node without evidence gets every mark
  // cleared. With evidence state 1, row 2 is marked.
  int32_t evidence = -1;
  checkHr(node_->get_IsEvidence(&isEvidence));
  if (isEvidence) checkHr(node_->get_EvidenceState(&evidence));
  for (int r = 1; r < grdStateMon->Rows(); ++r)
    grdStateMon->setTextMatrix(r, kColEvidence, r - 1 == evidence ? kEvidenceMark : QString());
}

void frmStateMon::emphasise() {
  // The first of the highest beliefs; only beliefs above 0 count.
  int best = -1;
  // The strict comparison keeps the earlier of equal beliefs: 0.2, 0.4, 0.4 gives best = 1, which
  // is row 2.
  double highest = 0;
  for (int r = 1; r < grdStateMon->Rows(); ++r) {
    double belief = 0;
    checkHr(node_->get_Belief(r - 1, &belief));
    if (belief > highest) {
      highest = belief;
      best = r - 1;
    }
  }
  if (best < 0) return;
  // Every state row is rewritten, not just the chosen one, so the emphasis leaves the row that had
  // it before.
  for (int r = 1; r < grdStateMon->Rows(); ++r) {
    const bool chosen = r - 1 == best;
    grdStateMon->setCellBackColor(r, kColName, chosen ? kEmphasis : QColor());
    grdStateMon->setCellFontBold(r, kColName, chosen);
  }
}

// Sums in twips and converts once at the end. The height relies on setUpGrid having given the
// header the height of a state row.
void frmStateMon::fitToTable() {
  platform::FlexGrid* g = grdStateMon;
  int width = kMargin;
  for (int c = kColName; c <= kColEvidence; ++c) width += g->ColWidth(c);
  const int height = g->RowHeight(0) * g->Rows() + kMargin;
  g->setGeometry(0, 0, platform::twipsToPixels(width), platform::twipsToPixels(height));
  // Qt sizes the inner area: it takes the table exactly.
  resize(g->size());
}

void frmStateMon::UpdateFormat() {
  if (!node_) return;
  precision_ = readNumPrecision();
  setWindowTitle(QString::fromStdString(cmdsupport::nodeName(node_)));
  writeBeliefs();
}

void frmStateMon::m_Prj_OnInference() {
  if (!node_) return;
  writeBeliefs();
  emphasise();
}

void frmStateMon::m_Prj_OnSetEvidence(const NodePtr& node) {
  // The signal can concern another node of the project, so the marks are rewritten only for this
  // one.
  if (node_ && node == node_) writeEvidence();
}

// Compares the clicked state with the evidence read from the node, not with the mark in the grid.
// If state 1 is the evidence, clicking it queues an unset, while clicking state 2 queues a set
// that moves the evidence there.
void frmStateMon::toggleEvidence(int state) {
  if (!node_ || !m_Prj || state < 0 || state + 1 >= grdStateMon->Rows()) return;
  try {
    bool isEvidence = false;
    int32_t evidence = -1;
    checkHr(node_->get_IsEvidence(&isEvidence));
    if (isEvidence) checkHr(node_->get_EvidenceState(&evidence));
    const std::string node = cmdsupport::nodeName(node_);
    CommandPtr cmd;
    if (evidence == state) {
      auto unset = std::make_shared<clsUnsetEvidenceCmd>();
      unset->SetArg(m_Prj->name(), node);
      cmd = unset;
    } else {
      auto set = std::make_shared<clsSetEvidenceCmd>();
      // The command names project, node and state as text, so the label is taken back from the
      // grid's Name column.
      set->SetArg(m_Prj->name(), node, grdStateMon->text(state + 1, kColName));
      cmd = set;
    }
    modSingleton::getSystem().AddCommand(cmd);
  } catch (...) {
    modCVError::showErrInfo(std::current_exception());
  }
}

void frmStateMon::closeEvent(QCloseEvent* event) {
  // The evidence stays as it is.
  disconnectProject();
  // Follows disconnectProject, which needs the pointer. With both references empty before OnUnload
  // goes out, later calls to the handlers return at their null checks.
  m_Prj.reset();
  node_.reset();
  emit OnUnload();
  event->accept();
}

void frmStateMon::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Snaps a resized window back to the table's size. fitToTable resizes the window in turn, but
  // this settles because Qt sends no resize event when the size is unchanged.
  if (!isMinimized() && node_) fitToTable();
}

}  // namespace cvmodule
