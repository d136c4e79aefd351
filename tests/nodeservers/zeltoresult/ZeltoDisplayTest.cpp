// The result-display node: input names, the run that opens the data-sheet
// window (offscreen, in-process, with the real node-run server for the
// data-sheet inputs), and the program's life out of process.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QComboBox>
#include <QTextEdit>
#include <QTimer>
#include <csignal>
#include <chrono>
#include <optional>
#include <set>
#include <filesystem>
#include <thread>

#include "NodeRunTestKit.h"
#include "WidgetFit.h"
#include "ZeltoFixture.h"
#include "commonui/sheet/DataSheet.h"
#include "commonui/sheet/SheetPages.h"
#include "model/NodeIOCommon.h"
#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "framework/modDLL.h"
#include "nodeservers/zelto/ZeltoDisplayStart.h"
#include "nodeservers/zelto/ZeltoStart.h"
#include "nodeservers/zelto/gui/ServerProgram.h"
#include "nodeservers/zelto/gui/ZeltoDisplayWindow.h"
#include "platform/qt/FlexGrid.h"
#include "platform/MsgBox.h"
#include "platform/Process.h"
#include "platform/Encoding.h"
#include "platform/ProgramRun.h"
#include "system/GUIConfig.h"

using namespace zeltotest;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Qt allows one QApplication per process, so the first call makes it and later calls hand back the
// same object, which is not deleted. The argument count and array are static because QApplication
// keeps referring to them. Call this before any widget is made.
QApplication& app() {
  static int argc = 1;
  static char arg0[] = "zeltodisplay_tests";
  static char* argv[] = {arg0, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

// Two empty entries follow the files, so the array is longer than the count load() passes beside
// it: one file gives three entries, and an empty list still gives an array of two.
Variant inputArray(const std::vector<std::string>& files) {
  std::vector<std::string> padded = files;
  padded.resize(files.size() + 2);
  return Variant(automation::makeArray(padded));
}

bool load(const automation::ObjectPtr& node, const std::string& propertyFile, const std::vector<std::string>& files) {
  // The count is that of the real files, not of the padded array: two files go in as count 2 with
  // arrays of four entries.
  Args a{Variant(propertyFile), Variant(static_cast<int32_t>(files.size())), inputArray(files),
         Variant(automation::makeArray(std::vector<int32_t>(files.size() + 2))), Variant(int32_t{-1}),
         Variant(automation::makeArray(std::vector<std::string>(2))),
         Variant(automation::makeArray(std::vector<int32_t>(2))), Variant("")};
  return automation::call(node, "loadObject", a).toBool();
}

// Calls getInputInfo with placeholder arguments and reads back what it put in them. The returned
// array ends in one empty entry beyond the inputs, hence the count check: two inputs come back as
// "a", "a(2)", "" with a count of 2. The array's lower bound goes to the caller through lower.
std::vector<std::string> inputNames(const automation::ObjectPtr& node, int32_t& lower) {
  Args a{Variant(int32_t{-1}), Variant(automation::makeArray(std::vector<std::string>(1))), Variant(false)};
  EXPECT_TRUE(automation::call(node, "getInputInfo", a).toBool());
  // The flag goes in as false, so true here shows that the member set it.
  EXPECT_TRUE(a[2].toBool());
  std::vector<std::string> names;
  lower = a[1].array().lbound();
  for (const Variant& v : a[1].array().items) names.push_back(v.toString());
  EXPECT_EQ(a[0].toLong(), static_cast<int32_t>(names.size()) - 1);
  return names;
}

// Every data-sheet window on screen.
std::vector<DataSheet*> sheetWindows() {
  std::vector<DataSheet*> found;
  // Qt's list also holds hidden top-level widgets, so a window that was closed but still exists is
  // left out. The pointers are borrowed: don't use them after closeSheetWindows.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* ds = dynamic_cast<DataSheet*>(w); ds && ds->isVisible()) found.push_back(ds);
  return found;
}

// Walks the copied list from sheetWindows, so closing a window can't disturb the loop. The events
// that closing queues are then processed before the caller looks at windows or folders again.
void closeSheetWindows() {
  for (DataSheet* ds : sheetWindows()) ds->close();
  QApplication::processEvents();
}

// The entries of a folder by name.
std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  std::error_code ec;
  // With the error code given, a folder that does not exist yields an empty set instead of an
  // exception, so a snapshot can be taken before the folder has been made.
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.insert(e.path().filename().string());
  return names;
}

std::vector<std::string> selectorNames(DataSheet& ds) {
  // The sheet selector is the combo box that lists every sheet name.
  std::vector<std::string> best;
  for (QComboBox* box : ds.findChildren<QComboBox*>()) {
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
    // The selector is told from other combo boxes by its first entry. A test whose first input has
    // a name other than these three gets an empty list back, so its name has to be added here.
    if (!items.empty() && (items.front() == "status" || items.front() == "a" || items.front() == "res"))
      best = items;
  }
  return best;
}

// A table of `rows` rows of two columns, "name,value" its header.
std::string makeRows(int rows) {
  // Row r holds "r" plus its number and seven times that number: r0,0 then r1,7 then r2,14. The
  // header comes on top, so makeRows(3000) has 3001 lines.
  std::string csv = "name,value\r\n";
  for (int r = 0; r < rows; ++r) csv += "r" + std::to_string(r) + "," + std::to_string(r * 7) + "\r\n";
  return csv;
}

// Runs the display node inside the test process, so the node and the test share globals: the GUI
// configuration, the settings read from the property file, and modDLL::dllRunNode, through which
// run() reaches the node-run server for data sheets. A test may change dllRunNode, since SetUp
// sets it again for the next one.
struct DisplayRun : ::testing::Test {
  void SetUp() override {
    // The application object has to exist before any window is made.
    app();
    zelto::installResultSheetWindow();
    // The workbench's defaults file names the windows' icon.
    setTheGUIConfig(std::make_unique<GUIConfig>(std::string(KBX_BUILD_ROOT)));
    FrameworkStart::readPropertyFile(dirs.propertyFile);
    modDLL::dllRunNode = kit.server();
    zelto::handSettingsToWorkbenchRoutines();
  }
  // Windows go first, while the server they were filled from is still set. The global is then
  // cleared because the kit is destroyed with the fixture right after, and the next test must not
  // find the old server there.
  void TearDown() override {
    closeSheetWindows();
    modDLL::dllRunNode = nullptr;
  }
  // Writes the text as a CSV file in the root folder, outside the work folder, and converts it:
  // qelNode5.x.qdt is made from qelNode5.x.src.csv. A failed conversion is reported with EXPECT
  // because gtest's ASSERT needs a void function, so the path is returned even then.
  std::string qdtFromCsv(const std::string& qdt, const std::string& csv) {
    const std::string source = dirs.root + "/" + std::filesystem::path(qdt).stem().string() + ".src.csv";
    writeFile(source, csv);
    EXPECT_TRUE(NodeIOCommon::NodeIOCommon_makeQdtFileFromCsvFile(source, qdt, dirs.root + "/col.txt"));
    return qdt;
  }

  // Must stay declared before kit: members are built in this order and kit's folder lies under
  // dirs.root. They are destroyed in reverse, so the kit goes while its folder's owner still
  // exists.
  Folders dirs{"display"};
  kbxtest::NodeRunTestKit kit{dirs.root + "/noderun"};
};

}  // namespace

