// The filter dialog: its parameter file and restores without a window, and
// the dialog offscreen, bound to a node-run server double that runs the real
// ScriptPlug and script engine.
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "FormFixture.h"
#include "dialogs/prep/FilterParams.h"
#include "dialogs/prep/FltrFrm.h"
#include "dialogs/prep/colRetypeFrm.h"
#include "system/NodeFormFactory.h"
#include "model/clsInfoReader.h"
#include "framework/DllCallRecord.h"
#include "tests/framework/ExtRunSupport.h"

using namespace preptest;

namespace {

// The second line starts with two blanks on purpose: the round trip must bring back the
// indentation and the CRLF between the lines, not just the words.
const std::string kCondition = "table(\"region\")==\"east\" &\r\n  table(\"id\")<10";

using FilterDialogTest = ScriptFormFixture;

// The five input columns of the fixture in the older positional layout,
// a skipped block, the per-column flags and a condition of two lines.
std::string olderLayout() {
  // The leading 5 counts the name and type lines, the 1 counts the skipped line, and then each
  // column has a name line and a flag line. The condition has no marker of its own, so it is found
  // by its position after these.
  return "5\r\nid,2\r\nname,1\r\nsales,3\r\nregion,1\r\nscore,3\r\n1\r\nskipped\r\n"
         "id\r\n1\r\nname\r\n0\r\nsales\r\n0\r\nregion\r\n1\r\nscore\r\n0\r\n"
         "table(\"id\")>95 |\r\ntable(\"id\")<2\r\n";
}

}  // namespace

TEST_F(FilterDialogTest, TheConditionIsWrittenLineByLineAndComesBackUnchanged) {
  nodedlg::TableInfo table = salesTable();
  // Backslashes in the table's path come out as forward slashes in input_qdt_file.
  table.qdtPath = "C:\\data\\in.qdt";
  filtering::writeParameterFile(infoPath, &node, kCondition, table);
  EXPECT_EQ(readFile(infoPath),
            "## Filtering\r\nfunction=サンプリング\r\nkey=3\r\nicon_name=抽出\r\nmemo=月次\r\n定義=\r\n$$$start\r\n"
            "table(\"region\")==\"east\" &\r\n  table(\"id\")<10\r\n$$$end\r\nmax_memory=512\r\n"
            "input_qdt_file=C:/data/in.qdt\r\n");
  // The 5 is the number of input columns. The same call reads both layouts: here the condition
  // lies between the start and end markers.
  EXPECT_EQ(filtering::restoreCondition(infoPath, 5), kCondition);

  writeFile(infoPath, olderLayout());
  // The line break that ends the file does not become part of the condition.
  EXPECT_EQ(filtering::restoreCondition(infoPath, 5), "table(\"id\")>95 |\r\ntable(\"id\")<2");
}

TEST_F(FilterDialogTest, ScriptOptionsListTheOlderLayout) {
  writeFile(infoPath, olderLayout());
  const std::string out = root + "/options.txt";
  int16_t fn = clsInfoReader::open_output_info_file(out);
  EXPECT_TRUE(filtering::makeScriptOptions(fn, &node, infoPath));
  // The file number is closed before the text is read back, so that buffered output is on disk.
  clsInfoReader::close_info_file(fn);
  EXPECT_EQ(readFile(out),
            "---------- KobixStudio Parameter List ----------\r\nfunction=フィルタリング\r\nSeqNo=3\r\n"
            "Icon_Name=抽出\r\n条件式=\r\ntable(\"id\")>95 |\r\ntable(\"id\")<2\r\n");

  filtering::writeParameterFile(infoPath, &node, kCondition, salesTable());
  fn = clsInfoReader::open_output_info_file(out);
  // The newer layout is refused before anything is written, hence the empty file.
  EXPECT_FALSE(filtering::makeScriptOptions(fn, &node, infoPath));
  clsInfoReader::close_info_file(fn);
  EXPECT_EQ(readFile(out), "");
}

TEST_F(FilterDialogTest, ADoubleClickInsertsTheColumnAndTabTwoBlanksAtTheCaret) {
  FltrFrm form;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  ASSERT_EQ(form.List1->count(), 5);
  form.Text1->setPlainText("aXYb");
  QTextCursor c = form.Text1->textCursor();
  c.setPosition(1);
  c.setPosition(3, QTextCursor::KeepAnchor);  // "XY" selected
  form.Text1->setTextCursor(c);
  form.List1->setCurrentRow(3);
  emit form.List1->itemDoubleClicked(form.List1->item(3));
  EXPECT_EQ(form.condition(), "atable(\"region\")b");
  // The caret lands behind the inserted text: 1 character before it plus the 15 of table("region")
  // gives 16. The selected XY is replaced, not pushed aside.
  EXPECT_EQ(form.Text1->textCursor().position(), 16);

  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
  // The key goes to the list, yet the two blanks arrive in the text box at its caret. The event
  // must be accepted, or Qt would go on to use Tab for moving the focus.
  QApplication::sendEvent(form.List1, &tab);
  EXPECT_TRUE(tab.isAccepted());
  EXPECT_EQ(form.condition(), "atable(\"region\")  b");
  EXPECT_EQ(form.Text1->textCursor().position(), 18);
}

