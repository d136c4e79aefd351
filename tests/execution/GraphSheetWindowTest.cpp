// The graph-sheet window over the scripted S-PLUS with graph sheets: a new
// sheet made from an S object, the cancelled chooser, statistics-menu sheets
// that are never written back, the picture export's exact extension test,
// the pop-up menu of the main window, and print on the window's graph file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QTabBar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "execution/gui/GSPagesForm.h"
#include "platform/MsgBox.h"
#include "platform/qt/Modal.h"
#include "system/ContextMenus.h"
#include "system/PopUpMenuOwner.h"
#include "system/SystemInit.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "tests/support/FakeGraphSheets.h"

namespace fs = std::filesystem;
using execution::GSPagesForm;
using testsupport::FakeSplus;
using testsupport::FakeSplusWithSheets;

namespace {

// Made once and never destroyed: mouse events leave Qt devices that must
// not outlive the application at exit.
void app() {
  // QApplication keeps a reference to argc and uses argv for as long as it lives, so these are
  // static and outlast the call.
  static int argc = 1;
  static char name[] = "graph_sheet_window_tests";
  static char* argv[] = {name, nullptr};
  // SetUp calls this before each test; after the first call qApp is set and nothing more happens.
  if (!qApp) new QApplication(argc, argv);
}

// Gives the file's bytes without the line ends at its end, so "kept\r\n" compares equal to "kept";
// line ends inside the text stay. A file that cannot be opened gives "", the same as an empty one.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// True when at least one text holds the part as a substring. It says nothing of order or count, so
// checks that need those compare the whole list instead.
bool contains(const std::vector<std::string>& texts, const std::string& part) {
  for (const auto& t : texts)
    if (t.find(part) != std::string::npos) return true;
  return false;
}

class GraphSheetWindowTest : public ::testing::Test {
 protected:
  // The old temp path is kept before it is replaced, so that TearDown can put it back. Removing
  // the work folder first clears what an interrupted run may have left, since a kept graph file
  // would change which way a load goes.
  void SetUp() override {
    app();
    work = fs::absolute("gs_work").string();
    fs::remove_all(work);
    fs::create_directories(work + "/temp");
    savedTemp = initGS::systemTemp;
    initGS::systemTemp = work + "/temp";
    const std::string data = std::string(KBX_TEST_DATA_DIR) + "/graphsheet";
    initGS::loadGraphSheetTable(data + "/graphSheetTable.mnu", data + "/graphSheetTable.fun");
    graphFile = work + "/qelNode5.sgr";
    shell::resetContextMenus();
  }
  // Undoes the process-wide settings here, so a test that stops at a failed ASSERT leaves no
  // responder, menu popper or fake behind for the next one. The fake's callbacks hold this
  // fixture's pointer and so must go before the fixture does.
  void TearDown() override {
    platform::setModalResponder(nullptr);
    shell::menuPopper() = nullptr;
    shell::resetContextMenus();
    testsupport::FakeSplus::uninstall();
    initGS::systemTemp = savedTemp;
    fs::remove_all(work);
  }

