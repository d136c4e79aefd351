// The files of the data-sheet window and the column-type dialog, and the
// paging through the real command-folder programs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "datasheet/AttributeFile.h"
#include "commonui/sheet/SheetPages.h"
#include "commonui/sheet/SheetText.h"
#include "outside/sheettools/MappedTable.h"
#include "outside/sheettools/SheetTools.h"
#include "platform/FailureLog.h"
#include "platform/CsvText.h"
#include "platform/Encoding.h"
#include "system/ShellHooks.h"
#include "system/SystemPaths.h"
#include "tests/datasheet/TableText.h"
#include "tests/support/ScratchFiles.h"
#include "tests/support/ScratchUserRoot.h"

namespace fs = std::filesystem;
using testsupport::makeTable;
using testsupport::readFile;
using testsupport::writeFile;

namespace {


class PagingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::freshUserRootForTest();
    initGS::systemCmd = std::string(KBX_BUILD_ROOT) + "/Cmd";
  }
  sheetpages::Paging page(const std::string& file, int cols) {
    sheettext::Header h;
    EXPECT_TRUE(sheettext::readHeader(file, h));
    sheetpages::Paging p;
    sheetpages::pageTable(file, h.names, h.hasData, sheettext::rowsPerPage(cols), p);
    return p;
  }
};

}  // namespace

TEST(SheetText, RowsPerPage) {
  const std::pair<int, int> cases[] = {{1, 8999}, {25, 8999}, {26, 8654}, {100, 2250}, {450000, 1}, {500000, 1}};
  for (auto [cols, rows] : cases) EXPECT_EQ(sheettext::rowsPerPage(cols), rows) << cols;
}

TEST(SheetText, HeaderParse) {
  const std::string dir = testsupport::freshFolder("header");
  struct Case {
    const char* text;
    int nCol;
    bool hasData;
    const char* lastName;
  } cases[] = {
      {"", 0, false, ""},            // empty file
      {"\r\n", 0, false, ""},        // an empty first line alone
      {"a,b\r\n", 2, false, "b"},    // header only
      {"a,b\r\n\r\n", 2, false, "b"},
      {"a,b,\r\n1,2,3\r\n", 3, true, ""},  // trailing comma: a last, empty name
      {"x\r\n1", 1, true, "x"},
  };
  for (const auto& c : cases) {
    writeFile(dir + "/t.csv", c.text);
    sheettext::Header h;
    ASSERT_TRUE(sheettext::readHeader(dir + "/t.csv", h));
    EXPECT_EQ(h.nCol, c.nCol) << c.text;
    EXPECT_EQ(h.hasData, c.hasData) << c.text;
    if (c.nCol > 0) {
      EXPECT_EQ(h.names.back(), c.lastName);
    }
  }
}

TEST(SheetText, PageRowsNeverShift) {
  // Missing cells empty, extra cells dropped, a missing line an empty row.
  auto rows = sheettext::pageRows("a,b,c\r\n1\r\n2,2,2,2,2\r\n,x\r\n", 4, 3);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (sheettext::Row{"1", "", ""}));
  EXPECT_EQ(rows[1], (sheettext::Row{"2", "2", "2"}));
  EXPECT_EQ(rows[2], (sheettext::Row{"", "x", ""}));
  EXPECT_EQ(rows[3], (sheettext::Row{"", "", ""}));
  EXPECT_EQ(sheettext::tableText({{"a", ""}, {"", "1"}}), "a,\r\n,1\r\n");
}

TEST(SheetText, NumericCells) {
  for (const char* s : {"1", "-2.5", "Infinity", "1e3"}) EXPECT_TRUE(sheettext::isNumericCell(s)) << s;
  for (const char* s : {"", "abc", "infinity"}) EXPECT_FALSE(sheettext::isNumericCell(s)) << s;
}

TEST(SheetText, LayoutLine) {
  sheettext::Layout l;
  EXPECT_EQ(sheettext::parseLayout("3,340,900,1200,6000,4000", 3, l), 1);
  EXPECT_EQ(l.widths, (std::vector<int32_t>{340, 900, 1200}));
  EXPECT_EQ(l.windowWidth, 6000);
  EXPECT_EQ(l.windowHeight, 4000);
  EXPECT_EQ(sheettext::formatLayout(l), "3,340,900,1200,6000,4000");
  EXPECT_EQ(sheettext::parseLayout("5,1,2,3,4,5,6,7", 6, l), 0);  // written for 5 grid columns
  EXPECT_EQ(sheettext::parseLayout("junk", 6, l), -1);
}

