#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestRoot.h"
#include "platform/FailureLog.h"
#include "plugins/dslib/DataSheet.h"

namespace fs = std::filesystem;
using dslib::DataSheet;
using namespace dslibtest;

namespace {

// The sheet of the hand-made fixtures.
void buildSmall(DataSheet& sheet) {
  ASSERT_TRUE(sheet.create(3, {"id", "名前", "値,x"}, {2, 1, 3}, 2));
  sheet.begin_strings();
  int32_t ids[2] = {7, -3};
  double values[2] = {1.5, -2.25};
  ASSERT_TRUE(sheet.fill_column(0, ids));
  ASSERT_TRUE(sheet.fill_column(2, values));
  ASSERT_TRUE(sheet.set_string_cell(0, 1, "あ"));
  ASSERT_TRUE(sheet.set_string_cell(1, 1, "bc"));
  sheet.end_strings();
  ASSERT_TRUE(sheet.finish());
}

void expectSmall(DataSheet& sheet) {
  ASSERT_EQ(sheet.column_count(), 3);
  ASSERT_EQ(sheet.row_count(), 2);
  EXPECT_EQ(sheet.column_names(), (std::vector<std::string>{"id", "名前", "値,x"}));
  EXPECT_EQ(sheet.column_types(), (std::vector<int32_t>{2, 1, 3}));
  int32_t i;
  double d;
  ASSERT_TRUE(sheet.get_int_cell(0, 0, &i));
  EXPECT_EQ(i, 7);
  ASSERT_TRUE(sheet.get_int_cell(1, 0, &i));
  EXPECT_EQ(i, -3);
  ASSERT_TRUE(sheet.get_real_cell(0, 2, &d));
  EXPECT_EQ(d, 1.5);
  ASSERT_TRUE(sheet.get_real_cell(1, 2, &d));
  EXPECT_EQ(d, -2.25);
  EXPECT_EQ(sheet.string_cell(0, 1), "あ");
  EXPECT_EQ(sheet.string_cell(1, 1), "bc");
}

std::string copyFixture(const std::string& name) {
  std::string to = rootDir() + "/" + name;
  fs::copy_file(fixture(name), to, fs::copy_options::overwrite_existing);
  return to;
}

// Paged sheets of two windows: one of 100 rows, read by copying, and one of
// some megabytes, mapped from the file with its rows starting within a page.
struct PagedCase {
  int windowRows;
  int rows;
};
constexpr PagedCase kPagedCases[] = {{100, 5000}, {(3 << 20) / 12 + 7, 700000}};

// A sheet file of `rows` rows: an integer base + r and a real r / 2 in row r.
void writeNumberedRows(const std::string& path, int rows, int32_t base) {
  DataSheet s(100);  // megabytes: every row in memory
  ASSERT_TRUE(s.create(2, {"n", "x"}, {2, 3}, rows));
  for (int32_t r = 0; r < rows; ++r) {
    char row[12];
    int32_t n = base + r;
    double x = r * 0.5;
    std::memcpy(row, &n, 4);
    std::memcpy(row + 4, &x, 8);
    ASSERT_TRUE(s.append_row(row));
  }
  ASSERT_TRUE(s.finish());
  ASSERT_TRUE(s.write_to_binary_file(path));
}

bool noTrsFiles() {
  auto files = tempFiles();
  return std::none_of(files.begin(), files.end(),
                      [](const std::string& f) { return f.ends_with(".trs"); });
}

}  // namespace

TEST(BinaryFile, WriterMatchesTheHandMadeGoldenFile) {
  DataSheet sheet(10);
  buildSmall(sheet);
  std::string path = rootDir() + "/golden_out.qdt";
  writeAll(path, std::string(500, 'z'));  // a longer old file leaves nothing behind
  ASSERT_TRUE(sheet.write_to_binary_file(path));
  EXPECT_EQ(readAll(path), readAll(fixture("small.qdt")));
}