  // S-PLUS as the window needs it: sourced texts are kept, and a guiSave
  // (through the protocol or directly) writes the file it names.
  std::shared_ptr<FakeSplusWithSheets> install(int version) {
    auto splus = FakeSplusWithSheets::install(version);
    splus->handler = [this](const std::string& text, bool) -> std::optional<FakeSplus::Reply> {
      // The raw string needs its own delimiter because the pattern itself contains a closing
      // parenthesis followed by a quote, which would end a plain raw string.
      static const std::regex source(R"re(^source\("([^"]*)"\);?$)re");
      std::smatch m;
      // The sourced file is read while the command is being handled, so the text is kept even if
      // the file is rewritten or deleted afterwards.
      if (std::regex_match(text, m, source)) sourced.push_back(readAll(m[1]));
      saveNamedFile(text);
      return std::nullopt;
    };
    splus->onExecute = [this](const std::string& text) {
      saveNamedFile(text);
      return true;
    };
    return splus;
  }
  static void saveNamedFile(const std::string& text) {
    // FileName must be the last argument, and any number of semicolons may follow.
    // guiSave(Name="GS1",FileName="/a/b.sgr"); gives /a/b.sgr.
    static const std::regex save(R"re(^guiSave\(.*FileName="([^"]*)"\);*$)re");
    std::smatch m;
    // Opening the stream truncates, so a file already there ends up with this text alone.
    if (std::regex_match(text, m, save)) std::ofstream(m[1].str()) << "saved by S-PLUS";
  }

  std::string work, savedTemp, graphFile;
  // The texts of the source() commands in the order they came, one entry per sourced file.
  std::vector<std::string> sourced;
};

TEST_F(GraphSheetWindowTest, NewSheetOfAnSObjectIsPlottedSavedAndWrittenBackOnClose) {
  auto splus = install(5);
  splus->nextChoice = {{"2D Plots", "Scatter"}};
  // The part before the bar is the object's class and the part after it its name: this entry leads
  // to the log line "ShowDialogInParent LinePlot GS1$$1$1" checked below.
  splus->nextObjects = {"LinePlot|GS1$$1$1"};
  GSPagesForm form;
  form.dataSetName() = "iris data";
  ASSERT_TRUE(form.loadGS("d", graphFile, false));

  // The whole list is compared because the order matters: d is set aside, replaced by a three-row
  // frame with one column that bears the name of d's first column, plotted, closed, and only then
  // put back. Restoring d earlier would plot the full data; leaving that step out would lose the
  // user's object.
  EXPECT_EQ(sourced, (std::vector<std::string>{
                         "qelTempGSPageTemp <- d",
                         "qelTempGSPageTempFoo <- names(d)[1]; d<- data.frame(a=1:3); names(d)<- "
                         "qelTempGSPageTempFoo; rm(qelTempGSPageTempFoo)",
                         "guiPlot(PlotType = \"Scatter\",DataSet=\"d\",GraphSheet=\"GS1\")",
                         "guiClose(\"DataFrame\",\"d\")",
                         "d<-qelTempGSPageTemp; rm(qelTempGSPageTemp)",
                         "guiCreate( \"CommentDate\", Name = \"qelDataSetName\",Title = \"iris data\", "
                         "FillColor = \"Transparent\")",
                         "guiModify( \"CommentDate\", Name = \"qelDataSetName\",xPosition = \"0.0879121\", "
                         "yPosition = \"0.101099\",FontSize = \"12\")"}));
  EXPECT_TRUE(contains(splus->commands,
                       "guiSave(classname=\"GraphSheet\",Name=\"GS1\",FileName=\"" + graphFile + "\");"));
  EXPECT_EQ(splus->sheets[0]->log[1], "ChooseGraphAndPlotType");
  EXPECT_TRUE(contains(splus->sheets[0]->log, "ShowDialogInParent LinePlot GS1$$1$1"));
  // Before S-PLUS 6 the window then holds the saved file.
  ASSERT_EQ(splus->sheets.size(), 2u);
  // The first sheet held the new GS1; the second is the saved file opened again, so the first must
  // be closed.
  EXPECT_TRUE(splus->sheets[0]->closed);
  EXPECT_EQ(form.memoN(), "2D Plots: Scatter");
  EXPECT_EQ(form.windowTitle(), "2D Plots: Scatter");
  ASSERT_EQ(form.tabStrip()->count(), 2);
  EXPECT_EQ(form.tabStrip()->tabText(1), "Page 2");
  // Tabs count from 0, so index 1 is "Page 2". The view's text now uses the graph file's base
  // name, qelNode5, and no longer GS1.
  form.tabStrip()->setCurrentIndex(1);
  EXPECT_EQ(splus->sheets[1]->currentPage, "Page 2");
  EXPECT_EQ(form.sheetView()->text(), "qelNode5 : Page 2");

  // Closing writes S-PLUS's copy of the sheet over the graph file.
  std::ofstream(graphFile) << "old";
  // The load has already left "saved by S-PLUS" in the graph file, so only the "old" written just
  // before lets the later check prove that closing replaced it. The guiSave on closing names a
  // file in the temp folder, so the text must then be brought over from there, and the temp file
  // must be gone.
  form.close();
  EXPECT_TRUE(contains(splus->executed, "guiSave(classname=\"GraphSheet\",Name=\"qelNode5\",FileName=\"" +
                                            initGS::systemTemp + "/qelGraphTempSheet.sgr\");"));
  EXPECT_TRUE(contains(splus->executed, "guiClose(classname=\"DataSheet\", name=\"d\")"));
  EXPECT_EQ(readAll(graphFile), "saved by S-PLUS");
  EXPECT_FALSE(fs::exists(initGS::systemTemp + "/qelGraphTempSheet.sgr"));
}

TEST_F(GraphSheetWindowTest, CancelledChooserFailsAndClosingSavesNothing) {
  // No nextChoice is set, which the fake's chooser treats as a cancel.
  auto splus = install(5);
  platform::ScriptedMsgBox boxes;
  GSPagesForm form;
  ASSERT_FALSE(form.loadGS("d", graphFile, false));
  // loadGS returns false both for a cancel and for an unknown type; this flag tells them apart,
  // and only the unknown type gives a message.
  EXPECT_TRUE(form.pages().cancelled);
  EXPECT_TRUE(sourced.empty());
  form.close();
  EXPECT_FALSE(contains(splus->executed, "guiSave"));
  EXPECT_FALSE(fs::exists(graphFile));
  EXPECT_TRUE(boxes.texts().empty());

  // A type the table does not know: its message, and false.
  splus->nextChoice = {{"3D Plots", "Surface"}};
  GSPagesForm unknown;
  EXPECT_FALSE(unknown.loadGS("d", graphFile, false));
  EXPECT_FALSE(unknown.pages().cancelled);
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Graph Type or Plot Type not found"}));
}

TEST_F(GraphSheetWindowTest, StatisticsMenuSheetsAreNeverWrittenBack) {
  auto splus = install(5);
  // A kept sheet is reopened; a missing one is plotted and saved by S first.
  std::ofstream(graphFile) << "kept";
  GSPagesForm kept;
  ASSERT_TRUE(kept.loadGS("d", graphFile, true));
  EXPECT_EQ(kept.tabStrip()->count(), 2);
  kept.close();

  const std::string fresh = work + "/qelNode6.sgr";
  // Replaces the handler set by install, so a guiSave arriving this way no longer writes a file.
  // The fresh sheet can then only come from the sourced save call below.
  splus->handler = [&](const std::string& text, bool) -> std::optional<FakeSplus::Reply> {
    static const std::regex source(R"re(^source\("([^"]*)"\);?$)re");
    std::smatch m;
    if (std::regex_match(text, m, source)) {
      sourced.push_back(readAll(m[1]));
      // rfind with position 0 tests for a prefix. The file is created during the command, as S
      // would do it, so it exists by the time the window opens it.
      if (sourced.back().rfind("kbxSaveCurGraphSheet(", 0) == 0) std::ofstream(fresh) << "made by S";
    }
    return std::nullopt;
  };
  GSPagesForm made;
  ASSERT_TRUE(made.loadGS("d", fresh, true));
  EXPECT_TRUE(contains(splus->commands, "plot(d);"));
  // The list also covers the kept sheet's load, so two entries show that reopening a kept file
  // sources nothing.
  EXPECT_EQ(sourced, (std::vector<std::string>{"kbxSaveCurGraphSheet(\"" + fresh + "\")", "kbxClearGS()"}));
  made.close();

  EXPECT_FALSE(contains(splus->executed, "guiSave"));
  EXPECT_EQ(readAll(graphFile), "kept");
  EXPECT_EQ(readAll(fresh), "made by S");
}

TEST_F(GraphSheetWindowTest, AnObjectNameThatIsNoSNameNeverReachesSplus) {
  auto splus = install(5);
  splus->nextChoice = {{"2D Plots", "Scatter"}};
  // Both ways of loading are tried. A choice is scripted, so the refusal cannot be put down to a
  // cancelled chooser.
  for (bool sysFun : {false, true}) {
    GSPagesForm form;
    EXPECT_FALSE(form.loadGS("a;rm(x)", graphFile, sysFun));
  }
  EXPECT_FALSE(contains(splus->commands, "rm(x)"));
  EXPECT_TRUE(sourced.empty());
}

TEST_F(GraphSheetWindowTest, AddedPlotGoesOnGraphOneAndTheSheetIsSavedAgain) {
  auto splus = install(5);
  platform::ScriptedMsgBox boxes;
  std::ofstream(graphFile) << "sheet";
  splus->nextChoice = {{"2D Plots", "Line"}};
  // Two objects stand on the graph, the older plot and the added one; the dialog must open for the
  // last, $$1$2.
  splus->nextObjects = {"LinePlot|qelNode5$$1$1", "LinePlot|qelNode5$$1$2"};
  GSPagesForm form;
  ASSERT_TRUE(form.initGGS(graphFile, "d", false));
  // The window's S object must exist in S-PLUS.
  form.mnuAddPlot_Click();
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"dataset not found"}));
  EXPECT_TRUE(sourced.empty());

