// The data-sheet window on quoted comma-separated files: quoted commas,
// quotes and line breaks show as one cell, an unchanged table is saved back
// byte for byte (one page or many, LF or CR LF, UTF-8 or CP932, with a
// byte-order mark or without), and an
// edited value with a quote, a comma or a line break is written quoted so
// that the table reads back whole.
#include <QApplication>
#include <QInputDialog>
#include <QPointer>

#include <gtest/gtest.h>

#include "commonui/sheet/DataSheet.h"
#include "commonui/sheet/SheetPages.h"
#include "platform/CsvText.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Modal.h"
#include "system/SystemPaths.h"
#include "tests/support/AppWindow.h"
#include "tests/support/ScratchFiles.h"
#include "tests/support/ScratchUserRoot.h"

using testsupport::readFile;
using testsupport::writeFile;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The records of a table text, a byte-order mark passed over.
Rows recordsOf(const std::string& text) {
  const platform::CsvText csv = platform::readCsvText(text.substr(platform::utf8ByteOrderMark(text).size()));
  EXPECT_TRUE(csv.ok()) << csv.error;
  Rows rows;
  for (const auto& r : csv.records) rows.push_back(r.fields);
  return rows;
}

// 20,000 rows over three pages; every 97th row holds a quoted line break,
// every 89th a quoted comma and doubled quotes.
std::string longQuotedTable() {
  std::string t = "id,\"名前\",note\r\n";
  for (int r = 1; r <= 20000; ++r) {
    t += std::to_string(r) + ",";
    if (r % 97 == 0) t += "\"上\r\n下" + std::to_string(r) + "\"";
    else if (r % 89 == 0) t += "\"a,b \"\"" + std::to_string(r) + "\"\"\"";
    else t += "v" + std::to_string(r);
    t += "," + std::to_string(r) + ".5\r\n";
  }
  return t;
}

class DataSheetCsvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ensureAppWithMainWindow();
    testsupport::freshUserRootForTest();
    initGS::systemCmd = std::string(KBX_BUILD_ROOT) + "/Cmd";
  }
  void TearDown() override {
    platform::setModalResponder(nullptr);
    if (window) delete window.data();
  }
  DataSheet* openForEdit(const std::string& file) {
    if (window) delete window.data();
    window = new DataSheet;
    window->loadObjectForDataNodeEdit(1, {file}, {"sheet"}, {true}, nullptr);
    return window;
  }
  platform::FlexGrid& grid() { return *window->grid(); }

  QPointer<DataSheet> window;
  platform::ScriptedMsgBox boxes;
};

}  // namespace