// A text put in once and then given by its index makes the same file as
// the text given cell by cell; an index not yet put in is refused.
TEST(BinaryFile, StringIndicesWriteTheSameBytesAsTheirTexts) {
  DataSheet sheet(10);
  ASSERT_TRUE(sheet.create(3, {"id", "名前", "値,x"}, {2, 1, 3}, 2));
  sheet.begin_strings();
  int32_t ids[2] = {7, -3};
  double values[2] = {1.5, -2.25};
  ASSERT_TRUE(sheet.fill_column(0, ids));
  ASSERT_TRUE(sheet.fill_column(2, values));
  EXPECT_FALSE(sheet.set_string_index(0, 1, 0));  // nothing put in yet
  const int a = sheet.intern_string("あ", 1);
  ASSERT_EQ(a, 0);
  EXPECT_FALSE(sheet.set_string_index(0, 1, 1));
  EXPECT_FALSE(sheet.set_string_index(0, 0, a));  // not a text column
  ASSERT_TRUE(sheet.set_string_index(0, 1, a));
  ASSERT_TRUE(sheet.set_string_index(1, 1, sheet.intern_string("bc", 1)));
  sheet.end_strings();
  ASSERT_TRUE(sheet.finish());
  const std::string path = rootDir() + "/indices_out.qdt";
  ASSERT_TRUE(sheet.write_to_binary_file(path));
  EXPECT_EQ(readAll(path), readAll(fixture("small.qdt")));
}

TEST(BinaryFile, PagedSheetWritesTheSameBytes) {
  DataSheet sheet;
  sheet.set_memory(16);  // one row per window
  buildSmall(sheet);
  ASSERT_FALSE(sheet.all_in_memory());
  std::string path = rootDir() + "/golden_paged.qdt";
  ASSERT_TRUE(sheet.write_to_binary_file(path));
  EXPECT_EQ(readAll(path), readAll(fixture("small.qdt")));
}

TEST(BinaryFile, ReadsTheCurrentLayoutInMemoryAndPaged) {
  DataSheet inMemory(10);
  ASSERT_TRUE(inMemory.read_from_binary_file(fixture("small.qdt")));
  EXPECT_TRUE(inMemory.all_in_memory());
  expectSmall(inMemory);
  DataSheet paged;
  paged.set_memory(16);
  ASSERT_TRUE(paged.read_from_binary_file(fixture("small.qdt")));
  EXPECT_FALSE(paged.all_in_memory());
  expectSmall(paged);
}

TEST(BinaryFile, OldLayoutIsReadAndRewrittenWithTheMarker) {
  std::string path = copyFixture("small_old.qdt");
  DataSheet sheet(10);
  ASSERT_TRUE(sheet.read_from_binary_file(path));
  expectSmall(sheet);
  EXPECT_EQ(readAll(path), readAll(fixture("small.qdt")));
  EXPECT_TRUE(noTrsFiles());
}

TEST(BinaryFile, OldLayoutWithASelectionIsConvertedFirst) {
  std::string path = copyFixture("small_old.qdt");
  DataSheet sheet(10);
  int32_t keep[3] = {0, 1, 1};
  ASSERT_TRUE(sheet.read_from_binary_file(path, keep));
  ASSERT_EQ(sheet.column_count(), 2);
  EXPECT_EQ(sheet.string_cell(1, 0), "bc");
  double d;
  ASSERT_TRUE(sheet.get_real_cell(0, 1, &d));
  EXPECT_EQ(d, 1.5);
  EXPECT_EQ(readAll(path), readAll(fixture("small.qdt")));
  EXPECT_TRUE(noTrsFiles());
}

TEST(BinaryFile, OddMarkerFormSkipsItsExtraByte) {
  DataSheet sheet(10);
  ASSERT_TRUE(sheet.read_from_binary_file(fixture("small_rowformar.qdt")));
  expectSmall(sheet);
}

