#include "plugins/dslib/DataSheet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "TestRoot.h"

namespace fs = std::filesystem;
using dslib::DataSheet;
using namespace dslibtest;

namespace {

// Rows of (integer, real, string, integer): 20 bytes wide.
struct Mixed {
  int32_t a;
  double b;
  std::string s;
  int32_t d;
};

Mixed mixedRow(int r) {
  return {r * 3 - 7, r * 0.25 - 1000.0, "文字列" + std::to_string(r % 5003), -r};
}

const std::vector<std::string> kMixedNames = {"a", "b", "s", "d"};
const std::vector<int32_t> kMixedTypes = {2, 3, 1, 2};

void buildMixed(DataSheet& sheet, int rows) {
  ASSERT_TRUE(sheet.create(4, kMixedNames, kMixedTypes, rows));
  sheet.begin_strings();
  std::vector<char> row(sheet.row_width());
  for (int r = 0; r < rows; ++r) {
    Mixed m = mixedRow(r);
    int32_t index = sheet.intern_string(m.s.c_str(), 2);
    std::memcpy(row.data() + sheet.cell_offset(0), &m.a, 4);
    std::memcpy(row.data() + sheet.cell_offset(1), &m.b, 8);
    std::memcpy(row.data() + sheet.cell_offset(2), &index, 4);
    std::memcpy(row.data() + sheet.cell_offset(3), &m.d, 4);
    ASSERT_TRUE(sheet.append_row(row.data()));
  }
  sheet.end_strings();
  ASSERT_TRUE(sheet.finish());
  ASSERT_TRUE(sheet.reopen());
}

void expectMixedRow(DataSheet& sheet, int r) {
  Mixed m = mixedRow(r);
  int32_t a = 0, d = 0;
  double b = 0;
  ASSERT_TRUE(sheet.get_int_cell(r, 0, &a)) << r;
  ASSERT_TRUE(sheet.get_real_cell(r, 1, &b)) << r;
  ASSERT_TRUE(sheet.get_int_cell(r, 3, &d)) << r;
  EXPECT_EQ(a, m.a) << r;
  EXPECT_EQ(b, m.b) << r;
  EXPECT_EQ(d, m.d) << r;
  EXPECT_EQ(sheet.string_cell(r, 2), m.s) << r;
}

}  // namespace

TEST(DataSheet, BudgetRule) {
  struct Case {
    int64_t given, bytes;
  } cases[] = {
      {500, 500000000},
      {5000000, 5000000},
      {999999, 999999000000LL},
      {1000000, 1000000},
      {1, 1000000},
      {20000000000000LL, DataSheet::kBudgetCap},
      {9500000, 9500000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DataSheet::budget_bytes(c.given), c.bytes) << c.given;
    DataSheet s(c.given);
    EXPECT_EQ(s.memory_budget(), c.bytes) << c.given;
  }
}

TEST(DataSheet, TwoHundredThousandMixedRowsUnderOneMegabyteReadBackEqual) {
  std::string rowFile, hashFile;
  {
    auto sheet = std::make_unique<DataSheet>(1);  // 1 MB
    buildMixed(*sheet, 200000);
    EXPECT_FALSE(sheet->all_in_memory());
    EXPECT_LE(sheet->memory_budget(), 1000000);
    EXPECT_EQ(sheet->window_capacity(), 1000000 / 20);
    EXPECT_EQ(sheet->string_count(2), 5003);
    rowFile = sheet->row_store()->path();
    hashFile = sheet->row_store()->second_path();
    EXPECT_EQ(fs::file_size(rowFile), 200000u * 20);
    // Sequential, then scattered access across windows.
    for (int r = 0; r < 200000; ++r) expectMixedRow(*sheet, r);
    for (int r = 199999; r >= 0; r -= 7919) expectMixedRow(*sheet, r);
    std::vector<char> row(20);
    ASSERT_NE(sheet->get_row(123456, row.data()), nullptr);
    int32_t a;
    std::memcpy(&a, row.data(), 4);
    EXPECT_EQ(a, mixedRow(123456).a);
    // A changed row in a window that is left is written back.
    int32_t v = 424242;
    std::memcpy(row.data(), &v, 4);
    ASSERT_TRUE(sheet->set_row(5, row.data()));
    expectMixedRow(*sheet, 199999);
    ASSERT_TRUE(sheet->get_int_cell(5, 0, &a));
    EXPECT_EQ(a, 424242);
  }
  EXPECT_FALSE(fs::exists(rowFile));
  EXPECT_FALSE(fs::exists(hashFile));
}

