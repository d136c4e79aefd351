// The row selector of module loops: single rows cut with their string lists,
// step numbers added, step tables joined in list order or refused with the
// reason; and the same through the RowPick server program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "outside/rowpick/RowPick.h"
#include "outside/rowpick/RowPickNames.h"
#include "platform/Process.h"
#include "platform/ProgramFolders.h"
#include "platform/automation/Automation.h"
#include "plugins/dslib/DataSheet.h"
#include "tests/support/QdtTables.h"
#include "tests/support/SheetRows.h"

namespace fs = std::filesystem;
using dslib::DataSheet;

namespace {

// Builds small tables in a scratch root, runs the row functions on them and compares the rows read
// back as joined texts. The functions pass data through files: pickRow cuts one row, addRowNumber
// puts a step number in front of the rows, and collectResult joins the tables named in a list
// file. SetUp empties the root and makes it the program folder, so no test sees the files of
// another. The last test makes the same kind of cut through the server, in a process of its own.
struct Cell {
  std::string s;
  double d = 0;
};

class RowPickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Absolute, because paths below it are also handed to the server process, which need not share
    // this working folder.
    root = fs::absolute("rowpick_root");
    fs::remove_all(root);
    fs::create_directories(root / "temp/ds");
    platform::setProgramFolders(root.string(), "");
  }
  void TearDown() override { fs::remove_all(root); }

  // A table of a text column "name" and a real column "x"; `extraStrings`
  // are texts in the string list that no row uses.
  std::string table(const std::string& file, const std::vector<std::pair<std::string, double>>& rows,
                    const std::vector<std::string>& extraStrings = {}, const std::string& secondName = "x") {
    const std::string path = (root / file).string();
    // An ASSERT cannot be used in a function that returns a value, so a failed write is reported
    // here and the path is returned all the same.
    EXPECT_TRUE(testsupport::writeNameValueQdt(path, rows, extraStrings, secondName));
    return path;
  }
  // Every row of a table as texts joined by "|".
  std::vector<std::string> rowsOf(const std::string& path, std::vector<std::string>* names = nullptr) {
    DataSheet s(100);
    // An unreadable file gives one row with this word, so a comparison fails visibly instead of
    // mistaking the file for a table without rows.
    if (!s.read_from_binary_file(path)) return {"unreadable"};
    if (names) *names = s.column_names();
    return testsupport::sheetRows(s);
  }
  fs::path root;
};

TEST_F(RowPickTest, CutsOneRowKeepingTypesAndStringLists) {
  const std::string in = table("in.qdt", {{"a", 1.5}, {"b", 2.5}, {"c", 3.5}}, {"unused"});
  const std::string out = (root / "row.tmp").string();
  std::string error;
  ASSERT_TRUE(rowpick::pickRow(in, out, 2, 100, error)) << error;
  EXPECT_EQ(rowsOf(out), std::vector<std::string>{"b|2.5"});
  DataSheet s(100);
  ASSERT_TRUE(s.read_from_binary_file(out));
  EXPECT_EQ(s.column_types(), (std::vector<int32_t>{dslib::kStringColumn, dslib::kRealColumn}));
  // Four texts are a, b, c and unused, although the one row left refers only to b.
  EXPECT_EQ(s.string_count(0), 4) << "the whole string list comes along";
  EXPECT_EQ(rowpick::rowCount(in, 100), 3);
  // Rows are numbered from 1, so with three rows 0 and 4 are the nearest numbers outside the
  // range.
  for (int bad : {0, 4}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(rowpick::pickRow(in, out, bad, 100, error));
  }
  EXPECT_FALSE(rowpick::pickRow((root / "none.qdt").string(), out, 1, 100, error));
  // -1 marks a table that cannot be read, a value no real row count can take.
  EXPECT_EQ(rowpick::rowCount((root / "none.qdt").string(), 100), -1);
}