TEST(BinaryFile, SelectionKeepsTheKeptColumnsStringLists) {
  // Two string columns; the first is dropped, so its lines must be skipped.
  DataSheet sheet(10);
  ASSERT_TRUE(sheet.create(3, {"drop", "n", "keep"}, {1, 2, 1}, 3));
  sheet.begin_strings();
  const char* dropped[] = {"d0", "d1", "d2"};
  const char* kept[] = {"k0", "k1", "k0"};
  for (int r = 0; r < 3; ++r) {
    ASSERT_TRUE(sheet.set_string_cell(r, 0, dropped[r]));
    ASSERT_TRUE(sheet.set_string_cell(r, 2, kept[r]));
    int32_t n = r * 10;
    ASSERT_TRUE(sheet.set_column_values(1, r, 1, &n));
  }
  sheet.end_strings();
  std::string path = rootDir() + "/select.qdt";
  ASSERT_TRUE(sheet.write_to_binary_file(path));

  for (int64_t bytes : {int64_t{100000}, int64_t{8}}) {
    DataSheet back;
    back.set_memory(bytes);
    int32_t keep[3] = {0, 1, 1};
    ASSERT_TRUE(back.read_from_binary_file(path, keep));
    ASSERT_EQ(back.column_count(), 2);
    EXPECT_EQ(back.column_name(1), "keep");
    EXPECT_EQ(back.string_count(1), 2);
    for (int r = 0; r < 3; ++r) {
      int32_t n;
      ASSERT_TRUE(back.get_int_cell(r, 0, &n));
      EXPECT_EQ(n, r * 10);
      EXPECT_EQ(back.string_cell(r, 1), kept[r]);
    }
  }
}

TEST(BinaryFile, EmptySheetRoundTrips) {
  DataSheet sheet(10);
  ASSERT_TRUE(sheet.create(2, {"s", "r"}, {1, 3}, 0));
  sheet.begin_strings();
  sheet.end_strings();
  std::string path = rootDir() + "/empty.qdt";
  ASSERT_TRUE(sheet.write_to_binary_file(path));
  std::string expected("\x02\0\0\0\0\0\0\0\x01\0\0\0\x03\0\0\0s\nr\nkbx2005rowformat0\n", 38);
  EXPECT_EQ(readAll(path), expected);
  DataSheet back(10);
  ASSERT_TRUE(back.read_from_binary_file(path));
  EXPECT_EQ(back.row_count(), 0);
  EXPECT_EQ(back.column_names(), (std::vector<std::string>{"s", "r"}));
  EXPECT_EQ(back.string_count(0), 0);
  std::string again = rootDir() + "/empty2.qdt";
  ASSERT_TRUE(back.write_to_binary_file(again));
  EXPECT_EQ(readAll(again), expected);
}

TEST(BinaryFile, AStringWithACommaOrLineFeedIsRefused) {
  for (const char* bad : {"a,b", "line\nfeed"}) {
    DataSheet sheet(10);
    ASSERT_TRUE(sheet.create(1, {"s"}, {1}, 1));
    sheet.begin_strings();
    ASSERT_TRUE(sheet.set_string_cell(0, 0, bad));
    std::string path = rootDir() + "/refused.qdt";
    fs::remove(path);
    EXPECT_FALSE(sheet.write_to_binary_file(path));
    EXPECT_EQ(sheet.last_error_code(), 109);
    EXPECT_NE(sheet.last_error().find("カンマまたは改行"), std::string::npos);
    EXPECT_FALSE(fs::exists(path));
  }
}

