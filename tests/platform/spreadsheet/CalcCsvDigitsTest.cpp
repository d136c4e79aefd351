// Comma-separated files through the spreadsheet application's open and
// save: every double comes back bit for bit both ways, texts stay texts, and
// a number no cell holds is refused with its cell named.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/RealText.h"
#include "platform/spreadsheet/CalcBook.h"
#include "tests/support/CalcTestEnvironment.h"
#include "tests/support/ScratchFiles.h"
#include "tests/support/SpreadsheetReals.h"

namespace {

namespace fs = std::filesystem;
using automation::Variant;
using automation::VarType;
using spreadsheet::CalcBook;

const auto* const env = ::testing::AddGlobalTestEnvironment(new calctest::CalcEnvironment);

using testsupport::readFile;
using testsupport::writeFile;

std::vector<double> allValues() { return testsupport::spreadsheetReals(); }

std::string csvOf(const std::vector<double>& values, int cols) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    platform::appendRealText(text, values[i]);
    text += (i + 1) % cols == 0 || i + 1 == values.size() ? "\r\n" : ",";
  }
  return text;
}

// The doubles of the sheet's cells from A1, `cols` to a row; a cell that
// holds no number fails the test.
std::vector<double> numbersOf(const spreadsheet::CalcSheet& sheet, size_t count, int cols) {
  const int rows = static_cast<int>((count + cols - 1) / cols);
  const std::vector<Variant> cells = sheet.values(1, 1, rows, cols);
  std::vector<double> out;
  for (size_t i = 0; i < count; ++i) {
    EXPECT_EQ(cells[i].type(), VarType::Double) << "cell " << i << ": " << cells[i].toString();
    out.push_back(cells[i].type() == VarType::Double ? cells[i].toDouble() : NAN);
  }
  return out;
}

// The values of a CSV file's fields, read as the workbench reads numbers.
std::vector<double> numbersOfCsv(const std::string& text) {
  std::vector<double> out;
  std::string field;
  auto take = [&] {
    double v = NAN;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), v);
    if (ec != std::errc() || end != field.data() + field.size()) ADD_FAILURE() << "no number: \"" << field << "\"";
    out.push_back(v);
    field.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ',') take();
    else if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') take(), ++i;
    else field += text[i];
  }
  return out;
}

std::string differences(const std::vector<double>& want, const std::vector<double>& got, const std::string& where) {
  std::string out;
  if (want.size() != got.size()) return where + ": " + std::to_string(got.size()) + " values, not " + std::to_string(want.size());
  size_t shown = 0;
  for (size_t i = 0; i < want.size(); ++i)
    if (!testsupport::sameBits(want[i], got[i]) && shown++ < 10)
      out += where + " value " + std::to_string(i) + ": " + testsupport::describeDouble(want[i]) + " became " +
             testsupport::describeDouble(got[i]) + "\n";
  return out;
}

TEST(CalcCsvDigits, EveryDoubleComesThroughOpenAndSaveToTheBit) {
  const std::vector<double> values = allValues();
  constexpr int kCols = 8;
  const std::string in = testsupport::scratchPath("reals.csv");
  writeFile(in, csvOf(values, kCols));

  // ---- opened: the cells hold the doubles
  auto csv = CalcBook::open(in, false);
  EXPECT_FALSE(csv->modified());
  EXPECT_EQ(differences(values, numbersOf(*csv->sheet(0), values.size(), kCols), "opened"), "");

  // ---- into a new workbook's sheet (as the link copies a sheet out),
  // saved as comma-separated text: each field the value's shortest text;
  // the workbook then holds the copy under the file's name
  auto book = CalcBook::create(false);
  csv->sheet(0)->copyCellsTo(*book->sheet(0), 1, 1);
  const std::string out = testsupport::scratchPath("reals-out.csv");
  fs::remove(out);
  book->saveAs(out, spreadsheet::SaveFormat::Csv);
  const std::string text = readFile(out);
  EXPECT_EQ(differences(values, numbersOfCsv(text), "saved"), "");
  EXPECT_EQ(text, csvOf(values, kCols)) << "not the shortest texts, or not the file's shape";
  EXPECT_EQ(book->path(), out);
  EXPECT_FALSE(book->modified());
  EXPECT_EQ(differences(values, numbersOf(*book->sheet(0), values.size(), kCols), "the copy"), "");
  csv->close();

  // ---- the workbook saved as .xls and opened again: every value but those
  // the format rounds
  const std::string xls = testsupport::scratchPath("reals.xls");
  fs::remove(xls);
  book->saveAs(xls, spreadsheet::SaveFormat::ByExtension);
  book->close();
  auto again = CalcBook::open(xls, false);
  std::vector<double> kept = numbersOf(*again->sheet(0), values.size(), kCols);
  for (size_t i = 0; i < values.size(); ++i)
    if (testsupport::xlsRoundsIt(values[i])) kept[i] = values[i];
  EXPECT_EQ(differences(values, kept, "the .xls"), "");
  again->close();
}

