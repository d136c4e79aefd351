// The state monitor: beliefs and their emphasis, evidence set, moved and
// cleared by clicks through commands, the number picture, and a window that
// fits its table.
#include <QSignalSpy>
#include <QTest>

#include "netmodule/windows/frmStateMon.h"
#include "platform/qt/FlexGrid.h"
#include "tests/netmodule/MonitorTestKit.h"

using namespace cvmodule;

namespace {

// Drives the state monitor window as a user and the project would, then reads the result from its
// grid. The fixture builds a network with the three-state node Rain and a project on it; open puts
// a monitor on a node. Beliefs are written straight to the node and reach the window only when the
// project signals an inference or UpdateFormat is called. Clicks go the other way: they issue
// commands, which the tests compare as text, and the evidence marks follow.
class StateMonitor : public montest::MonitorFixture {
 protected:
  void SetUp() override {
    MonitorFixture::SetUp();
    net = cvapi::test::newNetwork("net");
    node = addNode(*net, "Rain", {"low", "mid", "high"});
    prj = openProject(net);
  }
  // Replaces any monitor opened before, so references and grid pointers taken from the earlier one
  // are dead afterwards. Init hands over project, node and position before load fills the window.
  frmStateMon& open(const NodePtr& n) {
    mon = std::make_unique<frmStateMon>();
    mon->Init(prj, n, 30, 40);
    mon->load();
    activate(mon.get());
    return *mon;
  }
  void setBeliefs(const std::vector<double>& beliefs) {
    for (size_t s = 0; s < beliefs.size(); ++s) node->put_Belief(static_cast<int32_t>(s), beliefs[s]);
  }
  // Starts at row 1 because row 0 holds the headings.
  std::vector<std::string> column(int col) const {
    std::vector<std::string> out;
    for (int r = 1; r < mon->grid()->Rows(); ++r) out.push_back(mon->grid()->text(r, col));
    return out;
  }
  // The row of the emphasised label, 0 for none.
  int emphasised() const {
    // Counts on at most one bold label: a second one fails the check below, and the later row is
    // returned.
    int found = 0;
    for (int r = 1; r < mon->grid()->Rows(); ++r)
      if (mon->grid()->CellFontBold(r, 1)) {
        EXPECT_EQ(mon->grid()->CellBackColor(r, 1), QColor(0xFF, 0xC0, 0x80));
        EXPECT_EQ(found, 0) << "one emphasised label";
        found = r;
      } else {
        EXPECT_FALSE(mon->grid()->CellBackColor(r, 1).isValid()) << "row " << r;
      }
    return found;
  }
  void click(int row, int col, bool twice = false) {
    // Grid cells count from 1 past the heading row and the fixed column, while the Qt model counts
    // from 0: cell (2, 3) is model index (1, 2).
    const QPoint at = mon->grid()->visualRect(mon->grid()->model()->index(row - 1, col - 1)).center();
    QWidget* area = mon->grid()->viewport();
    QTest::mouseClick(area, Qt::LeftButton, {}, at);
    if (!twice) return;
    // The second press of a double click, then its release.
    QTest::mouseDClick(area, Qt::LeftButton, {}, at);
    QTest::mouseRelease(area, Qt::LeftButton, {}, at);
  }