TEST_F(FilterDialogTest, AnEmptyConditionIsRefusedAndBlanksAreKept) {
  FltrFrm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, true));
  form.show();
  // run gives false for a refusal and also for a parameter-only call, so the message, the visible
  // window and the absent file are what tell the two apart.
  EXPECT_FALSE(form.run(true));
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"フィルタリング条件が指定されていません。"}));
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(exists(infoPath));

  // Parameter-only: blanks are a condition; the file is written, no run starts.
  form.Text1->setPlainText("  ");
  EXPECT_FALSE(form.run(true));
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(server->runs, 0);
  EXPECT_EQ(filtering::restoreCondition(infoPath, 5), "  ");
}

TEST_F(FilterDialogTest, ARunKeepsTheMatchingRowsAndTheConditionComesBackAtTheNextLoad) {
  {
    FltrFrm form;
    form.myQelnode = &node;
    ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
    form.setCondition(kCondition);
    // The driver is created before run and lives through it, because the run passes through the
    // progress window.
    extrun::ModalDriver driver;
    EXPECT_TRUE(form.run(true));
    EXPECT_EQ(server->lastFunName, "filtering");
    EXPECT_EQ(server->lastDllPath, std::string(KBX_BUILD_ROOT) + "/Cmd/ScriptPlug.dll");
    EXPECT_EQ(readFile(resultFile()).substr(0, 11), "filtering,0");
    // After the run the first handle of the call record names the output sheet, no longer the
    // input.
    dslib::DataSheet* out = server->sheet(form.callRecord().lngArgs[0]);
    ASSERT_NE(out, nullptr);
    out->reopen();
    std::vector<std::string> ids;
    for (const auto& row : plugintest::cells(*out)) ids.push_back(row[0] + row[3]);
    // Odd ids are east and the condition asks for ids below 10, which leaves 1, 3, 5, 7 and 9.
    // Joining id and region checks that the rows stayed whole.
    EXPECT_EQ(ids, (std::vector<std::string>{"1east", "3east", "5east", "7east", "9east"}));
    EXPECT_EQ(forgotten, 0);
    form.close();  // a run was started: no cancel record
    EXPECT_EQ(readFile(resultFile()).substr(0, 11), "filtering,0");
  }
  // The run took the input sheet over, so a new one is needed before another dialog can load.
  input.setDataSheetP(addSalesSheet());
  FltrFrm again;
  ASSERT_TRUE(again.loadObject(&input, "", infoPath, true));
  EXPECT_EQ(again.condition(), kCondition);

  writeFile(infoPath, olderLayout());
  FltrFrm older;
  ASSERT_TRUE(older.loadObject(&input, "", infoPath, true));
  EXPECT_EQ(older.condition(), "table(\"id\")>95 |\r\ntable(\"id\")<2");
}

TEST_F(FilterDialogTest, AFailedRunMakesTheNodeForgetItsResult) {
  FltrFrm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  // The condition calls a function the script does not know, so the failure comes from the script
  // engine and not from the dialog's own check. The result line then carries 1 in place of 0.
  form.setCondition("nosuch(table)");
  extrun::ModalDriver driver;
  EXPECT_FALSE(form.run(true));
  EXPECT_EQ(readFile(resultFile()).substr(0, 11), "filtering,1");
  EXPECT_EQ(forgotten, 1);
  EXPECT_FALSE(form.isVisible());
}

TEST_F(FilterDialogTest, ClosingWithoutARunWritesTheCancelResult) {
  FltrFrm form;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  form.show();
  form.close();
  // A cancel is recorded with status 2 and the Japanese function name, unlike the lines of a run,
  // which start with filtering.
  EXPECT_EQ(readFile(resultFile()), "フィルタリング,2\r\n");
}

TEST_F(FilterDialogTest, TheFactoryServesBothDialogs) {
  modNewForm::registerPrepForms();
  NodeForm* filter = modNewForm::getNodeDialog(12, false);
  ASSERT_NE(dynamic_cast<FltrFrm*>(filter), nullptr);
  static_cast<FltrFrm*>(filter)->Text1->setPlainText("x");
  // The factory keeps one dialog per number: the second request returns the same object with its
  // text cleared, so a pointer from an earlier request sees the reset.
  EXPECT_EQ(modNewForm::getNodeDialog(12, false), filter);
  EXPECT_EQ(static_cast<FltrFrm*>(filter)->condition(), "");  // initEnvSet again
  EXPECT_NE(dynamic_cast<colRetypeFrm*>(modNewForm::getNodeDialog(55, false)), nullptr);
  modNewForm::unloadNodeForms();
}