TEST(SheetText, StatisticsFile) {
  const std::string dir = testsupport::freshFolder("sta");
  writeFile(dir + "/d.sta", "2,100\r\nprice,10,2.5,0.5,2\r\ncolour,a,b,c,d,red,3,blue,5\r\n");
  sheettext::Grid g;
  std::string error;
  ASSERT_TRUE(sheettext::readStatistics(dir + "/d.sta", g, error));
  EXPECT_EQ(g.cols, 5);
  EXPECT_EQ(g.rows, 5);
  EXPECT_EQ(g.cells[0][1], "price");
  EXPECT_EQ(g.cells[0][2], "数0");
  EXPECT_EQ(g.cells[0][4], "数1");
  const char* labels[] = {"合計", "平均", "偏差", "中央値"};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(g.cells[k + 1][1], labels[k]);
  EXPECT_EQ(g.cells[2][2], "2.5");
  EXPECT_EQ(g.cells[1][3], "red");
  EXPECT_EQ(g.cells[1][4], "3");
  EXPECT_EQ(g.cells[2][3], "blue");
  EXPECT_EQ(g.cells[2][4], "5");
  EXPECT_FALSE(sheettext::readStatistics(dir + "/missing.sta", g, error));
  EXPECT_EQ(error, sheettext::kStaReadFailed);
}

TEST(SheetText, WebDiagramFile) {
  const std::string dir = testsupport::freshFolder("wdg");
  std::string values;
  for (int k = 0; k < 9; ++k) values += "1,2,3,4" + std::string(k % 2 ? "\r\n" : ",");
  writeFile(dir + "/three.txt", "a,b,c\r\n" + values);
  sheettext::Grid g;
  ASSERT_EQ(sheettext::readWebDiagram(dir + "/three.txt", g), 0);
  EXPECT_EQ(g.rows, 10);
  EXPECT_EQ(g.cells[0][1], "前提");
  for (int r : {1, 5, 9}) EXPECT_EQ(g.cells[r][2], " ") << r;
  EXPECT_EQ(g.cells[2][1], "a");
  EXPECT_EQ(g.cells[2][2], "b");
  EXPECT_EQ(g.cells[9][6], "4");
  writeFile(dir + "/one.txt", "a\r\n1,2,3,4\r\n");
  EXPECT_EQ(sheettext::readWebDiagram(dir + "/one.txt", g), 1);
  writeFile(dir + "/short.txt", "a,b\r\n1,2\r\n");
  EXPECT_EQ(sheettext::readWebDiagram(dir + "/short.txt", g), -1);
}

TEST_F(PagingTest, PageSizesWithTheRealSheetCut) {
  writeFile("t25.csv", makeTable(20000, 25));
  auto p = page("t25.csv", 25);
  EXPECT_EQ(p.rows, (std::vector<int32_t>{8999, 8999, 2002}));
  auto rows3 = sheettext::pageRows(readFile(sheetpages::pageFile(p.base, 3)), 2002, 25);
  EXPECT_EQ(rows3.front().front(), "179991");  // page 3 begins with row 17,999
  EXPECT_EQ(rows3.back().back(), "200025");
  EXPECT_FALSE(fs::exists(p.base));  // the temp name itself is gone
  sheetpages::deletePages(p.base);
  EXPECT_FALSE(fs::exists(sheetpages::pageFile(p.base, 1)));

  const std::pair<int, int> wide[] = {{26, 8654}, {100, 2250}};
  for (auto [cols, perPage] : wide) {
    writeFile("w.csv", makeTable(perPage + 3, cols));
    auto q = page("w.csv", cols);
    EXPECT_EQ(q.rows, (std::vector<int32_t>{perPage, 3})) << cols;
    sheetpages::deletePages(q.base);
  }
  // 500,000 columns: one row a page.
  std::string header, row;
  for (int c = 0; c < 500000; ++c) header += c ? ",h" : "h", row += c ? ",1" : "1";
  writeFile("huge.csv", header + "\r\n" + row + "\r\n" + row + "\r\n");
  auto h = page("huge.csv", 500000);
  EXPECT_EQ(h.rows, (std::vector<int32_t>{1, 1}));
  sheetpages::deletePages(h.base);
}

// A helper program that cannot run leaves the table unpaged and says so.
TEST_F(PagingTest, AFailedHelperProgramIsToldInTheMessageWindow) {
  std::vector<std::string> told;
  auto& hook = shellHooks::hooks().prtMessage;
  const auto previous = hook;
  hook = [&](const std::string& text) { told.push_back(text); };
  initGS::systemCmd = fs::absolute("no command folder").string();
  writeFile("t.csv", makeTable(10, 3));
  EXPECT_TRUE(page("t.csv", 3).rows.empty());
  EXPECT_EQ(told, std::vector<std::string>{"プログラム「sheetCut」を起動できませんでした。"});
  // sheetCut without the cutter it hands a first page to: no answer, and its
  // exit code is told.
  told.clear();
  const std::string lone = testsupport::freshFolder("lone");
  fs::copy_file(std::string(KBX_BUILD_ROOT) + "/Cmd/sheetCut", lone + "/sheetCut");
  initGS::systemCmd = fs::absolute(lone).string();
  EXPECT_TRUE(page("t.csv", 3).rows.empty());
  EXPECT_EQ(told, std::vector<std::string>{"プログラム「sheetCut」がエラーで終了しました（終了コード 127）。"});
  told.clear();
  EXPECT_EQ(sheetpages::runProgram({"/bin/sh", "-c", "exit 3"}), 3);
  EXPECT_EQ(told, std::vector<std::string>{"プログラム「sh」がエラーで終了しました（終了コード 3）。"});
  // A cut that ends well but leaves no answer is told too.
  told.clear();
  sheetpages::programRunner() = [](const std::vector<std::string>&, const platform::process::StartOptions&) {
    return 0;
  };
  EXPECT_TRUE(page("t.csv", 3).rows.empty());
  sheetpages::programRunner() = nullptr;
  hook = previous;
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].starts_with("プログラム「sheetCut」は結果（")) << told[0];
}

