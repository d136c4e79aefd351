// The sampling and file division dialogs offscreen, bound to an input table
// of a node-run server double; runs go end to end through the progress
// window, the double and the real plug-ins.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "FormFixture.h"
#include "PluginHarness.h"
#include "PrepTestSupport.h"
#include "dialogs/prep/SampleForm.h"
#include "system/NodeFormFactory.h"
#include "dialogs/prep/fileDivideFrm.h"
#include "model/DataFormatLink.h"
#include "model/NodeIOData.h"
#include "framework/DllCallRecord.h"
#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "platform/MsgBox.h"
#include "tests/support/AppWindow.h"
#include "tests/framework/ExtRunSupport.h"

using namespace preptest;

namespace {

using NodeFormTest = preptest::FormFixture;

// Returns the entries in display order, so comparisons also check the order of the columns.
std::vector<std::string> texts(QListWidget* list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
  return out;
}

// The old selection is cleared first so that just the given rows are selected. Rows are positions
// in the list as it stands now, and they shift once columns have been moved out.
void select(QListWidget* list, std::initializer_list<int> rows) {
  list->clearSelection();
  for (int r : rows) list->item(r)->setSelected(true);
}

}  // namespace

// List1 offers the five columns of the table, while List3 leaves out the real columns sales and
// score. The maximum in the label is the table's row count, 100.
TEST_F(NodeFormTest, SamplingDialogBindsToItsInput) {
  SampleForm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  EXPECT_EQ(texts(form.List1), (std::vector<std::string>{"id", "name", "sales", "region", "score"}));
  EXPECT_EQ(texts(form.List3), (std::vector<std::string>{"id", "name", "region"}));
  EXPECT_EQ(form.Text3->text(), "100%");
  EXPECT_EQ(form.Label5->text(), "先頭からの数(最大:100)");
  EXPECT_EQ(form.windowTitle(), "サンプリング");

  // Without table information the dialog does not bind.
  NodeIOData nothing;
  SampleForm other;
  EXPECT_FALSE(other.loadObject(&nothing, "", infoPath, false));
}

// The 2 after the caption marks a cancelled dialog. It is written on closing because no run was
// started.
TEST_F(NodeFormTest, ClosingTheSamplingDialogWithoutARunWritesTheCancelResult) {
  SampleForm form;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  form.show();
  form.close();
  EXPECT_EQ(readFile(resultFile()), "サンプリング,2\r\n");
}

TEST_F(NodeFormTest, CancelAndAFailedCheckWriteNothing) {
  SampleForm form;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  form.show();
  form.Command5->click();  // nothing selected
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"選択列名が選択されていません。"}));
  EXPECT_TRUE(form.isVisible());
  // This button hides the dialog without leaving a result record, unlike closing the window, which
  // writes one.
  form.Command6->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(exists(resultFile()));
  EXPECT_FALSE(exists(infoPath));
}

TEST_F(NodeFormTest, ColumnButtonsMoveColumnsBetweenTheLists) {
  SampleForm form;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  select(form.List1, {1, 3});
  form.Command1->click();
  EXPECT_EQ(texts(form.List2), (std::vector<std::string>{"name", "region"}));
  EXPECT_EQ(texts(form.List1), (std::vector<std::string>{"id", "sales", "score"}));
  // region was at row 3 and name, above it, left as well, so the current row becomes 2, now score.
  EXPECT_EQ(form.List1->currentRow(), 2);  // where "region" stood
  form.List2->setCurrentRow(1);
  form.Command2->click();
  // A column that is moved back goes to the end of the list, not to its old place between sales
  // and score.
  EXPECT_EQ(texts(form.List1), (std::vector<std::string>{"id", "sales", "score", "region"}));
  EXPECT_EQ(form.List2->currentRow(), 0);
}

TEST_F(NodeFormTest, SpinButtonsStepTheBoxes) {
  SampleForm form;
  // A full-width percent sign is accepted on input and comes back as the plain one.
  form.Text3->setText("25％");
  form.VScroll1->setValue(0);  // up arrow
  EXPECT_EQ(form.Text3->text(), "26%");
  // The bar rests at 1, with 0 meaning up and 2 meaning down. It returns to 1 after a step, so
  // that the next press is a change of value again.
  EXPECT_EQ(form.VScroll1->value(), 1);
  form.VScroll2->setValue(2);  // down arrow
  EXPECT_EQ(form.Text1->text(), "1");
}

