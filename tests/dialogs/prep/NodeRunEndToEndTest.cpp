// The sampling, file division, filter, column-type update, sort, merge and
// summary dialogs run as a node runs them, through the progress window and
// the node-run server program of the install tree (the filter and
// column-type runs with the script engine of the command folder).
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

#include "NodeRunTestKit.h"
#include "PluginHarness.h"
#include "PrepTestSupport.h"
#include "dialogs/prep/CleaningFrm.h"
#include "dialogs/prep/FltrFrm.h"
#include "dialogs/prep/MergeForm.h"
#include "dialogs/prep/SummaryForm.h"
#include "dialogs/prep/sortForm.h"
#include "dialogs/prep/SampleForm.h"
#include "dialogs/prep/colRetypeFrm.h"
#include "dialogs/prep/fileDivideFrm.h"
#include "dialogs/prep/frmGrouping.h"
#include "execution/RunServices.h"
#include "framework/gui/PrgrssForm.h"
#include "dslib/TestRoot.h"
#include "model/DataFormatLink.h"
#include "model/NodeIOData.h"
#include "framework/DllCallRecord.h"
#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "framework/modDLL.h"
#include "platform/MsgBox.h"
#include "system/ShellHooks.h"
#include "tests/framework/ExtRunSupport.h"
#include "tests/support/AppWindow.h"

using namespace preptest;

namespace {

class NodeRunEndToEndTest : public PrepFixture {
 protected:
  // The order matters: the application and its main window come before any dialog, and the base
  // SetUp runs before the kit, whose user folder lies under root. A fatal assertion in here keeps
  // the test body from running.
  void SetUp() override {
    testsupport::ensureAppWithMainWindow();
    PrepFixture::SetUp();
    kit = std::make_unique<kbxtest::NodeRunTestKit>(root + "/user");
    // The dialogs and the server-side code read their folders from separate globals, so the kit's
    // temp folder is set in both. Otherwise one side would write its run files where the other
    // does not look.
    initGS::systemTemp = kit->temp();
    initGS::systemCmd = kit->commandFolder();
    serverGlobals::systemTemp = kit->temp();
    serverGlobals::isStandAlone = true;
    serverGlobals::isCalledByBatch = false;
    // One server is registered in two places, once for the data-format functions that read and
    // write sheets and once for library runs. Both must be the same object, because a handle made
    // by one means nothing to another server.
    modTransDataFormat::setDllRunNode(kit->server());
    modDLL::dllRunNode = kit->server();

    plugintest::Rows rows;
    // Row i holds id i, name n(i mod 7) and score 1.5. As 100 = 14 * 7 + 2, n0 and n1 have 15 rows
    // each and n2 to n6 have 14 each; the counter and grouping tests rely on these sizes.
    for (int i = 0; i < 100; ++i) rows.push_back({std::to_string(i), "n" + std::to_string(i % 7), "1.5"});
    // The type codes 2, 1 and 3 make id an integer column, name a string column and score a real
    // column.
    std::unique_ptr<dslib::DataSheet> sheet(plugintest::makeSheet({"id", "name", "score"}, {2, 1, 3}, rows));
    sheet->reopen();
    const std::string qdt = root + "/in.qdt";
    ASSERT_TRUE(sheet->write_to_binary_file(qdt));
    // The handle belongs to the server's store, and 0 means that the file could not be loaded.
    handle = kit->readQdt(qdt);
    ASSERT_NE(handle, 0);
    input.setDataSheetP(handle);
    infoPath = root + "/qelNode3.out.ifo";
  }
  // Both global references are dropped before the kit is, so that no global still holds its server
  // when the kit goes, and the base class cleans up last.
  void TearDown() override {
    modTransDataFormat::setDllRunNode(nullptr);
    modDLL::dllRunNode.reset();
    kit.reset();
    PrepFixture::TearDown();
  }

  std::unique_ptr<kbxtest::NodeRunTestKit> kit;
  int32_t handle = 0;
  NodeIOData input;
  std::string infoPath;
  // A member of the fixture, so it is in place before a dialog opens and until the test ends. A
  // test can then check that no message box came up.
  platform::ScriptedMsgBox boxes;
};

}  // namespace