TEST(BinaryFile, AColumnNameThatWouldNotReadBackIsRefusedAndTheOldFileKept) {
  std::string path = rootDir() + "/names.qdt";
  writeAll(path, "previous content");
  {
    DataSheet sheet(10);
    ASSERT_TRUE(sheet.create(2, {"ok", "two\nlines"}, {2, 2}, 1));
    int32_t row[2] = {1, 2};
    ASSERT_TRUE(sheet.set_row(0, row));
    EXPECT_FALSE(sheet.write_to_binary_file(path));
    EXPECT_EQ(sheet.last_error_code(), 109);
    EXPECT_EQ(readAll(path), "previous content");
  }
  // Names of any length read back whole.
  for (size_t length : {1023u, 1024u, 5000u}) {
    DataSheet sheet(10);
    const std::string name(length, 'n');
    ASSERT_TRUE(sheet.create(3, {"ok", name, "after"}, {2, 2, 2}, 1));
    ASSERT_TRUE(sheet.write_to_binary_file(path));
    DataSheet back(10);
    ASSERT_TRUE(back.read_from_binary_file(path));
    EXPECT_EQ(back.column_names(), (std::vector<std::string>{"ok", name, "after"}));
  }
}

// A sheet written over a file replaces it as a new file is made (a read-only
// old file does not make the new one read-only), and a folder in the file's
// place is a file that cannot be opened, left as it was.
TEST(BinaryFile, AWrittenFileIsMadeAnewAndAFolderInItsPlaceCannotBeOpened) {
  const mode_t mask = ::umask(022);
  const std::string path = rootDir() + "/read-only.qdt";
  writeAll(path, "previous content");
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  DataSheet sheet(10);
  buildSmall(sheet);
  ASSERT_TRUE(sheet.write_to_binary_file(path)) << sheet.last_error();
  EXPECT_EQ(fs::status(path).permissions(), static_cast<fs::perms>(0644));
  ::umask(mask);

  const std::string folder = rootDir() + "/folder.qdt";
  fs::create_directories(folder + "/inside");
  EXPECT_FALSE(sheet.write_to_binary_file(folder));
  EXPECT_EQ(sheet.last_error(), "DataSheet::ファイル(" + folder + ")を開けません.");
  EXPECT_EQ(sheet.last_error_code(), 109);
  EXPECT_TRUE(fs::is_directory(folder + "/inside"));
  EXPECT_FALSE(fs::exists(folder + ".new"));
  fs::remove_all(folder);
}

// A sheet written where the disk takes no more (a file-size limit in a child
// process, /dev/full) fails naming the file and the reason, and the file it
// would have replaced stays whole.
TEST(BinaryFile, AWriteTheDiskRefusesFailsWithTheReasonAndKeepsTheOldFile) {
  const std::string path = rootDir() + "/limited.qdt";
  writeAll(path, "previous content");
  fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    DataSheet sheet(100);
    std::vector<double> values(10000);
    for (size_t r = 0; r < values.size(); ++r) values[r] = r * 0.5;
    if (!sheet.create(1, {"v"}, {3}, 10000) || !sheet.fill_column(0, values.data())) _exit(2);
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit cap{4096, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &cap);
    const bool written = sheet.write_to_binary_file(path);
    const std::string expected = "DataSheet::ファイル(" + path + ")への書き込みに失敗しました(ファイルが大きすぎます).";
    _exit(written ? 3 : sheet.last_error_code() != 109 ? 4 : sheet.last_error() != expected ? 5 : 0);
  }
  int code = 0;
  ASSERT_EQ(waitpid(child, &code, 0), child);
  ASSERT_TRUE(WIFEXITED(code)) << "the writer died";
  EXPECT_EQ(WEXITSTATUS(code), 0) << "2: no sheet, 3: written, 4: wrong code, 5: wrong message";
  EXPECT_EQ(readAll(path), "previous content");
  for (const auto& e : fs::directory_iterator(rootDir()))
    EXPECT_NE(e.path().extension(), ".new") << e.path();
}