// Rows read straight from where they are kept, window left in place: rows
// before, inside and after the window, a changed row of the window not yet
// written back among them, the same as row by row; several threads at once.
TEST(DataSheet, RowsReadAroundTheWindowAsRowByRowOnManyThreads) {
  for (int64_t budgetMb : {1, 100}) {  // paged (50,000 rows a window), then all in memory
    SCOPED_TRACE(budgetMb);
    DataSheet sheet(budgetMb);
    buildMixed(sheet, 200000);
    std::vector<char> row(20);
    ASSERT_NE(sheet.get_row(120001, row.data()), nullptr);
    const double changed = -1.5;
    std::memcpy(row.data() + sheet.cell_offset(1), &changed, 8);
    ASSERT_TRUE(sheet.set_row(120001, row.data()));
    const int64_t start = sheet.window_start();
    std::vector<std::vector<char>> read(4, std::vector<char>(size_t(110020) * 20));
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (auto& out : read)
      threads.emplace_back([&sheet, &out, &failures] {
        if (!sheet.read_rows(49990, 110020, out.data())) ++failures;
      });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(sheet.window_start(), start);
    for (const auto& out : read)
      for (int i = 0; i < 110020; ++i) {
        ASSERT_NE(sheet.get_row(49990 + i, row.data()), nullptr);
        ASSERT_EQ(std::memcmp(row.data(), out.data() + size_t(i) * 20, 20), 0) << 49990 + i;
      }
    double b = 0;
    std::memcpy(&b, read[0].data() + size_t(120001 - 49990) * 20 + sheet.cell_offset(1), 8);
    EXPECT_EQ(b, changed);
    EXPECT_FALSE(sheet.read_rows(199999, 2, row.data()));  // past the last row
    EXPECT_FALSE(sheet.read_rows(-1, 1, row.data()));
    EXPECT_TRUE(sheet.read_rows(200000, 0, row.data()));
  }
}

// Column cells set many at a time, in pieces that start inside a window, end
// inside another or cross several, and a whole column at once, read back
// cell by cell.
TEST(DataSheet, ColumnValuesSetInPiecesAcrossWindows) {
  for (int64_t budgetMb : {1, 100}) {  // paged (50,000 rows a window), then all in memory
    SCOPED_TRACE(budgetMb);
    const int rows = 200000;
    DataSheet sheet(budgetMb);
    ASSERT_TRUE(sheet.create(4, kMixedNames, kMixedTypes, rows));
    std::vector<int32_t> ints(rows);
    std::vector<double> reals(rows);
    for (int r = 0; r < rows; ++r) {
      ints[r] = r * 3 - 7;
      reals[r] = r * 0.25 + 0.5;
    }
    ASSERT_TRUE(sheet.fill_column(1, reals.data()));
    const int pieces[][2] = {{120001, 79999}, {0, 30000}, {30000, 90001}, {5, 0}};  // first row, count
    for (const auto& p : pieces) ASSERT_TRUE(sheet.set_column_values(0, p[0], p[1], ints.data() + p[0])) << p[0];
    EXPECT_FALSE(sheet.set_column_values(0, rows, 1, ints.data()));  // past the last row
    for (int r = 0; r < rows; ++r) {
      int32_t a = 0;
      double b = 0;
      ASSERT_TRUE(sheet.get_int_cell(r, 0, &a)) << r;
      ASSERT_TRUE(sheet.get_real_cell(r, 1, &b)) << r;
      ASSERT_EQ(a, ints[r]) << r;
      ASSERT_EQ(b, reals[r]) << r;
    }
  }
}