// Picks the first column and a sample of 10 rows. The output must have exactly 10 rows and the id
// column alone, which shows that both choices reached the server.
TEST_F(NodeRunEndToEndTest, SamplingDialogRunsThroughTheNodeRunServer) {
  SampleForm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  ASSERT_EQ(form.List1->count(), 3);
  form.List1->item(0)->setSelected(true);
  form.Command1->click();
  form.Text3->setText("10");
  // Created before run() so that it is already in place when the modal progress window opens;
  // timedOut then tells a run that hung from one that finished.
  extrun::ModalDriver driver;
  EXPECT_TRUE(form.run(true));
  EXPECT_FALSE(driver.timedOut);
  // The answer file starts with the name of the run and its status, where 0 is success. Only this
  // prefix is compared, so whatever follows it may differ.
  EXPECT_EQ(readFile(kit->answerFile()).substr(0, 10), "sampling,0");

  // After a run the slots of the call record hold the handles of the output sheets, with the first
  // output in slot 0. A 0 there means no sheet was produced.
  const int32_t out = form.callRecord().lngArgs[0];
  ASSERT_NE(out, 0);
  const std::string qdt = root + "/qelNode3.out.qdt";
  ASSERT_TRUE(modTransDataFormat::writeDsToQdtFile(out, qdt));
  EXPECT_TRUE(exists(qdt));
  dslib::DataSheet back(100);
  ASSERT_TRUE(back.read_from_binary_file(qdt));
  EXPECT_EQ(back.row_count(), 10);
  EXPECT_EQ(back.column_names(), (std::vector<std::string>{"id"}));
}

// Runs the division with the settings the dialog has after loading, so nothing is set between
// loadObject and run.
TEST_F(NodeRunEndToEndTest, DivisionDialogRunsThroughTheNodeRunServer) {
  fileDivideFrm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  extrun::ModalDriver driver;
  EXPECT_TRUE(form.run(true));
  EXPECT_FALSE(driver.timedOut);
  EXPECT_EQ(readFile(kit->answerFile()).substr(0, 8), "divide,0");
  // The division gives two sheets, in slots 0 and 1 of the call record. Each is written to its own
  // file, and the streamed index tells which one failed.
  for (int i = 0; i < 2; ++i) {
    const std::string qdt = root + "/out" + std::to_string(i + 1) + ".qdt";
    ASSERT_NE(form.callRecord().lngArgs[i], 0) << i;
    ASSERT_TRUE(modTransDataFormat::writeDsToQdtFile(form.callRecord().lngArgs[i], qdt)) << i;
    EXPECT_TRUE(exists(qdt));
  }
}

namespace {

// The result sheet of the dialog's last run, read back through its qdt file.
std::unique_ptr<dslib::DataSheet> lastResult(const DllCallRec& record, const std::string& qdt) {
  const int32_t out = record.lngArgs[0];
  if (out == 0 || !modTransDataFormat::writeDsToQdtFile(out, qdt)) return nullptr;
  auto back = std::make_unique<dslib::DataSheet>(100);
  if (!back->read_from_binary_file(qdt)) return nullptr;
  return back;
}

}  // namespace

TEST_F(NodeRunEndToEndTest, FilterDialogKeepsExactlyTheMatchingRows) {
  FltrFrm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  // The line break inside the condition must be accepted, and & must bind tighter than |. The
  // second half picks the n0 rows below 20, which are 0, 7 and 14; the first half adds 95 to 99.
  // Id 98 is also an n0 row but comes once, through the first half.
  form.setCondition("table(\"id\")>=95 |\r\ntable(\"name\")==\"n0\" & table(\"id\")<20");
  extrun::ModalDriver driver;
  EXPECT_TRUE(form.run(true));
  EXPECT_FALSE(driver.timedOut);
  EXPECT_EQ(readFile(kit->answerFile()).substr(0, 11), "filtering,0");
  auto back = lastResult(form.callRecord(), root + "/filtered.qdt");
  ASSERT_TRUE(back);
  std::vector<std::string> ids;
  for (const auto& row : plugintest::cells(*back)) ids.push_back(row[0]);
  EXPECT_EQ(ids, (std::vector<std::string>{"0", "7", "14", "95", "96", "97", "98", "99"}));
  EXPECT_EQ(back->column_names(), (std::vector<std::string>{"id", "name", "score"}));
}