TEST_F(PagingTest, HeaderOnlyAndRaggedTables) {
  writeFile("head.csv", "a,b,c\r\n");
  auto p = page("head.csv", 3);
  EXPECT_EQ(p.rows, std::vector<int32_t>{1});
  EXPECT_EQ(readFile(sheetpages::pageFile(p.base, 1)), "a,b,c\r\n,,\r\n");
  // Short and long lines are brought to the header's width (written with the
  // table's line end); an empty line between rows is a row, empty lines at
  // the end are none.
  writeFile("ragged.csv", "a,b,c\n1\n2,2,2,2\n\n3,3,3\n\n\n");
  auto q = page("ragged.csv", 3);
  EXPECT_EQ(q.rows, std::vector<int32_t>{4});
  EXPECT_EQ(readFile(sheetpages::pageFile(q.base, 1)), "a,b,c\n1,,\n2,2,2\n,,\n3,3,3\n");
}

TEST(SheetTools, CutResumesAtTheNextRowsOffset) {
  testsupport::freshFolder("cut");
  writeFile("cut/s.csv", "h\r\n1\r\n2\r\n3\r\n");
  auto a = sheettools::cutPage("cut/s.csv", 2, 0, "cut/p1");
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.lines, 3);
  EXPECT_EQ(a.next, 9);  // "h\r\n1\r\n2\r\n"
  auto b = sheettools::cutPage("cut/s.csv", 2, a.next, "cut/p2");
  EXPECT_EQ(b.next, -1);
  EXPECT_EQ(readFile("cut/p2"), "h\r\n3\r\n");
  EXPECT_EQ(sheettools::cutPage("cut/missing.csv", 2, 0, "cut/p3").status, 1);
  // A page holds at least one row.
  EXPECT_EQ(sheettools::cutPage("cut/s.csv", 0, 0, "cut/p4").lines, 2);
}

namespace {

// What a cut writes, line by line as the page programs define it (tables
// without quotes): the source lines as they stand (line ends included), the
// header first, then the rows from the resume offset; a row of another cell
// count is brought to the header's and written as platform::csvRecordText
// writes it with the header's line end (LF or CR LF); empty lines between rows are empty rows, empty lines at the
// end are none.
sheettools::CutAnswer referenceCut(const std::string& text, int64_t rows, int64_t resume, std::string& page) {
  struct Line {
    size_t start;
    std::string text, raw;
  };
  std::vector<Line> lines;
  for (size_t at = 0; at < text.size();) {
    size_t lf = text.find('\n', at);
    const size_t next = lf == std::string::npos ? text.size() : lf + 1;
    size_t end = lf == std::string::npos ? text.size() : lf;
    if (end > at && text[end - 1] == '\r') --end;
    lines.push_back({at, text.substr(at, end - at), text.substr(at, next - at)});
    at = next;
  }
  const std::string& head = lines[0].raw;
  const bool lf = head.back() == '\n' && (head.size() < 2 || head[head.size() - 2] != '\r');
  const std::string eol = lf ? "\n" : "\r\n";
  sheettools::CutAnswer answer;
  const size_t nCell = sheettools::splitCells(lines[0].text).size();
  page = lines[0].raw;
  size_t i = 1;
  if (resume > 0) {
    i = lines.size();
    for (size_t k = 0; k < lines.size(); ++k)
      if (lines[k].start == static_cast<size_t>(resume)) i = k;
  }
  int64_t written = 0;
  std::vector<size_t> blanks;
  answer.next = -1;
  for (; i < lines.size(); ++i) {
    if (lines[i].text.empty()) {
      blanks.push_back(i);
      continue;
    }
    size_t used = 0;
    for (; used < blanks.size() && written < rows; ++used, ++written)
      page += platform::csvRecordText(std::vector<std::string>(nCell)) + eol;
    if (written == rows) {
      answer.next = static_cast<int64_t>(lines[used < blanks.size() ? blanks[used] : i].start);
      break;
    }
    blanks.clear();
    auto cells = sheettools::splitCells(lines[i].text);
    if (cells.size() == nCell) {
      page += lines[i].raw;
    } else {
      cells.resize(nCell);
      page += platform::csvRecordText(cells) + eol;
    }
    if (++written == rows) {
      answer.next = i + 1 < lines.size() ? static_cast<int64_t>(lines[i + 1].start) : -1;
      break;
    }
  }
  bool more = false;
  if (answer.next >= 0)
    for (const auto& line : lines)
      if (line.start >= static_cast<size_t>(answer.next) && !line.text.empty()) more = true;
  if (!more) answer.next = -1;
  answer.status = 0;
  answer.lines = written + 1;
  return answer;
}

// The header line "h0,h1,..." of n cells with its line end.
std::string headerLine(int n, const char* end) {
  std::string line;
  for (int c = 0; c < n; ++c) line += (c ? "," : "") + std::string("h") + std::to_string(c);
  return line + end;
}

}  // namespace