// Rows appended many at a time, in pieces that end inside a window, fill a
// window exactly or cross several, give the rows appended one at a time.
TEST(DataSheet, RowsAppendedInPiecesAsOneAtATime) {
  for (int64_t budgetMb : {1, 100}) {  // paged (50,000 rows a window), then all in memory
    SCOPED_TRACE(budgetMb);
    DataSheet one(budgetMb);
    buildMixed(one, 200000);
    std::vector<char> rows(size_t(200000) * 20);
    ASSERT_TRUE(one.read_rows(0, 200000, rows.data()));
    DataSheet pieces(budgetMb);
    ASSERT_TRUE(pieces.create(4, kMixedNames, kMixedTypes, 200000));
    int64_t at = 0;
    for (int64_t n : {int64_t(1), int64_t(49999), int64_t(50000), int64_t(0), int64_t(100000)}) {
      ASSERT_TRUE(pieces.append_rows(rows.data() + at * 20, n));
      at += n;
    }
    ASSERT_TRUE(pieces.finish());
    ASSERT_TRUE(pieces.reopen());
    std::vector<char> a(20), b(20);
    for (int r = 0; r < 200000; ++r) {
      ASSERT_TRUE(one.get_row(r, a.data()) && pieces.get_row(r, b.data())) << r;
      ASSERT_EQ(a, b) << r;
    }
  }
}

TEST(DataSheet, ColumnValuesReadAcrossWindowsAndInMemoryAlike) {
  for (int64_t budgetMb : {1, 100}) {  // paged (50,000 rows a window), then all in memory
    SCOPED_TRACE(budgetMb);
    DataSheet sheet(budgetMb);
    buildMixed(sheet, 200000);
    ASSERT_EQ(sheet.all_in_memory(), budgetMb == 100);
    // A changed row not yet written back is read as changed.
    std::vector<char> row(20);
    ASSERT_NE(sheet.get_row(120001, row.data()), nullptr);
    const double changed = -1.5;
    std::memcpy(row.data() + sheet.cell_offset(1), &changed, 8);
    ASSERT_TRUE(sheet.set_row(120001, row.data()));
    const int from = 49990, count = 110020;  // from the end of one window past two more
    std::vector<double> b(count);
    std::vector<int32_t> a(count), d(count);
    ASSERT_TRUE(sheet.get_column_values(1, from, count, b.data()));
    ASSERT_TRUE(sheet.get_column_values(0, from, count, a.data()));
    ASSERT_TRUE(sheet.get_column_values(3, from, count, d.data()));
    for (int i = 0; i < count; ++i) {
      const Mixed m = mixedRow(from + i);
      ASSERT_EQ(a[i], m.a) << from + i;
      ASSERT_EQ(b[i], from + i == 120001 ? changed : m.b) << from + i;
      ASSERT_EQ(d[i], m.d) << from + i;
    }
    // String cells come as their indices into the column's list.
    int32_t index = -1;
    ASSERT_TRUE(sheet.get_column_values(2, 199999, 1, &index));
    EXPECT_STREQ(sheet.get_column_string(2, index), mixedRow(199999).s.c_str());
    EXPECT_FALSE(sheet.get_column_values(1, 199999, 2, b.data()));  // past the last row
    EXPECT_FALSE(sheet.get_column_values(1, -1, 1, b.data()));
    EXPECT_FALSE(sheet.get_column_values(4, 0, 1, b.data()));
    EXPECT_TRUE(sheet.get_column_values(1, 200000, 0, b.data()));
  }
}

TEST(DataSheet, RowsThatFitTheBudgetExactlyAreAllInMemory) {
  DataSheet sheet;
  sheet.set_memory(1000 * 12);  // bytes
  ASSERT_TRUE(sheet.create(2, {"x", "y"}, {2, 3}, 1000));
  EXPECT_TRUE(sheet.all_in_memory());
  EXPECT_EQ(sheet.window_capacity(), 1000);
  EXPECT_EQ(sheet.memory_budget(), 12000);
}