TEST_F(NodeFormTest, ParameterOnlyRunWritesTheFileWithoutStartingARun) {
  SampleForm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, true));
  select(form.List1, {0});
  form.Command1->click();
  form.Text3->setText("500");
  // A parameter-only run returns false even though it writes the file, so the result does not tell
  // whether the file was written. The 500 is above the 100 rows: the user is told, and the box and
  // the file get 100.
  EXPECT_FALSE(form.run(true));
  EXPECT_EQ(messages, (std::vector<std::string>{"選び出す数は最大行数(100)を超えました."}));
  EXPECT_EQ(form.Text3->text(), "100");
  EXPECT_EQ(server->runs, 0);
  EXPECT_NE(readFile(infoPath).find("\r\nサンプル数=100\r\n"), std::string::npos);
  // Writing parameters does not count as a start, which is why closing the window below still
  // leaves a cancel record.
  EXPECT_FALSE(form.state().started);
  form.show();
  form.close();
  EXPECT_EQ(readFile(resultFile()), "サンプリング,2\r\n");
}

TEST_F(NodeFormTest, SavedParametersAreRestoredOnBinding) {
  SampleForm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, true));
  form.Combo1->setCurrentIndex(2);
  form.Text1->setText("17");
  // The columns are moved one at a time, score before id, to give an order that differs from the
  // table's. The restored list has to keep it.
  select(form.List1, {4});
  form.Command1->click();
  select(form.List1, {0});
  form.Command1->click();
  form.List3->item(2)->setCheckState(Qt::Checked);
  form.Text3->setText("30%");
  form.run(true);

  // Puts the dialog back to its defaults, so the values checked below have to come from the saved
  // file.
  form.initEnvSet();
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  EXPECT_EQ(form.Combo1->currentText(), "ランダム");
  EXPECT_EQ(form.Label3->text(), "乱数の初期値");
  EXPECT_EQ(form.Text1->text(), "17");
  EXPECT_EQ(form.Text3->text(), "30%");
  EXPECT_EQ(texts(form.List2), (std::vector<std::string>{"score", "id"}));
  EXPECT_EQ(form.List3->item(2)->checkState(), Qt::Checked);
}

TEST_F(NodeFormTest, ASavedFileNamingALostColumnIsDeletedAndTheDialogShown) {
  // The file names a column dropped that the sales table does not have. Its other settings would
  // fit, yet none of them is taken over.
  writeFile(infoPath,
            "##Sampling\r\nfunction=out\r\nkey=3\r\nicon_name=a\r\nmemo=\r\nサンプリング方法=先頭から\r\n"
            "サンプル数=10\r\nオプション=2\r\n選択列名=id,dropped\r\nキー列名=\r\ninput_qdt_file=\r\n"
            "max_memory=512\r\ninput=id,2,dropped,1\r\n");
  SampleForm form;
  int shown = 0;
  // The responder stands in for the user while the dialog is modal: it inspects the dialog and
  // returns at once. The previous one is put back afterwards so that later tests are not answered
  // by this lambda, which refers to local variables.
  auto previous = platform::setModalResponder([&](QDialog& d) {
    ++shown;
    EXPECT_EQ(&d, &form);
    EXPECT_TRUE(texts(form.List2).empty());  // defaults, nothing restored
    return 0;
  });
  EXPECT_EQ(modNewForm::runNodeDialog(10, form, &node, &input, infoPath, false), modNewForm::DialogRun::Shown);
  platform::setModalResponder(previous);
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(exists(infoPath));
  EXPECT_EQ(server->runs, 0);
}