  // The same click now passes the existence check, as the fake knows a frame d.
  splus->frames["d"] = {{"1"}};
  form.mnuAddPlot_Click();
  // The five plot commands with ";" after guiClose, and ";" after the save.
  ASSERT_EQ(sourced.size(), 7u);
  EXPECT_EQ(sourced[6], ";");
  // Unlike the plot on a new sheet, this command also names Graph="1", which puts the plot on the
  // existing graph.
  EXPECT_EQ(sourced[2], "guiPlot(PlotType = \"Line\",DataSet=\"d\",GraphSheet=\"qelNode5\", Graph=\"1\")");
  EXPECT_EQ(sourced[3], "guiClose(\"DataFrame\",\"d\")");
  EXPECT_EQ(sourced[4], ";");
  // The last plot's dialog, then the sheet saved into the graph file and reopened.
  EXPECT_TRUE(contains(splus->sheets[0]->log, "ShowDialogInParent LinePlot qelNode5$$1$2"));
  EXPECT_EQ(readAll(graphFile), "saved by S-PLUS");
  // One sheet from initGGS and one from reopening the file after the save.
  EXPECT_EQ(splus->sheets.size(), 2u);
  EXPECT_EQ(form.memoN(), "2D Plots: Line");
  EXPECT_EQ(form.windowTitle(), "2D Plots: Line");
}

TEST_F(GraphSheetWindowTest, SaveAsTakesOnlyExactPictureExtensions) {
  std::ofstream(graphFile) << "sheet";
  struct Case {
    int version;
    std::string chosen;
    bool exported;
  } cases[] = {{5, "x.JPG", false}, {5, "x.jpg", true}, {5, "x.bmp", true}, {5, "x.png", false}, {6, "x.jpg", false}};
  for (const auto& c : cases) {
    // A new fake for each case starts with an empty command list; otherwise the guiRemove of an
    // exported case would still be found in the x.png case after it.
    auto splus = install(c.version);
    platform::ScriptedMsgBox boxes;
    bool asked = false;
    const std::string chosen = work + "/" + c.chosen;
    // Answers the file dialog with the case's name and accepts it. The asked flag records that a
    // dialog came up at all, which must not happen for version 6.
    platform::setModalResponder([&](QDialog& d) {
      asked = true;
      if (auto* f = qobject_cast<QFileDialog*>(&d)) f->selectFile(QString::fromStdString(chosen));
      return static_cast<int>(QDialog::Accepted);
    });
    GSPagesForm form;
    ASSERT_TRUE(form.initGGS(graphFile, "d", false));
    form.mnuSaveAs_Click();
    EXPECT_EQ(contains(splus->commands, "export.graph(FileName = \"" + chosen +
                                            "\",Name = \"qelNode5\",Height = \"8\",Width = \"12\");"),
              c.exported)
        << c.chosen;
    EXPECT_EQ(contains(splus->commands, "guiRemove(classname=\"GraphSheet\",Name=\"qelNode5\")"), c.exported);
    // From S-PLUS 6 on only the message shows.
    EXPECT_EQ(asked, c.version < 6);
    // A refused extension before version 6, such as x.JPG, is passed over silently: no export and
    // no message.
    EXPECT_EQ(boxes.texts().size(), c.version < 6 ? 0u : 1u);
    form.close();
  }
}

TEST_F(GraphSheetWindowTest, PopUpIsTheMainWindowsMenuWithoutSave) {
  auto splus = install(5);
  std::ofstream(graphFile) << "sheet";
  std::vector<std::string> popped;
  // Records the menu's name in place of showing it; sendEvent delivers the press at once, so
  // popped is filled when rightClick returns.
  shell::menuPopper() = [&](const std::string& menu) { popped.push_back(menu); };
  auto rightClick = [](QWidget* w) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
  };
  // Looks the item up on each call, so it gives the visibility set by the latest right click.
  const auto shown = [](const char* control) { return shell::contextMenu("mnuYOLE").item(control).visible; };

