// The colour selection and the common small dialogs, driven offscreen.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <filesystem>

#include "platform/MsgBox.h"
#include "system/ColorSelection.h"
#include "system/ContextMenus.h"
#include "system/PopUpMenuOwner.h"
#include "tests/system/RecordingMenuOwner.h"
#include "commonui/ContextMenuPopup.h"
#include "commonui/MessageWindow.h"
#include "system/SysParameters.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "commonui/GetPathForm.h"
#include "commonui/ShellGui.h"
#include "commonui/frmMyDialog.h"
#include "commonui/frmMyDialogSelect.h"
#include "commonui/frmPrintSNapShot.h"
#include "commonui/frmSaveToTxtDialog.h"
#include "tests/commonui/SharedTestSupport.h"

namespace fs = std::filesystem;
using sharedtest::FileDialogAnswers;

namespace {

// Gives each test its own folder as systemUserRoot, where the colour selection looks for its
// colorSelection file. A test that needs an existing file therefore writes it before calling
// initSet.
struct SmallDialogs : ::testing::Test {
  void SetUp() override {
    sharedtest::app();
    dir = sharedtest::freshFolder();
    initGS::systemUserRoot = dir;
    shell::installShellGui();
  }
  void TearDown() override { platform::setModalResponder(nullptr); }
  std::string dir;
};

// ------------------------------------------------------------ colours

std::vector<std::string> lines(const std::string& path) { return platform::readTextLines(path).value_or(std::vector<std::string>{}); }

TEST_F(SmallDialogs, ColourDialogOffersTheDefaultsAndOkKeepsTheCustomColours) {
  clsColorSelection c;
  c.initSet();
  // A colour is one integer with red in the lowest byte, then green, then blue: 139 + 256 * 155 +
  // 65536 * 184 = 12098443.
  EXPECT_EQ(c.customColor(0), 139 + 256 * 155 + 65536 * 184);
  EXPECT_EQ(c.customColor(15), 160 + 256 * 160 + 65536 * 160);
  // The table holds four bytes per entry, red, green, blue and a zero, so bytes 32 to 35 are entry
  // 8.
  EXPECT_EQ(std::vector<int>(c.table.begin() + 32, c.table.begin() + 36), (std::vector<int>{79, 162, 83, 0}));

  QColor offered0, offered15;
  // Qt keeps the custom colours in static storage, so the offered ones can be read only while the
  // dialog is up, after selNumberColor has filled them in. The checks follow once the call has
  // returned.
  platform::setModalResponder([&](QDialog& d) {
    offered0 = QColorDialog::customColor(0);
    offered15 = QColorDialog::customColor(15);
    auto& cd = dynamic_cast<QColorDialog&>(d);
    // Stands for the user redefining a custom colour. It must reach both the table and the file
    // after OK, which the check on file[13] and the next object's initSet confirm.
    QColorDialog::setCustomColor(3, QColor(9, 8, 7));
    cd.setCurrentColor(QColor(10, 20, 30));
    cd.accept();
    return static_cast<int>(QDialog::Accepted);
  });
  int32_t colour = -1;
  bool cancel = false;
  c.selNumberColor(nullptr, colour, cancel);
  EXPECT_EQ(offered0, QColor(139, 155, 184));
  EXPECT_EQ(offered15, QColor(160, 160, 160));
  EXPECT_FALSE(cancel);
  EXPECT_EQ(colour, 10 + 256 * 20 + 65536 * 30);
  // The file is one line with the first and last byte index, then one line per byte: 1 + 16 * 4 =
  // 65 lines. Byte n is at index n + 1, so the red of entry 3, byte 12, is file[13].
  const auto file = lines(dir + "/colorSelection");
  ASSERT_EQ(file.size(), 65u);
  EXPECT_EQ(file[0], "0,63");
  EXPECT_EQ(file[1], "139");
  EXPECT_EQ(file[13], "9");  // entry 3, red

  // custom colours changed, then Cancel: the file stays as it was
  const std::string before = sharedtest::readFile(dir + "/colorSelection");
  // The custom colour is changed in Qt's shared storage before the rejection, so the test shows
  // that selNumberColor copies nothing back from there unless the dialog was accepted.
  platform::setModalResponder([&](QDialog&) {
    QColorDialog::setCustomColor(0, QColor(1, 1, 1));
    return static_cast<int>(QDialog::Rejected);
  });
  // The -1 is a marker: after a cancel the caller's colour must be left as it was, not set to some
  // default.
  colour = -1;
  c.selNumberColor(nullptr, colour, cancel);
  EXPECT_TRUE(cancel);
  EXPECT_EQ(colour, -1);
  EXPECT_EQ(sharedtest::readFile(dir + "/colorSelection"), before);
  EXPECT_EQ(c.customColor(0), 139 + 256 * 155 + 65536 * 184);

  // the next run offers the kept colours
  clsColorSelection next;
  next.initSet();
  EXPECT_EQ(next.customColor(3), 9 + 256 * 8 + 65536 * 7);
}

TEST_F(SmallDialogs, ShortOrDamagedColourFilesKeepTheRestAtDefaults) {
  struct Case {
    const char* name;
    std::string text;
    int entry0Red;  // byte 0 after reading
    int byte5;      // green of entry 1
  };
  // The first line names the byte range and the values follow in order. In "part", byte 4 becomes
  // 7 and byte 5 becomes 6. In "before the table", -2, -1 and 0 receive 5, 6 and 7, so only the 7
  // lands in the table. An unreadable value, an index outside the table or a missing range leaves
  // the default, 139 for byte 0 and 213 for byte 5.
  const std::vector<Case> cases = {
      {"short", "0,63\r\n1\r\n", 1, 213},
      {"bad value", "0,2\r\nx\r\n2\r\n300\r\n", 139, 213},
      {"before the table", "-2,0\r\n5\r\n6\r\n7\r\n", 7, 213},
      {"beyond the table", "64,66\r\n1\r\n2\r\n3\r\n", 139, 213},
      {"part", "4,5\r\n7\r\n6\r\n", 139, 6},
      {"no bounds", "garbage\r\n1\r\n", 139, 213},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    platform::writeFileBytes(dir + "/colorSelection", k.text);
    clsColorSelection c;
    c.initSet();
    EXPECT_EQ(c.table[0], k.entry0Red);
    EXPECT_EQ(c.table[5], k.byte5);
    // Entry 15 is touched by no case, so it must keep its default however the file is damaged.
    EXPECT_EQ(c.customColor(15), 160 + 256 * 160 + 65536 * 160);
  }
}

TEST_F(SmallDialogs, AColourFileThatCannotBeWrittenKeepsTheChoiceAndTheOldFile) {
  fs::create_directories(dir + "/colorSelection.new");  // blocks the new file beside it
  platform::writeFileBytes(dir + "/colorSelection", "0,0\r\n5\r\n");
  clsColorSelection c;
  c.initSet();
  // The responder both changes a custom colour and accepts, so the choice and the table have to
  // survive a failed save.
  platform::setModalResponder([&](QDialog& d) {
    QColorDialog::setCustomColor(1, QColor(4, 4, 4));
    auto& cd = dynamic_cast<QColorDialog&>(d);
    cd.setCurrentColor(QColor(0, 0, 255));
    cd.accept();
    return static_cast<int>(QDialog::Accepted);
  });
  int32_t colour = 0;
  bool cancel = false;
  c.selNumberColor(nullptr, colour, cancel);
  EXPECT_EQ(colour, 65536 * 255);
  EXPECT_EQ(c.customColor(1), 4 + 256 * 4 + 65536 * 4);
  // The old content must still be complete, which holds only if the new text is never written over
  // the file directly.
  EXPECT_EQ(sharedtest::readFile(dir + "/colorSelection"), "0,0\r\n5\r\n");
}

// ------------------------------------------------------------ frmMyDialog

TEST_F(SmallDialogs, ExportDialogNamesTheFileAndTrimsTheFolder) {
  // name and folder go in as typed and come back changed, so each case lists them before and
  // after. An empty caption means that the title is not checked.
  struct Case {
    const char* type;
    std::string name, folder;
    std::string path, nameAfter, folderAfter, caption;
  };
  // An extension is added unless the name already ends in it, whatever the case: "abc" becomes
  // "abc.prj", "abc.PRJ" stays, and "run.txt" becomes "run.txt.bch" because another extension does
  // not count. A blank name or an unknown type gives an empty path and leaves the name alone. The
  // folder loses its trailing slash in every case.
  const std::vector<Case> cases = {
      {"ExportProject", "abc", "/home/u/work/", "/home/u/work/abc.prj", "abc.prj", "/home/u/work",
       "KobixStudio:プロジェクトエクスポート"},
      {"ExportProject", "abc.PRJ", "/home/u/work", "/home/u/work/abc.PRJ", "abc.PRJ", "/home/u/work", ""},
      {"ExportProject", "  ", "/home/u/work", "", "  ", "/home/u/work", ""},
      {"MakeBatch", "run.txt", "/b", "/b/run.txt.bch", "run.txt.bch", "/b", "KobixStudio:バッチプログラム作成"},
      {"ExportProjectIcon", "icons", "/e/", "/e/icons", "icons", "/e", "KobixStudio:プロジェクトアイコン定義エクスポート"},
      {"Other", "x", "/o/", "", "x", "/o", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.type) + " " + k.name);
    frmMyDialog d;
    std::string name = k.name, folder = k.folder;
    d.loadObject(k.type, name, folder);
    EXPECT_EQ(d.filePath->text().toStdString(), k.path);
    EXPECT_EQ(name, k.nameAfter);
    EXPECT_EQ(folder, k.folderAfter);
    if (!k.caption.empty()) EXPECT_EQ(d.windowTitle().toStdString(), k.caption);
    EXPECT_FALSE(d.cancelButtonIsPressed);
  }
  frmMyDialog icon;
  std::string name = "i", folder = "/x";
  icon.loadObject("ExportProjectIcon", name, folder);
  // The icon export asks for a folder, not a file, so the label differs and the two result options
  // are hidden.
  EXPECT_EQ(icon.Label1->text(), QStringLiteral("出力フォルダ"));
  EXPECT_TRUE(icon.chkSaveResult->isHidden());
  EXPECT_TRUE(icon.chkStartIconReserved->isHidden());
}