TEST_F(RowPickTest, StepTablesAreNumberedAndJoinedInListOrder) {
  const std::string one = table("one.qdt", {{"p", 1}, {"q", 2}});
  // Both tables use q but carry different string lists, p and q against q and z, so codes copied
  // unchanged could name another text after the join.
  const std::string two = table("two.qdt", {{"q", 3}}, {"z"});
  const std::string s1 = (root / "s1.tmp").string(), s2 = (root / "s2.tmp").string();
  // The return value is the number of rows, while the third argument is the step number written in
  // front of each of them.
  EXPECT_EQ(rowpick::addRowNumber(one, s1, 1, 100), 2);
  EXPECT_EQ(rowpick::addRowNumber(two, s2, 2, 100), 1);
  std::vector<std::string> names;
  EXPECT_EQ(rowsOf(s1, &names), (std::vector<std::string>{"1|p|1", "1|q|2"}));
  EXPECT_EQ(names, (std::vector<std::string>{rowpick::kStepColumn, "name", "x"}));

  const std::string list = (root / "list.tmp").string();
  // Step 2 is listed before step 1, so the joined order 2, 1, 1 must come from the list and not
  // from the numbers. The temporary stream closes at the end of the statement, which puts the list
  // on disk before it is read.
  std::ofstream(list) << s2 << "\r\n" << s1 << "\r\n";
  const std::string joined = (root / "joined.qdt").string();
  // The 3 is the total of rows over all listed tables, here 1 + 2, not the number of tables.
  ASSERT_TRUE(rowpick::collectResult(list, 3, joined, 100));
  // list order, and each step's string codes mapped onto the joined list
  EXPECT_EQ(rowsOf(joined), (std::vector<std::string>{"2|q|3", "1|p|1", "1|q|2"}));
  EXPECT_FALSE(fs::exists(list + ".crsor.ans.tmp"));
}

TEST_F(RowPickTest, UnequalLayoutsLeaveTheReasonAndNoTable) {
  const std::string a = table("a.qdt", {{"p", 1}});
  // Same column types as the first table, but the second column is called y instead of x; a
  // differing name alone is enough for a refusal.
  const std::string b = table("b.qdt", {{"p", 1}}, {}, "y");
  const std::string list = (root / "list.tmp").string();
  std::ofstream(list) << a << "\n" << b << "\n";
  const std::string joined = (root / "joined.qdt").string();
  EXPECT_FALSE(rowpick::collectResult(list, 2, joined, 100));
  EXPECT_FALSE(fs::exists(joined));
  std::ifstream answer(list + ".crsor.ans.tmp");
  std::string first;
  ASSERT_TRUE(std::getline(answer, first));
  // The message gives the place in the list, counted from 1, of the result that does not fit, and
  // the next check looks for the two column names that disagree.
  EXPECT_NE(first.find("2 番目の結果の形式が異なります"), std::string::npos) << first;
  EXPECT_NE(first.find("x と y"), std::string::npos) << first;
}

