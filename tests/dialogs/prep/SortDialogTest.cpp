// The sort dialog: its key rules, checks, parameter file and restores without
// a window, and the dialog offscreen running Pellmond's dsSort1 through a
// node-run server double.
#include <QComboBox>
#include <QTableWidget>

#include "FormFixture.h"
#include "dialogs/prep/SortParams.h"
#include "dialogs/prep/sortForm.h"
#include "model/clsInfoReader.h"
#include "framework/DllCallRecord.h"
#include "tests/framework/ExtRunSupport.h"

using namespace preptest;
using sortdlg::KeyRow;

namespace {

// Adds a reader for grid cells, in which a cell without an item counts as empty.
class SortDialogTest : public FormFixture {
 protected:
  static std::string text(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text().toStdString() : "";
  }
};

}  // namespace

TEST_F(SortDialogTest, KeyRowsChecksAndTheParameterFile) {
  // There are as many key rows as columns, up to 20.
  EXPECT_EQ(sortdlg::emptyRows(25).size(), 20u);
  EXPECT_EQ(sortdlg::emptyRows(3).size(), 3u);

  KeyRow row;
  sortdlg::toggleDirection(row);  // no column: nothing to toggle
  EXPECT_EQ(row.direction, "");
  // A direction exists only together with a column: choosing a column sets 昇順, and clearing the
  // column clears the direction too.
  sortdlg::chooseColumn(row, "a");
  EXPECT_EQ(row.direction, "昇順");
  sortdlg::toggleDirection(row);
  EXPECT_EQ(row.direction, "降順");
  sortdlg::toggleDirection(row);
  EXPECT_EQ(row.direction, "昇順");
  sortdlg::chooseColumn(row, "");
  EXPECT_EQ(row.direction, "");

  // Duplicates go by name alone, so x ascending and x descending still collide. An empty row
  // between two keys is accepted, but at least one row needs a column.
  struct Case {
    std::vector<KeyRow> rows;
    std::string message;
  } cases[] = {
      {{{"x", "昇順"}, {"y", "降順"}, {"x", "降順"}}, "キー列（x)が重複しています。"},
      {{{}, {}, {}}, "キー列を指定して下さい。"},
      {{{"a,b", "昇順"}}, "列名(a,b)にカンマが含まれているため、パラメータに指定できません。"},
      {{{"a", "昇順"}, {}, {"b", "降順"}}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(sortdlg::checkKeys(c.rows), c.message) << c.message;

  // Rows 1 and 3 with row 2 empty are the first and second key.
  sortdlg::writeParameterFile(infoPath, &node, {{"region", "昇順"}, {}, {"sales", "降順"}, {}}, salesTable());
  EXPECT_EQ(readFile(infoPath),
            "## Sort\r\nfunction=サンプリング\r\nkey=3\r\nicon_name=抽出\r\nmemo=月次\r\n"
            "sort_key=region,昇順,sales,降順\r\ninput_qdt_file=/data/in.qdt\r\nmax_memory=512\r\n"
            "input=region,1,sales,3\r\n");
  // A restored two-key file gives 20 key rows whatever the column count.
  std::vector<KeyRow> back = sortdlg::emptyRows(5);
  sortdlg::restoreSaved(back, infoPath, 5);
  ASSERT_EQ(back.size(), 20u);
  EXPECT_EQ(back[0].name, "region");
  // sales was in the third row when saved. The file keeps only the order of the filled rows, so it
  // comes back directly behind region.
  EXPECT_EQ(back[1].name, "sales");
  EXPECT_EQ(back[1].direction, "降順");
  EXPECT_EQ(back[2].name, "");
}

TEST_F(SortDialogTest, OlderLayoutRestoresAndListsItsKeys) {
  const std::string older =
      "5\r\nid,2\r\nname,1\r\nsales,3\r\nregion,1\r\nscore,3\r\n0\r\nDummy\r\n"
      "id,0\r\nname,1\r\nsales,0\r\nregion,1\r\nscore,0\r\n1,0\r\n";
  writeFile(infoPath, older);
  std::vector<KeyRow> rows;
  // rows starts empty and gets its size of five from the column count passed in. The lines
  // "name,1" and "region,1" mark the keys in table order, and the last line "1,0" gives their
  // directions: 1 is 降順 for name, 0 is 昇順 for region.
  sortdlg::restoreSaved(rows, infoPath, 5);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].name, "name");
  EXPECT_EQ(rows[0].direction, "降順");
  EXPECT_EQ(rows[1].name, "region");
  EXPECT_EQ(rows[1].direction, "昇順");
  EXPECT_EQ(rows[2].name, "");

  const std::string list = root + "/list.txt";
  const int16_t fn = clsInfoReader::open_output_info_file(list);
  ASSERT_TRUE(sortdlg::makeScriptOptions(fn, &node, infoPath));
  // Closed before the read, so that the comparison sees the finished text.
  clsInfoReader::close_info_file(fn);
  EXPECT_EQ(readFile(list),
            "---------- KobixStudio Parameter List ----------\r\nfunction=ソート\r\nSeqNo=3\r\nIcon_Name=抽出\r\n"
            "キー列=name,降順,region,昇順\r\n");
}