TEST_F(SmallDialogs, ExportDialogOptionsBrowseAndCancel) {
  frmMyDialog d;
  std::string name = "p", folder = dir;
  d.loadObject("ExportProject", name, folder);
  // the start-icon option follows the results option
  EXPECT_FALSE(d.chkStartIconReserved->isEnabled());
  d.chkSaveResult->click();
  EXPECT_TRUE(d.chkStartIconReserved->isEnabled());
  d.chkStartIconReserved->click();
  // Clearing the results option only disables the dependent box. Its tick is kept, so whoever
  // reads it must look at both boxes.
  d.chkSaveResult->click();
  EXPECT_TRUE(d.chkStartIconReserved->isChecked());
  EXPECT_FALSE(d.chkStartIconReserved->isEnabled());
  {
    // The answers are used up in order, an empty one standing for a cancelled file dialog. Each
    // request is recorded in seen, so the proposed folder and path can be checked afterwards.
    FileDialogAnswers answers({"", dir + "/other.prj"});
    d.Command1_Click();  // cancelled: the path stays
    EXPECT_EQ(d.filePath->text().toStdString(), dir + "/p.prj");
    d.Command1_Click();
    EXPECT_EQ(d.filePath->text().toStdString(), dir + "/other.prj");
    ASSERT_EQ(answers.seen.size(), 2u);
    EXPECT_EQ(answers.seen[0].folder, dir);
    EXPECT_EQ(answers.seen[0].proposed, dir + "/p.prj");
  }
  d.Command2->click();
  EXPECT_TRUE(d.cancelButtonIsPressed);

  // the batch program's output dialog
  std::string path;
  bool keep = false, start = false;
  // askBatchOutput runs its own frmMyDialog, which the test can reach only through the responder
  // while the call is in progress.
  platform::setModalResponder([](QDialog& dlg) {
    auto& my = dynamic_cast<frmMyDialog&>(dlg);
    EXPECT_EQ(my.windowTitle(), QStringLiteral("KobixStudio:バッチプログラム作成"));
    // This one click is the only option changed, and it leads to keep false and start true. start
    // is false before the call, so the true has to come from askBatchOutput.
    my.chkSaveResult->click();
    my.cmdOK->click();
    return static_cast<int>(QDialog::Accepted);
  });
  EXPECT_TRUE(askBatchOutput("flow.bch", "/w/", path, keep, start));
  EXPECT_EQ(path, "/w/flow.bch");
  EXPECT_FALSE(keep);
  EXPECT_TRUE(start);
  platform::setModalResponder([](QDialog& dlg) {
    // Pressing Command2 is what marks the dialog as cancelled, and askBatchOutput then returns
    // false.
    dynamic_cast<frmMyDialog&>(dlg).Command2->click();
    return static_cast<int>(QDialog::Rejected);
  });
  EXPECT_FALSE(askBatchOutput("flow.bch", "/w/", path, keep, start));
}