// The join streams each step's cells: in blocks with every string code mapped
// (a table larger than one block, each step listing its texts in another
// order), in the kernel for a table without texts, and through the
// data-sheet library for a step in the older column-major layout.
TEST_F(RowPickTest, JoinedRowsAreTheStepsRowsWhateverTheirSizeAndLayout) {
  // Row i gets the text k followed by (i * 7 + shift) % 50. As 7 and 50 share no factor, fifty
  // rows in a row meet fifty different texts, and shift changes where they begin: k3, k10, k17 for
  // shift 3, but k11, k18, k25 for shift 11.
  auto labelled = [&](const std::string& file, int rows, int shift) {
    std::vector<std::pair<std::string, double>> r;
    for (int i = 0; i < rows; ++i) r.push_back({"k" + std::to_string((i * 7 + shift) % 50), i + 0.5});
    return table(file, r, {"unused" + std::to_string(shift)});
  };
  // Integer columns only, so there are no string codes to map. With first 100 the rows are 100|0,
  // 101|-1 and 102|-2; with rows 0 the loop is skipped and the table has columns but no rows.
  auto numbers = [&](const std::string& file, int rows, int first) {
    const std::string path = (root / file).string();
    DataSheet s(100);
    s.create(2, {"a", "b"}, {dslib::kIntegerColumn, dslib::kIntegerColumn}, 0);
    for (int32_t i = 0; i < rows; ++i) {
      const int32_t row[2] = {first + i, -i};
      EXPECT_TRUE(s.append_row(row));
    }
    s.set_row_count(rows);
    s.finish();
    EXPECT_TRUE(s.write_to_binary_file(path));
    return path;
  };
  const std::string oldLayout = (root / "old.qdt").string();
  fs::copy_file(fs::path(DSLIB_FIXTURES) / "small_old.qdt", oldLayout);
  const std::string rowLayout = (root / "new.qdt").string();
  fs::copy_file(fs::path(DSLIB_FIXTURES) / "small.qdt", rowLayout);
  // The step without rows stands between two filled ones and must add nothing: 5 + 0 + 3 gives 8
  // joined rows.
  const struct {
    const char* what;
    std::vector<std::string> parts;
  } cases[] = {
      {"larger than a block", {labelled("big1.qdt", 400000, 3), labelled("big2.qdt", 20, 11),
                               labelled("big3.qdt", 380000, 29)}},
      {"no text column", {numbers("n1.qdt", 5, 0), numbers("n2.qdt", 0, 0), numbers("n3.qdt", 3, 100)}},
      {"older layout", {oldLayout, rowLayout}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string list = (root / "list.tmp").string();
    std::vector<std::string> expected;
    {
      // The enclosing block closes the stream, so the list is complete on disk before
      // collectResult opens it.
      std::ofstream l(list);
      for (const std::string& part : c.parts) {
        l << part << "\r\n";
        const auto rows = rowsOf(part);
        // The expected rows are read from the parts themselves in list order, so the join is
        // measured against its own inputs; the large case comes to 400000 + 20 + 380000 = 780020
        // rows.
        expected.insert(expected.end(), rows.begin(), rows.end());
      }
    }
    const std::string joined = (root / "joined.qdt").string();
    ASSERT_TRUE(rowpick::collectResult(list, static_cast<int32_t>(expected.size()), joined, 100));
    std::vector<std::string> names, firstNames;
    EXPECT_EQ(rowsOf(joined, &names), expected);
    rowsOf(c.parts.front(), &firstNames);
    EXPECT_EQ(names, firstNames);
  }
}

TEST_F(RowPickTest, TheServerProgramAnswersAndEndsOnDisconnection) {
  automation::setRegistrationFolder(std::string(KBX_BUILD_ROOT) + "/Automation");
  const std::string in = table("in.qdt", {{"a", 1}, {"b", 2}, {"c", 3}});
  automation::ObjectPtr picker = automation::createObject(rowpick::kProgId);
  ASSERT_TRUE(picker);
  // Asked while the picker is alive; after the reset below there is no object left to ask, and the
  // process id is needed to wait for the end.
  const long pid = automation::serverProcessId(picker);
  ASSERT_GT(pid, 0);
  platform::process::registerWindow(pid, rowpick::kWindowTitle);
  using automation::Args;
  using automation::Variant;
  automation::call(picker, "initSet",
                   Args{Variant(""), Variant((root / "temp").string()), Variant(root.string()), Variant(int32_t{100})});
  // The handle serves the row count that follows; the cut further down names its input and output
  // by path instead.
  const int32_t handle = automation::call(picker, "callLoadDsRowPick", Args{Variant(in)}).toLong();
  EXPECT_EQ(automation::call(picker, "callgetDsNRowRowPick", Args{Variant(handle)}).toLong(), 3);
  const std::string out = (root / "row3.tmp").string();
  // The 3 asks for the third row, counted from 1 as in pickRow, and a result of 1 means the row
  // was written.
  EXPECT_EQ(automation::call(picker, "callRowPick",
                             Args{Variant(int32_t{0}), Variant(in), Variant(out), Variant(root.string()),
                                  Variant(int32_t{3}), Variant(int32_t{100})})
                .toLong(),
            1);
  EXPECT_EQ(rowsOf(out), std::vector<std::string>{"c|3"});
  automation::tryCall(picker, "disconnection");
  picker.reset();
  // An empty result would mean that the process was still running after ten seconds.
  EXPECT_TRUE(platform::process::wait(pid, std::chrono::seconds(10)).has_value());
  // The registration folder outlasts the picker, so it is reset for the tests that follow in this
  // process.
  automation::setRegistrationFolder("");
}

}  // namespace