// The name is the part between the first and last dot of the file name, or what follows the dot
// when there is one: a.b.c.csv gives b.c, abc.csv gives csv. Repeats get the next free number, and
// case counts, so Res and res both stay. In the last case c finds res and res(2) taken and becomes
// res(3).
TEST(ZeltoDisplayNames, InputNamesFollowTheFileNamesAndStayUnique) {
  struct Case {
    std::vector<std::string> files;
    std::vector<std::string> names;
  } cases[] = {
      {{"/w/qelNode5.status.qdt"}, {"status"}},
      {{"/w/a.b.c.csv"}, {"b.c"}},
      {{"/w/abc.csv"}, {"csv"}},
      {{"/w/x.qdt"}, {"qdt"}},
      {{"/w/nodot"}, {""}},
      {{"/w.d/nodot"}, {""}},  // only the file name counts
      {{"/w/a.res.csv", "/w/b.res.csv", "/w/c.res.csv"}, {"res", "res(2)", "res(3)"}},
      {{"/w/a.Res.csv", "/w/b.res.csv"}, {"Res", "res"}},
      {{"/w/a.res.csv", "/w/b.res(2).csv", "/w/c.res.csv"}, {"res", "res(2)", "res(3)"}},
  };
  for (const auto& c : cases) EXPECT_EQ(zelto::uniqueInputNames(c.files), c.names) << c.files.front();
}