TEST(DataSheet, AppendingPastTheWindowWritesTheFirstWindow) {
  DataSheet sheet;
  sheet.set_memory(40);  // 10 rows of one integer
  ASSERT_TRUE(sheet.create(1, {"n"}, {2}, 25));
  EXPECT_FALSE(sheet.all_in_memory());
  ASSERT_EQ(sheet.window_capacity(), 10);
  for (int32_t r = 0; r < 11; ++r) ASSERT_TRUE(sheet.append_row(&r));
  EXPECT_EQ(sheet.window_start(), 10);
  EXPECT_EQ(fs::file_size(sheet.row_store()->path()), 40u);
  for (int32_t r = 11; r < 25; ++r) ASSERT_TRUE(sheet.append_row(&r));
  ASSERT_TRUE(sheet.finish());
  ASSERT_TRUE(sheet.reopen());
  for (int r = 0; r < 25; ++r) {
    int32_t v = -1;
    ASSERT_TRUE(sheet.get_int_cell(r, 0, &v));
    EXPECT_EQ(v, r);
  }
}

TEST(DataSheet, InterningStoresEachTextOncePerColumn) {
  DataSheet sheet(10);
  ASSERT_TRUE(sheet.create(2, {"p", "q"}, {1, 1}, 4));
  sheet.begin_strings();
  int i1 = sheet.intern_string("same", 0);
  int64_t used = sheet.heap_used();
  EXPECT_EQ(sheet.intern_string("same", 0), i1);
  EXPECT_EQ(sheet.heap_used(), used);
  EXPECT_EQ(sheet.intern_string("other", 0), 1);
  EXPECT_EQ(sheet.intern_string("same", 1), 0);
  EXPECT_EQ(sheet.heap_used(), used + 6 + 5);
  EXPECT_EQ(sheet.string_count(0), 2);
  EXPECT_EQ(sheet.string_count(1), 1);
  EXPECT_EQ(sheet.intern_string("", 1), 1);
  EXPECT_EQ(sheet.intern_string("", 1), 1);
  EXPECT_EQ(sheet.string_count(1), 2);
}

TEST(DataSheet, StringListsGrowAndTheDictionaryRebuilds) {
  DataSheet sheet(100);
  ASSERT_TRUE(sheet.create(2, {"k", "n"}, {1, 2}, 30000));
  sheet.begin_strings();
  for (int r = 0; r < 30000; ++r)
    ASSERT_TRUE(sheet.set_string_cell(r, 0, ("key" + std::to_string(r)).c_str()));
  // Re-interning every text finds it again after the rebuilds.
  for (int r = 0; r < 30000; r += 13)
    EXPECT_EQ(sheet.intern_string(("key" + std::to_string(r)).c_str(), 0), r);
  EXPECT_EQ(sheet.string_count(0), 30000);
  sheet.end_strings();
  EXPECT_EQ(sheet.string_cell(29999, 0), "key29999");
}

// A text set in a finished sheet, in memory and paged alike, and in one read
// from its file: it joins its column's list (a text met before is found
// again), and no text of any column is lost, in the sheet or in the file
// written after.
TEST(DataSheet, ATextSetInAFinishedSheetKeepsEveryOtherText) {
  const std::string path = rootDir() + "/finished.qdt";
  for (const int64_t budget : {int64_t{100}, int64_t{1000000}}) {
    SCOPED_TRACE(budget);
    DataSheet sheet(budget);
    buildMixed(sheet, 50000);
    DataSheet second(100);
    ASSERT_TRUE(sheet.write_to_binary_file(path));
    ASSERT_TRUE(second.read_from_binary_file(path));
    for (DataSheet* s : {&sheet, &second}) {
      const int before = s->string_count(2);
      ASSERT_TRUE(s->set_string_cell(7, 2, "新しい文字列"));
      ASSERT_TRUE(s->set_string_cell(49999, 2, mixedRow(3).s.c_str()));
      EXPECT_EQ(s->string_count(2), before + 1);
      EXPECT_EQ(s->string_cell(7, 2), "新しい文字列");
      EXPECT_EQ(s->string_cell(49999, 2), mixedRow(3).s);
      for (int r : {0, 6, 8, 5002, 5003, 20000, 49998}) expectMixedRow(*s, r);
      ASSERT_TRUE(s->write_to_binary_file(path + ".again"));
      DataSheet back(100);
      ASSERT_TRUE(back.read_from_binary_file(path + ".again"));
      EXPECT_EQ(back.string_cell(7, 2), "新しい文字列");
      EXPECT_EQ(back.string_cell(49999, 2), mixedRow(3).s);
      for (int r = 0; r < 50000; r += 37)
        if (r != 7 && r != 49999) expectMixedRow(back, r);
    }
  }
}

