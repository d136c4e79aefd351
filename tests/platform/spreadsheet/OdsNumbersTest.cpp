// The numbers of an .ods file read from the file itself are the ones Calc's
// opening of the file gives, cell for cell, and a file or cell the reading
// cannot vouch for gives none (Calc's opening then tells).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/RealText.h"
#include "platform/automation/Variant.h"
#include "platform/spreadsheet/CalcBook.h"
#include "platform/spreadsheet/OdsNumbers.h"
#include "tests/support/ScratchFiles.h"
#include "tests/support/CalcTestEnvironment.h"
#include "tests/support/RoundTripDoubles.h"
#include "tests/support/SpreadsheetReals.h"

namespace {

namespace fs = std::filesystem;
using automation::Variant;
using automation::VarType;
using spreadsheet::CalcBook;
using spreadsheet::NumberCell;

const auto* const env = ::testing::AddGlobalTestEnvironment(new calctest::CalcEnvironment);

// Random reals of every kind a table brings (spreadsheetReals), the link's
// own kinds (halves, sevenths, whole numbers), and decimals of 12 to 17
// digits at every scale, which the file writes with 15 digits or fewer.
std::vector<double> manyReals() {
  std::vector<double> v = testsupport::spreadsheetReals(30000);
  std::mt19937_64 random(160);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> scale(-40, 40), digits(12, 17);
  for (int i = 1; i <= 20000; ++i) {
    v.push_back(i / 7.0);
    v.push_back(i * 0.5);
    v.push_back(static_cast<double>(i % 97));
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", digits(random) - 1, (unit(random) - 0.5) * std::pow(10.0, scale(random)));
    v.push_back(std::strtod(text, nullptr));
  }
  return v;
}

// The cells of a sheet written from `values`, `cols` to a row, as numberCells
// would give them (sheet `sheet`, rows from `firstRow`).
std::vector<NumberCell> cellsOf(const std::vector<double>& values, int cols, int sheet, int firstRow) {
  std::vector<NumberCell> cells;
  for (size_t i = 0; i < values.size(); ++i)
    cells.push_back({sheet, firstRow + static_cast<int>(i) / cols, static_cast<int>(i) % cols, values[i]});
  return cells;
}

std::vector<spreadsheet::CellWrite> writesOf(const std::vector<NumberCell>& cells) {
  std::vector<spreadsheet::CellWrite> writes;
  for (const NumberCell& c : cells) writes.push_back({c.row + 1, c.col + 1, Variant(c.value)});
  return writes;
}

// Tens of thousands of reals on two sheets, with rows and cells the file
// writes once for many (the same row again and again, the same value across
// a row) and empty rows between: every value read from the saved file is
// the bits Calc's opening of the file gives.
TEST(OdsNumbers, TheFilesNumbersAreThoseCalcOpensItWith) {
  constexpr int kCols = 10;
  std::vector<NumberCell> first = cellsOf(manyReals(), kCols, 0, 0);
  const int below = first.back().row + 5;
  std::vector<NumberCell> repeated;
  for (int r = 0; r < 30; ++r)
    for (int c = 0; c < kCols; ++c) repeated.push_back({0, below + r, c, c < 6 ? 0.1 + 0.2 : 1.0 / 3.0});
  std::vector<NumberCell> second = cellsOf({2.5, 1e-9 / 7.0, -0.0, 6.02214076e23, 1.0 / 3.0}, 2, 1, 3);

  auto book = CalcBook::create(false);
  book->write(*book->sheet(0), writesOf(first));
  book->write(*book->sheet(0), writesOf(repeated));
  book->write(*book->insertSheet(1, "Other"), writesOf(second));
  const std::string ods = testsupport::scratchPath("numbers.ods");
  book->saveCopyAs(ods);
  book->close();

  std::vector<NumberCell> all = first;
  all.insert(all.end(), repeated.begin(), repeated.end());
  all.insert(all.end(), second.begin(), second.end());
  const auto stored = spreadsheet::odsStoredNumbers(ods, all);
  ASSERT_TRUE(stored.has_value());
  ASSERT_EQ(stored->size(), all.size());

  // Calc's opening of the file, each sheet's block read at once.
  auto again = CalcBook::open(ods, false);
  const int firstRows = repeated.back().row + 1;
  const std::vector<Variant> sheets[] = {again->sheet(0)->values(1, 1, firstRows, kCols),
                                         again->sheet(1)->values(1, 1, second.back().row + 1, kCols)};
  size_t changed = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    const NumberCell& c = all[i];
    const Variant& cell = sheets[c.sheet][static_cast<size_t>(c.row) * kCols + static_cast<size_t>(c.col)];
    ASSERT_EQ(cell.type(), VarType::Double) << c.sheet << " " << c.row << " " << c.col;
    EXPECT_TRUE(testsupport::sameBits((*stored)[i], cell.toDouble()))
        << platform::realText(c.value) << ": the file read as " << platform::realText((*stored)[i]) << ", Calc as "
        << platform::realText(cell.toDouble());
    changed += !testsupport::sameBits(c.value, cell.toDouble());
  }
  again->close();
  // The form changes many of them: the reading is held to real changes.
  EXPECT_GT(changed, all.size() / 10);
}