TEST(ZeltoDisplayNames, LoadObjectKeepsInputsAndAnswersTheIconMembers) {
  app();
  Folders dirs("display-members");
  auto node = std::make_shared<ZeltoDisplay::clsStart>();
  ASSERT_TRUE(load(node, dirs.propertyFile, {"/w/qelNode1.a.csv", "/w/qelNode2.a.csv"}));
  int32_t lower = 0;
  EXPECT_EQ(inputNames(node, lower), (std::vector<std::string>{"a", "a(2)", ""}));
  EXPECT_EQ(lower, 1);

  // A missing property file: false, the inputs stay.
  EXPECT_FALSE(load(node, dirs.root + "/missing.txt", {"/w/x.y.csv"}));
  // Still the two names of the first load, not "y" from the failed one.
  EXPECT_EQ(inputNames(node, lower), (std::vector<std::string>{"a", "a(2)", ""}));
  // A memory value that is no number ends the reading there; loadObject goes on.
  const std::string cmdBefore = serverGlobals::systemCmd;
  // The order matters: systemCmd stands after the bad memory value, so its staying unchanged shows
  // that reading stopped there. The last load below uses this same file.
  dirs.writeProperty({"==systemRoot==", dirs.sysRoot, "==max_work_memory==", "many", "==systemCmd==", "/elsewhere"});
  EXPECT_TRUE(load(node, dirs.propertyFile, {"/w/x.y.csv"}));
  EXPECT_EQ(serverGlobals::systemCmd, cmdBefore);
  EXPECT_EQ(inputNames(node, lower), (std::vector<std::string>{"y", ""}));
  // No inputs at all.
  EXPECT_TRUE(load(node, dirs.propertyFile, {}));
  EXPECT_EQ(inputNames(node, lower), (std::vector<std::string>{""}));

  Args icons{Variant(""), Variant(""), Variant("")};
  EXPECT_TRUE(automation::call(node, "getIconImageFileName", icons).toBool());
  EXPECT_EQ(icons[0].toString() + icons[1].toString() + icons[2].toString(), "rep1.icorep2.icorep2.ico");
  // The same argument serves both calls, so the empty output format has to overwrite the input
  // formats left in it.
  Args fmt{Variant("x")};
  automation::call(node, "getInputFormat", fmt);
  EXPECT_EQ(fmt[0].toString(), "kbx,zelto.dat,zelto.txt,zelto.csv");
  automation::call(node, "getOutputFormat", fmt);
  EXPECT_EQ(fmt[0].toString(), "");
  // A nonzero count goes in so that the 0 checked below must come from the member.
  Args menu{Variant(int32_t{5}), Variant()};
  EXPECT_FALSE(automation::call(node, "getPopupMenu", menu).toBool());
  EXPECT_EQ(menu[0].toLong(), 0);
  Args help{Variant(), Variant()};
  automation::call(node, "getHelpInfo", help);
  EXPECT_EQ(help[1].toLong(), 1521);
  EXPECT_FALSE(automation::call(node, "getResult", {Variant(automation::makeArray(std::vector<int32_t>(1)))}).toBool());
  EXPECT_TRUE(automation::call(node, "deletableInfoFile").toBool());
  // The interface has exactly its members.
  EXPECT_THROW(automation::call(node, "hasChanged"), automation::Error);
}

