// The CPT grid and the CPT monitor: the layout of a node's table, number
// pictures, editing cells with the keyboard through commands, normalising,
// the monitor's grids and the states of the start modes.
#include <QAction>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <functional>

#include "netmodule/toolbox/NodeGlobals.h"
#include "netmodule/windows/clsCPTGrid.h"
#include "netmodule/windows/frmCPTMonitor.h"
#include "netmodule/windows/frmMain.h"
#include "platform/qt/FlexGrid.h"
#include "tests/netmodule/MonitorTestKit.h"

using namespace cvmodule;

namespace {

class CptMonitor : public montest::MonitorFixture {
 protected:
  void SetUp() override {
    MonitorFixture::SetUp();
    net = cvapi::test::newNetwork("net");
    a = addNode(*net, "A", {"a1", "a2"});
    b = addNode(*net, "B", {"b1", "b2", "b3"});
    c = addNode(*net, "C", {"c1", "c2"});
    x = addNode(*net, "X", {"x1", "x2"});
    for (auto [from, to] : {std::pair{a, c}, {b, c}, {a, x}}) EXPECT_EQ(net->ConnectNodes(from, to), cvapi::S_OK);
    prj = openProject(net);
  }

  // A shown, active monitor holding the node's grid.
  frmCPTMonitor& monitorOf(const NodePtr& node) {
    mon = std::make_unique<frmCPTMonitor>();
    mon->resize(400, 300);
    activate(mon.get());
    mon->AddNode(node);
    EXPECT_EQ(mon->grids().size(), 1u);
    grid()->setFocus();
    QApplication::processEvents();
    return *mon;
  }
  platform::FlexGrid* grid() const { return mon->grids().back()->grid(); }
  QLineEdit* box() const { return mon->editBox(); }
  std::pair<int, int> current() const { return {grid()->Row(), grid()->Col()}; }
  void go(int row, int col) { grid()->selectBlock(row, col, row, col); }
  QPoint cellCentre(int row, int col) const {
    return grid()->visualRect(grid()->model()->index(row - 1, col - 1)).center();
  }

  std::shared_ptr<cvapi::CNetwork> net;
  NodePtr a, b, c, x;
  ProjectPtr prj;
  std::unique_ptr<frmCPTMonitor> mon;
};

// ---- layout and number pictures

TEST_F(CptMonitor, GridLaysOutParentConfigurationsAsRowsWithMergedLabels) {
  setCell(c, 0, 5, 0.25);
  const struct {
    NodePtr node;
    int rows, cols, labelCols;
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> labels;  // per parent column, rows 1..
    std::vector<int> firstSpan;                    // row span at row 1 per parent column
  } cases[] = {
      {a, 2, 3, 0, {"a1", "a2"}, {}, {}},
      {c, 7, 5, 2, {"A", "B", "c1", "c2"},
       {{"a1", "a1", "a1", "a2", "a2", "a2"}, {"b1", "b2", "b3", "b1", "b2", "b3"}}, {3, 1}},
  };
  for (const auto& k : cases) {
    frmCPTMonitor& m = monitorOf(k.node);
    platform::FlexGrid* g = grid();
    SCOPED_TRACE(k.rows);
    EXPECT_EQ(g->Rows(), k.rows);
    EXPECT_EQ(g->Cols(), k.cols);
    EXPECT_EQ(g->LabelCols(), k.labelCols);
    EXPECT_EQ(g->ColWidth(0), 0) << "no row header";
    for (size_t i = 0; i < k.header.size(); ++i) EXPECT_EQ(g->text(0, static_cast<int>(i) + 1), k.header[i]);
    for (size_t p = 0; p < k.labels.size(); ++p) {
      const int col = static_cast<int>(p) + 1;
      EXPECT_TRUE(g->MergeCol(col));
      EXPECT_TRUE(g->ColAlignment(col) == Qt::Alignment(Qt::AlignCenter));
      EXPECT_EQ(g->rowSpan(0, col - 1), k.firstSpan[p]);
      for (size_t r = 0; r < k.labels[p].size(); ++r)
        EXPECT_EQ(g->text(static_cast<int>(r) + 1, col), k.labels[p][r]) << "row " << r + 1;
    }
    EXPECT_EQ(current(), std::make_pair(1, k.labelCols + 1)) << "the first value cell is current";
    (void)m;
  }
  // The second half of parent A's rows is one merged cell; B never merges.
  EXPECT_EQ(grid()->rowSpan(3, 0), 3);
  for (int r = 0; r < 6; ++r) EXPECT_EQ(grid()->rowSpan(r, 1), 1);
  EXPECT_EQ(grid()->text(6, 3), "0.25") << "configuration 5, state 0";
  // Label cells never become current.
  QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellCentre(2, 1));
  EXPECT_EQ(current(), std::make_pair(1, 3));
}