// A cell that holds no plain number in the file (a date, a text, nothing),
// a cell beyond the file's sheets, and a file that is no zip with a
// content.xml, or a cut one, give none.
TEST(OdsNumbers, WhatTheFileCannotVouchForGivesNone) {
  auto book = CalcBook::create(false);
  book->write(*book->sheet(0), {{1, 1, Variant(0.5)}, {1, 2, Variant("text")}, {2, 1, Variant("=DATE(2020,1,2)")}});
  const std::string ods = testsupport::scratchPath("kinds.ods");
  book->saveCopyAs(ods);
  book->close();
  EXPECT_TRUE(spreadsheet::odsStoredNumbers(ods, {{0, 0, 0, 0.5}}).has_value());
  for (const NumberCell& cell : std::vector<NumberCell>{{0, 0, 1, 1}, {0, 1, 0, 1}, {0, 7, 3, 1}, {1, 0, 0, 1}}) {
    SCOPED_TRACE(std::to_string(cell.sheet) + " " + std::to_string(cell.row) + " " + std::to_string(cell.col));
    EXPECT_FALSE(spreadsheet::odsStoredNumbers(ods, {{0, 0, 0, 0.5}, cell}).has_value());
  }

  std::ifstream in(ods, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string cut = testsupport::scratchPath("cut.ods"), text = testsupport::scratchPath("text.ods"), huge = testsupport::scratchPath("huge.ods");
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  std::ofstream(text, std::ios::binary) << "0.5\n";
  // content.xml's directory record claiming 4 GB unpacked, more than its
  // packed bytes can hold: refused before anything is allocated for it.
  std::string claimed = bytes;
  const std::string directory = "PK\x01\x02";
  for (size_t at = claimed.find(directory); at != std::string::npos; at = claimed.find(directory, at + 4))
    if (claimed.compare(at + 46, 11, "content.xml") == 0) claimed.replace(at + 24, 4, "\xF0\xFF\xFF\xFF");
  std::ofstream(huge, std::ios::binary) << claimed;
  for (const std::string& path : {cut, text, huge, testsupport::scratchPath("none.ods")}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(spreadsheet::odsStoredNumbers(path, {{0, 0, 0, 0.5}}).has_value());
  }
}

// content.xml as Calc writes it and as any writer may: a comment holding
// table elements is no table, rows and cells stand for their repeats, a
// covered cell takes its column, and attributes take either quote.
TEST(OdsNumbers, TheContentIsReadByItsElementsNotItsText) {
  const std::string content =
      "<?xml version=\"1.0\"?><office:document-content><!-- <table:table><table:table-row>"
      "<table:table-cell office:value-type=\"float\" office:value=\"9\"/></table:table-row></table:table> -->"
      "<office:body><table:table table:name='A &gt; B'><table:table-column table:number-columns-repeated=\"3\"/>"
      "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell table:number-columns-repeated=\"2\" "
      "office:value-type=\"float\" office:value=\"0.1\"><text:p>0.1</text:p></table:table-cell>"
      "<table:covered-table-cell office:value-type='float' office:value='2.5E-3'/></table:table-row >"
      "<table:table-row><table:table-cell/><table:table-cell office:value-type=\"string\"><text:p>&lt;x&gt;</text:p>"
      "</table:table-cell><table:table-cell office:value-type=\"float\" office:value=\"-7\"/></table:table-row>"
      "</table:table></office:body></office:document-content>";
  const std::vector<NumberCell> cells = {{0, 0, 0, 0}, {0, 0, 2, 0}, {0, 1, 1, 0}, {0, 2, 2, 0}};
  const auto numbers = spreadsheet::odsContentNumbers(content, cells);
  ASSERT_TRUE(numbers.has_value());
  EXPECT_EQ(*numbers, (std::vector<double>{0.1, 2.5e-3, 0.1, -7.0}));
  // The text cell and the empty one hold no number.
  for (const NumberCell& cell : std::vector<NumberCell>{{0, 2, 0, 0}, {0, 2, 1, 0}})
    EXPECT_FALSE(spreadsheet::odsContentNumbers(content, {cell}).has_value()) << cell.col;
}

// The content is read into its table once, before the cells are known, and
// the table answers any cells as the text itself does; a repeat is kept as
// the one element it is, however many cells it stands for.
TEST(OdsNumbers, TheTableReadOnceAnswersAnyCellsAsTheText) {
  const std::string content =
      "<office:body><table:table><table:table-row table:number-rows-repeated=\"16777215\">"
      "<table:table-cell table:number-columns-repeated=\"65535\" office:value-type=\"float\" office:value=\"0.3\"/>"
      "<table:table-cell office:value-type=\"date\" office:date-value=\"2024-01-01\"/></table:table-row>"
      "<table:table-row/></table:table><table:table><table:table-row><table:table-cell office:value-type=\"float\" "
      "office:value=\"-1e-300\"/></table:table-row></table:table></office:body>";
  const auto table = spreadsheet::odsContentTable(content);
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->rows.size(), 3u);
  EXPECT_EQ(table->spans.size(), 3u);
  struct Case {
    std::vector<NumberCell> cells;
    std::optional<std::vector<double>> values;
  };
  const std::vector<Case> cases = {
      {{{0, 0, 0, 0}, {0, 16777214, 65534, 0}, {1, 0, 0, 0}}, std::vector<double>{0.3, 0.3, -1e-300}},
      {{}, std::vector<double>{}},
      {{{0, 5, 65535, 0}}, std::nullopt},  // the date
      {{{0, 0, 65536, 0}}, std::nullopt},  // past the row's cells
      {{{0, 16777215, 0, 0}}, std::nullopt},  // the empty row
      {{{0, 0, -1, 0}}, std::nullopt},
      {{{1, 1, 0, 0}}, std::nullopt},  // past the last row
      {{{2, 0, 0, 0}}, std::nullopt},  // no such sheet
      {{{1, 0, 0, 0}, {0, 0, 0, 0}}, std::nullopt},  // out of order
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(spreadsheet::odsTableNumbers(*table, cases[i].cells), cases[i].values) << i;
    EXPECT_EQ(spreadsheet::odsContentNumbers(content, cases[i].cells), cases[i].values) << i;
  }
}

