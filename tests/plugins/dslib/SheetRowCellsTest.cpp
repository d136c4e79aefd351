#include "plugins/dslib/SheetRowCells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "TestRoot.h"
#include "plugins/dslib/DataSheet.h"

namespace {

using dslib::DataSheet;
using dslib::RowCell;

// Each row of (text, integer, real) as the decoder gives it: a text column's
// text ("" for an index the column has no text for), an integer column's
// int32_t as a whole number, a real column's double as held (NaN and the
// infinities included).
TEST(SheetRowCells, EveryColumnsCellAsItsColumnHoldsIt) {
  dslibtest::rootDir();
  struct Row {
    const char* name;
    const char* text;  // null: an index without a text
    int32_t integer;
    double real;
  };
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const Row rows[] = {
      {"plain", "東京", 12, 1.5},
      {"empty text, extremes", "", std::numeric_limits<int32_t>::min(), -0.0},
      {"text with a comma and a quote", "a,\"b\"", std::numeric_limits<int32_t>::max(), 1e-300},
      {"no text for the index", nullptr, -1, nan},
      {"infinity", "007", 0, -inf},
  };
  DataSheet sheet(1);
  ASSERT_TRUE(sheet.create(3, {"t", "i", "r"}, {1, 2, 3}, static_cast<int>(std::size(rows))));
  sheet.begin_strings();
  std::vector<char> bytes(static_cast<size_t>(sheet.row_width()));
  for (const Row& row : rows) {
    const int32_t index = row.text ? sheet.intern_string(row.text, 0) : 999;
    std::memcpy(bytes.data() + sheet.cell_offset(0), &index, 4);
    std::memcpy(bytes.data() + sheet.cell_offset(1), &row.integer, 4);
    std::memcpy(bytes.data() + sheet.cell_offset(2), &row.real, 8);
    ASSERT_TRUE(sheet.append_row(bytes.data()));
  }
  sheet.end_strings();

  dslib::SheetRowCells cells(sheet);
  for (int r = 0; r < static_cast<int>(std::size(rows)); ++r) {
    const Row& want = rows[r];
    SCOPED_TRACE(want.name);
    ASSERT_TRUE(cells.read(r));
    const RowCell text = cells.cell(0), integer = cells.cell(1), real = cells.cell(2);
    ASSERT_NE(text.text, nullptr);
    EXPECT_EQ(std::string(text.text), want.text ? want.text : "");
    EXPECT_FALSE(text.whole);
    EXPECT_EQ(integer.text, nullptr);
    EXPECT_TRUE(integer.whole);
    EXPECT_EQ(integer.number, static_cast<double>(want.integer));
    EXPECT_EQ(real.text, nullptr);
    EXPECT_FALSE(real.whole);
    if (std::isnan(want.real)) EXPECT_TRUE(std::isnan(real.number));
    else EXPECT_EQ(std::memcmp(&real.number, &want.real, 8), 0) << real.number;  // -0 stays -0
  }
  EXPECT_FALSE(cells.read(-1));
}

}  // namespace