TEST_F(NodeRunEndToEndTest, ColumnTypeDialogConvertsAndAddsIndicatorColumns) {
  colRetypeFrm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  // Each grid row stands for one column of the sheet. Grid column 2 takes the new name, 3 the new
  // type, and an X in 4 asks for indicator columns. So id is renamed and becomes a string, score
  // becomes an integer, and name is split into indicators.
  QTableWidget* grid = form.MSFlexGrid1;
  grid->item(0, 2)->setText("番号");
  grid->item(0, 3)->setText("文字列");
  grid->item(2, 3)->setText("整数");
  grid->item(1, 4)->setText("X");
  extrun::ModalDriver driver;
  EXPECT_TRUE(form.run(true));
  EXPECT_EQ(readFile(kit->answerFile()).substr(0, 11), "colRetype,0");
  auto back = lastResult(form.callRecord(), root + "/retyped.qdt");
  ASSERT_TRUE(back);
  std::vector<std::string> expected = {"番号", "name", "score"};
  // The indicators follow the original columns, one for each distinct name, in the order n0 to n6.
  for (int v = 0; v < 7; ++v) expected.push_back("name.n" + std::to_string(v));
  EXPECT_EQ(back->column_names(), expected);
  EXPECT_EQ(back->column_type(0), dslib::kStringColumn);
  EXPECT_EQ(back->column_type(2), dslib::kIntegerColumn);
  const auto cells = plugintest::cells(*back);
  ASSERT_EQ(cells.size(), 100u);
  // Row 9 has name n2, as 9 mod 7 is 2, so only the third indicator is 1. Its score of 1.5 is cut
  // to 1 by the integer conversion.
  EXPECT_EQ(cells[9], (std::vector<std::string>{"9", "n2", "1", "0", "0", "1", "0", "0", "0", "0"}));
}

// Closing without a run must write status 2 under the dialog's Japanese title, where a finished
// run writes the export's name and 0. Both dialogs write to one answer file, so the second check
// also shows that the first text was replaced.
TEST_F(NodeRunEndToEndTest, ClosingEitherDialogUnrunWritesTheCancelResult) {
  FltrFrm filter;
  ASSERT_TRUE(filter.loadObject(&input, "", infoPath, false));
  filter.show();
  filter.close();
  EXPECT_EQ(readFile(kit->answerFile()), "フィルタリング,2\r\n");
  colRetypeFrm retype;
  ASSERT_TRUE(retype.loadObject(&input, "", infoPath, false));
  retype.show();
  retype.close();
  EXPECT_EQ(readFile(kit->answerFile()), "列形式変更,2\r\n");
}

namespace {

// Picks one column of the rows as text. Uses at(), so a row that is too short throws and fails the
// test instead of reading past its end.
std::vector<std::string> column(const plugintest::Rows& rows, size_t c) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.at(c));
  return out;
}

}  // namespace

// Each case compares only the first three ids, which is enough to tell direction and stability
// apart. Descending by name starts with the n6 rows in their input order, 6, 13, 20; a sort that
// simply reversed the ascending result would start with 97.
TEST_F(NodeRunEndToEndTest, SortRunsOrderStablyByEachTypeAndDirection) {
  struct Case {
    std::vector<sortdlg::KeyRow> keys;
    std::vector<std::string> firstIds;
  } cases[] = {
      {{{"name", "昇順"}}, {"0", "7", "14"}},                  // a string key; ties keep their order
      {{{"name", "降順"}}, {"6", "13", "20"}},
      {{{"id", "降順"}}, {"99", "98", "97"}},                   // an integer key
      {{{"score", "昇順"}}, {"0", "1", "2"}},                   // a real key, all equal
      {{{"name", "昇順"}, {"id", "降順"}}, {"98", "91", "84"}},  // two keys
  };
  for (const auto& c : cases) {
    sortForm form;
    form.myQelnode = &node;
    ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
    std::vector<sortdlg::KeyRow> rows = form.keyRows();
    // The keys overwrite the leading rows of the dialog's own table and the rest stay as loaded,
    // so the table keeps the length the form gave it.
    std::copy(c.keys.begin(), c.keys.end(), rows.begin());
    form.setKeyRows(rows);
    extrun::ModalDriver driver;
    EXPECT_TRUE(form.run(true));
    EXPECT_EQ(readFile(kit->answerFile()).substr(0, 9), "dsSort1,0");
    auto back = lastResult(form.callRecord(), root + "/sorted.qdt");
    ASSERT_TRUE(back);
    const std::vector<std::string> ids = column(plugintest::cells(*back), 0);
    ASSERT_EQ(ids.size(), 100u);
    EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 3), c.firstIds) << c.keys[0].name;
  }
}