TEST_F(DataSheetCsvTest, AnUnchangedTableIsSavedBackByteForByte) {
  struct Case {
    const char* name;
    std::string bytes;
    int pages;
    std::string cell12;  // the cell at row 1, column 2 as shown
  };
  const Case cases[] = {
      {"crlf", "id,\"名前\",note\r\n1,\"a,b\",1.5\r\n2,\"say \"\"hi\"\"\",x\r\n3,\"二\r\n行\",y\r\n", 1, "a,b"},
      {"lf-no-end", "\"客室\",\"性別\"\n\"三等\",\"男\"\n\"一等\",\"女\"", 1, "男"},
      {"one-column", "v\n\"\"\nx\n", 1, ""},
      {"cp932", platform::utf8ToCp932("番号,\"氏名\",備考\r\n1,\"山田,太郎\",\"改\r\n行\"\r\n"), 1, "山田,太郎"},
      {"long", longQuotedTable(), 3, "v1"},
      // A UTF-8 byte-order mark stays where it was read.
      {"bom", "\xEF\xBB\xBF" "a,b\r\n1,2\r\n3,4\r\n", 1, "2"},
      {"bom-quoted", "\xEF\xBB\xBF\"名前\",\"値\"\n\"x,y\",\"1\"\n", 1, "1"},
      {"bom-long", "\xEF\xBB\xBF" + longQuotedTable(), 3, "v1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string(c.name) + ".csv";
    writeFile(file, c.bytes);
    openForEdit(file);
    ASSERT_EQ(window->pageCount(), c.pages);
    EXPECT_EQ(grid().text(1, c.name == std::string("one-column") ? 1 : 2), c.cell12);
    if (c.pages > 1) {
      EXPECT_EQ(window->pageRows(1) + window->pageRows(2) + window->pageRows(3), 20000);
      // A line break inside quotes keeps its record whole on its page.
      window->selectPage(2);
      const int32_t first = window->pageRows(1) + 1;
      const int32_t row = (first + 96) / 97 * 97;  // the first row of page 2 with a line break
      EXPECT_EQ(grid().text(row - first + 1, 2), "上\n下" + std::to_string(row));
      EXPECT_EQ(grid().text(row - first + 1, 3), std::to_string(row) + ".5");
      window->selectPage(3);
    }
    window->mnuSaveUwagaki_Click();
    EXPECT_EQ(readFile(file), c.bytes);
  }
  EXPECT_TRUE(boxes.texts().empty()) << ::testing::PrintToString(boxes.texts());
}

TEST_F(DataSheetCsvTest, EditedValuesAreWrittenQuotedAndTheTableReadsBackWhole) {
  const std::string table = longQuotedTable();
  writeFile("t.csv", table);
  openForEdit("t.csv");
  ASSERT_EQ(window->pageCount(), 3);
  grid().setText(1, 2, "x \"y\", z");
  window->selectPage(2);
  grid().setText(1, 3, "二\n行");
  window->mnuSaveUwagaki_Click();

  const std::string saved = readFile("t.csv");
  const int32_t first = window->pageRows(1) + 1;  // the first row of page 2
  Rows want = recordsOf(table);
  want[1][1] = "x \"y\", z";
  want[first][2] = "二\n行";
  EXPECT_EQ(recordsOf(saved), want);
  // Only the edited records are written anew.
  std::string bytes = table;
  const std::string row1 = "\r\n1,v1,1.5\r\n";
  bytes.replace(bytes.find(row1), row1.size(), "\r\n1,\"x \"\"y\"\", z\",1.5\r\n");
  const std::string id = std::to_string(first);
  const std::string rowFirst = "\r\n" + id + ",v" + id + "," + id + ".5\r\n";
  ASSERT_NE(bytes.find(rowFirst), std::string::npos);
  bytes.replace(bytes.find(rowFirst), rowFirst.size(), "\r\n" + id + ",v" + id + ",\"二\n行\"\r\n");
  EXPECT_EQ(saved, bytes);
}

// A table with a byte-order mark keeps it when a value is edited, on the
// first page or a later one, and when the header is renamed.
TEST_F(DataSheetCsvTest, AnEditedTableKeepsItsByteOrderMark) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    std::string bytes;
    int page;      // the page edited
    int row, col;  // the cell edited (row 0: the header)
  };
  const Case cases[] = {
      {"a value", bom + "a,b\r\n1,2\r\n", 1, 1, 2},
      {"the header", bom + "a,b\r\n1,2\r\n", 1, 0, 1},
      {"a later page", bom + longQuotedTable(), 2, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("t.csv", c.bytes);
    openForEdit("t.csv");
    if (c.page > 1) window->selectPage(c.page);
    grid().setText(c.row, c.col, "新");
    window->mnuSaveUwagaki_Click();
    const std::string saved = readFile("t.csv");
    EXPECT_EQ(saved.substr(0, 3), bom);
    Rows want = recordsOf(c.bytes);
    want[(c.page > 1 && c.row > 0 ? window->pageRows(1) : 0) + c.row][c.col - 1] = "新";
    EXPECT_EQ(recordsOf(saved), want);
  }
}

// A column put in or taken out on every page keeps the quoted values of the
// others whole.
TEST_F(DataSheetCsvTest, ColumnChangesKeepQuotedValuesWhole) {
  const std::string table = longQuotedTable();
  writeFile("t.csv", table);
  openForEdit("t.csv");
  platform::setModalResponder([](QDialog& d) {
    if (auto* box = qobject_cast<QInputDialog*>(&d)) box->setTextValue("新,列");
    return static_cast<int>(QDialog::Accepted);
  });
  window->mnuIC_Click();  // after the last column
  window->mnuSaveUwagaki_Click();
  Rows want = recordsOf(table);
  want[0].push_back("新,列");
  for (size_t r = 1; r < want.size(); ++r) want[r].push_back("");
  EXPECT_EQ(recordsOf(readFile("t.csv")), want);
}