// ------------------------------------------------------------ frmMyDialogSelect

TEST_F(SmallDialogs, SelectionListChecksAllOrNone) {
  frmMyDialogSelect d;
  d.loadObject({"a", "b", "c"});
  EXPECT_EQ(d.List1->count(), 3);
  EXPECT_FALSE(d.selected(0));
  d.Command2->click();
  EXPECT_TRUE(d.selected(0) && d.selected(1) && d.selected(2));
  d.Command3->click();
  EXPECT_FALSE(d.selected(1));
  d.List1->item(2)->setCheckState(Qt::Checked);
  d.cmdCancel->click();
  EXPECT_TRUE(d.cancelIsPressed);
  // Loading again replaces the list, giving 1 entry rather than 4, and clears the cancel flag, so
  // one dialog object can be used repeatedly.
  d.loadObject({"x"});
  EXPECT_FALSE(d.cancelIsPressed);
  EXPECT_EQ(d.List1->count(), 1);
}

// ------------------------------------------------------------ frmSaveToTxtDialog

TEST_F(SmallDialogs, SaveAsTextSeparatorsAndFormats) {
  // A number of decimals is set on purpose, so that the empty m_precisionStr below shows the
  // default does not take it over.
  Module1::numberDecimals = 4;
  struct Case {
    const char* name;
    std::vector<int> clicks;  // Check1 boxes clicked in order
    std::string separator;
    bool otherEnabled;
  };
  // Box 0 is the comma and starts ticked, so clicking it clears it and ticks 1 to 4. Of those the
  // semicolon of box 1 is used, although the tab, the space and the free text are ticked too.
  // Text1 is enabled whenever box 4 is ticked, which is why that case expects true.
  const std::vector<Case> cases = {
      {"default comma", {}, ",", false},
      {"comma unchecked checks the other four", {0}, ";", true},
      {"tab is backslash and t", {2}, "\\t", false},
      {"space", {3}, " ", false},
      {"other text, trimmed", {4}, "|", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    frmSaveToTxtDialog d;
    d.loadObject("out.csv", "/data");
    EXPECT_EQ(d.filePath->text().toStdString(), "/data/out.csv");
    // The free text is filled in for every case, so the cases without box 4 also show that it is
    // ignored there. The blanks around it must be trimmed off.
    d.Text1->setText(QStringLiteral(" | "));
    for (int c : k.clicks) d.Check1[c]->click();
    if (k.name == std::string("comma unchecked checks the other four"))
      for (int i = 1; i < 5; ++i) EXPECT_TRUE(d.Check1[i]->isChecked()) << i;
    EXPECT_EQ(d.Text1->isEnabled(), k.otherEnabled);
    d.cmdOK->click();
    EXPECT_EQ(d.m_seperatorStr, k.separator);
    EXPECT_EQ(d.m_filePath, "/data/out.csv");
    // デフォルト keeps every bit, whatever the screens' print format.
    EXPECT_EQ(d.m_precisionStr, "");
    EXPECT_TRUE(d.m_includeHeader);
    EXPECT_FALSE(d.m_dbQt);
  }
  frmSaveToTxtDialog d;
  d.loadObject(" ", "/data");
  EXPECT_TRUE(d.filePath->text().isEmpty());
  // The Check6 boxes exclude each other: choosing the second clears the first and opens Text2 for
  // a format of the user's own, which is trimmed like the separator.
  d.Check6[1]->click();
  EXPECT_FALSE(d.Check6[0]->isChecked());
  EXPECT_TRUE(d.Text2->isEnabled());
  d.Text2->setText(QStringLiteral(" %.5f "));
  // Check8 turns m_dbQt on and Check2 turns m_includeHeader off. Both members are read after
  // cmdOK.
  d.Check8->click();
  d.Check2->click();
  d.cmdOK->click();
  EXPECT_EQ(d.m_precisionStr, "%.5f");
  EXPECT_TRUE(d.m_dbQt);
  EXPECT_FALSE(d.m_includeHeader);
  d.Command2->click();
  EXPECT_TRUE(d.cancelButtonIsPressed);
}

// ------------------------------------------------------------ GetPathForm

TEST_F(SmallDialogs, PathDialogGivesTheComboTextAfterOkAndCancel) {
  // Prepares the answer for the next formRun. ok and text are captured by value because the
  // responder runs only after this lambda has returned.
  auto answer = [](bool ok, const QString& text) {
    platform::setModalResponder([ok, text](QDialog& d) {
      auto& f = dynamic_cast<GetPathForm&>(d);
      EXPECT_EQ(f.m_Combo_path->count(), 2);
      EXPECT_EQ(f.m_Label_path->text(), QStringLiteral("ラベル"));
      f.m_Combo_path->setEditText(text);
      (ok ? f.m_Button_OK : f.m_Button_Cancel)->click();
      return static_cast<int>(ok ? QDialog::Accepted : QDialog::Rejected);
    });
  };
  std::string out;
  GetPathForm cancelled;
  answer(false, QStringLiteral("/typed"));
  // Three paths are passed with a count of 2, and the responder expects two entries in the combo
  // box, so the count limits the list.
  EXPECT_FALSE(cancelled.formRun("題", "ラベル", "/default", 2, {"/a", "/b", "/c"}, out, "x|*"));
  // The typed text is handed back even after Cancel, so callers must go by the return value and
  // not by whether out was filled.
  EXPECT_EQ(out, "/typed");
  EXPECT_EQ(cancelled.windowTitle(), QStringLiteral("題"));
  GetPathForm ok;
  answer(true, QStringLiteral("/b"));
  EXPECT_TRUE(ok.formRun("題", "ラベル", "/default", 2, {"/a", "/b"}, out, "x|*"));
  EXPECT_EQ(out, "/b");

  // browsing: a cancelled chooser keeps the text, a chosen file replaces it
  GetPathForm browse;
  browse.m_Combo_path->setEditText(QStringLiteral("/kept"));
  {
    FileDialogAnswers answers({"", dir + "/f.txt"});
    browse.m_Button_refer_Click();
    EXPECT_EQ(browse.m_Combo_path->currentText(), QStringLiteral("/kept"));
    browse.m_Button_refer_Click();
    EXPECT_EQ(browse.m_Combo_path->currentText().toStdString(), dir + "/f.txt");
  }
}

// ------------------------------------------------------------ frmPrintSNapShot

TEST_F(SmallDialogs, SnapShotPrintsOrSavesTheCapturedWindow) {
  msgWndFrm messages;
  Module1::msgWindow = &messages;
  QWidget captured;
  captured.resize(200, 100);
  int printed = 0;
  bool toFile = false;
  // The first function stands for the printer dialog: it reports through f whether to print to a
  // file, and true means go on. The second receives the picture and zoom. toFile is captured by
  // reference, so changing it later switches the route without installing a new pair.
  frmPrintSNapShot::setPrinter([&](bool& f) { f = toFile; return true; },
                               [&](const QPixmap& p, int zoom) {
                                 ++printed;
                                 EXPECT_EQ(p.size(), QSize(200, 100));
                                 EXPECT_GT(zoom, 0);
                                 return true;
                               });
  frmPrintSNapShot shot;
  shot.ShowCap(captured);
  EXPECT_EQ(printed, 1);

  // printing to a file: the save dialog cancelled prints nothing and says nothing
  toFile = true;
  Module1::lastSaveFolder = dir;
  {
    FileDialogAnswers answers({""});
    shot.ShowCap(captured);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].folder, dir);
  }
  // The count is still 1 because the file route never reached the print function.
  EXPECT_EQ(printed, 1);
  EXPECT_TRUE(messages.text().isEmpty());
  {
    FileDialogAnswers answers({dir + "/shot.bmp"});
    shot.ShowCap(captured);
  }
  // A BMP file starts with the two letters BM, so this shows the format written without depending
  // on the picture's content.
  EXPECT_EQ(sharedtest::readFile(dir + "/shot.bmp").substr(0, 2), "BM");

  // a printer that fails
  toFile = false;
  frmPrintSNapShot::setPrinter([](bool& f) { f = false; return true; }, [](const QPixmap&, int) { return false; });
  shot.ShowCap(captured);
  EXPECT_TRUE(messages.text().contains(QStringLiteral("ShowCap. Cannot continue")));
  // The printer functions and the message window are shared beyond this test, and messages is a
  // local, so both are reset before it goes out of scope.
  frmPrintSNapShot::setPrinter(nullptr, nullptr);
  Module1::msgWindow = nullptr;
}