  for (bool protect : {false, true}) {
    GSPagesForm form;
    ASSERT_TRUE(form.initGGS(graphFile, "d", protect));
    rightClick(form.sheetView());
    ASSERT_EQ(popped.back(), "mnuYOLE");
    EXPECT_EQ(shell::popUpMenuOwner(), &form);
    EXPECT_FALSE(shown("mnuYSave"));
    EXPECT_EQ(shown("mnuYAddPlot"), !protect);
    EXPECT_EQ(shown("mnuYOpen"), !protect);
    EXPECT_TRUE(shown("mnuYSaveAs"));
    // The items call the window's members by name; it has no save member.
    EXPECT_FALSE(form.callMenuMember("mnuSave_Click"));
    // Picking goes by name and works on a hidden item too: in the protected round mnuYOpen is not
    // visible, yet its member still runs.
    shell::pickMenuItem("mnuYOLE", "mnuYOpen");
    EXPECT_EQ(splus->sheets.back()->log.back(), "open");
    // A window never shown is already invisible, so without this the check after mnuYClose would
    // prove nothing.
    form.show();
    shell::pickMenuItem("mnuYOLE", "mnuYClose");
    EXPECT_FALSE(form.isVisible());
  }
  // Both forms are destroyed by now; an owner still set would point at a dead window.
  EXPECT_EQ(shell::popUpMenuOwner(), nullptr);
}