// Several megabytes of distinct texts: most of them beyond the heap, written
// to the overflow file in pieces and read back forwards, backwards and through
// the binary data-sheet file.
TEST(DataSheet, ManyDistinctTextsBeyondTheHeapReadBackInAnyOrder) {
  const int n = 250000;
  auto text = [](int i) { return "distinct-text-" + std::to_string(i * 7919 % 250000) + "-z"; };
  DataSheet sheet(100);
  ASSERT_TRUE(sheet.create(2, {"s", "t"}, {1, 1}, n));
  sheet.begin_strings();
  for (int r = 0; r < n; ++r) {
    ASSERT_TRUE(sheet.set_string_cell(r, 0, text(r).c_str()));
    ASSERT_TRUE(sheet.set_string_cell(r, 1, r % 2 ? "odd" : "even"));
  }
  ASSERT_GT(sheet.heap_used(), 2 * DataSheet::kHeapSize);  // megabytes in the overflow file
  for (int r = 0; r < n; r += 997) EXPECT_EQ(sheet.intern_string(text(r).c_str(), 0), r);
  EXPECT_EQ(sheet.intern_string("odd", 1), 1);
  sheet.end_strings();
  char buf[1024];
  for (int i = n - 1; i >= 0; i -= 1009) ASSERT_STREQ(sheet.get_column_string(0, i, buf), text(i).c_str());
  std::string path = rootDir() + "/distinct.qdt";
  ASSERT_TRUE(sheet.write_to_binary_file(path));
  DataSheet back(100);
  ASSERT_TRUE(back.read_from_binary_file(path));
  ASSERT_EQ(back.string_count(0), n);
  for (int i = 0; i < n; ++i) ASSERT_STREQ(back.get_column_string(0, i, buf), text(i).c_str()) << i;
  for (int i = n - 1; i >= 0; i -= 1013) ASSERT_EQ(back.string_cell(i, 0), text(i));
  EXPECT_EQ(back.string_cell(n - 1, 1), "odd");
}

TEST(DataSheet, AStringBeyondTheHeapGoesToTheOverflowFileAndReadsBack) {
  DataSheet sheet(10);
  ASSERT_TRUE(sheet.create(1, {"t"}, {1}, 3));
  sheet.allocate_strings(std::vector<int32_t>{3}.data());
  std::string big(DataSheet::kHeapSize - 11, 'x');  // with its terminator: 10 bytes left
  ASSERT_TRUE(sheet.set_column_string(0, 0, big.c_str(), static_cast<int64_t>(big.size()) + 1));
  EXPECT_EQ(sheet.heap_used(), DataSheet::kHeapSize - 10);
  ASSERT_TRUE(sheet.set_column_string(0, 1, "0123456789", 11));
  ASSERT_TRUE(sheet.set_column_string(0, 2, "abc", 4));
  char buf[1024];
  for (bool written : {false, true}) {
    SCOPED_TRACE(written);
    if (written) {
      ASSERT_TRUE(sheet.finish());  // the overflow file is complete at the latest now
      EXPECT_EQ(fs::file_size(sheet.row_store()->second_path()), 15u);
    }
    const char* t = sheet.get_column_string(0, 1, buf);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t, buf);  // read through the caller's buffer
    EXPECT_STREQ(t, "0123456789");
    EXPECT_STREQ(sheet.get_column_string(0, 2, buf), "abc");
  }
  EXPECT_EQ(std::string(sheet.get_column_string(0, 0)), big);
  // The overflow file travels with a binary data-sheet file.
  std::string path = rootDir() + "/overflow.qdt";
  int32_t cells[3] = {0, 1, 2};
  EXPECT_FALSE(sheet.set_column_values(0, 0, 3, cells));  // not for a string column
  for (int r = 0; r < 3; ++r) {
    int32_t v = r;
    ASSERT_TRUE(sheet.set_row(r, &v));
  }
  ASSERT_TRUE(sheet.write_to_binary_file(path));
  DataSheet back(10);
  ASSERT_TRUE(back.read_from_binary_file(path));
  EXPECT_EQ(back.string_cell(1, 0), "0123456789");
  EXPECT_EQ(back.string_cell(2, 0), "abc");
}