// The first pair is the window and the second the page. A window that fits stays at 100 and is not
// enlarged. Otherwise the result is one below the tighter ratio: 4000 by 3000 on 2000 by 2000
// gives 50 and 66 percent, and so 49.
TEST(SnapShotZoom, FitsTheMainWindowOntoThePage) {
  EXPECT_EQ(snapShotZoom(1000, 1000, 2000, 2000), 100);
  EXPECT_EQ(snapShotZoom(1000, 4000, 2000, 2000), 49);
  EXPECT_EQ(snapShotZoom(4000, 1000, 2000, 2000), 49);
  EXPECT_EQ(snapShotZoom(4000, 3000, 2000, 2000), 49);  // the smaller of the two
}

}  // namespace

// ------------------------------------------------------------ the menus as shown

namespace {

// Looks an item up by its object name, not its text. The result is null when the menu does not
// contain the item, which the hidden "保存" check relies on.
QAction* actionNamed(QMenu& m, const char* name) { return m.findChild<QAction*>(QString::fromLatin1(name)); }

TEST(SharedMenusShown, TreeColumnNameAndGraphSheetMenusShowTheirItemsAndCallTheOwner) {
  sharedtest::app();
  // Enabled and shown states are kept outside the built menus, so they are reset here and again at
  // the end to keep tests independent.
  shell::resetContextMenus();
  // the browser greys what the selected item does not allow
  shell::setEnabled("mnuTree", "mnuTreePaste", false);
  std::string picked;
  auto tree = shell::buildQtMenu("mnuTree", &picked);
  int separators = 0, items = 0;
  for (QAction* a : tree->actions()) (a->isSeparator() ? separators : items)++;
  EXPECT_EQ(separators, 4);
  EXPECT_EQ(items, 10);
  EXPECT_FALSE(actionNamed(*tree, "mnuTreePaste")->isEnabled());
  EXPECT_TRUE(actionNamed(*tree, "mnuTreeCut")->isEnabled());
  EXPECT_EQ(actionNamed(*tree, "mnuTreePublication")->text(), QStringLiteral("共通へコピー"));

  // the graph-sheet viewer hides "保存"
  shell::setShown("mnuYOLE", "mnuYSave", false);
  auto graph = shell::buildQtMenu("mnuYOLE", &picked);
  // A hidden item is left out of the built menu altogether, while a disabled one such as
  // mnuTreePaste is still present and greyed.
  EXPECT_EQ(actionNamed(*graph, "mnuYSave"), nullptr);
  EXPECT_EQ(graph->actions().size(), 5);
  RecordingMenuOwner owner;
  shell::setPopUpMenuOwner(&owner);
  // Choosing takes two steps: triggering the action stores the item's name in picked, and
  // pickMenuItem then calls the matching method of the current owner. Item and method names can
  // differ, as mnuYAddPlot leads to mnuAddPlot_Click.
  actionNamed(*graph, "mnuYAddPlot")->trigger();
  shell::pickMenuItem("mnuYOLE", picked);
  auto column = shell::buildQtMenu("mnuEditColName", &picked);
  ASSERT_EQ(column->actions().size(), 1);
  column->actions()[0]->trigger();
  shell::pickMenuItem("mnuEditColName", picked);
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"mnuAddPlot_Click", "mnuEditColNameEdit_Click"}));
  shell::resetContextMenus();
}

}  // namespace