// The second input has ids 3, 1 and 200, of which two match the first input. Joining by key gives
// 2 rows, 100 when unmatched rows of the first input are kept, and 3 when those of the second are.
// Stacking gives 100 + 3 = 103. Joining side by side gives 3 rows, or 100 with the second flag
// set, and the repeated id column becomes id0.
TEST_F(NodeRunEndToEndTest, MergeRunsForEachOptionAndFlag) {
  std::unique_ptr<dslib::DataSheet> bonus(
      plugintest::makeSheet({"id", "bonus"}, {2, 3}, {{"3", "0.5"}, {"1", "1.5"}, {"200", "9"}}));
  bonus->reopen();
  ASSERT_TRUE(bonus->write_to_binary_file(root + "/bonus.qdt"));
  NodeIOData second;
  second.setDataSheetP(kit->readQdt(root + "/bonus.qdt"));
  struct Case {
    std::string method, option, unmatched;
    std::vector<std::string> names;
    size_t rows;
  } cases[] = {
      {"行", "埋める", "", {"id", "name", "score", "bonus"}, 103},
      {"行", "共通のみ", "", {"id"}, 103},
      {"列", "マージキー列指定", "00", {"id", "name", "score", "bonus"}, 2},
      {"列", "マージキー列指定", "10", {"id", "name", "score", "bonus"}, 100},
      {"列", "マージキー列指定", "01", {"id", "name", "score", "bonus"}, 3},
      {"列", "単純結合", "00", {"id", "name", "score", "id0", "bonus"}, 3},
      {"列", "単純結合", "01", {"id", "name", "score", "id0", "bonus"}, 100},
  };
  for (const auto& c : cases) {
    MergeForm form;
    form.myQelnode = &node;
    ASSERT_TRUE(form.loadObject({&input, &second}, {"A.out(1)", "B.out(1)"}, {"", ""}, infoPath, false));
    mergedlg::MergeState s = form.mergeState();
    s.method = c.method;
    (c.method == "行" ? s.rowOption : s.columnOption) = c.option;
    // Each character sets the flag of the same position, with 1 for keeping unmatched rows. An
    // empty string leaves the loaded flags as they are, as in the two row merges.
    for (size_t i = 0; i < c.unmatched.size(); ++i) s.unmatched[i] = c.unmatched[i] == '1';
    s.keys = {{"id", "id"}};
    // Comes after the method, option, flags and keys are set, as it builds the output from the
    // state it is given.
    mergedlg::buildOutput(s);
    form.setMergeState(s);
    extrun::ModalDriver driver;
    EXPECT_TRUE(form.run(true)) << c.option << c.unmatched;
    EXPECT_EQ(readFile(kit->answerFile()).substr(0, 10), "dsMerge1,0");
    auto back = lastResult(form.callRecord(), root + "/merged.qdt");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->column_names(), c.names) << c.option << c.unmatched;
    EXPECT_EQ(static_cast<size_t>(back->row_count()), c.rows) << c.option << c.unmatched;
  }
}

