// The merge dialog: its key check, output names, parameter file, call record
// and restores without a window, and the dialog offscreen with its two pages,
// running Pellmond's dsMerge1 through a node-run server double.
#include <QComboBox>
#include <QFrame>
#include <QListWidget>
#include <QTableWidget>

#include "FormFixture.h"
#include "dialogs/prep/MergeForm.h"
#include "dialogs/prep/MergeParams.h"
#include "framework/DllCallRecord.h"
#include "tests/framework/ExtRunSupport.h"

using namespace preptest;
using mergedlg::MergeState;

namespace {

// Builds an input's column description by hand, with one type per name. In the data of these tests
// 1 is a string, 2 an integer and 3 a real column.
nodedlg::TableInfo table(const std::string& qdt, int32_t handle, std::vector<std::string> names,
                         std::vector<int16_t> types) {
  nodedlg::TableInfo t;
  t.qdtPath = qdt;
  t.handle = handle;
  // The count is read before names is moved from, since a moved-from vector has no dependable
  // size.
  t.nCols = static_cast<int32_t>(names.size());
  t.names = std::move(names);
  t.types = std::move(types);
  return t;
}

// a: ID, x, name; b: ID, y; c: name, ID, x.
MergeState threeInputs() {
  return mergedlg::makeState({mergedlg::makeInput("A.out(1)", table("/d/a.qdt", 11, {"ID", "x", "name"}, {2, 3, 1})),
                              mergedlg::makeInput("B.out(1)", table("/d/b.qdt", 12, {"ID", "y"}, {2, 2})),
                              mergedlg::makeInput("C.out(1)", table("/d/c.qdt", 13, {"name", "ID", "x"}, {1, 2, 3}))});
}

// The lines after the method carry the values of the fixture's node, so a change to that node has
// to be made here too.
std::string header(const std::string& method) {
  return "## " + method + "\r\nfunction=サンプリング\r\nkey=3\r\nicon_name=抽出\r\nmemo=月次\r\n";
}

class MergeDialogTest : public FormFixture {
 protected:
  // A cell that was never filled may have no item; it reads as an empty string, so blank cells
  // compare like others.
  static std::string text(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text().toStdString() : "";
  }
};

}  // namespace