// Texts of any length come back whole, from the string heap and from the
// overflow file beyond it, and a multi-byte character is never split.
TEST(BinaryFile, LongTextsReadBackWhole) {
  std::string rain;
  for (int i = 0; i < 1700; ++i) rain += "雨";  // 5,100 bytes
  const std::string filler(1500, 'f');
  const int fillers = static_cast<int>(DataSheet::kHeapSize / filler.size()) + 2;  // past the heap
  const int rows = fillers + 2;
  std::vector<std::string> texts;
  texts.push_back(rain + "0");
  for (int r = 0; r < fillers; ++r) texts.push_back(filler + std::to_string(r));
  texts.push_back(rain + "1");  // in the overflow file
  DataSheet sheet(100);
  ASSERT_TRUE(sheet.create(2, {"id", "text"}, {2, 1}, rows));
  sheet.begin_strings();
  for (int r = 0; r < rows; ++r) {
    ASSERT_TRUE(sheet.set_string_cell(r, 1, texts[r].c_str()));
    int32_t id = r;
    ASSERT_TRUE(sheet.set_column_values(0, r, 1, &id));
  }
  sheet.end_strings();
  ASSERT_TRUE(sheet.finish());
  EXPECT_EQ(sheet.string_cell(rows - 1, 1), texts[rows - 1]);
  const std::string path = rootDir() + "/long.qdt";
  ASSERT_TRUE(sheet.write_to_binary_file(path));
  for (int64_t budget : {100, 1}) {
    DataSheet back(budget);
    ASSERT_TRUE(back.read_from_binary_file(path));
    ASSERT_EQ(back.row_count(), rows);
    for (int r : {0, 1, rows - 2, rows - 1}) EXPECT_EQ(back.string_cell(r, 1), texts[r]) << r;
    EXPECT_GT(back.heap_used(), DataSheet::kHeapSize);
  }
}

TEST(BinaryFile, DamagedFilesAreNotRead) {
  std::string good = readAll(fixture("small.qdt"));
  std::string badIndex = good;
  badIndex.replace(badIndex.find("1,bc"), 1, "5");  // index outside 0..S-1
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"header cut", good.substr(0, 6)},
      {"cells cut", good.substr(0, 60)},
      {"string list missing", good.substr(0, good.find("2\n0,"))},
      {"index out of range", badIndex},
      // Declared sizes the file cannot hold.
      {"2^31-1 columns", std::string("\xff\xff\xff\x7f", 4) + good.substr(4)},
      {"2^31-1 rows", good.substr(0, 4) + std::string("\xff\xff\xff\x7f", 4) + good.substr(8)},
      {"string count past the end", [&] {
         std::string b = good;
         b.replace(b.find("2\n0,"), 1, "900000000");
         return b;
       }()},
  };
  for (const auto& c : cases) {
    std::string path = rootDir() + "/damaged.qdt";
    writeAll(path, c.bytes);
    DataSheet sheet(10);
    EXPECT_FALSE(sheet.read_from_binary_file(path)) << c.name;
  }
  DataSheet sheet(10);
  EXPECT_FALSE(sheet.read_from_binary_file(rootDir() + "/no such file.qdt"));
}

TEST(BinaryFile, AnOldLayoutFileThatCannotBeRewrittenIsStillRead) {
  std::string path = copyFixture("small_old.qdt");
  fs::create_directories(path + ".new");  // the new file cannot be made
  DataSheet sheet(10);
  EXPECT_TRUE(sheet.read_from_binary_file(path));
  expectSmall(sheet);
  EXPECT_EQ(readAll(path), readAll(fixture("small_old.qdt")));
  fs::remove_all(path + ".new");
}

TEST(BinaryFile, RowsOutsideTheSheetAreNotGiven) {
  DataSheet sheet;
  sheet.set_memory(16);
  ASSERT_TRUE(sheet.read_from_binary_file(fixture("small.qdt")));
  char row[16];
  EXPECT_EQ(sheet.get_row(2, row), nullptr);
  EXPECT_EQ(sheet.get_row(-1, row), nullptr);
  EXPECT_NE(sheet.get_row(1, row), nullptr);
  EXPECT_FALSE(sheet.set_row(5, row));
}