TEST_F(NodeRunEndToEndTest, SummaryRunsEveryStatisticOnAKnownColumn) {
  // id is 0 .. 99; with no key column the whole table is one group.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"合計", "4950"}, {"平均", "49.5"}, {"積", "0"},        {"分散", "841.667"}, {"標準偏差", "29.0115"},
      {"歪度", "0"},    {"尖度", "-1.2"}, {"最小", "0"},      {"1Q", "24.75"},     {"中央値", "49.5"},
      {"3Q", "74.25"},  {"最大", "99"},   {"項目数", "100"}, {"件数", "100"},     {"件数割合", "100"}};
  SummaryForm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  summarydlg::Choice c = form.choice();
  c.method = "サマリ";
  // All 15 statistics are on, and expected lists them in the order of the output columns, so the
  // loop below can compare by position.
  c.statistics.assign(15, true);
  c.targets = {true, false, false};
  form.setChoice(c);
  extrun::ModalDriver driver;
  EXPECT_TRUE(form.run(true));
  EXPECT_EQ(readFile(kit->answerFile()).substr(0, 12), "dsSummary1,0");
  auto back = lastResult(form.callRecord(), root + "/summary.qdt");
  ASSERT_TRUE(back);
  const auto names = back->column_names();
  const auto cells = plugintest::cells(*back);
  ASSERT_EQ(cells.size(), 1u);
  // One column more than the statistics, because the first column holds the number of rows per
  // key.
  ASSERT_EQ(names.size(), expected.size() + 1);
  EXPECT_EQ(names[0], "キー毎件数");
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(names[k + 1], "id." + expected[k].first);
    const double got = std::stod(cells[0][k + 1]), want = std::stod(expected[k].second);
    // The tolerance is relative for large values and absolute below 1: about 4.95 for the sum of
    // 4950, but 0.001 for a skewness of 0. The expected variance, 100 * 101 / 12 = 841.667, is the
    // one that divides by n - 1, and the quartile 24.75 is 0.25 * 99, found by interpolation.
    EXPECT_NEAR(got, want, 1e-3 * std::max(1.0, std::abs(want))) << expected[k].first;
  }

  // The item counter's total table with row ratios by name and score.
  c.method = "項目カウンタ";
  c.keys = {false, true, false};
  c.targets = {false, false, true};
  c.forms = {false, false, true, true, false};
  // Checked without a run: a real column cannot be counted by item, so the choice is turned down
  // with this text. The choice is then changed to count name with no key.
  EXPECT_EQ(summarydlg::check(c, form.state().table), "実数列（score）をカウンタの対象列として指定することができません。");
  c.targets = {false, true, false};
  c.keys = {false, false, false};
  form.setChoice(c);
  EXPECT_TRUE(form.run(true));
  back = lastResult(form.callRecord(), root + "/counter.qdt");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->column_names().front(), "n0");
  // Columns 0 to 6 are the counts for n0 to n6, column 7 is their total and the ratios start at
  // column 8.
  EXPECT_EQ(back->column_names()[7], "合計");
  const auto totals = plugintest::cells(*back);
  ASSERT_EQ(totals.size(), 2u);  // one group and the totals row
  EXPECT_EQ(totals[0][0], "15");  // n0: ids 0, 7, ..., 98
  EXPECT_EQ(totals[0][7], "100");
  EXPECT_NEAR(std::stod(totals[0][8]), 15.0, 1e-9);  // n0's share of the row in %
}

TEST_F(NodeRunEndToEndTest, CleaningNodeRunsThroughTheNodeRunServer) {
  CleaningFrm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  // Scores of 1.5 count as missing and take the user value 2.
  form.MSFlexGrid1->item(2, 2)->setText("ユーザ指定");
  // Grid row 2 is the score column. Grid column 2 takes the treatment, column 3 the value that
  // counts as missing and column 5 the value put in its place.
  form.MSFlexGrid1->item(2, 3)->setText("1.5");
  form.MSFlexGrid1->item(2, 5)->setText("2");
  extrun::ModalDriver driver;
  EXPECT_TRUE(form.run(false));
  EXPECT_FALSE(driver.timedOut);
  EXPECT_EQ(readFile(kit->answerFile()).substr(0, 10), "cleaning,0");
  auto back = lastResult(form.callRecord(), root + "/cleaned.qdt");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->row_count(), 100);
  EXPECT_EQ(plugintest::cells(*back).at(0), (std::vector<std::string>{"0", "n0", "2"}));
}