TEST(CalcCsvDigits, ANumbersOwnTextIsANumberAndEveryOtherFieldStaysAsItStands) {
  struct Case {
    const char* field;  // as the file holds it
    Variant cell;
  };
  const std::vector<Case> cases = {
      {"12", Variant(12.0)},
      {"100000", Variant(100000.0)},
      {"1e+22", Variant(1e22)},
      {"-0", Variant(-0.0)},
      {"0.7000000000000001", Variant(0.7000000000000001)},
      {"007", Variant("007")},  // a code, not the number 7
      {"1.50", Variant("1.50")},
      {"+3", Variant("+3")},
      {"1e5", Variant("1e5")},
      {"0.10000000000000001", Variant("0.10000000000000001")},
      {"12345678901234567890", Variant("12345678901234567890")},  // no double holds it
      {"2020-01-02", Variant("2020-01-02")},
      {"50%", Variant("50%")},
      {"TRUE", Variant("TRUE")},
      {"=1+2", Variant("=1+2")},  // data never runs as a formula
      {"\"a, \"\"quoted\"\"\nline\"", Variant("a, \"quoted\"\nline")},
      {"\"3.5\"", Variant(3.5)},
      {"Inf", Variant("Inf")},
      {"東京", Variant("東京")},
      {"", Variant()},
  };
  std::string text = "head\r\n";
  for (const Case& c : cases) text += std::string(c.field) + ",end\r\n";
  const std::string path = testsupport::scratchPath("fields.csv");
  writeFile(path, text);
  auto book = CalcBook::open(path, false);
  auto sheet = book->sheet(0);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Variant got = sheet->cell(static_cast<int>(i) + 2, 1);
    EXPECT_EQ(got.type(), cases[i].cell.type()) << cases[i].field;
    if (got.type() == VarType::Double)
      EXPECT_TRUE(testsupport::sameBits(got.toDouble(), cases[i].cell.toDouble())) << cases[i].field;
    else
      EXPECT_EQ(got.toString(), cases[i].cell.toString()) << cases[i].field;
    EXPECT_EQ(sheet->cell(static_cast<int>(i) + 2, 2), Variant("end")) << "the row of " << cases[i].field;
    EXPECT_EQ(sheet->formula(static_cast<int>(i) + 2, 1), "") << cases[i].field;
  }
  book->close();
}

TEST(CalcCsvDigits, ANumberNoCellHoldsIsRefusedWithItsCellAndNoBookStaysOpen) {
  const size_t before = CalcBook::openBooks().size();
  for (const char* bad : {"inf", "-inf", "nan", "1e400", "-1e400", "1e-400"}) {
    const std::string path = testsupport::scratchPath("refused.csv");
    writeFile(path, std::string("a,b,c\r\n1,2,3\r\n4,5,") + bad + "\r\n");
    try {
      CalcBook::open(path, false);
      ADD_FAILURE() << bad << " was taken";
    } catch (const automation::Error& e) {
      EXPECT_EQ(std::string(e.what()), "ファイル(" + path + ")のセルC3の値(" + bad + ")は表計算の数値にできません");
    }
    EXPECT_EQ(CalcBook::openBooks().size(), before) << bad;
  }
}