// Whole files are compared, so the order of the lines counts too. The first state sets no method
// and gets 行, the row merge, whose inputN lines are written empty.
TEST_F(MergeDialogTest, ParameterFilesOfRowAndColumnMerges) {
  MergeState s = threeInputs();
  s.rowOption = "共通のみ";
  mergedlg::writeParameterFile(infoPath, &node, s);
  EXPECT_EQ(readFile(infoPath), header("Merge") +
                                    "入力データ数=3\r\nマージ方法=行\r\nオプション=共通のみ\r\nmax_memory=512\r\n"
                                    "input_qdt_file1=/d/a.qdt\r\ninput_qdt_file2=/d/b.qdt\r\ninput_qdt_file3=/d/c.qdt\r\n"
                                    "input1=\r\ninput2=\r\ninput3=\r\n");

  // Plain join: the first "出力列選択" at position 4.
  MergeState plain = mergedlg::makeState({threeInputs().inputs[0], threeInputs().inputs[1]});
  plain.method = "列";
  plain.columnOption = "単純結合";
  // One flag per input, written as one digit each: false, true becomes 01.
  plain.unmatched = {false, true};
  mergedlg::buildOutput(plain);
  // A blank name takes the column out: A's three columns give the flags 110, only ID and x follow
  // them, and input1 lists just these two.
  plain.output[0][2].name = "";  // name not in the output
  plain.output[1][0].name = "ID";
  // Both inputs offer ID. The first keeps it and the second is renamed, while input2 below still
  // names the source column ID.
  mergedlg::makeNamesUnique(plain);
  EXPECT_EQ(plain.output[1][0].name, "ID0");  // the second ID
  mergedlg::writeParameterFile(infoPath, &node, plain);
  EXPECT_EQ(readFile(infoPath), header("Merge") +
                                    "入力データ数=2\r\nマージ方法=列\r\nオプション=単純結合\r\nマッチしない行を含む=01\r\n"
                                    "出力列選択1=110,ID,x\r\n出力列選択2=11,ID0,y\r\nmax_memory=512\r\n"
                                    "input_qdt_file1=/d/a.qdt\r\ninput_qdt_file2=/d/b.qdt\r\n"
                                    "input1=ID,2,x,3\r\ninput2=ID,2,y,2\r\n");

  // On keys: "キー列" at position 4, the first "出力列選択" at 5; the later key
  // column has no output name.  The free last row and an empty row are left out.
  MergeState keyed = mergedlg::makeState({threeInputs().inputs[0], threeInputs().inputs[1]});
  keyed.method = "列";
  // Each row is one key with one column name per input. It is set before buildOutput, which marks
  // the key columns as fixed and blanks the second input's key name.
  keyed.keys = {{"ID", "ID"}, {"", ""}, {"", ""}};
  mergedlg::buildOutput(keyed);
  EXPECT_TRUE(keyed.output[0][0].fixed);
  EXPECT_EQ(keyed.output[0][0].name, "ID");
  EXPECT_TRUE(keyed.output[1][0].fixed);
  EXPECT_EQ(keyed.output[1][0].name, "");
  mergedlg::writeParameterFile(infoPath, &node, keyed);
  // Each inputN line lists the key columns first, then the chosen ones. For A that is ID,2
  // followed by ID,2,x,3,name,1, so ID stands twice; B's key has flag 0 in 01 and appears once,
  // before y,2.
  EXPECT_EQ(readFile(infoPath), header("Merge") +
                                    "入力データ数=2\r\nマージ方法=列\r\nオプション=マージキー列指定\r\nマッチしない行を含む=00\r\n"
                                    "キー列=ID,ID\r\n出力列選択1=111,ID,x,name\r\n出力列選択2=01,y\r\nmax_memory=512\r\n"
                                    "input_qdt_file1=/d/a.qdt\r\ninput_qdt_file2=/d/b.qdt\r\n"
                                    "input1=ID,2,ID,2,x,3,name,1\r\ninput2=ID,2,y,2\r\n");

  DllCallRec record;
  mergedlg::fillCallRecord(record, keyed, infoPath);
  EXPECT_EQ(record.lngLen, 5);
  // The input handles fill the first slots in input order. After a run, the first slot is where
  // the result sheet's handle is found.
  EXPECT_EQ(record.lngArgs[0], 11);
  EXPECT_EQ(record.lngArgs[1], 12);
  EXPECT_EQ(record.lngArgs[2], 0);
  EXPECT_EQ(record.strArg1, infoPath);
}

TEST_F(MergeDialogTest, TheKeyCheck) {
  struct Case {
    // One inner vector per key row, one column name per input. A filled row passes when the
    // columns have the same type; x, y, x gives 3, 2, 3 and is refused, so integer and real do not
    // mix.
    std::vector<std::vector<std::string>> keys;
    bool ok;
  } cases[] = {
      {{{"ID", "ID", "ID"}}, true},
      {{{"ID", "ID", "ID"}, {"", "", ""}}, true},  // a wholly empty row is skipped
      {{{"ID", "ID", ""}}, false},                  // a column in only two inputs
      {{{"name", "ID", "name"}}, false},            // a string and an integer column
      {{{"", "", ""}}, false},                      // no key at all
      {{{"x", "y", "x"}}, false},                   // real, integer, real
  };
  for (const auto& c : cases) {
    MergeState s = threeInputs();
    s.method = "列";
    s.keys = c.keys;
    EXPECT_EQ(mergedlg::keysMatch(s), c.ok) << c.keys[0][0] << c.keys[0][1];
  }
  MergeState s = threeInputs();
  s.method = "列";
  s.keys = {{"ID", "ID", "ID"}};
  mergedlg::buildOutput(s);
  // Names are joined with commas in the parameter file, so y,z would read back as two columns.
  s.output[1][1].name = "y,z";
  EXPECT_EQ(mergedlg::commaCheck(s), "列名(y,z)にカンマが含まれているため、パラメータに指定できません。");
}