TEST_F(NodeFormTest, SamplingRunsEndToEndThroughTheNodeRunServer) {
  SampleForm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  select(form.List1, {0, 1});
  form.Command1->click();
  form.Text3->setText("25％");
  // Must be alive before run, which shows a modal progress window and does not return until it is
  // done.
  extrun::ModalDriver driver;
  EXPECT_TRUE(form.run(true));
  EXPECT_FALSE(driver.timedOut);
  EXPECT_EQ(server->lastFunName, "sampling");
  EXPECT_EQ(server->lastDllPath, initGS::systemCmd + "/SamplePlug.dll");
  EXPECT_TRUE(form.state().started);
  EXPECT_EQ(readFile(resultFile()).substr(0, 10), "sampling,0");
  // The full-width sign typed above reaches the file as a plain %, and 25% of the 100 input rows
  // gives the 25 rows checked below.
  EXPECT_NE(readFile(infoPath).find("\r\nサンプル数=25%\r\n"), std::string::npos);

  // The node takes the result sheet and keeps it as a qdt file.
  const int32_t out = form.callRecord().lngArgs[0];
  // The run puts the handle of its result sheet into the first slot; 0 would mean that there is
  // none.
  ASSERT_NE(out, 0);
  ASSERT_NE(server->sheet(out), nullptr);
  EXPECT_EQ(server->sheet(out)->row_count(), 25);
  EXPECT_EQ(server->sheet(out)->column_names(), (std::vector<std::string>{"id", "name"}));
  const std::string qdt = root + "/qelNode3.out.qdt";
  ASSERT_TRUE(modTransDataFormat::writeDsToQdtFile(out, qdt));
  EXPECT_TRUE(exists(qdt));

  // After a run, closing the window writes no cancel record.
  form.show();
  form.close();
  EXPECT_EQ(readFile(resultFile()).substr(0, 10), "sampling,0");
}

TEST_F(NodeFormTest, DivisionRatioBoxesAndSeed) {
  fileDivideFrm form;
  EXPECT_EQ(form.Text1->text(), "8");
  EXPECT_EQ(form.Text2->text(), "2");
  EXPECT_FALSE(form.Text5->isEnabled());
  // The box corrects itself while the text changes: empty and negative input become 1, but a
  // fraction such as 0.5 is kept.
  form.Text1->setText("");
  EXPECT_EQ(form.Text1->text(), "1");
  form.Text2->setText("-3");
  EXPECT_EQ(form.Text2->text(), "1");
  form.Text2->setText("0.5");
  EXPECT_EQ(form.Text2->text(), "0.5");
  form.Text1->setText("8");
  form.VScroll1->setValue(0);
  EXPECT_EQ(form.Text1->text(), "9");
  form.Text2->setText("1");
  // A step down from 1 stays at 1, so the arrow does not reach the fractions that can be typed.
  form.VScroll2->setValue(2);
  EXPECT_EQ(form.Text2->text(), "1");
  // Option5 opens the seed box for a fixed seed, and Option4, the automatic seed, locks it again.
  form.Option5->click();
  EXPECT_TRUE(form.Text5->isEnabled());
  form.Option4->click();
  EXPECT_FALSE(form.Text5->isEnabled());
}

TEST_F(NodeFormTest, DivisionParameterOnlyRunWritesTheRatioLine) {
  fileDivideFrm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, true));
  EXPECT_FALSE(form.run(true));
  EXPECT_NE(readFile(infoPath).find("\r\n分割比=8,2\r\n乱数の初期値=自動\r\n"), std::string::npos);
  EXPECT_FALSE(form.state().started);
  EXPECT_EQ(server->runs, 0);

  // The emptied box turns into 1, which is why the ratio line below reads 1,2 and not 8,2.
  form.Text1->setText("");
  form.Option5->click();
  form.Text5->setText("123");
  form.run(true);
  EXPECT_NE(readFile(infoPath).find("\r\n分割比=1,2\r\n乱数の初期値=123\r\n"), std::string::npos);

  // A node whose file has "自動" reopens with it chosen and the seed box at 0.
  form.Option4->click();
  form.run(true);
  form.initEnvSet();
  // After the reset the dialog is set to a fixed seed of 55 on purpose, so that loading must
  // switch it back to automatic. The ratio 1 checked at the end also comes from the file, as the
  // default is 8.
  form.Option5->click();
  form.Text5->setText("55");
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  EXPECT_TRUE(form.Option4->isChecked());
  EXPECT_EQ(form.Text5->text(), "0");
  EXPECT_FALSE(form.Text5->isEnabled());
  EXPECT_EQ(form.Text1->text(), "1");
}