// The info file has three header lines (model, date, count), then a begin line that is not copied,
// then the block up to its end line or the end of the file. A header that is short or does not
// convert makes no output file, yet the call still returns true; a header with nothing after it
// makes an empty one.
TEST(ZeltoDisplayInfoFile, SolutionBlockCopy) {
  Folders dirs("display-info");
  const std::string out = dirs.root + "/sol.nxt";
  struct Case {
    const char* what;
    std::string info;
    bool made;
    std::string copied;
  } cases[] = {
      {"block", "m.sbm\r\n2024/05/01 10:00:00\r\n3\r\nbegin of solfile.sol\r\na\r\nb\r\nend of solfile.sol\r\nafter\r\n",
       true, "a\r\nb\r\n"},
      {"no end line", "m.sbm\r\n2024/05/01\r\n3\r\nbegin\r\na\r\nb\r\n", true, "a\r\nb\r\n"},
      {"nothing after the header", "m.sbm\r\n2024/05/01\r\n3\r\n", true, ""},
      {"date that does not convert", "m.sbm\r\nyesterday\r\n3\r\nbegin\r\na\r\n", false, ""},
      {"count that does not convert", "m.sbm\r\n2024/05/01\r\nthree\r\nbegin\r\na\r\n", false, ""},
      {"two lines only", "m.sbm\r\n2024/05/01\r\n", false, ""},
  };
  for (const auto& c : cases) {
    // Without this, the file made by an earlier case would still be there for the cases that
    // expect none.
    std::filesystem::remove(out);
    writeFile(dirs.root + "/i.ifo", c.info);
    EXPECT_TRUE(ZeltoDisplay::clsStart::readInfoFile(dirs.root + "/i.ifo", out)) << c.what;
    EXPECT_EQ(std::filesystem::exists(out), c.made) << c.what;
    if (c.made) {
      EXPECT_EQ(readFile(out), c.copied) << c.what;
    }
  }
  // False is the answer for an info file that does not exist, unlike the malformed ones above.
  EXPECT_FALSE(ZeltoDisplay::clsStart::readInfoFile(dirs.root + "/none.ifo", out));
}

TEST(ZeltoDisplayInfoFile, TheNewestInfoFileOfTheNodeIsRead) {
  namespace fs = std::filesystem;
  Folders dirs("display-find");
  const std::string base = dirs.work + "/qelNode5.status.ifo";
  EXPECT_EQ(ZeltoDisplay::clsStart::findInfoFiles(base), base);  // none: the path itself
  for (const char* name : {"qelNode5.a.ifo", "qelNode5.b.ifo", "qelNode5.c.ifo", "qelNode50.z.ifo"})
    writeFile(dirs.work + "/" + name, "x");
  // The times are set by hand because files written one after another may be too close to tell
  // apart. Against t, a is 2 hours older, c equal and b 1 hour newer, so b wins though it is
  // neither first nor last by name. qelNode50 is newest of all and must still lose, as it belongs
  // to another node.
  const auto t = fs::last_write_time(dirs.work + "/qelNode5.a.ifo");
  fs::last_write_time(dirs.work + "/qelNode5.a.ifo", t - std::chrono::hours(2));
  fs::last_write_time(dirs.work + "/qelNode5.b.ifo", t + std::chrono::hours(1));
  fs::last_write_time(dirs.work + "/qelNode5.c.ifo", t);
  fs::last_write_time(dirs.work + "/qelNode50.z.ifo", t + std::chrono::hours(3));
  EXPECT_EQ(ZeltoDisplay::clsStart::findInfoFiles(base), dirs.work + "/qelNode5.b.ifo");
}