TEST_F(MergeDialogTest, SavedFilesRestoreOrAreDroppedForOtherInputs) {
  MergeState keyed = mergedlg::makeState({threeInputs().inputs[0], threeInputs().inputs[1]});
  keyed.method = "列";
  keyed.keys = {{"ID", "ID"}};
  mergedlg::buildOutput(keyed);
  keyed.output[0][1].name = "X";
  keyed.unmatched = {true, false};
  mergedlg::writeParameterFile(infoPath, &node, keyed);

  MergeState back = mergedlg::makeState({threeInputs().inputs[0], threeInputs().inputs[1]});
  ASSERT_TRUE(mergedlg::restoreSaved(back, infoPath));
  EXPECT_EQ(back.method, "列");
  EXPECT_EQ(back.keys, keyed.keys);
  EXPECT_EQ(back.unmatched, keyed.unmatched);
  EXPECT_EQ(back.output[0][1].name, "X");
  EXPECT_EQ(back.output[1][0].name, "");
  EXPECT_TRUE(exists(infoPath));

  struct Case {
    std::vector<std::string> names;  // the second input now
    std::vector<int16_t> types;
    std::string message;
  } cases[] = {
      {{"ID", "y", "z"}, {2, 2, 2}, "マージ：入力データの列数が一致しませんので、パラメータ再指定となります。"},
      {{"y", "ID"}, {2, 2}, "マージ：入力データの並び順が一致しませんので、パラメータ再指定となります。"},
      {{"ID", "w"}, {2, 2}, ""},  // an output column lost: dropped without a message
  };
  for (const auto& c : cases) {
    // A failed restore deletes the file, so each case needs a fresh copy.
    mergedlg::writeParameterFile(infoPath, &node, keyed);
    messages.clear();
    MergeState other = mergedlg::makeState(
        {threeInputs().inputs[0], mergedlg::makeInput("B.out(1)", table("/d/b.qdt", 12, c.names, c.types))});
    EXPECT_FALSE(mergedlg::restoreSaved(other, infoPath)) << c.message;
    EXPECT_FALSE(exists(infoPath)) << c.message;
    EXPECT_EQ(messages, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    EXPECT_EQ(other.method, "行");
  }
}

TEST_F(MergeDialogTest, PagesAndGridsOffscreenThenARunOnKeys) {
  // Ids 3 and 1 have partners in the sales sheet and 200 has none, so the result shows both a
  // match and a dropped row.
  const int32_t second = server->addSheet(plugintest::makeSheet(
      {"id", "bonus"}, {2, 3}, {{"3", "0.5"}, {"1", "1.5"}, {"200", "9"}}));
  NodeIOData other;
  other.setDataSheetP(second);
  MergeForm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject({&input, &other}, {"売上.out(1)", "賞与.out(1)"}, {"", ""}, infoPath, false));
  form.show();
  // Combo4 is used from index 1 here: grid column c is edited by Combo4[c + 1], which makes three
  // entries for two inputs.
  EXPECT_EQ(form.Combo4.size(), 3u);
  // Column 0 holds the row label and each input takes two columns, the second for the output name:
  // 1 + 2 * 2 = 5. The rows are a heading plus the five columns of the wider input.
  EXPECT_EQ(form.MSFlexGrid2->columnCount(), 5);
  EXPECT_EQ(form.MSFlexGrid2->rowCount(), 6);
  EXPECT_EQ(text(form.MSFlexGrid2, 1, 0), "列名 1");

  form.Combo1->setCurrentText("列");
  form.Combo1_Click();
  EXPECT_TRUE(form.Frame2->isVisible());
  // An incomplete key row blocks page 2.
  form.MSFlexGrid1_Click(0, 0);
  EXPECT_EQ(form.MSFlexGrid1->rowCount(), 2);  // a free row below the clicked last row
  form.Combo4[1]->setCurrentText("id");
  form.MSFlexGrid1_LeaveCell();
  EXPECT_EQ(text(form.MSFlexGrid1, 0, 0), "id");
  form.Command1_Click();
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "キー列の個数、または、属性が一致しません。");
  EXPECT_FALSE(form.onPage2());

  form.MSFlexGrid1_Click(0, 1);
  form.Combo4[2]->setCurrentText("id");
  form.MSFlexGrid1_LeaveCell();
  form.Command1_Click();
  ASSERT_TRUE(form.onPage2());
  EXPECT_EQ(text(form.MSFlexGrid2, 1, 2), "id");
  EXPECT_EQ(text(form.MSFlexGrid2, 1, 4), "");  // the second input's key column
  // An edited name goes back to its default after Cancel and OK.
  form.MSFlexGrid2_Click(2, 2);
  ASSERT_TRUE(form.Combo5->isVisible());
  form.Combo5->setCurrentText("氏名");
  form.MSFlexGrid2_LeaveCell();
  EXPECT_EQ(text(form.MSFlexGrid2, 2, 2), "氏名");
  form.Command2_Click();
  EXPECT_FALSE(form.onPage2());
  EXPECT_TRUE(form.Frame2->isVisible());
  form.Command1_Click();
  EXPECT_EQ(text(form.MSFlexGrid2, 2, 2), "name");
  form.MSFlexGrid2_Click(3, 2);  // sales out of the output
  form.Combo5->setCurrentText("");
  form.MSFlexGrid2_LeaveCell();

  // Has to exist before the click, which starts a run whose modal progress window would otherwise
  // wait for a user.
  extrun::ModalDriver driver;
  form.Command1_Click();
  EXPECT_EQ(server->lastFunName, "dsMerge1");
  EXPECT_EQ(readFile(resultFile()).substr(0, 10), "dsMerge1,0");
  EXPECT_EQ(form.callRecord().lngLen, 5);
  dslib::DataSheet* out = server->sheet(form.callRecord().lngArgs[0]);
  ASSERT_NE(out, nullptr);
  out->reopen();
  // sales is out because its name was blanked, and id comes once because the second input's key
  // has no output name. Row 1 takes bonus 1.5 and row 3 takes 0.5, in id order although the bonus
  // sheet lists 3 first.
  EXPECT_EQ(out->column_names(), (std::vector<std::string>{"id", "name", "region", "score", "bonus"}));
  EXPECT_EQ(plugintest::cells(*out),
            (plugintest::Rows{{"1", "n1", "east", "0.5", "1.5"}, {"3", "n3", "east", "0.5", "0.5"}}));

  // The next load opens on page 2 with the names kept (the run took the
  // input sheets over).
  input.setDataSheetP(addSalesSheet());
  other.setDataSheetP(server->addSheet(plugintest::makeSheet({"id", "bonus"}, {2, 3}, {{"3", "0.5"}})));
  MergeForm again;
  // A new form is used, so the page, the key and the blank name of sales in row 3 have to come
  // from the parameter file at infoPath.
  ASSERT_TRUE(again.loadObject({&input, &other}, {"売上.out(1)", "賞与.out(1)"}, {"", ""}, infoPath, false));
  EXPECT_TRUE(again.onPage2());
  EXPECT_EQ(text(again.MSFlexGrid2, 3, 2), "");
  EXPECT_EQ(text(again.MSFlexGrid1, 0, 1), "id");
}