TEST_F(NodeFormTest, DivisionRunsEndToEndThroughTheNodeRunServer) {
  fileDivideFrm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  extrun::ModalDriver driver;
  EXPECT_TRUE(form.run(true));
  EXPECT_EQ(server->lastFunName, "divide");
  EXPECT_EQ(readFile(resultFile()).substr(0, 8), "divide,0");
  // This run returns two sheets, the learning part in the first slot and the check part in the
  // second.
  const int32_t learn = form.callRecord().lngArgs[0], check = form.callRecord().lngArgs[1];
  ASSERT_NE(server->sheet(learn), nullptr);
  ASSERT_NE(server->sheet(check), nullptr);
  // Only the sum is checked: the two parts together have as many rows as the input, however the
  // rows were shared out.
  EXPECT_EQ(server->sheet(learn)->row_count() + server->sheet(check)->row_count(), 100);
  ASSERT_TRUE(modTransDataFormat::writeDsToQdtFile(learn, root + "/learn.qdt"));
  EXPECT_TRUE(exists(root + "/learn.qdt"));
}

TEST_F(NodeFormTest, FactoryHandsOutSharedOrNewDialogsFromTheirDefaults) {
  // The dialogs have to be registered before the factory can hand them out; 10 gives the sampling
  // dialog and 24 the file division. A number without a dialog gives null.
  modNewForm::registerPrepForms();
  EXPECT_EQ(modNewForm::getNodeDialog(999, false), nullptr);
  NodeForm* shared = modNewForm::getNodeDialog(10, false);
  ASSERT_NE(dynamic_cast<SampleForm*>(shared), nullptr);
  // The static_cast is valid because the assertion above ends the test for another type.
  auto* sample = static_cast<SampleForm*>(shared);
  sample->Text1->setText("77");
  EXPECT_EQ(modNewForm::getNodeDialog(10, false), shared);
  // The shared dialog is the same object, but each request resets it, so the 77 is gone. A caller
  // must not expect earlier input to survive.
  EXPECT_EQ(sample->Text1->text(), "2");  // initEnvSet again
  EXPECT_TRUE(shared->windowFlags() & Qt::WindowStaysOnTopHint);

  NodeForm* fresh = modNewForm::getNodeDialog(24, true);
  ASSERT_NE(dynamic_cast<fileDivideFrm*>(fresh), nullptr);
  EXPECT_NE(modNewForm::getNodeDialog(24, false), fresh);
  // fresh must not be used after this call, whereas the shared dialog released below remains and
  // can still be asked for its visibility.
  modNewForm::releaseNodeDialog(24, fresh);  // not the shared one: unloaded

  shared->show();
  modNewForm::releaseNodeDialog(10, shared);  // the shared one: hidden
  EXPECT_FALSE(shared->isVisible());
  modNewForm::unloadNodeForms();
}

TEST_F(NodeFormTest, AnInputKnownOnlyByItsFileIsLoadedWhenADialogNeedsIt) {
  const std::string qdt = root + "/in.qdt";
  ASSERT_TRUE(server->sheet(handle)->write_to_binary_file(qdt));
  NodeIOData fileOnly;
  fileOnly.setQdtPathName(qdt);
  nodedlg::DialogState state;
  state.inputData = &fileOnly;
  // Column and row information is read from the file alone. The handle stays 0 because no sheet
  // has been loaded yet.
  ASSERT_TRUE(nodedlg::readTableInfo(&fileOnly, state.table));
  EXPECT_EQ(state.table.handle, 0);
  EXPECT_EQ(state.table.nRows, 100);
  EXPECT_EQ(state.table.qdtPath, qdt);

  state.parflg = true;  // parameter-only: nothing is loaded
  // True does not prove that a sheet is there: in parameter-only mode the call succeeds and leaves
  // the handle at 0.
  EXPECT_TRUE(nodedlg::loadInputSheet(state));
  EXPECT_EQ(state.table.handle, 0);
  state.parflg = false;
  ASSERT_TRUE(nodedlg::loadInputSheet(state));
  ASSERT_NE(server->sheet(state.table.handle), nullptr);
  EXPECT_EQ(server->sheet(state.table.handle)->row_count(), 100);

  NodeIOData missing;
  missing.setQdtPathName(root + "/gone.qdt");
  nodedlg::DialogState none;
  none.inputData = &missing;
  // Here the file does not exist, and the failure is reported by the return value.
  EXPECT_FALSE(nodedlg::loadInputSheet(none));
}
