// The pivot-table node's entry check, summary script, pivot request and the
// grid's settings, without windows.
#include <gtest/gtest.h>

#include <filesystem>

#include "nodeservers/sheetbridge/PivotEntries.h"
#include "nodeservers/sheetbridge/PivotRun.h"

namespace fs = std::filesystem;
using namespace sheetbridge::pivot;

namespace {

// A grid with the form's headers and `n` item rows; cells given as
// {row, col, text}.
struct Cell {
  // Row 0 is the header line and items start at row 1. Columns 0 to 4 hold the row key, column
  // key, page key, data column and its aggregate.
  int row, col;
  std::string text;
};
// Makes n + 1 rows, the header included. Rows and columns are not range checked, so n must reach
// the highest row used in the cells.
PivotGrid gridOf(int n, const std::vector<Cell>& cells) {
  PivotGrid g;
  g.cells.resize(static_cast<size_t>(n) + 1);
  g.cells[0] = {"   行", "   列", "   Page", "   内容", "   計算"};
  for (const auto& c : cells) g.cells[c.row][c.col] = c.text;
  return g;
}

TEST(PivotEntries, TheCheckNamesTheFirstFaultInTheFormsWords) {
  const std::string folder = fs::current_path().string();
  const std::string book = folder + "/out.xls";
  // The smallest complete entry: one row key, one column key, and one data column with its
  // aggregate. The path cases use it so that only the path is at fault.
  const std::vector<Cell> complete = {{1, 0, "A"}, {1, 1, "B"}, {1, 3, "x"}, {1, 4, "合計"}};
  // Names are compared without outer blanks, so " A " repeats "A". Two keys clash even in
  // different columns of the grid, while a data item clashes only if both column and aggregate
  // repeat, as in x.合計.
  struct Case {
    std::string path;
    std::vector<Cell> cells;
    std::string error;
  } cases[] = {
      {"  ", complete, "Error: Excelファイルを入力して下さい"},
      {folder + "/missing/out.xls", complete, "Error: Excelファイルパスは正しくありません"},
      {folder + "/out.xlsx", complete, "Error: Excelファイルの拡張子を「xls」にして下さい"},
      {folder + "/out", complete, "Error: Excelファイルの拡張子を「xls」にして下さい"},
      {book, {{1, 0, "A"}, {1, 1, "A"}, {1, 3, "x"}}, "Error: 項目（A）が重複しています"},
      {book, {{1, 0, "A"}, {2, 0, " A "}, {1, 1, "B"}, {1, 3, "x"}}, "Error: 項目（A）が重複しています"},
      {book, {{1, 0, "A"}, {1, 1, "B"}, {1, 3, "x"}, {1, 4, "合計"}, {2, 3, "x"}, {2, 4, "合計"}},
       "Error: 項目（x.合計）が重複しています"},
      {book, {{1, 1, "B"}, {1, 3, "x"}}, "Error:「行」に１件も選択されていません"},
      {book, {{1, 0, "A"}, {1, 3, "x"}}, "Error:「列」に１件も選択されていません"},
      {book, {{1, 0, "A"}, {1, 1, "B"}, {1, 4, "合計"}}, "Error:「内容」に１件も選択されていません"},
      // Passing: an empty page column, a key that is also a data item, an
      // extension in capitals, a workbook that does not exist yet.
      {book, {{1, 0, "A"}, {1, 1, "B"}, {1, 3, "A"}, {1, 4, "合計"}}, ""},
      {folder + "/OUT.XLS", complete, ""},
      {" " + book + " ", {{2, 0, "A"}, {1, 1, "B"}, {3, 2, "C"}, {1, 3, "x"}, {1, 4, "平均"}, {2, 3, kCountItem}}, ""},
  };
  for (const auto& c : cases) {
    // New lists for each case, so nothing is carried over from the one before.
    PivotItems items;
    EXPECT_EQ(checkEntries(c.path, gridOf(3, c.cells), items), c.error) << c.path;
  }
  // The item lists of the last case: keys by column, then the data items.
  PivotItems items;
  // Index 12 is the last entry of the table counted from 0; a case added or removed before it
  // shifts this number.
  ASSERT_EQ(checkEntries(book, gridOf(3, cases[12].cells), items), "");
  // Keys come in the order row, column, page, then the data items as "column.aggregate". Empty
  // grid rows are skipped, and the count item, which has no aggregate, ends in a bare dot.
  EXPECT_EQ(items.all, (std::vector<std::string>{"A", "B", "C", "x.平均", std::string(kCountItem) + "."}));
  EXPECT_EQ(items.data, (std::vector<std::string>{"x", kCountItem}));
  // The counts of row keys, column keys, page keys and data items; their sum, 5, is the length of
  // items.all.
  EXPECT_EQ(items.counts, (std::array<int32_t, 4>{1, 1, 1, 2}));
}

// Runs the entry check on cells that must pass and hands on the item lists that the script and the
// request are built from. The folder has to exist, the workbook does not.
PivotItems checked(const std::vector<Cell>& cells) {
  PivotItems items;
  EXPECT_EQ(checkEntries(fs::current_path().string() + "/b.xls", gridOf(4, cells), items), "");
  return items;
}

// The fixed tail of each script, here with a memory value of 300, so it fits only calls that pass
// 300. It starts with "##", which lets other tests cut the commands off before it.
const std::string kParameterBlock =
    "##======== Parameter for Process Icon ========\r\n## Summary\r\nfunction=集計\r\nkey=1\r\nicon_name=集計\r\n"
    "memo=集計\r\n集計方法=サマリ\r\nサマリ項目=合計,平均,最大,最小,積,分散,標準偏差,項目数,中央値,件数\r\n"
    "集計キー列名=AAA\r\n集計対象列名=BBB\r\n結果形式=リスト\r\ninput_qdt_file=\r\nmax_memory=300\r\ninput=\r\n";

TEST(PivotScript, CountOnlyNamesTheFirstKeyAndTakesTheCountColumn) {
  const PivotItems items = checked({{1, 0, "A"}, {1, 1, "B"}, {1, 3, kCountItem}});
  // The fourth argument asks for the line that reads the input file. The count stands right behind
  // the keys: two keys fill columns 1 and 2, so it is column 3. The summary still needs a column
  // to work on, and takes the first key.
  EXPECT_EQ(summaryScript(items, "/w/in.qdt", true, "/t/0A.tmp.csv", 300),
            "a=read_file(\"/w/in.qdt\");\r\n"
            "sys_proc_opt(1,\"集計キー列名\",\"A,B\");\r\n"
            "sys_proc_opt(1,\"集計対象列名\",\"A\");\r\n"
            "sys_proc(1,a,?b); //集計\r\n"
            "keyCol=b({1:2});\r\n"
            "contentCol=b(3);\r\n"
            "b=cbind(keyCol,contentCol);\r\n"
            "dump_to_file(b,\"/t/0A.tmp.csv\");\r\n" +
                kParameterBlock);
  const PivotRequest r = pivotRequest(items);
  EXPECT_EQ(r.sheet, "KobixStudio集計結果");
  // Two keys and one data item make three columns.
  EXPECT_EQ(r.columns, 3);
  // Keys get the ending ".Key", and the field for the data items follows the row keys.
  EXPECT_EQ(r.rowFields, (std::vector<std::string>{"A.Key", "データ"}));
  EXPECT_EQ(r.columnFields, std::vector<std::string>{"B.Key"});
  // With no page key chosen, a placeholder name is passed instead of an empty list.
  EXPECT_EQ(r.pageFields, std::vector<std::string>{"===ThisIsNull==="});
  EXPECT_EQ(r.dataFields, std::vector<std::string>{"キー毎件数"});
}

TEST(PivotScript, AColumnWithTwoAggregatesIsNamedTwiceAndQuotedTwice) {
  const PivotItems items =
      checked({{1, 0, "A"}, {2, 0, "C"}, {1, 1, "B"}, {1, 2, "P"}, {1, 3, "x"}, {1, 4, "合計"}, {2, 3, "x"},
               {2, 4, "平均"}, {3, 3, kCountItem}});
  // Here the read line is left out, since the fourth argument is false; the table "a" is then
  // taken as already present.
  const std::string script = summaryScript(items, "/w/in.qdt", false, "/t/c.csv", 64);
  // Both row keys come before the column and page keys. With four keys the count is column 5,
  // while the aggregates are picked by name, so x is listed twice, once for each of them.
  EXPECT_EQ(script.substr(0, script.find("##")),
            "sys_proc_opt(1,\"集計キー列名\",\"A,C,B,P\");\r\n"
            "sys_proc_opt(1,\"集計対象列名\",\"x,x\");\r\n"
            "sys_proc(1,a,?b); //集計\r\n"
            "keyCol=b({1:4});\r\n"
            "contentCol=b(\"x.合計\",\"x.平均\",5);\r\n"
            "b=cbind(keyCol,contentCol);\r\n"
            "dump_to_file(b,\"/t/c.csv\");\r\n");
  EXPECT_NE(script.find("\r\nmax_memory=64\r\ninput=\r\n"), std::string::npos);
  const PivotRequest r = pivotRequest(items);
  // Four keys, two aggregates of x and the count: 4 + 2 + 1 = 7.
  EXPECT_EQ(r.columns, 7);
  EXPECT_EQ(r.rowFields, (std::vector<std::string>{"A.Key", "C.Key", "データ"}));
  EXPECT_EQ(r.pageFields, std::vector<std::string>{"P.Key"});
  EXPECT_EQ(r.dataFields, (std::vector<std::string>{"x.合計", "x.平均", "キー毎件数"}));
}

TEST(PivotScript, NamesAndPathsStandQuotedAsTheScriptLanguageQuotes) {
  // A quote inside a name or path is doubled, and a backslash is left as it is: k"1; is written
  // k""1; between the outer quotes.
  const PivotItems items = checked({{1, 0, "k\"1;"}, {1, 1, "B"}, {1, 3, "v\\\"値"}, {1, 4, "合計"}});
  const std::string script = summaryScript(items, "/w/a\";b.qdt", true, "/t/\"c.csv", 64);
  EXPECT_EQ(script.substr(0, script.find("##")),
            "a=read_file(\"/w/a\"\";b.qdt\");\r\n"
            "sys_proc_opt(1,\"集計キー列名\",\"k\"\"1;,B\");\r\n"
            "sys_proc_opt(1,\"集計対象列名\",\"v\\\"\"値\");\r\n"
            "sys_proc(1,a,?b); //集計\r\n"
            "keyCol=b({1:2});\r\n"
            "contentCol=b(\"v\\\"\"値.合計\");\r\n"
            "b=cbind(keyCol,contentCol);\r\n"
            "dump_to_file(b,\"/t/\"\"c.csv\");\r\n");
}

TEST(PivotSettings, TheGridKeepsItsItemsInOrderAndRefusesMoreThanItsRows) {
  const PivotGrid g = gridOf(4, {{1, 0, " A "}, {3, 0, "C"}, {2, 1, "B"}, {1, 3, "x"}, {1, 4, "平均"},
                                 {2, 4, "合計"}, {3, 3, kCountItem}});
  // The path is stored just as typed, blank included, while the keys are trimmed and the empty
  // rows between them closed up.
  const PivotSettings s = settingsOf(" /w/b.xls", g, true);
  EXPECT_EQ(s.workbook, " /w/b.xls");
  EXPECT_EQ(s.keys[0], (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(s.keys[1], std::vector<std::string>{"B"});
  EXPECT_TRUE(s.keys[2].empty());
  // Row 2's aggregate without a column is not kept.
  EXPECT_EQ(s.dataPairs, (std::vector<std::string>{"x", "平均", kCountItem, ""}));

  // Two item rows are enough: the longest key list has two names, and four entries of data make
  // two pairs.
  PivotGrid back = gridOf(2, {});
  ASSERT_TRUE(fillGrid(back, s));
  // "C" stood in row 3 and comes back in row 2, because the gaps were not kept.
  EXPECT_EQ(back.cells[1], (std::array<std::string, 5>{"A", "B", "", "x", "平均"}));
  EXPECT_EQ(back.cells[2], (std::array<std::string, 5>{"C", "", "", kCountItem, ""}));

  PivotSettings tooMany = s;
  // Three column keys against two item rows, so the fill must refuse.
  tooMany.keys[1] = {"B", "D", "E"};
  PivotGrid small = gridOf(2, {{1, 0, "old"}});
  EXPECT_FALSE(fillGrid(small, tooMany));
  // A refused fill leaves an empty grid, not a half-filled one: the old entry and the headers are
  // gone too.
  for (const auto& row : small.cells)
    for (const auto& cell : row) EXPECT_EQ(cell, "");
  PivotSettings manyData = s;
  // Five entries need three rows, counting the unfinished pair, and only two exist; the three
  // entries used below need two.
  manyData.dataPairs = {"x", "合計", "y", "合計", "z"};
  small = gridOf(2, {});
  EXPECT_FALSE(fillGrid(small, manyData));
  // An odd hand-made count that fits leaves the last aggregate empty.
  manyData.dataPairs = {"x", "合計", "y"};
  small = gridOf(2, {});
  ASSERT_TRUE(fillGrid(small, manyData));
  EXPECT_EQ(small.cells[2][3], "y");
  EXPECT_EQ(small.cells[2][4], "");
}

}  // namespace