// Tables of every shape cut page by page give the pages, resume offsets and
// line counts the definition gives: rows copied as they stand and rows made
// anew side by side, lines of any length (long ones with many cells),
// line ends CR LF, LF, CR CR LF or none at the end, UTF-8 text.
TEST(SheetTools, CutPagesMatchTheDefinitionOnTablesOfEveryShape) {
  testsupport::freshFolder("shapes");
  std::mt19937 random(120);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const char* pieces[] = {"7", "42", "abc", "", "東京", "3.5", "x y"};
  const char* ends[] = {"\r\n", "\n", "\r\r\n"};
  for (int table = 0; table < 60; ++table) {
    const int nCell = 1 + below(6);
    std::string text = headerLine(nCell, ends[below(3)]);
    const int nLines = below(40);
    for (int l = 0; l < nLines; ++l) {
      int cells = below(5) == 0 ? below(nCell + 3) : nCell;  // some short, long or empty lines
      if (below(25) == 0) cells = 300 + below(900);        // a line of thousands of bytes
      for (int c = 0; c < cells; ++c) text += (c ? "," : "") + std::string(pieces[below(7)]);
      if (l + 1 < nLines || below(2)) text += ends[below(3)];
    }
    if (below(4) == 0) text += "\r\n\n";
    const std::string source = "shapes/t" + std::to_string(table) + ".csv";
    writeFile(source, text);
    const int64_t rows = 1 + below(7);
    int64_t resume = 0;
    for (int n = 1;; ++n) {
      const std::string pageFile = "shapes/p" + std::to_string(table) + "." + std::to_string(n);
      std::string want;
      const auto expected = referenceCut(text, rows, resume, want);
      const auto got = sheettools::cutPage(source, rows, resume, pageFile);
      ASSERT_EQ(got.status, 0) << source << " page " << n;
      EXPECT_EQ(readFile(pageFile), want) << source << " page " << n;
      EXPECT_EQ(got.lines, expected.lines) << source << " page " << n;
      ASSERT_EQ(got.next, expected.next) << source << " page " << n;
      if (got.next < 0) break;
      resume = got.next;
    }
  }
}

// A row of thousands of empty cells is counted exactly: one a cell longer
// than the header is cut to it, one as wide goes over as it stands.
TEST(SheetTools, WideRowsOfEmptyCellsAreCountedExactly) {
  testsupport::freshFolder("wide");
  std::string header = "h";
  for (int c = 1; c < 5001; ++c) header += ",h";
  const std::string same(5000, ','), longer(5256, ',');
  writeFile("wide/s.csv", header + "\r\n" + longer + "\r\n" + same + "\r\n");
  const auto a = sheettools::cutPage("wide/s.csv", 5, 0, "wide/p1");
  EXPECT_EQ(a.lines, 3);
  EXPECT_EQ(readFile("wide/p1"), header + "\r\n" + same + "\r\n" + same + "\r\n");
}

TEST(SheetTools, ACp932PageIsWrittenInUtf8) {
  testsupport::freshFolder("sjis");
  writeFile("sjis/s.csv", platform::utf8ToCp932("名前,値\r\n東京,1\r\n大阪,2\r\n"));
  const auto a = sheettools::cutPage("sjis/s.csv", 5, 0, "sjis/p1");
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.lines, 3);
  EXPECT_EQ(readFile("sjis/p1"), "名前,値\r\n東京,1\r\n大阪,2\r\n");
}

namespace {

// Runs the page program's form for page n of base and gives its answer line.
std::string runCut(const std::string& source, int64_t rows, int64_t resume, const std::string& base, int n) {
  const std::string par = base + "-par.txt", ans = base + "-ans.txt";
  writeFile(par, source + "\r\n" + std::to_string(rows) + "\r\n" + std::to_string(resume) + "\r\n" + base + "." +
                     std::to_string(n) + "\r\n");
  fs::remove(ans);
  sheettools::runSheetCut(par, ans);
  return readFile(ans);
}

std::string answerLine(const sheettools::CutAnswer& a) {
  return "sheetCut," + std::to_string(a.status) + "," + std::to_string(a.next) + "," + std::to_string(a.lines) + "\r\n";
}

std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Page 1's run of the program over the table against the page-by-page
// cut: every page file, answer and resume offset the same, no page more;
// then the later runs answer as their cut would.
void expectWholeCutGivesPageByPageCut(const std::string& source, int64_t pageRows, const std::string& base,
                                      const std::string& ref) {
  std::vector<std::string> answers;
  for (int64_t resume = 0; resume >= 0;) {
    const auto want = sheettools::cutPage(source, pageRows, resume, ref + "." + std::to_string(answers.size() + 1));
    answers.push_back(answerLine(want));
    resume = want.next;
  }
  ASSERT_EQ(runCut(source, pageRows, 0, base, 1), answers[0]) << source;
  for (size_t n = 1; n <= answers.size(); ++n)
    EXPECT_EQ(readFile(base + "." + std::to_string(n)), readFile(ref + "." + std::to_string(n)))
        << source << " page " << n << " of " << pageRows << " rows";
  EXPECT_FALSE(fs::exists(base + "." + std::to_string(answers.size() + 1))) << source;
  for (size_t n = 2; n <= answers.size(); ++n) {
    const size_t comma = answers[n - 2].find(',', 9);
    const int64_t resume = std::stoll(answers[n - 2].substr(comma + 1));
    EXPECT_EQ(runCut(source, pageRows, resume, base, static_cast<int>(n)), answers[n - 1]) << source << " page " << n;
  }
}

}  // namespace