TEST_F(CptMonitor, ValueCellsFollowTheNumberPictureOfThePrecision) {
  const struct {
    const char* precision;
    std::vector<double> values;
    std::vector<std::string> shown;
  } cases[] = {
      {"4", {0.5, 1.0, 0.123456}, {"0.5", "1.", "0.1235"}},
      {"", {0.5, 1.0, 0.123456}, {"0.5", "1.", "0.1235"}},
      {"0", {0.6, 0.4, 0.0}, {"1.", "0.", "0."}},
      // The unset mark of a cell not filled yet shows nothing.
      {"2", {0.123, -1.0, 0.0}, {"0.12", "", "0."}},
  };
  for (const auto& k : cases) {
    setPrecision(k.precision);
    for (int s = 0; s < 3; ++s) setCell(b, s, 0, k.values[s]);
    monitorOf(b);
    EXPECT_EQ(mon->grids()[0]->precision(), *k.precision ? std::stoi(k.precision) : 4);
    for (int s = 0; s < 3; ++s) EXPECT_EQ(grid()->text(1, s + 1), k.shown[s]) << k.precision << " state " << s;
  }
}

// ---- editing with the keyboard

TEST_F(CptMonitor, TypedValueIsCommittedOnEnterAndTheCursorMovesDownThenAcross) {
  monitorOf(x);  // rows 1-2 (a1, a2), value columns 2-3 (x1, x2)
  const struct {
    std::pair<int, int> from;
    char typed;
    std::string command;
    std::pair<int, int> to;
  } steps[] = {
      {{1, 2}, '1', "SetCPTVal net X 0 0 1", {2, 2}},
      {{2, 2}, '0', "SetCPTVal net X 0 1 0", {1, 3}},  // last row of a middle column
      {{1, 3}, '0', "SetCPTVal net X 1 0 0", {2, 3}},
      {{2, 3}, '1', "SetCPTVal net X 1 1 1", {2, 3}},  // the last cell stays
  };
  for (const auto& s : steps) {
    commands.clear();
    go(s.from.first, s.from.second);
    grid()->setFocus();
    QTest::keyClick(grid(), s.typed);
    ASSERT_TRUE(box()->isVisible());
    EXPECT_EQ(box()->text().toStdString(), std::string(1, s.typed));
    EXPECT_EQ(QApplication::focusWidget(), box());
    QTest::keyClick(box(), Qt::Key_Return);
    EXPECT_EQ(commands, std::vector<std::string>{s.command});
    EXPECT_FALSE(box()->isVisible());
    EXPECT_EQ(grid()->text(s.from.first, s.from.second), std::string(1, s.typed)) << "the typed text stays";
    EXPECT_EQ(current(), s.to);
    EXPECT_EQ(QApplication::focusWidget(), grid());
  }
  EXPECT_EQ(cell(x, 0, 0), 1.0);
  EXPECT_EQ(cell(x, 0, 1), 0.0);
  EXPECT_EQ(cell(x, 1, 1), 1.0);
  EXPECT_TRUE(prj->IsModified());
}