TEST_F(NodeRunEndToEndTest, TextOutputIsImportedUnseenThroughTheImportDialog) {
  dataFormatHooks().newDataImportForm = cleaning::newImportForm;
  // With the show flag false the import dialog works without being shown, which is why the driver
  // counts a single window below.
  dataFormatHooks().dataImportFormShowFlag = [] { return false; };
  const std::string text = root + "/out.csv";
  writeFile(text, "k,v\r\na,1\r\nb,\r\nc,3\r\n");
  NodeIOData output;
  output.setTxtPathName(text);
  output.setInfoPathName(root + "/none.ifo");
  extrun::ModalDriver driver;
  const int32_t h = output.getDataAsDataSheetPointer(nullptr);
  EXPECT_FALSE(driver.timedOut);
  EXPECT_EQ(driver.shows, 1);  // the progress window only
  // The hooks are global and outlast this test. They are cleared before the fatal assertion on the
  // handle, which would leave the function at once.
  dataFormatHooks().newDataImportForm = nullptr;
  dataFormatHooks().dataImportFormShowFlag = nullptr;
  ASSERT_NE(h, 0);
  const std::string qdt = root + "/out.qdt";
  ASSERT_TRUE(modTransDataFormat::writeDsToQdtFile(h, qdt));
  dslib::DataSheet back(100);
  ASSERT_TRUE(back.read_from_binary_file(qdt));
  EXPECT_EQ(back.column_names(), (std::vector<std::string>{"k", "v"}));
  // The empty v field in row b comes back as 0.
  EXPECT_EQ(plugintest::cells(back), (plugintest::Rows{{"a", "1"}, {"b", "0"}, {"c", "3"}}));
}

// Stop in the progress window of an import: the import says it was ended,
// gives no data, does not offer the text for reformatting as if it were
// malformed, and the next run connects a new node-run server.
TEST_F(NodeRunEndToEndTest, AStoppedImportSaysSoAndOffersNoReformat) {
  dataFormatHooks().newDataImportForm = cleaning::newImportForm;
  dataFormatHooks().dataImportFormShowFlag = [] { return false; };
  std::vector<std::string> printed;
  // The replacement hook writes to a local vector by reference, so the saved hook is put back
  // right after the import and before any assertion can end the test.
  const auto savedPrint = shellHooks::hooks().prtMessage;
  shellHooks::hooks().prtMessage = [&](const std::string& m) { printed.push_back(m); };
  const std::string text = root + "/stopped.csv";
  writeFile(text, "k,v\r\na,1\r\nb,2\r\n");
  NodeIOData output;
  output.setTxtPathName(text);
  output.setInfoPathName(root + "/stopped.ifo");
  bool pressed = false;
  // Presses the button once, in the progress window only. Other dialogs are passed over, and
  // pressed keeps a later call from clicking again.
  extrun::ModalDriver driver([&](QDialog& d, int) {
    auto* progress = dynamic_cast<PrgrssForm*>(&d);
    if (pressed || !progress) return;
    pressed = true;
    progress->Command1->click();
  });
  const int32_t h = output.getDataAsDataSheetPointer(nullptr);
  shellHooks::hooks().prtMessage = savedPrint;
  dataFormatHooks().newDataImportForm = nullptr;
  dataFormatHooks().dataImportFormShowFlag = nullptr;
  EXPECT_FALSE(driver.timedOut);
  EXPECT_TRUE(pressed);
  EXPECT_EQ(h, 0);
  // No message box at all means there was no offer to reformat the text; the end of the import
  // shows only in the printed message.
  EXPECT_TRUE(boxes.texts().empty()) << ::testing::PrintToString(boxes.texts());
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed.back(), "Data Import :" + text + "：強制終了") << ::testing::PrintToString(printed);
  EXPECT_FALSE(modDLL::dllRunNode) << "the next run connects a new node-run server";
}

