// A table written into a data sheet reads back cell for cell, texts of every
// length, repeated and distinct, beyond the texts remembered per column.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "outside/norvex/Interpreter.h"
#include "outside/norvex/Table.h"
#include "plugins/dslib/DataSheet.h"

namespace {

TEST(TableToSheet, TextsOfEveryLengthReadBackCellForCell) {
  auto texts = std::make_shared<norvex::Column>(), numbers = std::make_shared<norvex::Column>();
  texts->kind = norvex::Kind::Str;
  numbers->kind = norvex::Kind::Int;
  for (int r = 0; r < 30000; ++r) {
    const int k = (r * 7919) % 12000;  // 12,000 distinct texts, each met again
    switch (k % 4) {
      case 0:
        texts->str.push_back(std::to_string(k));  // up to 5 bytes
        break;
      case 1:
        texts->str.push_back("seven_" + std::to_string(k % 10));  // exactly 7
        break;
      case 2:
        texts->str.push_back("longer text " + std::to_string(k));
        break;
      default:
        texts->str.push_back(k % 8 == 3 ? "" : "値" + std::to_string(k));
    }
    numbers->num.push_back(r);
  }
  norvex::Table t;
  t.addColumn(texts, "s");
  t.addColumn(numbers, "n");
  t.addColumn(texts, "again");
  const auto sheet = norvex::tableToSheet(t, 100);
  ASSERT_TRUE(sheet);
  ASSERT_EQ(sheet->row_count(), 30000);
  ASSERT_TRUE(sheet->reopen());
  for (int r = 0; r < 30000; ++r) {
    ASSERT_EQ(sheet->string_cell(r, 0), texts->str[r]) << r;
    ASSERT_EQ(sheet->string_cell(r, 2), texts->str[r]) << r;
    int32_t n = -1;
    ASSERT_TRUE(sheet->get_int_cell(r, 1, &n));
    ASSERT_EQ(n, r);
  }
  // 3,000 numbers, 5 texts "seven_d", 3,000 longer texts, "" and 1,500 "値k": each once in the list.
  EXPECT_EQ(sheet->string_count(0), 3000 + 5 + 3000 + 1 + 1500);
}

// Columns bound from a data sheet stay there, and a sheet made of them is
// the sheet made of the same texts in memory: the same cells, the same
// string list in the same order, whatever the source list holds (a text
// twice, texts no cell uses, an index outside the list for an empty text).
TEST(TableToSheet, ColumnsLeftInTheirSheetGiveTheSheetOfTheirTexts) {
  auto ref = std::make_shared<norvex::SheetRef>();
  ref->owned = std::make_unique<dslib::DataSheet>(int64_t(100));
  ref->sheet = ref->owned.get();
  dslib::DataSheet& source = *ref->sheet;
  ASSERT_TRUE(source.create(2, {"s", "n"}, {dslib::kStringColumn, dslib::kIntegerColumn}, 5000));
  const std::vector<std::string> list = {"b", "a", "b", "unused", "", "値"};
  const int32_t counts[] = {int32_t(list.size()), 0};
  source.allocate_strings(counts);
  for (size_t i = 0; i < list.size(); ++i)
    ASSERT_TRUE(source.set_column_string(0, int(i), list[i].c_str(), int64_t(list[i].size()) + 1));
  for (int32_t r = 0; r < 5000; ++r) {
    const int32_t row[2] = {(r * 7) % 8 - 1, r};  // -1 and 6: outside the list
    ASSERT_TRUE(source.append_row(row));
  }
  const norvex::Table inSheet = norvex::Table::fromSheet(ref);
  auto numbers = std::make_shared<norvex::Column>();
  numbers->kind = norvex::Kind::Real;
  for (int r = 0; r < 5000; ++r) numbers->num.push_back(r * 0.5);
  const norvex::Table extra = norvex::Table::fromColumn(numbers, "x");

  const norvex::Table bound = norvex::columnBind({inSheet, extra, inSheet.pick({0})}, 1);
  ASSERT_EQ(bound.ncol(), 4);
  EXPECT_EQ(bound.sheetColumn(0), 0);
  EXPECT_EQ(bound.sheetColumn(1), 1);
  EXPECT_EQ(bound.sheetColumn(2), -1);
  EXPECT_EQ(bound.sheetColumn(3), 0);
  norvex::Table inMemory;
  for (int c = 0; c < bound.ncol(); ++c) inMemory.addColumn(bound.column(c), bound.name(c));

  const auto ours = norvex::tableToSheet(bound, 100), plain = norvex::tableToSheet(inMemory, 100);
  ASSERT_TRUE(ours->reopen());
  ASSERT_TRUE(plain->reopen());
  ASSERT_EQ(ours->row_count(), 5000);
  for (int c : {0, 3}) {
    ASSERT_EQ(ours->string_count(c), plain->string_count(c));
    for (int i = 0; i < plain->string_count(c); ++i) EXPECT_EQ(ours->get_column_string(c, i), std::string(plain->get_column_string(c, i)));
  }
  std::vector<char> a(ours->row_width()), b(plain->row_width());
  ASSERT_EQ(a.size(), b.size());
  for (int r = 0; r < 5000; ++r) {
    ASSERT_TRUE(ours->get_row(r, a.data()) && plain->get_row(r, b.data()));
    ASSERT_EQ(a, b) << r;
  }
  EXPECT_EQ(ours->string_cell(0, 0), "");   // index -1
  EXPECT_EQ(ours->string_cell(1, 0), "");   // index 6
  EXPECT_EQ(ours->string_cell(2, 3), "値");
}

// A sheet's rows made on several threads are the rows one thread makes:
// texts held in memory (more of them than the short texts' table keeps,
// long and short, first met in every block), texts and numbers left in
// their sheet, numbers in memory; the same cells and the same string lists
// in the same order.
TEST(TableToSheet, ManyThreadsMakeTheOneThreadSheet) {
  const int rows = 300000;
  auto ref = std::make_shared<norvex::SheetRef>();
  ref->owned = std::make_unique<dslib::DataSheet>(int64_t(2) << 20);
  ref->sheet = ref->owned.get();
  dslib::DataSheet& source = *ref->sheet;
  ASSERT_TRUE(source.create(2, {"s", "n"}, {dslib::kStringColumn, dslib::kIntegerColumn}, rows));
  const std::vector<std::string> list = {"b", "a", "", "値", "a long text of many bytes"};
  const int32_t counts[] = {int32_t(list.size()), 0};
  source.allocate_strings(counts);
  for (size_t i = 0; i < list.size(); ++i)
    ASSERT_TRUE(source.set_column_string(0, int(i), list[i].c_str(), int64_t(list[i].size()) + 1));
  auto texts = std::make_shared<norvex::Column>(), reals = std::make_shared<norvex::Column>();
  texts->kind = norvex::Kind::Str;
  reals->kind = norvex::Kind::Real;
  uint64_t state = 3;
  for (int32_t r = 0; r < rows; ++r) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const int32_t row[2] = {int32_t((state >> 33) % 7) - 1, r};  // -1 and 5: outside the list
    ASSERT_TRUE(source.append_row(row));
    const uint64_t pick = (state >> 20) % 9000;
    texts->str.push_back(pick % 3 ? "t" + std::to_string(pick) : "text number " + std::to_string(pick));
    reals->num.push_back(double(pick) / 7);
  }
  source.finish();
  const norvex::Table bound = norvex::columnBind(
      {norvex::Table::fromSheet(ref), norvex::Table::fromColumn(texts, "t"), norvex::Table::fromColumn(reals, "x")}, 1);
  ASSERT_EQ(bound.sheetColumn(0), 0);
  const auto one = norvex::tableToSheet(bound, 500, 1);
  ASSERT_TRUE(one->reopen());
  for (int threads : {2, 8}) {
    SCOPED_TRACE(threads);
    const auto many = norvex::tableToSheet(bound, 500, threads);
    ASSERT_TRUE(many->reopen());
    ASSERT_EQ(many->row_count(), rows);
    for (int c : {0, 2}) {
      ASSERT_EQ(many->string_count(c), one->string_count(c));
      for (int i = 0; i < one->string_count(c); ++i)
        ASSERT_EQ(many->get_column_string(c, i), std::string(one->get_column_string(c, i))) << c << " " << i;
    }
    std::vector<char> a(one->row_width()), b(many->row_width());
    for (int r = 0; r < rows; ++r) {
      ASSERT_TRUE(one->get_row(r, a.data()) && many->get_row(r, b.data()));
      ASSERT_EQ(a, b) << r;
    }
  }
}

}  // namespace