// A cell holds a line break as LF only: a text with a CR, alone or before a
// LF, quoted or not, is refused with its cell (on our reading's road and on
// Calc's own), never taken as another text; a text with a LF is kept.
TEST(CalcCsvDigits, ATextWithACarriageReturnIsRefusedWithItsCell) {
  const size_t before = CalcBook::openBooks().size();
  for (const char* bad : {"\"a\rb\"", "\"a\r\nb\"", "\"a\r\"", "\"\r\"", "a\rb"}) {
    const std::string path = testsupport::scratchPath("cr.csv");
    writeFile(path, std::string("a,b,c\r\n1,2,3\r\n4,5,") + bad + "\r\n");
    try {
      CalcBook::open(path, false)->close();
      ADD_FAILURE() << bad << " was taken";
    } catch (const automation::Error& e) {
      EXPECT_EQ(std::string(e.what()), "ファイル(" + path + ")のセルC3の文字列は復帰文字(CR)を含むため表計算のセルにできません");
    }
    EXPECT_EQ(CalcBook::openBooks().size(), before) << bad;
  }
  const std::string path = testsupport::scratchPath("lf.csv");
  writeFile(path, "a,b\r\n\"x\ny\",1\r\n");
  auto book = CalcBook::open(path, false);
  EXPECT_EQ(book->sheet(0)->cell(2, 1), Variant("x\ny"));
  book->close();
}

TEST(CalcCsvDigits, CellsShownOtherThanAsAPlainNumberKeepTheirShownText) {
  auto book = CalcBook::create(false);
  auto sheet = book->sheet(0);
  book->write(*sheet, {{1, 1, Variant("=DATE(2020,1,2)")},
                       {1, 2, Variant("=1/3")},
                       {1, 3, Variant("'0.1")},
                       {2, 1, Variant(1e22)},
                       {2, 3, Variant("x,y")}});
  const std::string out = testsupport::scratchPath("shown.csv");
  fs::remove(out);
  book->saveAs(out, spreadsheet::SaveFormat::Csv);
  const std::string text = readFile(out);
  // The date stays a date's text (not its serial number); the formula's
  // result and the number get their exact texts; texts as Calc quotes them.
  const std::string firstField = text.substr(0, text.find(','));
  EXPECT_NE(firstField, "43832");
  EXPECT_NE(firstField.find("20"), std::string::npos) << firstField;
  EXPECT_EQ(text.substr(text.find(',')), ",0.3333333333333333,0.1\r\n1e+22,,\"x,y\"\r\n");
  book->close();
}