TEST(DataSheet, RowCountAndMemoryChanges) {
  DataSheet sheet(1);
  ASSERT_TRUE(sheet.create(2, {"i", "r"}, {2, 3}, 100));
  ASSERT_TRUE(sheet.all_in_memory());
  std::vector<int32_t> ints(100);
  std::vector<double> reals(100);
  for (int i = 0; i < 100; ++i) {
    ints[i] = i * i;
    reals[i] = i / 4.0;
  }
  ASSERT_TRUE(sheet.fill_column(0, ints.data()));
  ASSERT_TRUE(sheet.fill_column(1, reals.data()));
  // Growing leaves the all-in-memory mode; the rows go to the store.
  ASSERT_TRUE(sheet.set_row_count(150));
  EXPECT_FALSE(sheet.all_in_memory());
  for (int32_t i = 100; i < 150; ++i) {
    char row[12];
    double d = i / 4.0;
    int32_t sq = i * i;
    std::memcpy(row, &sq, 4);
    std::memcpy(row + 4, &d, 8);
    ASSERT_TRUE(sheet.append_row(row));
  }
  // A small budget pages the rows; a large one brings them back into memory.
  ASSERT_TRUE(sheet.set_memory(12 * 16));
  EXPECT_FALSE(sheet.all_in_memory());
  EXPECT_EQ(sheet.window_capacity(), 16);
  for (int r = 149; r >= 0; r -= 3) {
    int32_t v;
    double d;
    ASSERT_TRUE(sheet.get_int_cell(r, 0, &v));
    ASSERT_TRUE(sheet.get_real_cell(r, 1, &d));
    EXPECT_EQ(v, r * r);
    EXPECT_EQ(d, r / 4.0);
  }
  ASSERT_TRUE(sheet.set_memory(1000000));
  EXPECT_TRUE(sheet.all_in_memory());
  ASSERT_TRUE(sheet.set_row_count(40));
  EXPECT_EQ(sheet.row_count(), 40);
  int32_t v;
  ASSERT_TRUE(sheet.get_int_cell(39, 0, &v));
  EXPECT_EQ(v, 39 * 39);
  ASSERT_TRUE(sheet.set_memory(12 * 8));  // shrinking from all in memory keeps the rows
  for (int r = 0; r < 40; ++r) {
    ASSERT_TRUE(sheet.get_int_cell(r, 0, &v));
    EXPECT_EQ(v, r * r);
  }
}

TEST(DataSheet, SelectColumnsKeepsCellsAndStrings) {
  for (int64_t bytes : {int64_t{100000000}, int64_t{2000}}) {  // in memory, then paged
    DataSheet sheet;
    sheet.set_memory(bytes);
    buildMixed(sheet, 3000);
    std::string oldStore = sheet.row_store()->path();
    int32_t keep[4] = {0, 1, 1, 0};
    ASSERT_TRUE(sheet.select_columns(keep));
    EXPECT_FALSE(fs::exists(oldStore));
    ASSERT_EQ(sheet.column_count(), 2);
    EXPECT_EQ(sheet.column_name(0), "b");
    EXPECT_EQ(sheet.column_name(1), "s");
    EXPECT_EQ(sheet.row_width(), 12);
    EXPECT_EQ(sheet.string_count(1), 3000);
    for (int r = 0; r < 3000; r += 37) {
      double b;
      ASSERT_TRUE(sheet.get_real_cell(r, 0, &b));
      EXPECT_EQ(b, mixedRow(r).b);
      EXPECT_EQ(sheet.string_cell(r, 1), mixedRow(r).s);
    }
  }
}