TEST_F(DisplayRun, EveryResultAndTheSolutionTextBecomeSheets) {
  const std::string status = qdtFromCsv(dirs.work + "/qelNode5.status.qdt", "name,value\r\nstate,optimal\r\n");
  const std::string x = qdtFromCsv(dirs.work + "/qelNode5.x.qdt", "i,x\r\na,1.5\r\nb,2\r\n");
  writeFile(dirs.work + "/qelNode5.3.txt", "solution text\nline 2\n");
  writeFile(dirs.work + "/qelNode5.zelto.ifo", dirs.work + "/m.sbm\r\n2024/05/01 10:00:00\r\n3\r\n"
                                               "begin of solfile.sol\r\noptimal solution\r\nobjective 42\r\n"
                                               "end of solfile.sol\r\n");
  auto node = std::make_shared<ZeltoDisplay::clsStart>();
  // The third input is never written. Its name part solfile and the text file qelNode5.3.txt let
  // the run show text in its place.
  ASSERT_TRUE(load(node, dirs.propertyFile, {status, x, dirs.work + "/qelNode5.solfile.qdt"}));
  ASSERT_TRUE(automation::call(node, "run").toBool());
  auto windows = sheetWindows();
  ASSERT_EQ(windows.size(), 1u);
  DataSheet& ds = *windows.front();
  // Both solution sheets are called solfile: the third stands for the missing input, the fourth
  // comes from the info file and gets no number added.
  EXPECT_EQ(selectorNames(ds), (std::vector<std::string>{"status", "x", "solfile", "solfile"}));
  // Sheets count from 1. In the grid, row 0 holds the column titles and the table's first column
  // is grid column 1, so "optimal" sits at row 1, column 2.
  ds.selectSheet(1);
  EXPECT_EQ(ds.grid()->text(0, 1), "name");
  EXPECT_EQ(ds.grid()->text(1, 2), "optimal");
  ds.selectSheet(2);
  EXPECT_EQ(ds.grid()->text(0, 2), "x");
  // The real column is shown with six decimals, so 1.5 reads 1.500000.
  EXPECT_EQ(ds.grid()->text(1, 2), "1.500000");
  EXPECT_EQ(ds.grid()->text(2, 1), "b");
  ds.selectSheet(3);  // the model's text result in place of the missing sheet
  EXPECT_EQ(ds.textView()->toPlainText().toStdString(), "solution text\nline 2\n");
  ds.selectSheet(4);  // the solution block of the model node's info file
  // The solution block has no title row, so its first line is already in row 0.
  EXPECT_EQ(ds.grid()->text(0, 1), "optimal solution");
  EXPECT_EQ(ds.grid()->text(1, 1), "objective 42");
  EXPECT_FALSE(automation::call(node, "getResult", {Variant(automation::makeArray(std::vector<int32_t>(1)))}).toBool());

  // A second run opens a second window; the first stays.
  ASSERT_TRUE(automation::call(node, "run").toBool());
  EXPECT_EQ(sheetWindows().size(), 2u);
}