// The table of a content.xml read piece by piece, however the pieces cut its
// elements, comments and attribute values, is the one the whole text gives:
// the same rows and cells, or none where the whole text gives none.
TEST(OdsNumbers, TheContentReadInPiecesGivesTheTableOfTheWhole) {
  const std::string cell = "<table:table-cell office:value-type=\"float\" office:value=\"0.1\"><text:p>0.1</text:p>"
                           "</table:table-cell>";
  const std::string rows = "<table:table-row table:number-rows-repeated=\"3\">" + cell +
                           "<table:covered-table-cell office:value-type='float' office:value='-2.5E-3'/>"
                           "<table:table-cell table:number-columns-repeated=\"4\"/>" + cell + "</table:table-row >";
  struct Case {
    const char* what;
    std::string content;
  };
  const std::vector<Case> cases = {
      {"two sheets", "<?xml version=\"1.0\"?><office:body><table:table table:name='A &gt; B'>" + rows +
                         "<table:table-row/>" + rows + "</table:table><table:table>" + rows +
                         "</table:table></office:body>"},
      {"a comment holding a table", "<!-- <table:table>" + rows + "</table:table> --><table:table>" + rows +
                                        "</table:table>"},
      {"a long attribute value", "<table:table table:name=\"" + std::string(3000, 'x') + "\">" + rows +
                                     "</table:table>"},
      {"no table", "<office:body><text:p>table:table</text:p></office:body>"},
      {"a row outside a table", rows},
      {"a table left open", "<table:table>" + rows},
      {"a cell cut at the end", "<table:table><table:table-row><table:table-cell office:value=\"1"},
      {"a comment left open", "<table:table></table:table><!-- <table:table>"},
      {"a closing tag out of place", "<table:table></table:table-row></table:table>"},
  };
  auto same = [](const std::optional<spreadsheet::OdsTable>& a, const std::optional<spreadsheet::OdsTable>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    if (a->rows.size() != b->rows.size() || a->spans.size() != b->spans.size()) return false;
    for (size_t i = 0; i < a->rows.size(); ++i) {
      const auto &x = a->rows[i], &y = b->rows[i];
      if (x.sheet != y.sheet || x.row != y.row || x.repeat != y.repeat || x.endCol != y.endCol ||
          x.firstSpan != y.firstSpan)
        return false;
    }
    for (size_t i = 0; i < a->spans.size(); ++i) {
      const auto &x = a->spans[i], &y = b->spans[i];
      if (x.col != y.col || x.plain != y.plain || !testsupport::sameBits(x.value, y.value)) return false;
    }
    return true;
  };
  // The pieces the text is cut into: sizes taken in turn.
  auto inPieces = [](const std::string& text, const std::vector<size_t>& sizes) {
    spreadsheet::OdsContentReader reader;
    for (size_t at = 0, i = 0; at < text.size(); ++i) {
      const size_t n = std::min(sizes[i % sizes.size()], text.size() - at);
      if (!reader.add(std::string_view(text).substr(at, n))) break;
      at += n;
    }
    return reader.finish();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto whole = spreadsheet::odsContentTable(c.content);
    EXPECT_TRUE(same(inPieces(c.content, {c.content.size()}), whole));
    for (size_t size : {1, 2, 3, 7, 64})
      EXPECT_TRUE(same(inPieces(c.content, {size}), whole)) << "pieces of " << size;
    for (size_t cut = 0; cut <= c.content.size(); ++cut)
      ASSERT_TRUE(same(inPieces(c.content, {cut, c.content.size()}), whole)) << "cut at " << cut;
  }
  // The cases that give a table are told apart from those that give none.
  EXPECT_TRUE(spreadsheet::odsContentTable(cases[0].content).has_value());
  EXPECT_FALSE(spreadsheet::odsContentTable(cases.back().content).has_value());
}

}  // namespace
