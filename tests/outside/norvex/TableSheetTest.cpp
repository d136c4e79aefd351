// A table written into a data sheet reads back cell for cell, texts of every
// length, repeated and distinct, beyond the texts remembered per column.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

}  // namespace