// A model's results as a run leaves them: the status table, a table of
// three columns and the solution report.  The window is titled after the
// model and fits every table: with each sheet chosen nothing is cut and the
// grid needs no scroll bar.  The text forms it made go when it closes.
TEST_F(DisplayRun, TheWindowFitsItsTablesIsTitledAfterTheModelAndTakesItsFilesAlong) {
  // The fit check measures drawn text, and the titles and cells here are Japanese, so without such
  // a font the result would say nothing about the layout.
  if (!testsupport::hasJapaneseFont()) GTEST_SKIP() << "no Japanese font installed";
  const std::string status =
      qdtFromCsv(dirs.work + "/qelNode4.status.qdt",
                 "ZELTO状態名,ZELTO状態値\r\n状態,最適\r\n目的関数値,153.675\r\n制約数,5\r\n変数数,6\r\n"
                 "計算時間,0.002\r\n");
  const std::string x = qdtFromCsv(dirs.work + "/qelNode4.x.qdt",
                                   "i,j,x\r\nSeattle,New-York,50\r\nSeattle,Chicago,300\r\nSeattle,Topeka,0\r\n"
                                   "San-Diego,New-York,275\r\nSan-Diego,Chicago,0\r\nSan-Diego,Topeka,275\r\n");
  // The first line names the model, and the window title takes its file name without folder and
  // extension: transp.sbm gives transp.
  writeFile(dirs.work + "/qelNode4.status.ifo",
            dirs.root + "/models/transp.sbm\r\n2024/05/01 10:00:00\r\n2\r\nbegin of solfile.sol\r\n"
                        "Problem:    transp\r\nRows:       6\r\nObjective:  cost = 153.675 (MINimum)\r\n"
                        "end of solfile.sol\r\n");
  const std::string zelto = dirs.temp + "/Zelto";
  // Taken after the data sheets are made and before the run, so a difference comes from the
  // display. namesIn does not look into subfolders, hence one snapshot for each folder.
  const std::set<std::string> tempBefore = namesIn(dirs.temp), zeltoBefore = namesIn(zelto);
  auto node = std::make_shared<ZeltoDisplay::clsStart>();
  ASSERT_TRUE(load(node, dirs.propertyFile, {status, x}));
  ASSERT_TRUE(automation::call(node, "run").toBool());
  auto windows = sheetWindows();
  ASSERT_EQ(windows.size(), 1u);
  DataSheet& ds = *windows.front();
  EXPECT_EQ(ds.windowTitle().toStdString(), "結果表示 - transp");
  EXPECT_EQ(selectorNames(ds), (std::vector<std::string>{"status", "x", "solfile"}));
  EXPECT_NE(namesIn(zelto), zeltoBefore);  // the tables' text forms, while the window shows them
  // Sheet 1 comes again at the end, to check that it still fits after the others have been shown.
  for (int sheet : {1, 2, 3, 1}) {
    ds.selectSheet(sheet);
    const std::string name = "display-sheet" + std::to_string(sheet);
    const auto faults = testsupport::showAndCheck(&ds, name);
    EXPECT_TRUE(faults.empty()) << name << "\n" << testsupport::lines(faults);
    // A sheet shown in the text view has no visible grid, so the scroll bars are checked just for
    // the sheets that use it.
    if (ds.grid()->isVisible()) {
      EXPECT_FALSE(ds.grid()->horizontalScrollBar()->isVisible()) << name << " " << ds.width() << "x" << ds.height();
      EXPECT_FALSE(ds.grid()->verticalScrollBar()->isVisible()) << name << " " << ds.width() << "x" << ds.height();
    }
  }
  // Closed here rather than left to TearDown, because the files have to be gone before the
  // comparisons below.
  closeSheetWindows();
  EXPECT_EQ(namesIn(zelto), zeltoBefore);
  EXPECT_EQ(namesIn(dirs.temp), tempBefore);
}