// The program's run of page 1 finds where every page begins in one pass and
// writes the pages on several threads: each page, answer and resume offset
// is the one the page-by-page cut gives, on tables of many pages with empty
// lines (among them runs that straddle a page's end, and at the table's
// end), quoted records over several lines, broken quoting and rows of
// other cell counts.
TEST(SheetTools, TheWholeTableCutGivesThePageByPageCut) {
  testsupport::freshFolder("many");
  std::mt19937 random(153);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const char* rows[] = {"1,2,3", "a,b", "x,\"in\r\nside\",z", "\"q,\"\"r\",s,t", "", "", "7,8,9,10", "\"open,1,2",
                        "東京,大阪,3"};
  for (int table = 0; table < 40; ++table) {
    std::string text = "h1,h2,h3\r\n";
    const int lines = below(300);
    for (int l = 0; l < lines; ++l) text += std::string(rows[below(9)]) + (below(5) == 0 ? "\n" : "\r\n");
    if (below(3) == 0) text += "\r\n\r\n";
    const std::string source = "many/t" + std::to_string(table) + ".csv";
    writeFile(source, text);
    expectWholeCutGivesPageByPageCut(source, 1 + below(9), "many/p" + std::to_string(table),
                                     "many/r" + std::to_string(table));
  }
}

// Tables of plain lines (no quote, no empty line) are counted in blocks of
// 64 KiB on several threads and their pages copied from the table where
// every row goes over as it stands; anything else is cut line by line.
// Either way the pages are the page-by-page cut's: tables over several
// blocks with lines across their bounds, rows of other cell counts, text
// that is not ASCII (in a row or the header; UTF-8 or CP932), line ends LF, CR LF and
// CR CR LF, none at the end, and the cases that are not plain lines: an
// empty line (LF LF, or LF CR LF, across a block's bound too), a last line
// of one CR, a quote in a row (amid a block or at its end) or in the header.
TEST(SheetTools, TheWholeCutOfPlainLinesGivesThePageByPageCut) {
  testsupport::freshFolder("plain");
  std::mt19937 random(1153);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::string filler = repeated("x,y\n", 16383);  // 65,532 bytes: a block but four
  struct Case {
    const char* name;
    std::string header, body;
  };
  std::vector<Case> cases = {
      {"empty line across a bound", "a,b\r\n", repeated("x,y\n", 16384) + "\n" + repeated("x,y\n", 10)},
      {"CR LF line across a bound", "a,b\r\n", filler + "a,\n\r\n" + repeated("x,y\n", 10)},
      {"row across a bound", "a,b\r\n", filler + "a,bc,d\r\n" + repeated("x,y\n", 10)},
      {"last line one CR", "a,b\n", repeated("1,2\n", 20) + "\r"},
      {"no line end at the end", "a,b\n", repeated("1,2\n", 20) + "3,4"},
      {"header quoted", "\"a\",b\n", repeated("1,2\n", 20)},
      {"header not ASCII", "名前,値\r\n", repeated("1,2\r\n", 20)},
      {"rows in CP932", "a,b\r\n", platform::utf8ToCp932(repeated("東京,1\r\n", 30) + "大阪,2\r\n")},
      {"a row in CP932 amid a block", "a,b\r\n", platform::utf8ToCp932("東京,1\r\n" + repeated("1,2\r\n", 100))},
      {"quote in the last block", "a,b\n", repeated("1,2\n", 20000) + "\"3\",4\n"},
      {"quote amid a block", "a,b\n", repeated("1,2\n", 300) + "\"3\nx\",4\n" + repeated("1,2\n", 300)},
      {"header only", "a,b\r\n", ""},
  };
  const char* cells[] = {"7", "42", "abc", "", "東京", "3.5"};
  const char* ends[] = {"\r\n", "\n", "\r\r\n"};
  for (int table = 0; table < 24; ++table) {
    const int nCell = 1 + below(4);
    const std::string header = headerLine(nCell, ends[below(3)]);
    std::string body;
    const int lines = table < 8 ? below(40) : 2000 + below(6000);
    const bool ascii = table % 2 == 0, counts = table / 2 % 2 == 0;  // every row as it stands, or not
    const char* end = ends[below(3)];
    for (int l = 0; l < lines; ++l) {
      const int n = counts || below(50) ? nCell : 1 + below(nCell + 2);
      std::string line;
      for (int c = 0; c < n; ++c) line += (c ? "," : "") + std::string(cells[below(ascii ? 4 : 6)]);
      body += line.empty() ? "0" : line;  // no empty line
      if (l + 1 < lines || below(2)) body += below(10) ? end : ends[below(3)];
    }
    cases.push_back({"random", header, body});
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::string source = "plain/t" + std::to_string(i) + ".csv";
    writeFile(source, cases[i].header + cases[i].body);
    // Pages of a few rows on small tables, of 113 on large ones: the empty
    // lines across a bound are row 16,385, the last of a page of 113.
    const int64_t few = cases[i].body.size() < 4096 ? 1 + below(9) : 113;
    for (const int64_t pageRows : {few, int64_t{997}})
      expectWholeCutGivesPageByPageCut(source, pageRows, "plain/p" + std::to_string(i) + "-" + std::to_string(pageRows),
                                       "plain/r" + std::to_string(i) + "-" + std::to_string(pageRows));
  }
}