// A file of zero bytes reads as a header of no columns and no rows: past
// those counts and the marker it holds what no sheet file holds, and is
// refused; a sheet of no columns written and read back stays readable.
TEST(BinaryFile, AFileOfZeroBytesIsNoSheet) {
  const std::string zeros = rootDir() + "/zeros.qdt";
  writeAll(zeros, std::string(1 << 20, '\0'));
  DataSheet sheet(100);
  EXPECT_FALSE(sheet.read_from_binary_file(zeros));
  DataSheet empty(100);
  ASSERT_TRUE(empty.create(0, {}, {}, 0));
  const std::string none = rootDir() + "/none.qdt";
  ASSERT_TRUE(empty.write_to_binary_file(none));
  DataSheet back(100);
  EXPECT_TRUE(back.read_from_binary_file(none));
  EXPECT_EQ(back.column_count(), 0);
}

// A header that claims 2^31-1 columns or rows of a tiny file is refused at
// once, without asking for the memory it claims: the reader runs in a child
// process whose address space is capped 64 MB above what it has.
TEST(BinaryFile, AHugeDeclaredSizeIsRefusedWithoutAllocating) {
  std::string good = readAll(fixture("small.qdt"));
  for (int field : {0, 4}) {
    SCOPED_TRACE(field == 0 ? "columns" : "rows");
    std::string bytes = good;
    bytes.replace(field, 4, std::string("\xff\xff\xff\x7f", 4));
    const std::string path = rootDir() + "/huge.qdt";
    writeAll(path, bytes);
    fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      rlimit cap{};
      getrlimit(RLIMIT_AS, &cap);
      std::ifstream status("/proc/self/statm");
      long pages = 0;
      status >> pages;
      cap.rlim_cur = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (64u << 20);
      setrlimit(RLIMIT_AS, &cap);
      try {
        DataSheet sheet(100);
        _exit(sheet.read_from_binary_file(path) ? 1 : 0);
      } catch (...) {
        _exit(2);
      }
    }
    int code = 0;
    ASSERT_EQ(waitpid(child, &code, 0), child);
    ASSERT_TRUE(WIFEXITED(code));
    // Refused, not out of memory: the memory cap shows nothing of the
    // claimed size was allocated.
    EXPECT_EQ(WEXITSTATUS(code), 0);
  }
}