// Each table the display shows is cut into its pages once, the window's
// first table among them, while the window goes through every sheet to fit
// them.
TEST_F(DisplayRun, EveryTableIsCutOnce) {
  const std::string big = qdtFromCsv(dirs.work + "/qelNode7.status.qdt", makeRows(3000));
  const std::string x = qdtFromCsv(dirs.work + "/qelNode7.x.qdt", "i,x\r\na,1.5\r\nb,2\r\n");
  const std::string y = qdtFromCsv(dirs.work + "/qelNode7.y.qdt", "j\r\n7\r\n");
  // The tables whose first page was cut, one entry a cut.
  std::vector<std::string> cut;
  // Stands in for the function that starts the sheet programs. It counts the cuts and still runs
  // the program, so the pages really get made. It refers to the local list cut, so it must be
  // taken out before this test returns.
  sheetpages::programRunner() = [&](const std::vector<std::string>& argv, const platform::process::StartOptions& options) {
    if (argv.size() == 5 && argv[0].ends_with("/sheetCut")) {
      const std::string par = readFile(argv[1]);
      const auto lines = platform::splitLines(par);
      // The parameter file names the table in its first line and the page file in its fourth.
      // Counting just the page ending in ".1" gives one entry per cut, however many pages the 3000
      // rows fill.
      if (lines.size() >= 4 && lines[3].ends_with(".1")) cut.push_back(lines[0]);
    }
    const auto end = platform::process::runToEnd(argv, options);
    // A program that did not start, or ended without an exit code, is reported as -1.
    return end.started && end.code ? *end.code : -1;
  };
  auto node = std::make_shared<ZeltoDisplay::clsStart>();
  ASSERT_TRUE(load(node, dirs.propertyFile, {big, x, y}));
  // The result is kept and asserted after the runner is reset. An ASSERT on the call itself could
  // leave the test with the runner still pointing at a dead local.
  const bool ran = automation::call(node, "run").toBool();
  sheetpages::programRunner() = nullptr;
  ASSERT_TRUE(ran);
  ASSERT_EQ(sheetWindows().size(), 1u);
  EXPECT_EQ(cut.size(), 3u) << testing::PrintToString(cut);
  // The count alone would also pass if one table were cut twice and another not at all; three
  // different names rule that out.
  EXPECT_EQ(std::set<std::string>(cut.begin(), cut.end()).size(), 3u) << testing::PrintToString(cut);
  DataSheet& ds = *sheetWindows().front();
  EXPECT_EQ(ds.grid()->text(0, 1), "name");  // the first table stays shown
  EXPECT_EQ(ds.grid()->text(1, 1), "r0");
}

// Each case lacks one of the two conditions: the plain folder has an info file but its input is
// not named like a node's, and qelNode8 is named like one but has no info file.
TEST_F(DisplayRun, NoSolutionSheetOutsideAModelNodeOrWithoutItsInfoFile) {
  const std::string plain = dirs.root + "/plain";
  std::filesystem::create_directories(plain);
  writeFile(plain + "/res.status.csv", "s\r\nok\r\n");
  writeFile(plain + "/res.zelto.ifo", "m\r\n2024/05/01\r\n1\r\nbegin\r\nsol\r\nend of solfile.sol\r\n");
  writeFile(dirs.work + "/qelNode8.status.csv", "s\r\nok\r\n");  // a node folder without an info file
  struct Case {
    std::string input;
    std::vector<std::string> names;
  } cases[] = {{plain + "/res.status.csv", {"status"}}, {dirs.work + "/qelNode8.status.csv", {"status"}}};
  for (const auto& c : cases) {
    auto node = std::make_shared<ZeltoDisplay::clsStart>();
    ASSERT_TRUE(load(node, dirs.propertyFile, {c.input}));
    ASSERT_TRUE(automation::call(node, "run").toBool()) << c.input;
    auto windows = sheetWindows();
    ASSERT_EQ(windows.size(), 1u) << c.input;
    EXPECT_EQ(selectorNames(*windows.front()), (std::vector<std::string>{"status"})) << c.input;
    // The next case expects exactly one window, so this one must be gone first.
    closeSheetWindows();
  }
}