TEST_F(CptMonitor, EditsStartWithTheCellTextOrTheTypedCharacter) {
  setCell(x, 0, 0, 0.5);
  monitorOf(x);
  const QPoint at = cellCentre(1, 2);
  const struct {
    const char* how;
    std::function<void()> start;
    const char* text;
  } cases[] = {
      {"F2", [&] { QTest::keyClick(grid(), Qt::Key_F2); }, "0.5"},
      {"double click", [&] { QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, at); }, "0.5"},
      {"Space", [&] { QTest::keyClick(grid(), Qt::Key_Space); }, "0.5"},
      {"digit", [&] { QTest::keyClick(grid(), '8'); }, "8"},
      {"minus", [&] { QTest::keyClick(grid(), '-'); }, ""},
      {"letter", [&] { QTest::keyClick(grid(), 'q'); }, ""},
  };
  for (const auto& k : cases) {
    go(1, 2);
    grid()->setFocus();
    k.start();
    ASSERT_TRUE(box()->isVisible()) << k.how;
    EXPECT_EQ(box()->text().toStdString(), k.text) << k.how;
    EXPECT_EQ(box()->cursorPosition(), static_cast<int>(box()->text().size())) << k.how;
    EXPECT_EQ(box()->geometry().topLeft(),
              grid()->viewport()->mapTo(box()->parentWidget(), grid()->visualRect(grid()->model()->index(0, 1)).topLeft()))
        << "over the cell";
    QTest::keyClick(box(), Qt::Key_Escape);
  }
  EXPECT_TRUE(commands.empty());
}

TEST_F(CptMonitor, EscapeCommitsNothingAndATextThatIsNoNumberCommitsZero) {
  setCell(x, 0, 0, 0.5);
  monitorOf(x);
  QTest::keyClick(grid(), '9');
  QTest::keyClick(box(), Qt::Key_Escape);
  EXPECT_FALSE(box()->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), grid());
  EXPECT_EQ(grid()->text(1, 2), "0.5");
  EXPECT_EQ(cell(x, 0, 0), 0.5);
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(current(), std::make_pair(1, 2));

  // Typing filters: only digits and points stay, a leading minus goes.
  QTest::keyClick(grid(), '.');
  QTest::keyClicks(box(), "x.-");
  EXPECT_EQ(box()->text().toStdString(), "..");
  QTest::keyClick(box(), Qt::Key_Return);
  EXPECT_EQ(commands, std::vector<std::string>{"SetCPTVal net X 0 0 0"});
  EXPECT_EQ(grid()->text(1, 2), "..");
  EXPECT_EQ(cell(x, 0, 0), 0.0);
}

TEST_F(CptMonitor, TabAndShiftTabMoveThroughTheValueCellsAcrossRows) {
  monitorOf(x);
  const struct {
    std::pair<int, int> from;
    bool back;
    std::pair<int, int> to;
  } moves[] = {
      {{1, 2}, false, {1, 3}}, {{1, 3}, false, {2, 2}}, {{2, 3}, false, {2, 3}},
      {{2, 3}, true, {2, 2}},  {{2, 2}, true, {1, 3}},  {{1, 2}, true, {1, 2}},
  };
  for (const auto& m : moves) {
    go(m.from.first, m.from.second);
    grid()->setFocus();
    QTest::keyClick(grid(), m.back ? Qt::Key_Backtab : Qt::Key_Tab, m.back ? Qt::ShiftModifier : Qt::NoModifier);
    EXPECT_EQ(current(), m.to) << m.from.first << "," << m.from.second << (m.back ? " back" : "");
    EXPECT_EQ(QApplication::focusWidget(), grid());
  }
  // Tab from the edit box commits and moves on.
  go(1, 2);
  grid()->setFocus();
  QTest::keyClick(grid(), '4');
  QTest::keyClick(box(), Qt::Key_Tab);
  EXPECT_EQ(commands, std::vector<std::string>{"SetCPTVal net X 0 0 4"});
  EXPECT_EQ(grid()->text(1, 2), "4");
  EXPECT_FALSE(box()->isVisible());
  EXPECT_EQ(current(), std::make_pair(1, 3));
}