TEST(DataSheet, ReadTextRowsInternsAndConverts) {
  std::string path = rootDir() + "/rows.csv";
  writeAll(path, "x,1,2.5,skip\r\ny,-4,1e3,skip\nx,7,0.125\nz,8,9,extra,more\n");
  DataSheet sheet(1);
  ASSERT_TRUE(sheet.create(3, {"s", "i", "r"}, {1, 2, 3}, 4));
  dslib::VMEM text(path);
  ASSERT_TRUE(text.open("r"));
  int32_t keep[4] = {1, 1, 1, 0};
  int32_t types[4] = {1, 2, 3, 1};
  ASSERT_TRUE(sheet.read_text_rows(text, keep, types, 4));
  EXPECT_FALSE(text.is_open());
  EXPECT_EQ(sheet.string_count(0), 3);
  const char* expectS[] = {"x", "y", "x", "z"};
  int32_t expectI[] = {1, -4, 7, 8};
  double expectR[] = {2.5, 1000, 0.125, 9};
  for (int r = 0; r < 4; ++r) {
    int32_t i;
    double d;
    EXPECT_EQ(sheet.string_cell(r, 0), expectS[r]);
    ASSERT_TRUE(sheet.get_int_cell(r, 1, &i));
    ASSERT_TRUE(sheet.get_real_cell(r, 2, &d));
    EXPECT_EQ(i, expectI[r]);
    EXPECT_EQ(d, expectR[r]);
  }
}

TEST(DataSheet, PagedColumnsFilledOneAfterTheOther) {
  DataSheet sheet;
  sheet.set_memory(80);  // ten rows of (integer, string)
  ASSERT_TRUE(sheet.create(2, {"n", "s"}, {2, 1}, 35));
  ASSERT_EQ(sheet.window_capacity(), 10);
  std::vector<int32_t> n(35);
  for (int r = 0; r < 35; ++r) n[r] = 1000 + r;
  ASSERT_TRUE(sheet.fill_column(0, n.data()));
  sheet.begin_strings();
  for (int r = 0; r < 35; ++r)
    ASSERT_TRUE(sheet.set_string_cell(r, 1, ("s" + std::to_string(r % 4)).c_str()));
  sheet.end_strings();
  ASSERT_TRUE(sheet.finish());
  for (int r = 0; r < 35; ++r) {
    int32_t v;
    ASSERT_TRUE(sheet.get_int_cell(r, 0, &v));
    EXPECT_EQ(v, 1000 + r);
    EXPECT_EQ(sheet.string_cell(r, 1), "s" + std::to_string(r % 4));
  }
}

TEST(DataSheet, RowsOfUnknownCountCountedWhileTheWindowHoldsThemAll) {
  for (int first : {5, 8, 13}) {  // within the first window, filling it, ending in the second
    SCOPED_TRACE(first);
    DataSheet sheet;
    sheet.set_memory(4 * 8);  // eight rows of one integer
    ASSERT_TRUE(sheet.create(1, {"n"}, {2}, 0));
    for (int32_t r = 0; r < first; ++r) ASSERT_TRUE(sheet.append_row(&r));
    ASSERT_TRUE(sheet.set_row_count(first));
    EXPECT_EQ(sheet.row_count(), first);
    for (int32_t r = first; r < 30; ++r) ASSERT_TRUE(sheet.append_row(&r));  // on past the window
    ASSERT_TRUE(sheet.set_row_count(30));
    for (int r = 0; r < 30; ++r) {
      int32_t v = -1;
      ASSERT_TRUE(sheet.get_int_cell(r, 0, &v));
      ASSERT_EQ(v, r);
    }
    const std::string path = rootDir() + "/counted.qdt";
    ASSERT_TRUE(sheet.write_to_binary_file(path));
    DataSheet back(10);
    ASSERT_TRUE(back.read_from_binary_file(path));
    ASSERT_EQ(back.row_count(), 30);
    for (int r = 0; r < 30; ++r) {
      int32_t v = -1;
      ASSERT_TRUE(back.get_int_cell(r, 0, &v));
      ASSERT_EQ(v, r);
    }
  }
}