TEST_F(DisplayRun, FailedRunsOpenNoWindow) {
  const std::string x = qdtFromCsv(dirs.work + "/qelNode6.x.qdt", "i\r\n1\r\n");
  struct Case {
    const char* what;
    std::vector<std::string> inputs;
    bool server;
    std::vector<std::string> boxes;
  } cases[] = {
      {"data sheet without a node-run server", {x}, false, {"ZeltoDisplay.exe の dllRunNode が Nothing になっています。"}},
      {"missing data sheet that is no solution sheet", {dirs.work + "/qelNode6.y.qdt"}, true, {}},
      {"missing solution sheet without its text result", {x, dirs.work + "/qelNode6.solfile.qdt"}, true, {}},
      {"unreadable data sheet", {dirs.work + "/broken.z.qdt"}, true, {}},
  };
  writeFile(dirs.work + "/broken.z.qdt", "not a data sheet");
  for (const auto& c : cases) {
    // Made anew for each case, so the texts compared below belong to that case. Of the four
    // failures, just the missing server shows a message box.
    platform::ScriptedMsgBox boxes;
    modDLL::dllRunNode = c.server ? kit.server() : nullptr;
    auto node = std::make_shared<ZeltoDisplay::clsStart>();
    // Loading succeeds even for files that are missing or broken; the failure shows up in run().
    ASSERT_TRUE(load(node, dirs.propertyFile, c.inputs));
    EXPECT_FALSE(automation::call(node, "run").toBool()) << c.what;
    EXPECT_EQ(boxes.texts(), c.boxes) << c.what;
    EXPECT_TRUE(sheetWindows().empty()) << c.what;
  }
}

TEST(ZeltoDisplayProgram, TheProgramStaysWhileItsWindowIsOpen) {
  app();
  // In-process: the rule the program follows after its last client went.
  EXPECT_EQ(zelto::stayWhileWindowsOpen(3), 3);  // nothing on screen: at once
  QWidget window;
  window.show();
  // Queued before the call below, and run by the event loop inside it. Without the timer nothing
  // would close the window and the call would not return.
  QTimer::singleShot(0, &window, [&] { window.close(); });
  EXPECT_EQ(zelto::stayWhileWindowsOpen(4), 4);
  EXPECT_FALSE(window.isVisible());

  // Out of process: disconnection before a run ends the program at once.
  Folders dirs("display-program");
  auto obj = createServer(ZeltoDisplay::kProgId);
  // The process number has to be read while the object is held; after the reset it is the one way
  // left to watch the server.
  long pid = automation::serverProcessId(obj);
  automation::call(obj, "disconnection");
  obj.reset();
  // Polls for up to 500 times 10 ms, about five seconds, and stops as soon as the process is gone.
  for (int i = 0; i < 500 && platform::process::isRunning(pid); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(platform::process::isRunning(pid));

  // After a run its window keeps it: disconnection leaves it serving, and it
  // stays when the client lets it go.
  writeFile(dirs.work + "/qelNode3.a.csv", "h\r\n1\r\n");
  obj = createServer(ZeltoDisplay::kProgId);
  pid = automation::serverProcessId(obj);
  ASSERT_TRUE(load(obj, dirs.propertyFile, {dirs.work + "/qelNode3.a.csv"}));
  ASSERT_TRUE(automation::call(obj, "run").toBool());
  automation::call(obj, "disconnection");
  // An answer of any kind shows that the server still serves after disconnection; false is also
  // what getResult gives in-process after a run.
  EXPECT_FALSE(automation::call(obj, "getResult", {Variant(automation::makeArray(std::vector<int32_t>(1)))}).toBool());
  obj.reset();
  EXPECT_TRUE(platform::process::isRunning(pid));
  // Asked to end (the signal its workbench's end sends), it ends with its
  // window, from main (exit code 0, not killed).
  ::kill(static_cast<pid_t>(pid), SIGTERM);
  // An exit code of 0 means that the program returned normally; a process killed by the signal
  // would not give it.
  EXPECT_EQ(platform::process::wait(pid, std::chrono::minutes(2)), std::optional<int>(0));
  // Meant for a server that outlasted the wait, so that a failed test does not leave its process
  // running.
  platform::process::stop(pid);
}