TEST_F(CptMonitor, AGridDroppedWhileItsEditIsCommittedIsLeftAlone) {
  // The keys that leave the box hand events on before moving the cursor; a
  // removal of the node handled meanwhile unloads the grid under them.
  const struct {
    Qt::Key key;
    const char* name;
  } keys[] = {{Qt::Key_Return, "Return"}, {Qt::Key_Down, "Down"}, {Qt::Key_Up, "Up"}, {Qt::Key_Tab, "Tab"}};
  for (const auto& k : keys) {
    commands.clear();
    monitorOf(x);
    go(2, 2);
    grid()->setFocus();
    QTest::keyClick(grid(), '1');
    ASSERT_TRUE(box()->isVisible()) << k.name;
    QTimer::singleShot(0, mon.get(), [this] { mon->RemoveNode(x); });
    QTest::keyClick(box(), k.key);
    EXPECT_EQ(commands, std::vector<std::string>{"SetCPTVal net X 0 1 1"}) << k.name;
    EXPECT_TRUE(mon->grids().empty()) << k.name;
    EXPECT_FALSE(box()->isVisible()) << k.name;
    EXPECT_EQ(cell(x, 0, 1), 1.0) << k.name;
  }
}

TEST_F(CptMonitor, NormaliseRewritesEveryValueCellFromTheNormalisedTable) {
  setCell(x, 0, 0, 0.2);
  setCell(x, 1, 0, 0.6);
  setCell(x, 0, 1, 0.1);
  setCell(x, 1, 1, 0.1);
  monitorOf(x);
  EXPECT_EQ(grid()->text(1, 2), "0.2");
  auto* normalise = mon->findChild<QAction*>(QStringLiteral("mnuCPTNormalize"));
  ASSERT_NE(normalise, nullptr);
  EXPECT_EQ(normalise->text(), QStringLiteral("正規化(&N)"));
  EXPECT_EQ(mon->findChild<QAction*>(QStringLiteral("mnuCPTUpdate"))->text(), QStringLiteral("データからの更新(&U)..."));
  EXPECT_EQ(mon->cptMenu()->title(), QStringLiteral("CPT"));
  ASSERT_EQ(mon->currentGrid(), mon->grids()[0].get());
  normalise->trigger();
  EXPECT_EQ(commands, std::vector<std::string>{"NormalizeCPT net X"});
  EXPECT_EQ(grid()->text(1, 2), "0.25");
  EXPECT_EQ(grid()->text(1, 3), "0.75");
  EXPECT_EQ(grid()->text(2, 2), "0.5");
  EXPECT_EQ(grid()->text(2, 3), "0.5");

  // Without a current grid (the focus elsewhere) the items do nothing.
  QLineEdit elsewhere(mon.get());
  elsewhere.show();
  elsewhere.setFocus();
  QApplication::processEvents();
  EXPECT_EQ(mon->currentGrid(), nullptr);
  commands.clear();
  normalise->trigger();
  EXPECT_TRUE(commands.empty());
}

// ---- the monitor