// The program's run of page 1 cuts the whole table; the runs of the later
// pages answer as a cut of their page would, from the table as it is then:
// a table changed or a page file gone since is cut anew.
TEST(SheetTools, LaterPagesOfTheProgramAnswerAsTheirCutWould) {
  testsupport::freshFolder("whole");
  const std::string table = "h,i\r\n1,2\r\n3\r\n\r\n5,6\n7,8,9\r\n11,12\r\n";
  writeFile("whole/t.csv", table);
  writeFile("whole/ref.csv", table);
  std::vector<std::string> answers;
  int64_t resume = 0;
  for (int n = 1;; ++n) {
    const auto want = sheettools::cutPage("whole/ref.csv", 2, resume, "whole/ref." + std::to_string(n));
    EXPECT_EQ(runCut("whole/t.csv", 2, resume, "whole/p", n), answerLine(want)) << n;
    EXPECT_EQ(readFile("whole/p." + std::to_string(n)), readFile("whole/ref." + std::to_string(n))) << n;
    if (want.next < 0) break;
    resume = want.next;
  }
  EXPECT_FALSE(fs::exists("whole/p.4"));

  // Page 1 again, then the table changes before page 2 is asked for.
  EXPECT_EQ(runCut("whole/t.csv", 2, 0, "whole/q", 1), "sheetCut,0,13,3\r\n");
  writeFile("whole/t.csv", "h,i\r\n1,2\r\n3\r\nchanged,x\r\n");
  EXPECT_EQ(runCut("whole/t.csv", 2, 13, "whole/q", 2), "sheetCut,0,-1,2\r\n");
  EXPECT_EQ(readFile("whole/q.2"), "h,i\r\nchanged,x\r\n");
  // A page file gone is written again.
  EXPECT_EQ(runCut("whole/t.csv", 2, 0, "whole/r", 1), "sheetCut,0,13,3\r\n");
  fs::remove("whole/r.2");
  EXPECT_EQ(runCut("whole/t.csv", 2, 13, "whole/r", 2), "sheetCut,0,-1,2\r\n");
  EXPECT_EQ(readFile("whole/r.2"), "h,i\r\nchanged,x\r\n");
}