// A paged sheet reads its rows from the file it was loaded from until it is
// changed: a rewrite of that file, a change of the sheet and a file cut short
// under it must each keep or refuse the right rows.  A small window copies
// its rows; a window of some megabytes maps them from the file, where the
// rows start anywhere within a page.
TEST(BinaryFile, PagedSheetReadFromItsFileStaysItsOwn) {
  const std::string path = rootDir() + "/paged_own.qdt";
  for (const PagedCase& c : kPagedCases) {
    SCOPED_TRACE(c.windowRows);
    const int w = c.windowRows, rows = c.rows;
    auto writeRows = [&](int32_t base) { writeNumberedRows(path, rows, base); };
    auto cell = [](DataSheet& s, int r) {
      int32_t v = -1;
      EXPECT_TRUE(s.get_int_cell(r, 0, &v)) << r;
      return v;
    };
    auto real = [](DataSheet& s, int r) {
      double v = -1;
      EXPECT_TRUE(s.get_real_cell(r, 1, &v)) << r;
      return v;
    };
    writeRows(0);
    DataSheet sheet;
    sheet.set_memory(int64_t(12) * w);
    ASSERT_TRUE(sheet.read_from_binary_file(path));
    ASSERT_FALSE(sheet.all_in_memory());
    ASSERT_EQ(sheet.window_capacity(), w);
    EXPECT_EQ(fs::file_size(sheet.row_store()->path()), 0u);  // nothing copied yet

    // The file rewritten with other rows: the sheet still has its own.
    writeRows(1000000);
    for (int r : {0, w - 1, w, 2 * w + 1, rows / 2, rows - 1}) {
      EXPECT_EQ(cell(sheet, r), r);
      EXPECT_EQ(real(sheet, r), r * 0.5);
    }

    // A change goes to the sheet's store, never to the file.
    const int at = w + 21;
    int32_t changed = -7;
    char row[12];
    ASSERT_NE(sheet.get_row(at, row), nullptr);
    std::memcpy(row, &changed, 4);
    ASSERT_TRUE(sheet.set_row(at, row));
    EXPECT_EQ(cell(sheet, 0), 0);  // leaves the changed window
    EXPECT_EQ(cell(sheet, at), -7);
    EXPECT_EQ(cell(sheet, at + 1), at + 1);
    EXPECT_EQ(cell(sheet, rows - 1), rows - 1);
    DataSheet again;
    ASSERT_TRUE(again.read_from_binary_file(path));
    EXPECT_EQ(cell(again, at), 1000000 + at);

    // Saving the sheet over its own file keeps every row.
    ASSERT_TRUE(sheet.write_to_binary_file(path));
    DataSheet saved;
    ASSERT_TRUE(saved.read_from_binary_file(path));
    EXPECT_EQ(cell(saved, at), -7);
    EXPECT_EQ(cell(saved, rows - 1), rows - 1);
    EXPECT_EQ(cell(sheet, w - 1), w - 1);
    for (const auto& e : fs::directory_iterator(rootDir()))
      EXPECT_NE(e.path().extension(), ".new") << e.path();

    // A change of a sheet still reading its rows from the file at that path
    // stays in the sheet.
    DataSheet reread;
    reread.set_memory(int64_t(12) * w);
    ASSERT_TRUE(reread.read_from_binary_file(path));
    changed = -9;
    ASSERT_NE(reread.get_row(at, row), nullptr);
    std::memcpy(row, &changed, 4);
    ASSERT_TRUE(reread.set_row(at, row));
    EXPECT_EQ(cell(reread, at), -9);
    ASSERT_NE(reread.get_row(rows - 1, row), nullptr);  // the changed window written out
    DataSheet unchanged;
    ASSERT_TRUE(unchanged.read_from_binary_file(path));
    EXPECT_EQ(cell(unchanged, at), -7);
    EXPECT_EQ(cell(reread, at), -9);

    // A file cut short in place under an unchanged paged sheet: the lost rows
    // are an error, not zeros, whether asked for by the cell or by the window.
    DataSheet cut;
    cut.set_memory(int64_t(12) * w);
    ASSERT_TRUE(cut.read_from_binary_file(path));
    EXPECT_EQ(cell(cut, 0), 0);
    fs::resize_file(path, 200);
    int32_t v;
    EXPECT_FALSE(cut.get_int_cell(rows - 1, 0, &v));
    EXPECT_EQ(cut.get_row(w, row), nullptr);
    EXPECT_EQ(cut.get_row(rows - 1, row), nullptr);
  }
}