TEST_F(CptMonitor, HoldsOneGridPerNodeAndDropsAllOnARemovalOrAProjectChange) {
  monitorOf(a);
  mon->AddNode(a);
  EXPECT_EQ(mon->grids().size(), 1u);
  mon->AddNode(x);
  ASSERT_EQ(mon->grids().size(), 2u);
  EXPECT_EQ(mon->grids()[0]->index(), 1);
  EXPECT_EQ(mon->grids()[1]->index(), 2);
  EXPECT_EQ(mon->grids()[1]->grid()->geometry(), mon->grids()[0]->grid()->geometry()) << "one place for all";

  mon->RemoveNode(b);  // no grid of its own: nothing changes
  EXPECT_EQ(mon->grids().size(), 2u);
  mon->RemoveNode(x);
  EXPECT_TRUE(mon->grids().empty());
  EXPECT_EQ(mon->currentGrid(), nullptr);
  EXPECT_EQ(mon->findChildren<platform::FlexGrid*>().size(), 1u) << "only the template stays loaded";

  mon->AddNode(x);
  EXPECT_EQ(mon->grids()[0]->index(), 1) << "the freed index is taken again";
  auto other = std::make_shared<clsProject>();
  other->Init(cvapi::test::newNetwork("other"));
  manager().AddProject(other);
  manager().ActivePrj(other);
  EXPECT_TRUE(mon->grids().empty());
}

TEST_F(CptMonitor, StartModesDisableEditingNormalisingAndUpdating) {
  const struct {
    int32_t mode;
    bool fixed;
    bool update, normalise, edit;
  } cases[] = {
      {1000, false, true, true, true},   {1000, true, true, true, true},
      {1001, false, false, true, true},  {1001, true, false, false, false},
      {1002, false, false, false, false},
  };
  for (const auto& k : cases) {
    system().AppMode(k.mode);
    g_isStructureFixed = k.fixed;
    monitorOf(x);
    SCOPED_TRACE(std::to_string(k.mode) + (k.fixed ? " fixed" : ""));
    EXPECT_EQ(mon->findChild<QAction*>(QStringLiteral("mnuCPTUpdate"))->isEnabled(), k.update);
    EXPECT_EQ(mon->findChild<QAction*>(QStringLiteral("mnuCPTNormalize"))->isEnabled(), k.normalise);
    commands.clear();
    QTest::keyClick(grid(), '5');
    EXPECT_EQ(box()->isVisible(), k.edit);
    if (box()->isVisible()) QTest::keyClick(box(), Qt::Key_Escape);
    QTest::keyClick(grid(), Qt::Key_F2);
    EXPECT_EQ(box()->isVisible(), k.edit);
    if (box()->isVisible()) QTest::keyClick(box(), Qt::Key_Escape);
    EXPECT_TRUE(commands.empty());

    // A right click over the cells pops the menu up.
    QTest::mouseClick(grid()->viewport(), Qt::RightButton, {}, cellCentre(1, 2));
    EXPECT_TRUE(mon->cptMenu()->isVisible());
    mon->cptMenu()->hide();
  }
}

TEST_F(CptMonitor, ClosingHidesTheWindowAndKeepsItsGrids) {
  monitorOf(x);
  EXPECT_FALSE(mon->close());
  EXPECT_FALSE(mon->isVisible());
  EXPECT_EQ(mon->grids().size(), 1u);
  mon->show();
  EXPECT_EQ(mon->grids().size(), 1u);
  EXPECT_TRUE(grid()->isVisible());
}

TEST_F(CptMonitor, TheMainWindowDocksItAndItKeepsItsPlaceBetweenRuns) {
  auto* frame = new frmMain;
  frame->setOwner(&system());
  frame->load();
  auto* monitor = frame->findChild<frmCPTMonitor*>();
  ASSERT_NE(monitor, nullptr);
  auto* dock = qobject_cast<QDockWidget*>(monitor->parentWidget());
  ASSERT_NE(dock, nullptr);
  EXPECT_EQ(dock->objectName(), QStringLiteral("dockCPTMonitor"));
  EXPECT_EQ(dock->widget(), monitor);
  delete frame;
  const std::string ini = modSingleton::getProperty().path();
  EXPECT_NE(modSingleton::getProperty().GetValue("Left", "frmCPTMonitor"), "") << "saved when unloaded";
}

}  // namespace