// With the last argument of loadObject true, run() only stores the parameters. It returns false,
// and the result file gets status 2 although the info file was written.
TEST_F(NodeRunEndToEndTest, ParameterOnlyCleaningWritesTheFileAndTheCancelResult) {
  CleaningFrm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, true));
  EXPECT_FALSE(form.run(false));
  EXPECT_TRUE(exists(infoPath));
  EXPECT_EQ(readFile(resultFile()), "Cleaning,2\r\n");
  EXPECT_EQ(readFile(infoPath).substr(0, 12), "##Cleaning\r\n");
}

TEST_F(NodeRunEndToEndTest, GroupingAppendsANumericAndACategoryGroupColumn) {
  // The histogram calls run through the progress window as the workbench runs them.
  PrgrssForm progress;
  execution::runServices().runDll = [&progress](DllCallRec& rec, const std::string&) {
    // runDll needs somewhere to put a result pointer; its value is not used here.
    int32_t resultPointer = 0;
    return progress.runDll(rec, resultPointer);
  };
  extrun::ModalDriver driver;
  frmGrouping form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  form.show();
  form.Combo4_Click(0);
  EXPECT_EQ(form.Label19->text().toStdString(), "0～99");
  // The split points 30 and 60 give 0 to 29, 30 to 59 and 60 to 99, hence the counts 30, 30 and
  // 40. A value equal to a split point goes to the upper group; otherwise the first count would be
  // 31.
  for (auto [row, point] : {std::pair{1, "30"}, std::pair{2, "60"}}) {
    form.VScroll1->setValue(3);
    ASSERT_TRUE(form.openEditor(form.MSFlexGrid1, row, 2));
    form.Text4->setText(point);
    form.storeEditor(form.MSFlexGrid1);
  }
  std::vector<std::string> shown;
  for (const auto& r : form.splitTable()) shown.push_back(r.count);
  EXPECT_EQ(shown, (std::vector<std::string>{"30", "30", "40"}));

  form.Combo4_Click(1);
  ASSERT_EQ(form.List1->count(), 7);
  // The first three names go to the first group and leave the list, so selecting all that remain
  // fills the second group. The list must then be empty, as every name has a group.
  for (int i = 0; i < 3; ++i) form.List1->item(i)->setSelected(true);
  form.MSFlexGrid2->setCurrentCell(1, 1);
  form.MSFlexGrid2_DblClick();
  form.List1->selectAll();
  form.MSFlexGrid2->setCurrentCell(1, 2);
  form.MSFlexGrid2_DblClick();
  EXPECT_EQ(form.List1->count(), 0);
  form.cmdOK_Click();
  EXPECT_FALSE(driver.timedOut);
  EXPECT_EQ(readFile(kit->answerFile()).substr(0, 10), "grouping,0");
  execution::runServices().runDll = nullptr;

  auto back = lastResult(form.callRecord(), root + "/grouped.qdt");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->column_names(), (std::vector<std::string>{"id", "name", "score", "id.Grp", "name.Grp"}));
  std::map<std::string, int> numeric, category;
  for (const auto& row : plugintest::cells(*back)) {
    ++numeric[row[3]];
    ++category[row[4]];
  }
  // The counts shown are the sizes of the groups made.
  EXPECT_EQ(numeric, (std::map<std::string, int>{{"G01", 30}, {"G02", 30}, {"G03", 40}}));
  // n0, n1 and n2 make 15 + 15 + 14 = 44 rows, and the other four names 4 * 14 = 56. Having both
  // new columns also shows that the split of id was kept when the dialog moved on to name.
  EXPECT_EQ(category, (std::map<std::string, int>{{"G01", 44}, {"G02", 56}}));

  // Closing the dialog unrun leaves the result file alone.
  std::filesystem::remove(kit->answerFile());
  // The answer file of the run above was removed first, so finding none now shows that closing
  // wrote nothing. The filter and column-type dialogs differ here: they write a cancel result.
  frmGrouping unrun;
  ASSERT_TRUE(unrun.loadObject(&input, "", root + "/other.ifo", false));
  unrun.show();
  unrun.close();
  EXPECT_FALSE(exists(kit->answerFile()));
  EXPECT_FALSE(exists(root + "/other.ifo"));
}
