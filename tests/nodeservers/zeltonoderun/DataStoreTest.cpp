// The ds_... members of the node-run server on a sheet of the three column
// types, by handle and by file; freed handles; the text writer's formats.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "NodeRunTestKit.h"
#include "ProbeSheets.h"
#include "outside/kbxdynload/KbxDynLoadApi.h"
#include "outside/kbxdynload/TextWriter.h"
#include "platform/ProgramFolders.h"
#include "platform/RealText.h"
#include "plugins/dslib/DataSheet.h"

namespace fs = std::filesystem;
using namespace noderuntest;
using automation::Args;
using automation::Variant;

namespace {

// Each test starts with the same small sheet, both as a file on disk and as an open handle, so the
// two ways of addressing it can be compared. If the handle is 0, the test body is skipped.
class DataStore : public ::testing::Test {
 protected:
  void SetUp() override {
    writeMixedQdt("mixed.qdt");
    path = fs::absolute("mixed.qdt").string();
    handle = kit.readQdt(path);
    ASSERT_NE(handle, 0);
  }
  // The arguments go by reference because the members answer through them: after the call the same
  // list holds the outputs.
  Variant call(const char* name, Args& args) { return automation::call(kit.server(), name, args); }

  kbxtest::NodeRunTestKit kit;
  std::string path;
  int32_t handle = 0;
};

// Keeps every element of the array, the empty spare one at the end too, so the expected lists
// below include it.
std::vector<std::string> strings(const Variant& v) {
  std::vector<std::string> out;
  for (const auto& item : v.array().items) out.push_back(item.toString());
  return out;
}

TEST_F(DataStore, SheetInfosByHandleAndByFile) {
  for (bool byFile : {false, true}) {
    SCOPED_TRACE(byFile);
    // A sheet is named either by a path with handle 0 or by an empty path with a handle; both must
    // give the same answers.
    Args a{Variant(byFile ? path : std::string()), Variant(byFile ? 0 : handle), Variant(),
           Variant(int32_t{0}), Variant(int32_t{0}), Variant()};
    EXPECT_EQ(call("ds_getDataSheetInfos", a).toLong(), 3);
    EXPECT_EQ(a[3].toLong(), 3);  // rows
    EXPECT_EQ(a[4].toLong(), 3);  // columns
    // Titles stay whole, the one with a comma included; element nCol stays empty.
    EXPECT_EQ(strings(a[5]), (std::vector<std::string>{"id", "名前", "値,x", ""}));
    // Four elements for three columns, the last one spare. The codes are 2 for integer, 1 for text
    // and 3 for real.
    ASSERT_EQ(a[2].array().size(), 4u);
    EXPECT_EQ(a[2].array().at(0).toInt(), 2);
    EXPECT_EQ(a[2].array().at(1).toInt(), 1);
    EXPECT_EQ(a[2].array().at(2).toInt(), 3);
    Args n{Variant(byFile ? path : std::string()), Variant(byFile ? 0 : handle)};
    EXPECT_EQ(call("ds_getDataSheetNumCols", n).toLong(), 3);
  }
}

TEST_F(DataStore, StringsRowsAndCells) {
  Args num{Variant(""), Variant(handle), Variant(int32_t{1})};
  // Three rows but two strings: the column holds あ, bc, あ, and a repeated text counts once.
  EXPECT_EQ(call("ds_getColStringsNum", num).toLong(), 2);
  Args strs{Variant(""), Variant(handle), Variant(int32_t{1}), Variant()};
  EXPECT_EQ(call("ds_getColStrings", strs).toLong(), 2);
  EXPECT_EQ(strings(strs[3]), (std::vector<std::string>{"あ", "bc", ""}));
  Args none{Variant(""), Variant(handle), Variant(int32_t{0}), Variant()};
  EXPECT_EQ(call("ds_getColStrings", none).toLong(), 0);  // a numeric column has no strings

  // A row comes back as three arrays, for integers, reals and texts, each indexed by the column
  // number. In row 1 the integer is at [3][0], the real at [4][2] and the text at [5][1].
  Args row{Variant(""), Variant(handle), Variant(int32_t{1}), Variant(), Variant(), Variant()};
  EXPECT_EQ(call("ds_getOneRow", row).toLong(), 3);
  EXPECT_EQ(row[3].array().at(0).toLong(), -3);
  EXPECT_EQ(row[4].array().at(2).toDouble(), -2.25);
  EXPECT_EQ(row[5].array().at(1).toString(), "bc");

  // What one cell should answer: its type code and its value in the output of that type, with the
  // other two outputs at 0 or empty.
  struct CellCase {
    int32_t col;
    int16_t type;
    int32_t l;
    double d;
    std::string s;
  };
  for (const CellCase& c : {CellCase{0, 2, 7, 0, ""}, CellCase{1, 1, 0, 0, "あ"},
                            CellCase{2, 3, 0, 1.5, ""}}) {
    SCOPED_TRACE(c.col);
    // The type goes in as -1, which is no column type, so a call that wrote nothing would be
    // noticed.
    Args cell{Variant(""), Variant(handle), Variant(int32_t{0}), Variant(c.col),
              Variant(int16_t{-1}), Variant(int32_t{0}), Variant(0.0), Variant("")};
    EXPECT_EQ(call("ds_getOneCell", cell).toLong(), 1);
    EXPECT_EQ(cell[4].toInt(), c.type);
    EXPECT_EQ(cell[5].toLong(), c.l);
    EXPECT_EQ(cell[6].toDouble(), c.d);
    EXPECT_EQ(cell[7].toString(), c.s);
  }
  // Outside the sheet: result 0, the outputs as they were.
  Args outside{Variant(""), Variant(handle), Variant(int32_t{9}), Variant(int32_t{0}),
               Variant(int16_t{-1}), Variant(int32_t{5}), Variant(0.5), Variant("")};
  // The sheet has rows 0 to 2, so row 9 does not exist; -1, 5 and 0.5 are marks that must survive
  // the call.
  EXPECT_EQ(call("ds_getOneCell", outside).toLong(), 0);
  EXPECT_EQ(outside[4].toInt(), -1);
  EXPECT_EQ(outside[5].toLong(), 5);
  EXPECT_EQ(outside[6].toDouble(), 0.5);

  Args version{Variant(""), Variant(handle)};
  EXPECT_FALSE(call("ds_get_version", version).toString().empty());
}

TEST_F(DataStore, BinaryRoundTripAndFreedHandles) {
  ASSERT_EQ(kit.writeQdt(handle, fs::absolute("copy.qdt").string()), 0);
  const int32_t copy = kit.readQdt(fs::absolute("copy.qdt").string());
  ASSERT_NE(copy, 0);
  ASSERT_EQ(kit.writeText(copy, "copy.csv", "%.1e"), 0);
  // Two reals lie exactly halfway at one decimal and go to the even digit: -2.25 gives -2.2e+00
  // and 0.125 gives 1.2e-01. The title with a comma is quoted, and the integers ignore the format.
  EXPECT_EQ(testsupport::readFile("copy.csv"), "id,名前,\"値,x\"\n7,あ,1.5e+00\n-3,bc,-2.2e+00\n0,あ,1.2e-01\n");

  // From here on the number in copy names no sheet, and each member must refuse it quietly.
  kit.deleteSheet(copy);
  Args n{Variant(""), Variant(copy)};
  EXPECT_EQ(call("ds_getDataSheetNumCols", n).toLong(), 0);
  Args infos{Variant(""), Variant(copy), Variant(), Variant(int32_t{-5}), Variant(int32_t{0}),
             Variant()};
  EXPECT_EQ(call("ds_getDataSheetInfos", infos).toLong(), 0);
  EXPECT_EQ(infos[3].toLong(), -5);  // untouched
  // The writers report failure with a value other than 0, whereas the readers below report it with
  // handle 0.
  EXPECT_NE(kit.writeText(copy, "gone.csv", "%.2f"), 0);
  EXPECT_NE(kit.writeQdt(copy, fs::absolute("gone.qdt").string()), 0);
  EXPECT_EQ(kit.readQdt(fs::absolute("no-such.qdt").string()), 0);
  EXPECT_EQ(kit.readQdt(fs::absolute("copy.csv").string()), 0);  // not a data-sheet file
}

TEST_F(DataStore, RefusedNumberFormats) {
  // A format must be one plain real conversion. Among the refused are a width (%5.2f), a precision
  // of 18, one with a leading zero, one without digits, an integer conversion, and anything after
  // the first conversion.
  for (const char* f : {"%s", "%n", "%.18f", "%.2d", "%5.2f", "%.2f%s", "x", "%.f", "%.015f", "%A", "%.2a"}) {
    SCOPED_TRACE(f);
    // Removed on each pass, so that a file found afterwards can only come from this format.
    fs::remove("refused.csv");
    EXPECT_NE(kit.writeText(handle, "refused.csv", f), 0);
    EXPECT_FALSE(fs::exists("refused.csv"));
  }
  // The bounds of what is accepted: no format at all, the hexadecimal form, and precisions from 0
  // up to 17.
  for (const char* f : {"", "%a", "%.0f", "%.17f", "%.15e", "%.3g"}) {
    SCOPED_TRACE(f);
    EXPECT_EQ(kit.writeText(handle, "accepted.csv", f), 0);
  }
  // The file holds the text of the last pass, "%.3g". Three significant digits are enough for 1.5,
  // -2.25 and 0.125, so each appears exactly.
  EXPECT_EQ(testsupport::readFile("accepted.csv"), "id,名前,\"値,x\"\n7,あ,1.5\n-3,bc,-2.25\n0,あ,0.125\n");
}

// A write the disk refuses answers kWriteFailureBase + its errno, the same
// for the text and the data-sheet file; what was written of it is removed
// (a device written through its path stays).
TEST_F(DataStore, AWriteTheDiskRefusesAnswersItsReason) {
  // On Linux, writing to /dev/full fails with ENOSPC, which gives a full disk without filling one.
  EXPECT_EQ(kit.writeText(handle, "/dev/full", ""), kWriteFailureBase + ENOSPC);
  EXPECT_EQ(kit.writeQdt(handle, "/dev/full"), kWriteFailureBase + ENOSPC);
  EXPECT_TRUE(fs::exists("/dev/full"));
  // The folder is missing, so the file cannot be created and the reason is ENOENT.
  EXPECT_EQ(kit.writeText(handle, fs::absolute("no-such/x.csv").string(), ""), kWriteFailureBase + ENOENT);
  EXPECT_EQ(kit.writeQdt(handle, fs::absolute("no-such/x.qdt").string()), kWriteFailureBase + ENOENT);
}

// Runs the writer in a child process under a file-size limit, so that the limit does not touch the
// test program, and reads the writer's answer from the child's exit status.
TEST(TextWriter, ATextCutShortByTheDiskIsRemoved) {
  const std::string root = fs::absolute("textwriter-short").string();
  fs::create_directories(root + "/temp/ds");
  platform::setProgramFolders(root, "");
  dslib::DataSheet sheet(100);
  // Numbers 0 to 29999 with their line ends and the title make 168,892 bytes, far over the limit
  // of 4096 set below.
  const int rows = 30000;  // more text than one write of the writer
  ASSERT_TRUE(sheet.create(1, {"i"}, {2}, rows));
  // The sheet has one integer column, so a row is just the four bytes of that integer.
  for (int32_t r = 0; r < rows; ++r) ASSERT_TRUE(sheet.append_row(reinterpret_cast<const char*>(&r)));
  const std::string file = root + "/short.csv";
  // Output still buffered at the fork would exist in both processes and could be written twice.
  std::fflush(nullptr);
  // A file-size limit in a child: the disk takes the first 4 KB only.
  const pid_t pid = ::fork();
  // A write past the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write fails with EFBIG and the writer can clean up and answer.
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // The first value is the soft limit, the one that is enforced; the hard limit is left open.
    const rlimit cap{4096, RLIM_INFINITY};
    // An exit status of its own for a limit that could not be set, so that this is not taken for
    // the writer's answer.
    if (::setrlimit(RLIMIT_FSIZE, &cap) != 0) ::_exit(100);
    ::_exit(kbxdynload::writeSheetText(sheet, file, "") - kWriteFailureBase);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // Tells a normal exit from a death by signal; the exit status has a meaning only in the first
  // case.
  ASSERT_TRUE(WIFEXITED(status));
  // An exit status carries eight bits, so the child takes kWriteFailureBase off and passes the
  // bare errno.
  EXPECT_EQ(WEXITSTATUS(status), EFBIG);
  EXPECT_FALSE(fs::exists(file)) << "a part of the table would pass for the whole";
}

// The text writer reads whole rows: a sheet kept in pages gives the same text
// as the same sheet held in memory.
TEST(TextWriter, PagedSheetGivesTheTextOfTheSheetInMemory) {
  const std::string root = fs::absolute("textwriter-root").string();
  fs::create_directories(root + "/temp/ds");  // the sheets' temporary stores
  platform::setProgramFolders(root, "");
  const int rows = 120000;
  // Fills either sheet with the same rows. An assertion that fails in here leaves the lambda only,
  // not the test.
  auto fill = [rows](dslib::DataSheet& sheet) {
    ASSERT_TRUE(sheet.create(3, {"i", "s", "d"}, {2, 1, 3}, rows));
    sheet.begin_strings();
    // One packed row of 16 bytes: the integer at 0, the string's number at 4, the real at 8. The
    // copies below must follow the column order given to create.
    char row[16];
    for (int r = 0; r < rows; ++r) {
      const int32_t i = r - 5;
      // A text cell stores the number that intern_string returns. The seven texts t0 to t6 repeat
      // through all rows, between begin_strings and end_strings.
      const int32_t s = sheet.intern_string(("t" + std::to_string(r % 7)).c_str(), 1);
      const double d = r * 0.25;
      std::memcpy(row, &i, 4);
      std::memcpy(row + 4, &s, 4);
      std::memcpy(row + 8, &d, 8);
      ASSERT_TRUE(sheet.append_row(row));
    }
    sheet.end_strings();
  };
  // The sheets differ in this constructor argument alone; with the same rows, the first stays in
  // memory and the second goes to pages.
  dslib::DataSheet inMemory(100), paged(1000000);
  fill(inMemory);
  fill(paged);
  // Without these two checks the comparison could pass with both sheets kept the same way and
  // prove nothing.
  ASSERT_TRUE(inMemory.all_in_memory());
  ASSERT_FALSE(paged.all_in_memory());
  ASSERT_EQ(kbxdynload::writeSheetText(inMemory, "memory.csv", "%.2f"), 0);
  ASSERT_EQ(kbxdynload::writeSheetText(paged, "paged.csv", "%.2f"), 0);
  const std::string text = testsupport::readFile("memory.csv");
  EXPECT_EQ(testsupport::readFile("paged.csv"), text);
  EXPECT_EQ(text.substr(0, 34), "i,s,d\n-5,t0,0.00\n-4,t1,0.25\n-3,t2,");
  // The last row, r = 119999: the integer is r - 5 = 119994, the text t5 since r % 7 is 5, and the
  // real r * 0.25 = 29999.75.
  EXPECT_NE(text.find("\n119994,t5,29999.75\n"), std::string::npos);
}

// Every printf format writes a real as printf writes it; the default writes
// the shortest text that reads back as the same double, "%a" C's exact
// hexadecimal form.
TEST(TextWriter, RealsAsPrintfWritesThem) {
  const std::string root = fs::absolute("textwriter-reals").string();
  fs::create_directories(root + "/temp/ds");
  platform::setProgramFolders(root, "");
  // Values at the edges of number writing: negative zero, the smallest and the largest double,
  // both infinities and NaN. The one just below 1e-4 is written plainly by %.15g, which rounds it
  // up to 0.0001, but with an exponent by %.17g.
  const std::vector<double> reals{0.1,    -0.0,      1e-5,    9.9999999999999995e-5, 1e16, 123456.789,
                                  2.5,    -1234.5,   1e300,   5e-324,               1.0 / 3, 1e15 + 0.5,
                                  0.1 + 0.2, 1.7976931348623157e308, HUGE_VAL, -HUGE_VAL, std::nan("")};
  dslib::DataSheet sheet(100);
  ASSERT_TRUE(sheet.create(2, {"r", "i"}, {3, 2}, static_cast<int>(reals.size())));
  for (size_t k = 0; k < reals.size(); ++k) {
    char row[12];
    // Odd rows take the smallest 32-bit integer, written as a difference because 2147483648 does
    // not fit an int; even rows take multiples of 1000003, the largest being 16000048. The
    // expected text repeats this formula, so change both together.
    const int32_t i = k % 2 ? -2147483647 - 1 : static_cast<int32_t>(k) * 1000003;
    std::memcpy(row, &reals[k], 8);
    std::memcpy(row + 8, &i, 4);
    ASSERT_TRUE(sheet.append_row(row));
  }
  // Builds the whole expected file from one rule for writing a real, so each format needs to
  // supply just that rule.
  const auto expectedText = [&](const std::function<std::string(double)>& text) {
    std::string expected = "r,i\n";
    for (size_t k = 0; k < reals.size(); ++k) {
      const int32_t i = k % 2 ? -2147483647 - 1 : static_cast<int32_t>(k) * 1000003;
      expected += text(reals[k]) + "," + std::to_string(i) + "\n";
    }
    return expected;
  };
  for (const char* format : {"%.0f", "%.15f", "%.17f", "%.2e", "%.15e", "%.1g", "%.6g", "%.15g", "%.17g"}) {
    SCOPED_TRACE(format);
    ASSERT_EQ(kbxdynload::writeSheetText(sheet, "reals.csv", format), 0);
    EXPECT_EQ(testsupport::readFile("reals.csv"), expectedText([format](double v) {
                // Long enough for the longest case: the largest double under "%.17f" has 309
                // digits, the point and 17 decimals, 327 characters.
                char number[400];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
                std::snprintf(number, sizeof number, format, v);
#pragma GCC diagnostic pop
                return std::string(number);
              }));
  }
  ASSERT_EQ(kbxdynload::writeSheetText(sheet, "reals.csv", ""), 0);
  const std::string shortest = testsupport::readFile("reals.csv");
  EXPECT_EQ(shortest, expectedText([](double v) { return platform::realText(v); }));
  // The sum 0.1 + 0.2 is not the double nearest to 0.3, so its shortest text that reads back needs
  // 17 digits.
  EXPECT_NE(shortest.find("\n0.30000000000000004,"), std::string::npos);
  EXPECT_NE(shortest.find("\n1.7976931348623157e+308,"), std::string::npos);
  ASSERT_EQ(kbxdynload::writeSheetText(sheet, "reals.csv", "%a"), 0);
  EXPECT_EQ(testsupport::readFile("reals.csv"), expectedText([](double v) { return platform::realHexText(v); }));
}

// Small tables made from comma-separated files: copy_csv_to_qdt with one
// type letter per column (the last one repeated), loaded by ds_readBinaryDV;
// sasExportCmd with its ".atr" list of column kinds.
TEST_F(DataStore, TablesFromCommaSeparatedFiles) {
  // The second cell is quoted and has doubled quotes inside; they must come back as single ones,
  // with the blank kept.
  std::ofstream("model.csv", std::ios::binary) << "A1\r\nModel\r\n\"/p/a b \"\"q\"\".qModel\"\r\n";
  const std::string qdt = fs::absolute("model.qdt").string();
  Args copy{Variant(qdt), Variant("S"), Variant(fs::absolute("model.csv").string())};
  ASSERT_EQ(call("copy_csv_to_qdt", copy).toLong(), 0);
  Args load{Variant(qdt)};
  // The members take the loaded table by this handle, and 0 would mean that the load failed.
  const int32_t table = call("ds_readBinaryDV", load).toLong();
  ASSERT_NE(table, 0);
  const char* texts[] = {"Model", "/p/a b \"q\".qModel"};
  // The first line, A1, is the title and not a row, so row 0 is "Model".
  for (int32_t row = 0; row < 2; ++row) {
    Args cell{Variant(""), Variant(table), Variant(row), Variant(int32_t{0}), Variant(int16_t{-1}),
              Variant(int32_t{0}), Variant(0.0), Variant("")};
    EXPECT_EQ(call("ds_getOneCell", cell).toLong(), 1);
    EXPECT_EQ(cell[4].toInt(), 1);
    EXPECT_EQ(cell[7].toString(), texts[row]);
  }

  std::ofstream("mixed.csv", std::ios::binary) << "s,i,r\n" << "a,1,0.5\n" << "b,-2,3\n";
  Args typed{Variant(fs::absolute("typed.qdt").string()), Variant("SIR"), Variant(fs::absolute("mixed.csv").string())};
  ASSERT_EQ(call("copy_csv_to_qdt", typed).toLong(), 0);
  dslib::DataSheet sheet(100);
  ASSERT_TRUE(sheet.read_from_binary_file("typed.qdt"));
  EXPECT_EQ(sheet.column_types(), (std::vector<int32_t>{1, 2, 3}));
  int32_t i = 0;
  double r = 0;
  // Cells are asked for by row and then column, both from 0: (1, 1) is the -2 of the second row,
  // (0, 2) the 0.5 of the first.
  ASSERT_TRUE(sheet.get_int_cell(1, 1, &i));
  ASSERT_TRUE(sheet.get_real_cell(0, 2, &r));
  EXPECT_EQ(i, -2);
  EXPECT_EQ(r, 0.5);
  // A real cell that is no number is missing, never 0.
  std::ofstream("gaps.csv", std::ios::binary) << "r\n1.5\nNA\n\"\"\nx1\n";
  Args gaps{Variant(fs::absolute("gaps.qdt").string()), Variant("R"), Variant(fs::absolute("gaps.csv").string())};
  ASSERT_EQ(call("copy_csv_to_qdt", gaps).toLong(), 0);
  dslib::DataSheet gapSheet(100);
  ASSERT_TRUE(gapSheet.read_from_binary_file("gaps.qdt"));
  ASSERT_EQ(gapSheet.row_count(), 4);
  for (int32_t row = 0; row < 4; ++row) {
    ASSERT_TRUE(gapSheet.get_real_cell(row, 0, &r));
    // Row 0 holds 1.5; NA, a quoted empty cell and x1 follow, and all three must read as NaN.
    EXPECT_EQ(std::isnan(r), row > 0) << row;
  }
  // Numbers in any form read as strtol and strtod read them (a real with
  // blanks after it too); a real that is no number is missing.
  const std::vector<std::pair<std::string, std::string>> forms{
      {"5", "0.1"},   {"+5", "+2.5"},          {" 7", " 3"},       {"12abc", "2.5 "},      {"3000000000", "1e400"},
      {"-0", "1e-400"}, {"007", "0x10"},       {"", "nan"},        {"x", "-0"},            {"-2147483648", "1e-310"},
      {"2147483648", "-inf"}, {"1e3", "1.7976931348623157e308"}, {"-12", ".5e1"}};
  {
    // The block closes the stream before the import opens the file; otherwise the rows could still
    // be in its buffer.
    std::ofstream forms_csv("forms.csv", std::ios::binary);
    forms_csv << "i,r\n";
    for (const auto& [i, r] : forms) forms_csv << i << "," << r << "\n";
  }
  Args formArgs{Variant(fs::absolute("forms.qdt").string()), Variant("IR"), Variant(fs::absolute("forms.csv").string())};
  ASSERT_EQ(call("copy_csv_to_qdt", formArgs).toLong(), 0);
  dslib::DataSheet formSheet(100);
  ASSERT_TRUE(formSheet.read_from_binary_file("forms.qdt"));
  ASSERT_EQ(formSheet.row_count(), static_cast<int>(forms.size()));
  for (int32_t row = 0; row < formSheet.row_count(); ++row) {
    const auto& [intText, realText] = forms[row];
    SCOPED_TRACE(intText + " / " + realText);
    ASSERT_TRUE(formSheet.get_int_cell(row, 0, &i));
    // The C function sets the expectation. Where long has 64 bits, 3000000000 is cut to 32 bits
    // and gives -1294967296; "12abc" gives 12, and an empty text or "x" gives 0.
    EXPECT_EQ(i, static_cast<int32_t>(std::strtol(intText.c_str(), nullptr, 10)));
    ASSERT_TRUE(formSheet.get_real_cell(row, 1, &r));
    const double want = std::strtod(realText.c_str(), nullptr);
    // NaN is not equal even to itself, so a missing value needs a check of its own.
    if (std::isnan(want)) {
      EXPECT_TRUE(std::isnan(r));
    } else {
      EXPECT_EQ(r, want);
      // -0 and 0 compare equal, so the sign is checked apart; the form "-0" would otherwise pass
      // with its sign lost.
      EXPECT_EQ(std::signbit(r), std::signbit(want));
    }
  }
  // Refused: an unknown type letter, a row of another width, no file, a
  // text the data-sheet file cannot hold.
  std::ofstream("ragged.csv", std::ios::binary) << "a,b\n1\n";
  std::ofstream("comma.csv", std::ios::binary) << "A1\n\"a,b\"\n";
  for (const auto& [types, csv] : std::vector<std::pair<std::string, std::string>>{
           {"X", "mixed.csv"}, {"S", "ragged.csv"}, {"S", "none.csv"}, {"S", "comma.csv"}}) {
    SCOPED_TRACE(csv);
    // Cleared for each case, so that the check below shows this import left no file behind.
    fs::remove("refused.qdt");
    Args refused{Variant(fs::absolute("refused.qdt").string()), Variant(types), Variant(fs::absolute(csv).string())};
    EXPECT_NE(call("copy_csv_to_qdt", refused).toLong(), 0);
    EXPECT_FALSE(fs::exists("refused.qdt"));
  }

  std::ofstream("r.csv", std::ios::binary) << "x,y\n2,b\n5,c\n";
  // The list sits beside the csv under its name plus ".atr". Kind 1 makes x real (type 3) although
  // 2 and 5 are whole numbers, and kind 0 makes y text (type 1).
  std::ofstream("r.csv.atr", std::ios::binary) << "name,type\nx,1\ny,0\n";
  Args sas{Variant(fs::absolute("r.qdt").string()), Variant(fs::absolute("r.csv").string()), Variant("result")};
  // The answer is not looked at; the data-sheet file read next shows whether the export worked.
  call("sasExportCmd", sas);
  dslib::DataSheet fromR(100);
  ASSERT_TRUE(fromR.read_from_binary_file("r.qdt"));
  EXPECT_EQ(fromR.row_count(), 2);
  EXPECT_EQ(fromR.column_types(), (std::vector<int32_t>{3, 1}));
  EXPECT_EQ(fromR.string_cell(1, 1), "c");
}

}  // namespace