TEST_F(SortDialogTest, TheGridPicksColumnsAndTogglesDirections) {
  sortForm form;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  form.show();
  QTableWidget* grid = form.MSFlexGrid1;
  ASSERT_EQ(grid->rowCount(), 5);
  // Column 0 holds the key's label, column 1 the chosen column name and column 2 the direction.
  EXPECT_EQ(text(grid, 0, 0), "1番目キー");
  EXPECT_EQ(form.Combo1->count(), 6);  // an empty entry and the five columns
  // A click on a name cell opens the combo box for that row. Combo1_Click then stores into the row
  // clicked last, so the two calls belong together in this order.
  form.MSFlexGrid1_Click(1, 1);
  EXPECT_TRUE(form.Combo1->isVisible());
  form.Combo1_Click("sales");
  EXPECT_EQ(text(grid, 1, 1), "sales");
  EXPECT_EQ(text(grid, 1, 2), "昇順");
  form.MSFlexGrid1_Click(1, 2);
  EXPECT_EQ(text(grid, 1, 2), "降順");
  form.MSFlexGrid1_Click(1, 2);
  EXPECT_EQ(text(grid, 1, 2), "昇順");
  form.MSFlexGrid1_Click(2, 2);  // a row without a column
  EXPECT_EQ(text(grid, 2, 2), "");
  // Choosing the empty entry takes the column away again, and its direction with it. This also
  // leaves the grid without a key, which the refused run below relies on.
  form.MSFlexGrid1_Click(1, 1);
  form.Combo1_Click("");
  EXPECT_EQ(text(grid, 1, 2), "");

  // With no key the run ends at a single message box, before a parameter file is written.
  EXPECT_FALSE(form.run(true));
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "キー列を指定して下さい。");
  EXPECT_FALSE(exists(infoPath));
}

TEST_F(SortDialogTest, ARunSortsTheInputThroughTheLibrary) {
  sortForm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  // The first key is region ascending, the second id, which the last click turns to descending.
  form.MSFlexGrid1_Click(0, 1);
  form.Combo1_Click("region");
  form.MSFlexGrid1_Click(1, 1);
  form.Combo1_Click("id");
  form.MSFlexGrid1_Click(1, 2);  // id descending
  extrun::ModalDriver driver;
  EXPECT_TRUE(form.run(true));
  EXPECT_EQ(server->lastFunName, "dsSort1");
  // Nine characters cover the function name, the comma and the first digit of the result.
  EXPECT_EQ(readFile(resultFile()).substr(0, 9), "dsSort1,0");
  EXPECT_EQ(form.callRecord().lngLen, 3);
  // The first long argument of the call record is the handle of the sorted sheet on the server.
  dslib::DataSheet* out = server->sheet(form.callRecord().lngArgs[0]);
  ASSERT_NE(out, nullptr);
  out->reopen();
  const plugintest::Rows cells = plugintest::cells(*out);
  // Asserted because the checks below index rows up to 50.
  ASSERT_EQ(cells.size(), 100u);
  // The 50 odd ids belong to east and sort first, running from 99 down to 1 in rows 0 to 49. The
  // even ids of west follow, starting with 98 in row 50.
  EXPECT_EQ(cells[0][3], "east");
  EXPECT_EQ(cells[0][0], "99");
  EXPECT_EQ(cells[49][0], "1");
  EXPECT_EQ(cells[50][3], "west");
  EXPECT_EQ(cells[50][0], "98");

  // The next load shows the keys again (the run took the input sheet over).
  input.setDataSheetP(addSalesSheet());
  // A new form has no keys of its own, so those it shows were read from the file the run wrote to
  // infoPath.
  sortForm again;
  ASSERT_TRUE(again.loadObject(&input, "", infoPath, false));
  EXPECT_EQ(again.keyRows()[1].name, "id");
  EXPECT_EQ(again.keyRows()[1].direction, "降順");
}
