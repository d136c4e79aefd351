// The chart program: which columns a choice may use, the choice kept in the
// settings file, the series drawn, the window's choosers, and the object
// served out of process under its ProgID.
#include <gtest/gtest.h>

#include <QAbstractSeries>
#include <QApplication>
#include <QBarSeries>
#include <QChart>
#include <QComboBox>
#include <QLineSeries>
#include <QListWidget>
#include <QScatterSeries>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "outside/chartpainter/ChartData.h"
#include "outside/chartpainter/ChartWindow.h"
#include "outside/chartpainter/clsStartApp.h"
#include "platform/Process.h"
#include "platform/ProgramFolders.h"
#include "platform/automation/Automation.h"
#include "plugins/dslib/DataSheet.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::Variant;
using namespace chartpainter;

namespace {

// Checks a charting program layer by layer over one three-row table, from fitting a choice to the
// columns up to driving it from another process. Each fixture test gets a fresh folder with the
// table written to disk and loaded back, and a settings path with no file behind it yet. Choices
// travel from chooser or caller through the window into that settings file, which later starts
// read again. The single application object is a function-local static beside its argc and argv,
// because Qt needs those to stay valid as long as the application lives.
QApplication& app() {
  static int argc = 1;
  static char name[] = "chartpainter_tests";
  static char* argv[] = {name, nullptr};
  static QApplication a(argc, argv);
  return a;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One table row; the fields stand in column order, and a NaN in x or y makes that cell a missing
// value.
struct Row {
  std::string name;
  double x, y;
  int32_t n;
};

// Columns name (text), x and y (reals), n (integers).
bool writeTable(const std::string& path, const std::vector<Row>& rows) {
  // The calls go in a fixed order: create the columns, open the string table, append rows, close
  // the strings, set the row count, finish, write.
  dslib::DataSheet s(100);
  s.create(4, {"name", "x", "y", "n"},
           {dslib::kStringColumn, dslib::kRealColumn, dslib::kRealColumn, dslib::kIntegerColumn}, 0);
  s.reset_strings();
  // One buffer serves all the rows. That works because each pass overwrites all four cells before
  // the row is appended.
  std::vector<char> bytes(s.row_width());
  for (const auto& r : rows) {
    // A text cell holds the 4-byte code of its interned string, not the characters, so the name
    // must be interned before the row is packed.
    const int32_t code = s.intern_string(r.name.c_str(), 0);
    std::memcpy(bytes.data() + s.cell_offset(0), &code, 4);
    std::memcpy(bytes.data() + s.cell_offset(1), &r.x, 8);
    std::memcpy(bytes.data() + s.cell_offset(2), &r.y, 8);
    std::memcpy(bytes.data() + s.cell_offset(3), &r.n, 4);
    s.append_row(bytes.data());
  }
  s.end_strings();
  s.set_row_count(static_cast<int>(rows.size()));
  s.finish();
  return s.write_to_binary_file(path);
}

class ChartPainterTest : public ::testing::Test {
 protected:
  // A failed assertion here skips the test body, so the tests may rely on the loaded table.
  void SetUp() override {
    // Qt widgets need the application object to exist before the first of them is built.
    app();
    root = fs::absolute("chart_root").string();
    // Clears what an interrupted run may have left; an old settings file would break the tests
    // that expect none.
    fs::remove_all(root);
    fs::create_directories(root + "/temp/ds");
    platform::setProgramFolders(root, "");
    data = root + "/qelNode7.out.qdt";
    ifo = root + "/qelNode7.ifo";
    ASSERT_TRUE(writeTable(data, {{"a", 1, 10, 3}, {"b", 2, kNaN, 4}, {"c", 4, 30, 5}}));
    std::string error;
    ASSERT_TRUE(table.load(data, 0, error)) << error;
  }
  void TearDown() override { fs::remove_all(root); }
  std::string root, data, ifo;
  ChartTable table;
};

TEST_F(ChartPainterTest, AChoiceKeepsOnlyWhatTheTableHolds) {
  using K = ChartKind;
  struct Case {
    ChartChoice given, fitted;
  } cases[] = {
      {{K::Line, "", {}}, {K::Line, "", {"x"}}},                          // nothing chosen: the first number column
      {{K::Scatter, "x", {"n", "y"}}, {K::Scatter, "x", {"n", "y"}}},     // order kept
      {{K::Line, "gone", {"gone", "y", "y"}}, {K::Line, "", {"y"}}},      // unknown and repeated names dropped
      {{K::Line, "name", {"name"}}, {K::Line, "", {"x"}}},                // text is no number
      {{K::Bar, "name", {"y"}}, {K::Bar, "name", {"y"}}},                 // bars take text labels
  };
  // The kind in the failure text tells which case broke. In the third case "gone" is dropped from
  // both places and the second "y" is a repeat, which leaves an empty x and {"y"}.
  for (const auto& c : cases) EXPECT_EQ(fitChoice(c.given, table), c.fitted) << kindName(c.given.kind);
  // The row with the missing y still counts.
  EXPECT_EQ(table.rowCount(), 3);
  // Table order without the text column; its first entry, "x", is the fallback seen in the cases
  // above.
  EXPECT_EQ(table.numericNames(), (std::vector<std::string>{"x", "y", "n"}));
}

TEST_F(ChartPainterTest, SettingsFileKeepsTheChoice) {
  // Nothing has written the file yet, so a missing file reads as no choice.
  EXPECT_FALSE(readChoice(ifo).has_value());
  const ChartChoice wide{ChartKind::Bar, " name ", {"y", "n", "x"}};
  ASSERT_TRUE(writeChoice(ifo, wide));
  EXPECT_EQ(readChoice(ifo), wide);  // blanks in names survive
  // Must follow the three-column choice: a writer that left old entries behind would return more
  // than {"n"} here.
  const ChartChoice narrow{ChartKind::Scatter, "x", {"n"}};
  ASSERT_TRUE(writeChoice(ifo, narrow));
  EXPECT_EQ(readChoice(ifo), narrow);  // the earlier, longer list is gone
  // The temporary stream truncates the file and closes at the end of this statement, so the text
  // is on disk before the next read. An unknown chart type voids the whole choice.
  std::ofstream(ifo) << "[ChartPainter]\nChartType=pie\n";
  EXPECT_FALSE(readChoice(ifo).has_value());
  EXPECT_FALSE(writeChoice(root + "/no/such/folder/x.ifo", narrow));
}

TEST_F(ChartPainterTest, SeriesOfEachKind) {
  const ChartPlot line = plotOf(table, {ChartKind::Line, "x", {"y", "n"}});
  ASSERT_EQ(line.series.size(), 2u);
  EXPECT_EQ(line.xTitle, "x");
  // The missing y of row 2 leaves its point out.
  EXPECT_EQ(line.series[0].points, (std::vector<std::pair<double, double>>{{1, 10}, {4, 30}}));
  // Points are left out per series, not per row: n has a value in row 2, so (2, 4) stays although
  // y is missing there.
  EXPECT_EQ(line.series[1].points, (std::vector<std::pair<double, double>>{{1, 3}, {2, 4}, {4, 5}}));

  // An empty x column means row numbers counted from 1, with a title of their own.
  const ChartPlot rows = plotOf(table, {ChartKind::Scatter, "", {"n"}});
  EXPECT_EQ(rows.xTitle, "行番号");
  EXPECT_EQ(rows.series[0].points, (std::vector<std::pair<double, double>>{{1, 3}, {2, 4}, {3, 5}}));

  const ChartPlot bars = plotOf(table, {ChartKind::Bar, "name", {"y"}});
  EXPECT_EQ(bars.categories, (std::vector<std::string>{"a", "b", "c"}));
  // A missing value becomes a bar of 0 instead of being dropped, so 30 stays under "c" and does
  // not slide to "b".
  EXPECT_EQ(bars.series[0].bars, (std::vector<double>{10, 0, 30}));
  // A real column used as labels prints whole numbers without decimals: 4.0 becomes "4".
  EXPECT_EQ(plotOf(table, {ChartKind::Bar, "x", {"n"}}).categories, (std::vector<std::string>{"1", "2", "4"}));

  std::string error;
  ChartTable none;
  EXPECT_FALSE(none.load(root + "/missing.qdt", 0, error));
  EXPECT_FALSE(error.empty());
}

TEST_F(ChartPainterTest, WindowDrawsTheChoiceAndReportsChanges) {
  ChartWindow window;
  std::vector<ChartChoice> reported;
  // Set before open, so that a report made while opening would be caught by the check below.
  window.onChoiceChanged = [&](const ChartChoice& c) { reported.push_back(c); };
  window.open(table, {ChartKind::Line, "x", {"y", "n"}});
  EXPECT_EQ(window.windowTitle(), "ChartPainter");
  ASSERT_EQ(window.chart()->series().size(), 2);
  EXPECT_TRUE(qobject_cast<QLineSeries*>(window.chart()->series()[0]));
  EXPECT_EQ(qobject_cast<QLineSeries*>(window.chart()->series()[1])->count(), 3);
  EXPECT_EQ(window.xBox()->currentText(), "x");
  EXPECT_TRUE(reported.empty());  // opening is no change

  // The index is the enum's value, so the box must list the kinds in enum order. Qt runs the
  // connected slots within this call, so no event loop is needed.
  window.kindBox()->setCurrentIndex(static_cast<int>(ChartKind::Scatter));
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported.back(), (ChartChoice{ChartKind::Scatter, "x", {"y", "n"}}));
  EXPECT_TRUE(qobject_cast<QScatterSeries*>(window.chart()->series()[0]));

  // The list follows the numeric columns x, y, n, which puts "y" at index 1.
  window.yList()->item(1)->setCheckState(Qt::Unchecked);  // "y"
  EXPECT_EQ(reported.back().yColumns, (std::vector<std::string>{"n"}));
  EXPECT_EQ(window.chart()->series().size(), 1);

  window.kindBox()->setCurrentIndex(static_cast<int>(ChartKind::Bar));
  window.xBox()->setCurrentText("name");  // text labels are offered only for bars
  EXPECT_EQ(reported.back(), (ChartChoice{ChartKind::Bar, "name", {"n"}}));
  auto* bars = qobject_cast<QBarSeries*>(window.chart()->series()[0]);
  ASSERT_TRUE(bars);
  EXPECT_EQ(bars->barSets().size(), 1);
}

TEST_F(ChartPainterTest, ObjectOpensTheDataAndTheKeptChoiceReturns) {
  {
    // The concrete pointer gives access to the window, while the calls by name go through the
    // automation interface as a client's would.
    auto painter = std::make_shared<clsStartApp>();
    automation::ObjectPtr obj = painter;
    for (const char* name : {"setDllPath", "setResPath", "setHelpPath", "setUserRoot"})
      automation::put(obj, name, Variant(root));
    automation::put(obj, "setMaxMemory", Variant(int32_t{64}));
    automation::call(obj, "setFilePath", Args{Variant(data)});
    automation::put(obj, "setParFilePath", Variant(ifo));
    ASSERT_TRUE(automation::call(obj, "StartApp").toBool());
    ChartWindow* window = painter->window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->table().rowCount(), 3);
    // A fresh start keeps its first choice at once; each change follows.
    EXPECT_EQ(readChoice(ifo), (ChartChoice{ChartKind::Line, "", {"x"}}));
    // A choice set from code is kept in the settings file too, just as one made with the choosers
    // is.
    window->setChoice({ChartKind::Scatter, "x", {"n", "y"}});
    EXPECT_EQ(readChoice(ifo), (ChartChoice{ChartKind::Scatter, "x", {"n", "y"}}));
    window->close();
  }
  {
    // A new object after the first is gone, so the scatter choice can come back from the settings
    // file alone.
    auto painter = std::make_shared<clsStartApp>();
    automation::ObjectPtr obj = painter;
    ASSERT_TRUE(automation::call(obj, "loadFiles", Args{Variant(data), Variant(ifo)}).toBool());
    ASSERT_TRUE(painter->window());
    EXPECT_EQ(painter->window()->choice(), (ChartChoice{ChartKind::Scatter, "x", {"n", "y"}}));
    EXPECT_EQ(painter->window()->chart()->series().size(), 2);
    // A start without the kept choice begins afresh.
    ASSERT_TRUE(automation::call(obj, "StartApp").toBool());
    EXPECT_EQ(painter->window()->choice(), (ChartChoice{ChartKind::Line, "", {"x"}}));
    EXPECT_FALSE(automation::call(obj, "loadFiles", Args{Variant(root + "/missing.qdt"), Variant(ifo)}).toBool());
    // The failed load has left a window in place, which is closed here.
    painter->window()->close();
  }
}