// A window of a paged sheet that cannot be loaded (its file cut short under
// it) leaves no rows behind it: neither the old window's, whose memory the
// failed load took over, nor rows the load did not bring.  Every row still in
// the file is read right, every row lost is an error, the failure is logged
// with its place, and the same holds when the sheet is given a larger window
// or all of its rows in memory.
TEST(BinaryFile, AWindowThatCannotBeLoadedServesNoRows) {
  const std::string path = rootDir() + "/window_cut.qdt";
  for (const PagedCase& c : kPagedCases) {
    SCOPED_TRACE(c.windowRows);
    const int w = c.windowRows, rows = c.rows;
    writeNumberedRows(path, rows, 0);
    DataSheet sheet;
    sheet.set_memory(int64_t(12) * w);
    ASSERT_TRUE(sheet.read_from_binary_file(path));
    ASSERT_EQ(sheet.window_capacity(), w);
    int32_t v = -1;
    ASSERT_TRUE(sheet.get_int_cell(5, 0, &v));
    ASSERT_EQ(v, 5);

    // The file ends half way through the third window.
    const std::string bytes = readAll(path);
    const int32_t one = 1;
    const double half = 0.5;
    std::string secondRow(12, '\0');
    std::memcpy(secondRow.data(), &one, 4);
    std::memcpy(secondRow.data() + 4, &half, 8);
    const size_t cells = bytes.find(secondRow) - 12;
    const int kept = 2 * w + w / 2;
    fs::resize_file(path, cells + size_t(12) * kept);

    // Every row the file still holds is read as it is there; every row it
    // lost is an error, by the cell, the run of rows or the window.
    auto expectRowsOfTheFile = [&] {
      for (int r : {0, 5, w - 1, w, 2 * w, 2 * w + 5, kept - 1}) {
        v = -1;
        EXPECT_TRUE(sheet.get_int_cell(r, 0, &v)) << r;
        EXPECT_EQ(v, r);
      }
      for (int r : {kept, 3 * w, rows - 1}) EXPECT_FALSE(sheet.get_int_cell(r, 0, &v)) << r;
      std::vector<char> read(12 * 10);
      ASSERT_TRUE(sheet.read_rows(2, 10, read.data()));
      std::memcpy(&v, read.data() + 12 * 3, 4);
      EXPECT_EQ(v, 5);
      std::vector<double> x(10);
      ASSERT_TRUE(sheet.get_column_values(1, 2 * w, 10, x.data()));
      EXPECT_EQ(x[3], (2 * w + 3) * 0.5);
      EXPECT_FALSE(sheet.get_column_values(1, kept - 2, 10, x.data()));
      char row[12];
      EXPECT_EQ(sheet.get_row(kept, row), nullptr);
    };

    std::vector<std::string> logged;
    platform::setFailureSink([&](const std::string& line) { logged.push_back(line); });
    char row[12];
    EXPECT_EQ(sheet.get_row(2 * w, row), nullptr);
    platform::setFailureSink({});
    EXPECT_EQ(logged.size(), 1u);
    for (const std::string& line : logged) EXPECT_NE(line.find("DataSheet.cpp:"), std::string::npos) << line;
    expectRowsOfTheFile();

    // A larger window, then every row in memory: neither can be loaded.
    EXPECT_FALSE(sheet.set_memory(int64_t(12) * 4 * w));
    expectRowsOfTheFile();
    EXPECT_FALSE(sheet.set_memory(int64_t(12) * rows + 12));
    EXPECT_FALSE(sheet.all_in_memory());
    expectRowsOfTheFile();
  }
}

// A sheet read whole into memory is its own: changing its cells and adding
// rows leaves the file as it was, writing it over its own file keeps its
// contents, and a file cut short inside its cells is refused.
TEST(BinaryFile, AnInMemorySheetIsIndependentOfItsFile) {
  const std::string path = copyFixture("small.qdt");
  const std::string before = readAll(path);
  DataSheet sheet(10);
  ASSERT_TRUE(sheet.read_from_binary_file(path));
  ASSERT_TRUE(sheet.all_in_memory());
  int32_t id = 99;
  double value = 8.5;
  ASSERT_TRUE(sheet.set_column_values(0, 0, 1, &id));
  ASSERT_TRUE(sheet.set_column_values(2, 1, 1, &value));
  EXPECT_EQ(readAll(path), before);

  ASSERT_TRUE(sheet.write_to_binary_file(path));
  int32_t i = 0;
  double d = 0;
  ASSERT_TRUE(sheet.get_int_cell(0, 0, &i));
  ASSERT_TRUE(sheet.get_real_cell(1, 2, &d));
  EXPECT_EQ(i, 99);
  EXPECT_EQ(d, 8.5);
  DataSheet again(10);
  ASSERT_TRUE(again.read_from_binary_file(path));
  ASSERT_TRUE(again.get_int_cell(0, 0, &i));
  ASSERT_TRUE(again.get_real_cell(1, 2, &d));
  EXPECT_EQ(i, 99);
  EXPECT_EQ(d, 8.5);
  EXPECT_EQ(again.string_cell(1, 1), "bc");

  // The header and the first cells only.
  const std::string cut = rootDir() + "/cut.qdt";
  writeAll(cut, before.substr(0, before.find("kbx2005rowformat") + 16 + 8));
  DataSheet shortFile(10);
  EXPECT_FALSE(shortFile.read_from_binary_file(cut));
}