  std::shared_ptr<cvapi::CNetwork> net;
  NodePtr node;
  ProjectPtr prj;
  std::unique_ptr<frmStateMon> mon;
};

TEST_F(StateMonitor, ListsTheStatesWithADashForEveryBeliefBeforeInference) {
  open(node);
  EXPECT_EQ(mon->windowTitle(), QStringLiteral("Rain"));
  EXPECT_EQ(mon->pos(), QPoint(30, 40));
  platform::FlexGrid* g = mon->grid();
  EXPECT_EQ(g->Rows(), 4);
  EXPECT_EQ(g->ColWidth(0), 0) << "no fixed column";
  EXPECT_EQ(g->text(0, 1), "Name");
  EXPECT_EQ(g->text(0, 2), "Belief");
  EXPECT_EQ(g->text(0, 3), "Evidence");
  EXPECT_EQ(column(1), (std::vector<std::string>{"low", "mid", "high"}));
  EXPECT_EQ(column(2), (std::vector<std::string>{"─", "─", "─"}));
  EXPECT_EQ(column(3), (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(emphasised(), 0);
  // Formatting again must not turn the dashes into numbers while no inference has run.
  mon->UpdateFormat();
  EXPECT_EQ(column(2), (std::vector<std::string>{"─", "─", "─"}));
  EXPECT_EQ(emphasised(), 0);
}

TEST_F(StateMonitor, InferenceRewritesBeliefsAndEmphasisesTheFirstHighest) {
  open(node);
  // The cases share one window and run in order: the last expects row 3 only because the case
  // before it left the emphasis there. In the second, rows 2 and 3 tie at 0.4 and the upper one
  // wins.
  const struct {
    std::vector<double> beliefs;
    std::vector<std::string> shown;
    int row;  // emphasised
  } cases[] = {
      {{0.5, 0.2, 0.3}, {"0.5", "0.2", "0.3"}, 1},
      {{0.2, 0.4, 0.4}, {"0.2", "0.4", "0.4"}, 2},
      {{0.1, 0.2, 0.7}, {"0.1", "0.2", "0.7"}, 3},
      // No belief above 0: the emphasis stays where it was.
      {{0.0, 0.0, 0.0}, {"0.", "0.", "0."}, 3},
  };
  for (const auto& k : cases) {
    setBeliefs(k.beliefs);
    emit prj->OnInference();
    EXPECT_EQ(column(2), k.shown);
    EXPECT_EQ(emphasised(), k.row);
  }
}

TEST_F(StateMonitor, ClicksSetMoveAndClearTheEvidenceThroughCommands) {
  open(node);
  // Each step starts from the marks the previous one left. Clicking the marked state again clears
  // it, as in the fifth step, and a double click on the name or belief does the same as one click
  // in the evidence column.
  const struct {
    int row, col;
    bool twice;
    const char* command;  // "" for none
    std::vector<std::string> marks;
  } steps[] = {
      {1, 1, false, "", {"", "", ""}},  // a single click on a name
      {2, 2, false, "", {"", "", ""}},  // or on a belief does nothing
      {2, 3, false, "SetEvidence net Rain mid", {"", "■", ""}},
      {3, 3, false, "SetEvidence net Rain high", {"", "", "■"}},
      {3, 3, false, "UnsetEvidence net Rain", {"", "", ""}},
      {1, 1, true, "SetEvidence net Rain low", {"■", "", ""}},
      {1, 2, true, "UnsetEvidence net Rain", {"", "", ""}},
      {2, 3, true, "SetEvidence net Rain mid", {"", "■", ""}},  // a double click toggles once
  };
  for (const auto& s : steps) {
    commands.clear();
    click(s.row, s.col, s.twice);
    EXPECT_EQ(commands, s.command[0] ? std::vector<std::string>{s.command} : std::vector<std::string>{})
        << s.row << "," << s.col;
    EXPECT_EQ(column(3), s.marks) << s.row << "," << s.col;
  }
  // Another node's evidence leaves the marks alone.
  NodePtr other = addNode(*net, "Wind", {"calm", "storm"});
  other->put_EvidenceState(0);
  emit prj->OnSetEvidence(other);
  // Rain's evidence is cleared behind the window's back, so a redraw on the other node's signal
  // would show up as a lost mark.
  node->ClearEvidence();
  emit prj->OnSetEvidence(other);
  EXPECT_EQ(column(3), (std::vector<std::string>{"", "■", ""}));
}

TEST_F(StateMonitor, TheWindowGrowsToShowEveryState) {
  NodePtr five = addNode(*net, "Five", {"s1", "s2", "s3", "s4", "s5"});
  open(five);
  platform::FlexGrid* g = mon->grid();
  EXPECT_EQ(g->Rows(), 6);
  EXPECT_EQ(g->pos(), QPoint(0, 0));
  // Model row 4 is the fifth state, so this is the lower edge of the last row.
  const int last = g->rowViewportPosition(4) + g->rowHeight(4);
  EXPECT_LE(last, g->viewport()->height()) << "the last state is in view";
  int columns = 0;
  for (int c = 0; c < 3; ++c) columns += g->columnWidth(c);
  EXPECT_LE(columns, g->viewport()->width());
  EXPECT_GE(mon->width(), g->width());
  EXPECT_GE(mon->height(), g->height());
  // Kept as a number because the next open destroys this window. Three states must then need less
  // height than five.
  const int small = mon->height();
  open(node);
  EXPECT_LT(mon->height(), small);
  // A resize keeps the window fitted to its table.
  mon->resize(500, 500);
  EXPECT_EQ(mon->height(), mon->grid()->height());
}

TEST_F(StateMonitor, BeliefsFollowThePrecisionReadAtLoadAndByUpdateFormat) {
  // Has to come before open, since the window reads the precision while loading.
  setPrecision("2");
  setBeliefs({0.123, 1.0, 0.0});
  open(node);
  EXPECT_EQ(mon->precision(), 2);
  emit prj->OnInference();
  // Two digits cut 0.123 to 0.12, and whole numbers keep their point without zeros after it.
  EXPECT_EQ(column(2), (std::vector<std::string>{"0.12", "1.", "0."}));
  setPrecision("4");
  emit prj->OnInference();
  EXPECT_EQ(column(2)[0], "0.12") << "read at load only";
  mon->UpdateFormat();
  // Precision 4 is an upper limit: 0.123 is not padded to 0.1230.
  EXPECT_EQ(column(2)[0], "0.123");
}

TEST_F(StateMonitor, ClosingReportsItAndLeavesTheEvidence) {
  open(node);
  // Marks mid as evidence, so there is something that closing could wrongly clear.
  click(2, 3);
  // The spy must be connected before close, or it would miss the signal.
  QSignalSpy unloaded(mon.get(), &frmStateMon::OnUnload);
  EXPECT_TRUE(mon->close());
  EXPECT_EQ(unloaded.count(), 1);
  bool isEvidence = false;
  node->get_IsEvidence(&isEvidence);
  EXPECT_TRUE(isEvidence);
  // No inference ran while the window was open, so its beliefs are still dashes. A closed window
  // that kept listening would now show 0.9; the object itself lives on in mon, so its grid can
  // still be read.
  setBeliefs({0.9, 0.1, 0.0});
  emit prj->OnInference();
  EXPECT_EQ(column(2)[0], "─") << "no longer following the project";
}

}  // namespace