// After a workbook save the comma-separated text of a sheet holds every
// cell as the book holds it then: the numbers the save read for its note
// stand in only while no cell was written since, whether or not the book
// was marked as saved after the write; on both roads out (a copy into a new
// book saved as text, the book itself saved as text).
TEST(CalcCsvDigits, TheTextAfterAWorkbookSaveHoldsEveryCellWrittenSince) {
  using spreadsheet::CellWrite;
  const double sum = 0.1 + 0.2, third = 1.0 / 3;  // an .ods file keeps 15 digits of each
  const std::string saved = platform::realText(sum) + ",\"x,y\"," + platform::realText(third) + "\r\n,2.5,1e+22\r\n";
  const std::vector<CellWrite> changes = {{1, 1, Variant(0.7000000000000001)}, {2, 3, Variant("t")}, {2, 1, Variant(-0.0)}};
  const std::string changed =
      "0.7000000000000001,\"x,y\"," + platform::realText(third) + "\r\n-0,2.5,t\r\n";
  struct Case {
    const char* what;
    bool write, markSaved;
    const std::string& text;
  };
  const Case cases[] = {{"nothing written", false, false, saved},
                        {"cells written", true, false, changed},
                        {"cells written, the book marked as saved", true, true, changed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto book = CalcBook::create(false);
    auto sheet = book->sheet(0);
    book->write(*sheet, {{1, 1, Variant(sum)}, {1, 2, Variant("x,y")}, {1, 3, Variant(third)},
                         {2, 2, Variant(2.5)}, {2, 3, Variant(1e22)}});
    const std::string ods = testsupport::scratchPath("held.ods");
    fs::remove(ods);
    EXPECT_NE(book->saveAs(ods, spreadsheet::SaveFormat::ByExtension), "") << "the .ods file rounds the sum";
    if (c.write) book->write(*sheet, changes);
    if (c.markSaved) book->setModified(false);

    auto copy = CalcBook::create(false);
    sheet->copyCellsTo(*copy->sheet(0), 1, 1);
    const std::string copied = testsupport::scratchPath("held-copy.csv");
    fs::remove(copied);
    copy->saveAs(copied, spreadsheet::SaveFormat::Csv);
    EXPECT_EQ(readFile(copied), c.text) << "the copy's text";
    copy->close();

    const std::string own = testsupport::scratchPath("held-own.csv");
    fs::remove(own);
    book->saveAs(own, spreadsheet::SaveFormat::Csv);
    EXPECT_EQ(readFile(own), c.text) << "the book's own text";
    book->close();
  }
}

// A sheet saved as comma-separated text right after a workbook save gives
// byte for byte the text Calc's own filter gives (with every number's
// exact text), whatever the sheet holds: texts that need quotes or not,
// empty cells in the middle and at the ends of rows and a whole empty row,
// cells starting past A1, -0 and the largest and smallest reals, a second
// sheet, and the cells the filter alone can show (a formula, a date, a text
// with a tab, a text of digits in the text format).
TEST(CalcCsvDigits, TheTextAfterAWorkbookSaveIsTheFiltersText) {
  using spreadsheet::CellWrite;
  const std::vector<CellWrite> mixed = {
      {1, 1, Variant("a,b")},       {1, 2, Variant("say \"hi\"")}, {1, 3, Variant("two\nlines")},
      {1, 5, Variant(0.1 + 0.2)},   {2, 1, Variant(" lead")},     {2, 2, Variant("trail ")},
      {2, 3, Variant("東京")},      {4, 1, Variant(-0.0)},        {4, 2, Variant(1.7976931348623157e308)},
      {4, 3, Variant(4.9406564584124654e-324)}, {5, 2, Variant(1e22)},
      {5, 4, Variant("\"")},        {6, 1, Variant("x")}};
  struct Case {
    const char* what;
    std::vector<CellWrite> cells;
    int sheet;  // the sheet written and read back, from 0
  };
  const std::vector<Case> cases = {
      {"texts and numbers", mixed, 0},
      {"cells from B3", {{3, 2, Variant(1.5)}, {4, 3, Variant("z")}, {5, 2, Variant(1.0 / 3)}}, 0},
      {"the second sheet", {{1, 1, Variant(2.5)}, {2, 2, Variant("y")}}, 1},
      {"a formula", {{1, 1, Variant(0.5)}, {1, 2, Variant("=1/3")}}, 0},
      {"a date", {{1, 1, Variant(0.5)}, {1, 2, Variant("2020-01-02")}}, 0},
      {"a text with a tab", {{1, 1, Variant(0.5)}, {1, 2, Variant("a\tb")}}, 0},
      {"a text of digits", {{1, 1, Variant(0.5)}, {1, 2, Variant("'007")}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto book = CalcBook::create(false);
    if (c.sheet > 0) {
      book->insertSheet(1, "Second");
      book->write(*book->sheet(0), {{9, 9, Variant(7.0)}, {9, 8, Variant("other")}});
    }
    auto sheet = book->sheet(c.sheet);
    book->write(*sheet, c.cells);
    const std::string ods = testsupport::scratchPath("filters.ods");
    fs::remove(ods);
    book->saveAs(ods, spreadsheet::SaveFormat::ByExtension);
    // The text right after the save, then (the book marked as changed, so
    // that no number of the save stands in) the filter's.
    std::string texts[2];
    for (std::string& text : texts) {
      auto copy = CalcBook::create(false);
      sheet->copyCellsTo(*copy->sheet(0), 1, 1);
      const std::string out = testsupport::scratchPath("filters.csv");
      fs::remove(out);
      copy->saveAs(out, spreadsheet::SaveFormat::Csv);
      text = readFile(out);
      copy->close();
      book->setModified(true);
    }
    EXPECT_EQ(texts[0], texts[1]);
    if (c.cells.size() == mixed.size())
      EXPECT_EQ(texts[0], "\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",,0.30000000000000004\r\n"
                          " lead,trail ,東京,,\r\n"
                          ",,,,\r\n"
                          "-0,1.7976931348623157e+308,5e-324,,\r\n"
                          ",1e+22,,\"\"\"\",\r\n"
                          "x,,,,\r\n");
    book->close();
  }
}

}  // namespace