TEST(DataSheet, RowsOfUnknownCountAreAppendedThenCounted) {
  DataSheet sheet;
  sheet.set_memory(4 * 8);  // eight rows of one integer
  ASSERT_TRUE(sheet.create(1, {"n"}, {2}, 0));
  EXPECT_FALSE(sheet.all_in_memory());
  for (int32_t r = 0; r < 21; ++r) ASSERT_TRUE(sheet.append_row(&r));
  ASSERT_TRUE(sheet.set_row_count(21));
  for (int32_t r = 21; r < 30; ++r) ASSERT_TRUE(sheet.append_row(&r));
  ASSERT_TRUE(sheet.set_row_count(30));
  for (int r = 29; r >= 0; --r) {
    int32_t v = -1;
    ASSERT_TRUE(sheet.get_int_cell(r, 0, &v));
    EXPECT_EQ(v, r);
  }
  std::string path = rootDir() + "/appended.qdt";
  ASSERT_TRUE(sheet.write_to_binary_file(path));
  DataSheet back(10);
  ASSERT_TRUE(back.read_from_binary_file(path));
  ASSERT_EQ(back.row_count(), 30);
  int32_t v;
  ASSERT_TRUE(back.get_int_cell(29, 0, &v));
  EXPECT_EQ(v, 29);
}

TEST(DataSheet, AppendedRowsTheWindowHoldsAllStayInMemoryAndAreNotWrittenToTheRowStore) {
  struct Case {
    int rows;
    bool kept;
  };
  // None; within the window; filling it; past it.
  for (const Case c : {Case{0, false}, Case{5, true}, Case{8, true}, Case{13, false}}) {
    SCOPED_TRACE(c.rows);
    DataSheet sheet;
    sheet.set_memory(4 * 8);  // eight rows of one integer
    ASSERT_TRUE(sheet.create(1, {"n"}, {2}, 0));
    for (int32_t r = 0; r < c.rows; ++r) ASSERT_TRUE(sheet.append_row(&r));
    ASSERT_TRUE(sheet.set_row_count(c.rows));
    EXPECT_EQ(sheet.keep_rows_in_memory(), c.kept);
    EXPECT_EQ(sheet.all_in_memory(), c.kept);
    const std::string store = sheet.row_store()->path();
    ASSERT_TRUE(sheet.finish());
    std::error_code error;
    const auto written = fs::file_size(store, error);
    if (c.kept) {
      EXPECT_TRUE(error || written == 0u) << written;
    }
    // More rows go on after the kept ones, through the row store.
    for (int32_t r = c.rows; r < 20; ++r) ASSERT_TRUE(sheet.append_row(&r));
    ASSERT_TRUE(sheet.set_row_count(20));
    for (int r = 0; r < 20; ++r) {
      int32_t v = -1;
      ASSERT_TRUE(sheet.get_int_cell(r, 0, &v));
      ASSERT_EQ(v, r);
    }
    const std::string path = rootDir() + "/kept.qdt";
    ASSERT_TRUE(sheet.write_to_binary_file(path));
    DataSheet back(10);
    ASSERT_TRUE(back.read_from_binary_file(path));
    ASSERT_EQ(back.row_count(), 20);
    int32_t v = -1;
    ASSERT_TRUE(back.get_int_cell(19, 0, &v));
    EXPECT_EQ(v, 19);
  }
}