TEST_F(ChartPainterTest, ServedUnderItsProgIdAndOutlivesItsClient) {
  automation::setRegistrationFolder(std::string(KBX_BUILD_ROOT) + "/Automation");
  // A kept choice naming a column the data no longer has.
  ASSERT_TRUE(writeChoice(ifo, {ChartKind::Bar, "name", {"gone", "n"}}));
  long pid = 0;
  {
    automation::ObjectPtr obj = automation::createObject(kProgId);
    ASSERT_TRUE(obj);
    // Fetched while the object is held, since the process is still watched after the reference is
    // dropped.
    pid = automation::serverProcessId(obj);
    ASSERT_GT(pid, 0);
    automation::put(obj, "setUserRoot", Variant(root));
    ASSERT_TRUE(automation::call(obj, "loadFiles", Args{Variant(data), Variant(ifo)}).toBool());
    // The program read the kept choice, fitted it to the data and kept that.
    EXPECT_EQ(readChoice(ifo), (ChartChoice{ChartKind::Bar, "name", {"n"}}));
  }
  // Its window is still open after the client let go.
  EXPECT_FALSE(platform::process::wait(pid, std::chrono::milliseconds(300)).has_value());
  // The wait above ran out after 300 ms without an exit. The server does not end with its client,
  // so the test must stop it.
  platform::process::stop(pid);
  EXPECT_FALSE(platform::process::isRunning(pid));
  automation::setRegistrationFolder("");
}

}  // namespace