TEST_F(GraphSheetWindowTest, PrintOpensTheWindowsGraphFile) {
  std::ofstream(graphFile) << "sheet";
  for (int version : {5, 6}) {
    auto splus = install(version);
    platform::ScriptedMsgBox boxes;
    GSPagesForm form;
    ASSERT_TRUE(form.initGGS(graphFile, "d", false));
    form.actvPrint();
    if (version < 6) {
      EXPECT_TRUE(contains(splus->commands, "guiOpen(classname=\"GraphSheet\", FileName=\"" + graphFile + "\");"));
      // guiPrint names the sheet with its extension, qelNode5.sgr, while the guiClose after it
      // uses the bare qelNode5.
      EXPECT_TRUE(contains(splus->commands, "guiPrint(classname=\"GraphSheet\", name=\"qelNode5.sgr\");"));
      EXPECT_TRUE(contains(splus->executed, "guiClose(classname=\"DataSheet\", name=\"qelNode5\")"));
      EXPECT_TRUE(boxes.texts().empty());
    } else {
      // From version 6 on nothing is opened for printing; the user only gets the message that
      // points to another command.
      EXPECT_FALSE(contains(splus->commands, "guiOpen"));
      EXPECT_EQ(boxes.texts(),
                (std::vector<std::string>{"SPLUSバージョン6.0以後のグラフ印刷は、「S-PLUSへ」を使ってください。"}));
    }
    form.close();
  }
}

}  // namespace