// A table cut short under its mapping (another program truncating it while
// a cut reads it) is refused and told by its name, never a SIGBUS: cut to
// nothing, past its first pages, within its last page; the table as mapped
// is cut.
TEST(SheetTools, ATableCutShortUnderItsMappingIsRefusedByName) {
  testsupport::freshFolder("short");
  std::string table = "a,b\r\n";
  for (int r = 0; table.size() < 20000; ++r) table += std::to_string(r) + ",x\r\n";
  struct Case {
    const char* name;
    size_t size;  // the file's size once the mapping is made
    bool refused;
  };
  const Case cases[] = {
      {"as mapped", table.size(), false},
      {"cut to nothing", 0, true},
      {"cut past its first pages", 5000, true},
      {"cut within its last page", table.size() - 3, true},
  };
  std::vector<std::string> told;
  platform::setFailureSink([&](const std::string& line) { told.push_back(line); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    told.clear();
    writeFile("short/t.csv", table);
    const sheettools::MappedTable mapped("short/t.csv");
    ASSERT_EQ(mapped.text().size(), table.size());
    ASSERT_EQ(::truncate("short/t.csv", static_cast<off_t>(c.size)), 0);
    const auto answer = sheettools::cutPage(mapped, 1000000, 0, "short/p");
    EXPECT_EQ(answer.status, c.refused ? 1 : 0);
    EXPECT_EQ(mapped.cutShort(), c.refused);
    ASSERT_EQ(told.size(), c.refused ? 1u : 0u);
    if (c.refused) EXPECT_NE(told[0].find("short/t.csv was cut short while it was read"), std::string::npos) << told[0];
    if (!c.refused) EXPECT_EQ(readFile("short/p"), table);
  }
  platform::setFailureSink({});
}

#if defined(KBX_SHEETCUT_PORTABLE_DIR)
// sheetCut with its own start and the portable program, run alike, answer
// alike: page 1 handed to sheetCutWhole, the later pages answered from its
// note, a page of a table changed since cut anew, a parameter file missing.
TEST(SheetTools, ThePortableSheetCutAnswersAsTheOneWithItsOwnStart) {
  const auto runs = [](const std::string& program, const std::string& folder) {
    testsupport::freshFolder(folder);
    const std::string source = folder + "/t.csv", base = folder + "/p";
    writeFile(source, "h,i\r\n1,2\r\n3\r\n\r\n5,6\n7,8,9\r\n11,12\r\n\"q,r\",13\r\n");
    std::vector<std::string> seen;
    auto run = [&](int64_t resume, int n, const std::string& par) {
      const std::string ans = base + "-ans.txt";
      fs::remove(ans);
      const int code = sheetpages::runProgram({program, par, "dumy", "dumy", ans});
      const std::string answer = fs::exists(ans) ? readFile(ans) : "(none)";
      const std::string page = base + "." + std::to_string(n);
      seen.push_back(std::to_string(resume) + " " + std::to_string(code) + " " + answer + " " +
                     (fs::exists(page) ? readFile(page) : "(no page)"));
      return answer;
    };
    auto pageRun = [&](int64_t resume, int n) {
      const std::string par = base + "-par.txt";
      writeFile(par, source + "\r\n2\r\n" + std::to_string(resume) + "\r\n" + base + "." + std::to_string(n) + "\r\n");
      return run(resume, n, par);
    };
    std::vector<int64_t> resumes{0};
    for (int n = 1; resumes.back() >= 0 && n < 10; ++n) {
      const std::string answer = pageRun(resumes.back(), n);
      const auto cells = sheettools::splitCells(answer.substr(0, answer.find('\r')));
      resumes.push_back(cells.size() == 4 && cells[1] == "0" ? std::stoll(cells[2]) : -1);
    }
    writeFile(source, "h,i\r\n1,2\r\n3\r\nchanged,x\r\n");
    pageRun(resumes[1], 2);
    run(0, 1, folder + "/no-such-par.txt");
    return seen;
  };
  const auto fast = runs(std::string(KBX_BUILD_ROOT) + "/Cmd/sheetCut", "fast");
  const auto portable = runs(std::string(KBX_SHEETCUT_PORTABLE_DIR) + "/sheetCut", "portable");
  EXPECT_GE(fast.size(), 5u);
  EXPECT_EQ(portable, fast);
}
#endif

// An answer file a run finds (left by a run the window did not clear away)
// is replaced whole, on page 1's road that cuts and on the note's.
TEST(SheetTools, AnAnswerLeftByAnEarlierRunIsReplacedWhole) {
  testsupport::freshFolder("left");
  writeFile("left/t.csv", "h,i\r\n1,2\r\n3,4\r\n5,6\r\n");
  const std::string par = "left/p-par.txt", ans = "left/p-ans.txt";
  int64_t resume = 0;
  for (int n = 1; resume >= 0; ++n) {
    const std::string fresh = runCut("left/t.csv", 1, resume, "left/p", n);
    ASSERT_EQ(fresh.rfind("sheetCut,0,", 0), 0u) << n << ": " << fresh;
    writeFile(ans, "sheetCut,0," + std::string(40, '9') + ",1\r\nleft over\r\n");
    sheettools::runSheetCut(par, ans);
    EXPECT_EQ(readFile(ans), fresh) << n;
    resume = std::stoll(fresh.substr(11, fresh.find(',', 11) - 11));
  }
}

TEST(SheetTools, ColumnProgramsAndJoin) {
  testsupport::freshFolder("cols");
  writeFile("cols/1", "a,b,c\r\n1,2,3\r\n");
  writeFile("cols/2", "a,b,c\r\n4,5,6\r\n");
  const std::vector<std::string> pages = {"cols/1", "cols/2"};
  ASSERT_TRUE(sheettools::spliceColumn("n", 1, "cols/tmp", pages));
  EXPECT_EQ(readFile("cols/2"), "a,n,b,c\r\n4,,5,6\r\n");
  ASSERT_TRUE(sheettools::spliceColumn("z", -1, "cols/tmp", pages));
  EXPECT_EQ(readFile("cols/1"), "a,n,b,c,z\r\n1,,2,3,\r\n");
  ASSERT_TRUE(sheettools::dropColumns(1, 3, "cols/tmp", pages));
  EXPECT_EQ(readFile("cols/1"), "a,c,z\r\n1,3,\r\n");
  ASSERT_TRUE(sheettools::dropColumns(1, -1, "cols/tmp", pages));
  EXPECT_EQ(readFile("cols/2"), "a\r\n4\r\n");
  ASSERT_TRUE(sheettools::joinPages("cols/all.csv", pages));
  EXPECT_EQ(readFile("cols/all.csv"), "a\r\n1\r\n4\r\n");
  EXPECT_TRUE(sheettools::sameAsJoined("cols/all.csv", pages));
  writeFile("cols/all.csv", "a\r\n1\r\n5\r\n");
  EXPECT_FALSE(sheettools::sameAsJoined("cols/all.csv", pages));
  // A join that cannot write leaves no file behind and says so.
  EXPECT_FALSE(sheettools::joinPages("cols/no/such/folder.csv", pages));
  EXPECT_FALSE(sheettools::joinPages("cols/x.csv", {"cols/1", "cols/missing"}));
  EXPECT_FALSE(fs::exists("cols/x.csv"));
}

TEST(SheetTools, PageListFilesAndCp932Joins) {
  testsupport::freshFolder("list");
  writeFile("list/pages.txt", "list/2\nlist/3\n\n");
  std::vector<std::string> pages;
  ASSERT_TRUE(sheettools::pageArguments({"list/1", "@list/pages.txt", "list/4"}, pages));
  EXPECT_EQ(pages, (std::vector<std::string>{"list/1", "list/2", "list/3", "list/4"}));
  EXPECT_FALSE(sheettools::pageArguments({"@list/missing.txt"}, pages));

  writeFile("list/1", "名前,値\r\n東京,1\r\n");
  writeFile("list/2", "名前,値\r\n大阪,2\r\n");
  ASSERT_TRUE(sheettools::joinPages("list/sjis.csv", {"list/1", "list/2"}, true));
  EXPECT_EQ(readFile("list/sjis.csv"), platform::utf8ToCp932("名前,値\r\n東京,1\r\n大阪,2\r\n"));
  // A character CP932 lacks fails the join and leaves the file as it was.
  writeFile("list/2", "名前,値\r\n𠮷,2\r\n");
  std::string unwritable;
  EXPECT_FALSE(sheettools::joinPages("list/sjis.csv", {"list/1", "list/2"}, true, &unwritable));
  EXPECT_EQ(unwritable, "𠮷");
  EXPECT_EQ(readFile("list/sjis.csv"), platform::utf8ToCp932("名前,値\r\n東京,1\r\n大阪,2\r\n"));
  EXPECT_FALSE(fs::exists("list/sjis.csv.joining"));
}

TEST(AttributeFile, GuessReadCheckWrite) {
  const std::string dir = testsupport::freshFolder("atr");
  writeFile(dir + "/sales.csv", "id,amount,name\r\n1,,\"a,b\"\r\n2,2.5,x\r\n");
  std::vector<attributefile::Column> cols;
  ASSERT_TRUE(attributefile::guessColumns(dir + "/sales.csv", cols));
  ASSERT_EQ(cols.size(), 3u);
  EXPECT_EQ(cols[0].type, "Numeric");
  EXPECT_EQ(cols[1].type, "Numeric");  // "", "2.5"
  EXPECT_EQ(cols[2].type, "Character");
  EXPECT_EQ(attributefile::attributePath(dir + "/sales.csv"), dir + "/sales.atr");

  writeFile(dir + "/sales.atr", "3\r\n2,1\r\nid,Category,なし,a,b\r\namount,Numeric,id\r\nname,Character,なし\r\n");
  ASSERT_TRUE(attributefile::readAttributes(dir + "/sales.atr", cols));
  EXPECT_EQ(cols[0].key, "2");
  EXPECT_EQ(cols[1].key, "1");
  EXPECT_EQ(cols[0].ranges, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(attributefile::keyLine(cols), "2,1");
  EXPECT_TRUE(attributefile::checkParents(cols));  // amount -> id -> なし

  writeFile(dir + "/sales.sta", "x");
  ASSERT_TRUE(attributefile::writeAttributes(dir + "/sales.csv", cols));
  EXPECT_FALSE(fs::exists(dir + "/sales.sta"));
  EXPECT_EQ(readFile(dir + "/sales.atr"),
            "3\r\n2,1\r\nid,Category,なし,a,b\r\namount,Numeric,id\r\nname,Character,なし\r\n");

  // A column count the file has no lines for adds only the columns it has.
  writeFile(dir + "/huge.atr", "2000000000\r\n0\r\nid,Category\r\n");
  std::vector<attributefile::Column> few;
  ASSERT_TRUE(attributefile::readAttributes(dir + "/huge.atr", few));
  ASSERT_EQ(few.size(), 1u);
  EXPECT_EQ(few[0].type, "Category");

  auto bad = cols;
  bad[2].parent = "name";  // itself
  EXPECT_FALSE(attributefile::checkParents(bad));
  bad[2].parent = "nowhere";  // names no column: the chain ends
  EXPECT_TRUE(attributefile::checkParents(bad));
  bad[0].parent = "amount";  // id -> amount -> id
  EXPECT_FALSE(attributefile::checkParents(bad));
  bad = cols;
  bad[2].key = " 1 ";
  EXPECT_FALSE(attributefile::checkDoubleKey(bad));
}
