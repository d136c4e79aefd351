/*
 * Checks the helpers that name data types, edit strings, intersect line segments, work out csv
 * column types, clean csv files, list folders and turn a csv file into a qdt file plus a column
 * file. The pure functions are tested directly; the rest run in a fixture that writes small files
 * into its own folder and records message boxes in a scripted double. The conversion tests add a
 * fake node-run server, so the path runs from the csv text through the parameter file and the
 * server's sheet handle to the files written. Texts for the user go through the process-wide hook
 * nodeServices().prtMessage, which tests here replace with a lambda and must put back before they
 * end.
 */
#include "model/NodeIOCommon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "ResultTestSupport.h"
#include "model/DataFormatLink.h"
#include "model/NodeServices.h"
#include "framework/ServerGlobals.h"
#include "framework/MatrixData.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/automation/Automation.h"
#include "system/Module1Outside.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;
using namespace NodeIOCommon;
using automation::Args;
using automation::Variant;

// The two directions treat unknown input differently. A code outside 0 to 5 gives an empty name,
// but an unknown name gives 0, which is also the code of NodeIODataType_txtFile, so a caller
// cannot tell a text file from a misspelt name by the number.
TEST(NodeIOCommon, DataTypeNamesBothWays) {
  EXPECT_EQ(NodeIOCommon_dataTypeName(0), "NodeIODataType_txtFile");
  EXPECT_EQ(NodeIOCommon_dataTypeName(4), "NodeIODataType_DataSheetPointer");
  EXPECT_EQ(NodeIOCommon_dataTypeName(5), "NodeIODataType_undefined");
  EXPECT_EQ(NodeIOCommon_dataTypeName(6), "");
  EXPECT_EQ(NodeIOCommon_dataTypeName(-1), "");
  EXPECT_EQ(NodeIOCommon_dataTypeFromName("NodeIODataType_txtFile"), 0);
  EXPECT_EQ(NodeIOCommon_dataTypeFromName("NodeIODataType_S_anything"), 3);
  EXPECT_EQ(NodeIOCommon_dataTypeFromName("nodeiodatatype_qdtfile"), 0);
  EXPECT_EQ(NodeIOCommon_dataTypeFromName("other"), 0);
}

TEST(NodeIOCommon, ReplaceAndCount) {
  EXPECT_EQ(NodeIOCommon_replaceString("C:\\a\\b.txt", "\\", "/"), "C:/a/b.txt");
  // An empty search text matches nowhere and leaves the input as it is; a plain find loop would
  // match at the same place without end.
  EXPECT_EQ(NodeIOCommon_replaceString("abc", "", "x"), "abc");
  // The replacement contains the text searched for. The search has to go on behind the inserted
  // text, otherwise the new dots would be replaced again and again.
  EXPECT_EQ(NodeIOCommon_replaceString("a.b", ".", ".."), "a..b");
  EXPECT_EQ(NodeIOCommon_countString("one\r\n\r\nthree", "\r\n"), 2);
  // Matches do not overlap: "aa" fits into "aaaa" at positions 0, 1 and 2, but after the match at
  // 0 counting resumes at 2, which gives 2.
  EXPECT_EQ(NodeIOCommon_countString("aaaa", "aa"), 2);
  EXPECT_EQ(NodeIOCommon_countString("abc", ""), 0);
  qelNode n;
  n.setCaptionN("Sampling");
  EXPECT_EQ(NodeIOCommon_parentOutputLabel(2, n, "table"), "Sampling(2).table");
  EXPECT_EQ(NodeIOCommon_getMaxEditableFileSize(), 5000000);
  EXPECT_EQ(getSFunctionPubResultName(), "kbxSFunctionPubResult");
}

// Points 1 and 2 span the first segment, points 3 and 4 the second. The two flags use -1 for true
// and 0 for false, so they must be compared with these numbers and not with 1.
struct CrossCase {
  double x1, y1, x2, y2, x3, y3, x4, y4;
  int16_t parallel, cross;
  double cx, cy;  // checked when cross is -1
};

TEST(NodeIOCommon, LineCrossPoints) {
  // In the first row the segment from (-6,20) falls by 10 per unit of x and is at 10 when x is -5;
  // the other rises by 2/3 per unit from (-8,8) and is at 8 + 3 * 2/3 = 10 there, so they meet at
  // (-5,10). In the second row both slopes are -0.5, hence parallel. Rows with two equal end
  // points stand for single points: (-5,10) lies on the slanted segment, while (-4,10) misses it,
  // since the segment is at about 10.67 there.
  const CrossCase cases[] = {
      {-6, 20, -3, -10, -8, 8, 10, 20, 0, -1, -5, 10},
      {-10, 20, 30, 0, -90, 10, -10, -30, -1, 0, 0, 0},
      {10, 20, -8, 8, -5, -10, -5, 20, 0, -1, -5, 10},
      {-5, -10, -5, 20, 10, 20, -8, 8, 0, -1, -5, 10},
      {-5, 10, -5, 0, 0, -3, 0, 2, -1, 0, 0, 0},
      {10, 20, -8, 8, -5, 10, -5, 10, 0, -1, -5, 10},
      {10, 20, -8, 8, -4, 10, -4, 10, 0, 0, 0, 0},
      {-8, 8, 10, 20, -4, 10, -3, -10, 0, 0, 0, 0},
      {-5, 10, -5, 10, -5, 10, -5, 10, 0, -1, -5, 10},
      {-5, 9, -5, 9, -5, 10, -5, 10, 0, 0, 0, 0},
      // Both vertical, one a single point on the other's line.
      {-5, 30, -5, 30, -5, 0, -5, 10, 0, -1, -5, 30},
      {-5, 0, -5, 10, -5, 3, -5, 3, 0, -1, -5, 3},
      {-4, 0, -4, 10, -5, 3, -5, 3, 0, 0, 0, 0},
  };
  for (const CrossCase& c : cases) {
    // The start value 7 is neither 0 nor -1, so a flag that the function forgets to set fails the
    // comparison.
    int16_t parallel = 7, cross = 7;
    double cx = 99, cy = 99;
    NodeIOCommon_getLineCrossPoint(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4, parallel, cross, cx, cy);
    SCOPED_TRACE(::testing::Message() << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << "); ("
                                      << c.x3 << "," << c.y3 << ")-(" << c.x4 << "," << c.y4 << ")");
    EXPECT_EQ(parallel, c.parallel);
    EXPECT_EQ(cross, c.cross);
    // The point has a meaning only when the segments cross; for the other rows the expected
    // coordinates are mere fillers.
    if (c.cross == -1) {
      EXPECT_NEAR(cx, c.cx, 1e-9);
      EXPECT_NEAR(cy, c.cy, 1e-9);
    }
  }
  // The parallel case leaves the point as it was.
  int16_t parallel = 0, cross = 0;
  // Two different start values also reveal an exchange of the coordinates, which equal ones would
  // hide.
  double cx = 99, cy = 98;
  NodeIOCommon_getLineCrossPoint(-10, 20, 30, 0, -90, 10, -10, -30, parallel, cross, cx, cy);
  EXPECT_EQ(cx, 99);
  EXPECT_EQ(cy, 98);
}

// Adds a csv writer and a scripted message box to the result fixture. The box lives as long as the
// test, so its list covers every box raised from the first call to the last check.
class NodeIOCommonFiles : public ResultFixture {
 protected:
  // Returns the full path of the file just written, so that a call can create its input within its
  // own argument list.
  std::string csv(const std::string& name, const std::string& text) {
    writeFile(path(name), text);
    return path(name);
  }
  platform::ScriptedMsgBox box;
};

// Type 1 is text, 2 an integer and 3 another number. A single text cell makes the column text
// wherever it stands; a decimal, or an integer beyond 32 bits such as 2147483648, raises a column
// of integers to 3. A column without data rows counts as 2, and blanks around a number do not
// matter.
TEST_F(NodeIOCommonFiles, ColumnTyping) {
  struct Case {
    const char* text;
    std::vector<int16_t> types;  // 1-based, element 0 unused; empty: the file is refused
  } cases[] = {
      {"a\r\n1\r\n2.5\r\nx\r\n", {0, 1}},
      {"a\r\nx\r\n2.5\r\n", {0, 1}},
      {"a\r\n1\r\n2.5\r\n", {0, 3}},
      {"a\r\n1\r\n2147483648\r\n", {0, 3}},
      {"a\r\n-2147483648\r\n2147483647\r\n 7 \r\n", {0, 2}},
      {"a,b\r\n", {0, 2, 2}},
      {"a,b\r\n1,\r\n", {0, 2, 1}},  // an empty last field is an empty cell
      {"a,b\r\n,1\r\n2,3\r\n", {0, 1, 2}},
      {"a,b\r\n1,2\r\n\r\n3,x\r\n", {0, 2, 1}},  // rows after an empty line still count
      {"a,b\r\n\"1,5\",2\r\n", {0, 1, 2}},       // a quoted comma is text
      {"a,b\r\n1,2\r\n3\r\n", {}},               // rows of different lengths
      {"a,b\r\n\"1,2\r\n", {}},                    // a quote never closed
  };
  int i = 0;
  for (const Case& c : cases) {
    MatrixData table;
    std::vector<int16_t> types;
    // The running number gives each case a file of its own, so no case can read what an earlier
    // one left.
    const bool ok = NodeIOCommon_getTableInfo(csv("t" + std::to_string(i++) + ".csv", c.text), table, types);
    SCOPED_TRACE(c.text);
    // An empty type list is the mark for a refused file; an accepted one has at least the unused
    // element 0.
    ASSERT_EQ(ok, !c.types.empty());
    if (!ok) continue;
    EXPECT_EQ(types, c.types);
  }
  MatrixData table;
  std::vector<int16_t> types;
  EXPECT_FALSE(NodeIOCommon_getTableInfo(path("missing.csv"), table, types));
  // The list is compared whole, so it also shows that the uneven rows and the unclosed quote above
  // were refused without a box; only the file that cannot be read raises one.
  EXPECT_EQ(box.texts(), std::vector<std::string>{"internal error NodeIOCommon::NodeIOCommon_getTableInfo()"});
}

TEST_F(NodeIOCommonFiles, ColumnInfoAndImportParameterFiles) {
  // This number ends up near the end of the parameter file. It is set to a value that occurs
  // nowhere else in the expected text.
  Module1::maxWorkMemory = 300;
  MatrixData table;
  std::vector<int16_t> types;
  const std::string source = csv("in.csv", "name,n,v\r\nx,1,2.5\r\n");
  ASSERT_TRUE(NodeIOCommon_getTableInfo(source, table, types));
  ASSERT_TRUE(NodeIOCommon_writeColumnInfoFile(table, types, path("cols.txt")));
  // The layout is a line with 0, the number of columns between blanks, then the name and type of
  // each column in table order.
  EXPECT_EQ(readFile(path("cols.txt")), "0\r\n 3 \r\nname,1\r\nn,2\r\nv,3\r\n");
  ASSERT_TRUE(NodeIOCommon_writeImportDefFile(source, table, types, path("imp.txt")));
  // The parameter file starts with the csv path, the separator and the column count. In the column
  // lines the second field is the column number and the last one follows the column's type: NA for
  // text, 0 for integers and 0.0 for other numbers. The memory value set above comes after them.
  EXPECT_EQ(readFile(path("imp.txt")),
            source + "\r\n,\r\n 3 \r\n1,1,5,3,NA\r\n1,2,5,3,0\r\n1,3,5,3,0.0\r\n 300 \r\n0\r\n");
  // The setting is global and outlives the test, so 300 must not remain for the tests that run
  // later.
  Module1::maxWorkMemory = 100000000;
}

// The import's own files on a disk that refuses them: the file and the
// reason once in the message window, never an internal-error box, and the
// import stops as reported.
TEST_F(NodeIOCommonFiles, AnImportFileTheDiskRefusesIsToldWithItsReason) {
  const std::string source = csv("in.csv", "name,n\r\nx,1\r\n");
  // The folder is never created, so the file cannot even be opened. /dev/full is the other kind of
  // failure: on Linux it opens normally and refuses the data written to it for lack of space.
  const std::string gone = path("gone") + "/cols.txt";
  const struct {
    std::string columns, parameters, told;
  } cases[] = {
      {"/dev/full", path("imp.txt"), "/dev/fullに書き込めません(ディスクに空きがありません)"},
      {gone, path("imp.txt"), gone + "に書き込めません(フォルダがありません)"},
      {path("cols.txt"), "/dev/full", "/dev/fullに書き込めません(ディスクに空きがありません)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.told);
    messages.clear();
    // Starts as false so that true can only come from the call. It tells the caller that the user
    // already knows the reason and needs no second message.
    bool reported = false;
    EXPECT_FALSE(NodeIOCommon_prepareCsvImport(source, c.columns, c.parameters, reported));
    EXPECT_TRUE(reported);
    EXPECT_EQ(messages, std::vector<std::string>{"データを取り込めませんでした：" + c.told + "。"});
    EXPECT_EQ(box.texts(), std::vector<std::string>{});
  }
  // Code that removes a half-written file after an error must not remove the device.
  EXPECT_TRUE(fs::exists("/dev/full"));
}

TEST_F(NodeIOCommonFiles, CleanCsvSkipsEmptyLinesAndKeepsEveryOtherLine) {
  struct Case {
    const char* in;
    const char* out;
    const char* message;  // "" for none
  } cases[] = {
      {"a,b\r\nc,d\r\n", "a,b\r\nc,d\r\n", ""},
      {"a,b\nc,d", "a,b\r\nc,d\r\n", ""},
      {"a\r\nb\r\n\r\nc\r\n", "a\r\nb\r\nc\r\n", "の3行目：空行を読み飛ばしました。"},
      {"\r\na\r\n\n\nb\n", "a\r\nb\r\n", "の1行目ほか2行：空行を読み飛ばしました。"},
  };
  // This local list hides the fixture's member of the same name; the lambda below fills the local
  // one.
  std::vector<std::string> messages;
  const auto savedPrinter = nodeServices().prtMessage;
  nodeServices().prtMessage = [&](const std::string& s) { messages.push_back(s); };
  for (const Case& c : cases) {
    messages.clear();
    const std::string p = csv("clean.csv", c.in);
    NodeIOCommon_cleanCsvFile(p);
    EXPECT_EQ(readFile(p), c.out) << c.in;
    if (*c.message) {
      // The size is asserted first because the next check reads element 0.
      ASSERT_EQ(messages.size(), 1u) << c.in;
      EXPECT_EQ(messages[0], "ファイル「" + p + "」" + c.message);
    } else {
      EXPECT_TRUE(messages.empty()) << c.in;
    }
  }
  nodeServices().prtMessage = savedPrinter;
  EXPECT_TRUE(box.texts().empty());
  // A file that cannot be read is reported by a box, unlike skipped lines, which are only a
  // message.
  NodeIOCommon_cleanCsvFile(path("none.csv"));
  EXPECT_EQ(box.texts(), std::vector<std::string>{"internal error : NodeIOCommon::NodeIOCommon_cleanCsvFile()"});
}

TEST_F(NodeIOCommonFiles, CleanCsvLeavesTheFileWhenNoCopyCanBeMade) {
  const std::string p = csv("keep.csv", "a\r\n\r\nb\r\n");
  // The current folder belongs to the whole process, so it is kept here and set back before the
  // checks; later tests would otherwise run in a folder that no longer exists.
  const fs::path before = fs::current_path();
  // The copy is made in the current folder; a folder that is gone takes none.
  fs::create_directories(root + "/gone");
  fs::current_path(root + "/gone");
  // Linux lets a process remove its own current folder; creating a file by relative name fails
  // from then on.
  fs::remove(root + "/gone");
  NodeIOCommon_cleanCsvFile(p);
  fs::current_path(before);
  // The empty line is still there, so the original is not touched until a copy exists.
  EXPECT_EQ(readFile(p), "a\r\n\r\nb\r\n");
  EXPECT_EQ(box.texts(), std::vector<std::string>{"internal error : NodeIOCommon::NodeIOCommon_cleanCsvFile()"});
}

// Both folders directly below a come before a/b/d, which lies one level deeper. Files and folders
// whose name starts with a dot are left out, and the old content of the list is replaced.
TEST_F(NodeIOCommonFiles, SubFolderListingGoesLevelByLevel) {
  for (const char* d : {"a/b/d", "a/c", "a/.hidden"}) fs::create_directories(path(d));
  writeFile(path("a/file.txt"), "x");
  std::vector<std::string> list{"old"};
  int16_t count = -1;
  NodeIOCommon_getSubFolderList(path("a"), list, count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(list, (std::vector<std::string>{path("a/b"), path("a/c"), path("a/b/d")}));
  // Without subfolders only the count is set and the list keeps its old content, so a caller has
  // to go by the count and not by the size of the list.
  list = {"old"};
  NodeIOCommon_getSubFolderList(path("a/c"), list, count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(list, std::vector<std::string>{"old"});
  NodeIOCommon_getSubFolderList(path("nowhere"), list, count);
  EXPECT_EQ(count, 0);
}

// The node-run server with the import library behind it: "import" reads its
// parameter file and makes a sheet of the csv file it names.
class ImportingServer : public FakeNodeRunServer {
 public:
  // Registers the calls of an import run under the names the caller uses. Start records its
  // arguments by position and makes the sheet at once; the polls then pretend that work goes on,
  // and the result call hands out the handle.
  ImportingServer() {
    method("startRuning", [this](Args& a) {
      funName = a[0].toString();
      dllPath = a[1].toString();
      lngLen = a[4].toInt();
      parameterFile = a[5].toString();
      stopPath = a[13].toString();
      stopFileAtStart = platform::readFileBytes(stopPath).value_or("<none>");
      auto lines = platform::readTextLines(parameterFile);
      made = nextHandle++;
      // The first line of the parameter file is the csv path, so the sheet's text proves later
      // which source the import was told to read.
      sheets[made] = "sheet of " + (lines && !lines->empty() ? lines->front() : std::string("?"));
      return Variant();
    });
    // With polls at 3 the first three questions get true and the fourth false. The counter keeps
    // falling, so a further import on the same server is finished at its first poll.
    method("isRunning", [this](Args&) { return Variant(polls-- > 0); });
    method("getResult", [this](Args&) { return Variant(result); });
    method("setResultValues", [this](Args& a) {
      // The handles go back through argument 2, passed by reference, as an array with one element.
      a.ref(2) = Variant(automation::makeArray(std::vector<int32_t>{made}));
      return Variant();
    });
  }
  std::string funName, dllPath, parameterFile, stopPath, stopFileAtStart;
  int16_t lngLen = 0;
  int32_t made = 0, result = 0;
  int polls = 3;
};

// Puts the importing double in the place of the node-run server and sets the folders that the
// conversion builds its paths from.
class QdtFromCsv : public NodeIOCommonFiles {
 protected:
  void SetUp() override {
    NodeIOCommonFiles::SetUp();
    initGS::systemCmd = root + "/Cmd";
    serverGlobals::systemTemp = root + "/temp";
    auto server = std::make_shared<ImportingServer>();
    // A plain pointer for looking into the double; setDllRunNode takes the owning one. It must not
    // be used once another server or null has been set.
    importer = server.get();
    modTransDataFormat::setDllRunNode(server);
  }
  ImportingServer* importer = nullptr;
};

TEST_F(QdtFromCsv, ImportRunsThroughTheNodeRunServerAndFreesTheSheet) {
  const std::string source = csv("in.csv", "a,b\r\n1,x\r\n");
  ASSERT_TRUE(NodeIOCommon_makeQdtFileFromCsvFile(source, path("out.qdt"), path("out.col")));
  EXPECT_EQ(importer->funName, "import");
  EXPECT_EQ(importer->dllPath, root + "/Cmd/ImportKit.dll");
  EXPECT_EQ(importer->lngLen, 1);
  // The stop file has to exist with 0 in it before the import starts.
  EXPECT_EQ(importer->stopFileAtStart, "0\r\n");
  EXPECT_EQ(readFile(path("out.qdt")), "sheet of " + source);
  EXPECT_EQ(readFile(path("out.col")), "0\r\n 2 \r\na,2\r\nb,1\r\n");
  // The sheet serves only to write the qdt file and is freed exactly once afterwards.
  EXPECT_EQ(importer->freed, std::vector<int32_t>{importer->made});
  EXPECT_TRUE(box.texts().empty());
}

// What the import cannot take as written is said with the file, the line
// and the reason; a refused file raises no internal-error box and never
// reaches the import.
TEST_F(QdtFromCsv, RefusalsAndChangedCellsNameTheFileLineAndReason) {
  std::vector<std::string> printed;
  const auto savedPrinter = nodeServices().prtMessage;
  nodeServices().prtMessage = [&](const std::string& s) { printed.push_back(s); };
  struct Case {
    const char* text;
    bool converted;
    std::vector<std::string> messages;  // each after "ファイル「<path>」の"
  } cases[] = {
      {"a,b\r\n1,2\r\n", true, {}},
      {"a,b\r\n1,2\r\n\r\n\r\n3,4\r\n\r\n5,6\r\n\r\n", true, {"3行目ほか2行：空行を読み飛ばしました。"}},
      {"a,b\r\nx,\r\ny,1\r\n", true, {"2行目：空の値を欠損値「NA」として取り込みました。（列「b」、1個）"}},
      {"a,b\r\n\"x,y\",1\r\n\"p\r\nq\",2\r\n", true,
       {"2行目：値の中のカンマ（,）を全角の「，」にして取り込みました。（列「a」、1個、例：「x,y」）",
        "3行目：値の中の改行を取り除いて取り込みました。（列「a」、1個、例：「p↵q」）"}},
      // Integers a number column would not give back as written: their
      // columns are text, told once per column.
      {"id,code,big\r\n1,007,9007199254740993\r\n2,010,9007199254740992\r\n3,0,1\r\n", true,
       {"2行目ほか1か所：数として正確に保てない値があるため、列全体を文字列として取り込みました。"
        "（列「code」、2個、例：「007」）",
        "2行目：数として正確に保てない値があるため、列全体を文字列として取り込みました。"
        "（列「big」、1個、例：「9007199254740993」）"}},
      // Decimal and exponent texts are numbers, the doubles nearest to
      // them, whatever their digits: nothing to tell.
      {"d,e,r\r\n1.5,2e3,0.10000000000000001\r\n9007199254740993.0,1.00000000000000000001e5,2.50\r\n"
       "12345678901234567890.1234567890,1e1,0.30000000000000004\r\n",
       true,
       {}},
      // In a column of texts anyway such a value is no change; "0" and
      // "0.5" are numbers.
      {"t,n\r\nabc,0\r\n007,0.5\r\n", true, {}},
      {"\"名前,カナ\",b\r\n1,2\r\n", true, {"：列名「名前,カナ」を「名前，カナ」として取り込みました。"}},
      // A repeated name is told once for all its repeats, a single repeat
      // as a rename.
      {"x,x,y,x,y\r\n1,2,3,4,5\r\n", true,
       {"：列名「x」の重複する2列を「x_2」～「x_3」として取り込みました。",
        "：列名「y」を「y_2」として取り込みました。"}},
      // A UTF-8 file with one row of other bytes stays UTF-8 (its names
      // too); the bytes that are no character are told with their row.
      {"名前,値\r\n山田,1\r\n\x8D\xB2\x93\xA1,2\r\n田中,3\r\n", true,
       {"3行目：UTF-8の文字として読めないバイトを「\xEF\xBF\xBD」にして取り込みました。（列「名前」、1個、例：「"
        "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD」）"}},
      // No rows of data: refused, saying so.
      {"", false, {"：空のファイルです（列名の行もデータの行もありません）。データを取り込めません。"}},
      {"\r\n\r\n", false, {"：空のファイルです（列名の行もデータの行もありません）。データを取り込めません。"}},
      {"a,b\r\n", false, {"：列名の行だけで、データの行がありません。データを取り込めません。"}},
      {"a,b\r\n1,2\r\n3\r\n4,5,6\r\n", false,
       {"3行目ほか1行：項目の数が1個で、1行目（列名）の2個と違います。データを取り込めません。"}},
      {"a,b\r\n1,2\r\n\"x\"y,3\r\n", false,
       {"3行目：引用符（\"）で閉じた値の後に区切りのカンマがありません。データを取り込めません。"}},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    printed.clear();
    // Cleared for each case, so an empty name afterwards proves that a refused file never reached
    // the server.
    importer->funName.clear();
    const std::string source = csv("m" + std::to_string(i++) + ".csv", c.text);
    EXPECT_EQ(NodeIOCommon_makeQdtFileFromCsvFile(source, path("m.qdt"), path("m.col")), c.converted);
    EXPECT_EQ(importer->funName, c.converted ? "import" : "");
    std::vector<std::string> expected;
    // A message about the whole file begins with the colon and follows the file name directly; one
    // about a line needs the particle in between.
    for (const std::string& m : c.messages)
      expected.push_back("ファイル「" + source + "」" + (m.rfind("：", 0) == 0 ? "" : "の") + m);
    EXPECT_EQ(printed, expected);
  }
  EXPECT_TRUE(box.texts().empty());
  nodeServices().prtMessage = savedPrinter;
}

// A header of one name 20,000 times tells one line, not one a column, and
// the column file lists every column under its new name.
TEST_F(QdtFromCsv, AHeaderOfOneNameRepeatedIsToldInOneLine) {
  std::vector<std::string> printed;
  const auto savedPrinter = nodeServices().prtMessage;
  nodeServices().prtMessage = [&](const std::string& s) { printed.push_back(s); };
  constexpr int kColumns = 20000;
  std::string text;
  // Every column gets the same name and the value 1, so the columns differ in nothing but their
  // position and have type 2.
  for (int c = 0; c < kColumns; ++c) text += c ? ",x" : "x";
  text += "\r\n";
  for (int c = 0; c < kColumns; ++c) text += c ? ",1" : "1";
  text += "\r\n";
  const std::string source = csv("x.csv", text);
  EXPECT_TRUE(NodeIOCommon_makeQdtFileFromCsvFile(source, path("x.qdt"), path("x.col")));
  nodeServices().prtMessage = savedPrinter;
  // The first column keeps its name, so 20,000 columns make 19,999 renamed ones, from x_2 to
  // x_20000.
  EXPECT_EQ(printed, std::vector<std::string>{"ファイル「" + source + "」：列名「x」の重複する19999列を「x_2」～「x_20000」"
                                               "として取り込みました。"});
  const std::string columns = readFile(path("x.col"));
  // A search that may match only at position 0 is a test for the beginning. On failure 40
  // characters are shown instead of the whole file.
  EXPECT_EQ(columns.rfind("0\r\n 20000 \r\nx,2\r\nx_2,2\r\n", 0), 0u) << columns.substr(0, 40);
  EXPECT_NE(columns.find("\r\nx_20000,2\r\n"), std::string::npos);
}

TEST_F(QdtFromCsv, AProgramsResultWithATitleRowAloneIsAnEmptySheet) {
  const auto savedPrinter = nodeServices().prtMessage;
  std::vector<std::string> printed;
  nodeServices().prtMessage = [&](const std::string& m) { printed.push_back(m); };
  const std::string titleOnly = csv("found-nothing.csv", "a,b\r\n");
  // The same title-only file is refused by default; NoRows::Allowed turns it into a sheet without
  // rows, and nothing is told about it.
  EXPECT_TRUE(NodeIOCommon_makeQdtFileFromCsvFile(titleOnly, path("r.qdt"), path("r.col"), std::chrono::minutes(1),
                                                  NoRows::Allowed));
  EXPECT_EQ(importer->funName, "import");
  EXPECT_TRUE(printed.empty());
  // An empty file is no table for a program either.
  importer->funName.clear();
  EXPECT_FALSE(NodeIOCommon_makeQdtFileFromCsvFile(csv("empty.csv", ""), path("e.qdt"), path("e.col"),
                                                   std::chrono::minutes(1), NoRows::Allowed));
  EXPECT_EQ(importer->funName, "");
  EXPECT_EQ(printed.size(), 1u);
  nodeServices().prtMessage = savedPrinter;
}

// A double holds whole numbers exactly up to 9007199254740992 (2 to the power of 53); the next
// one, ending in 3, would come back changed, so column big becomes text. In code the leading zeros
// would be lost. Column small stays a number, but with type 3, since its values exceed 32 bits.
TEST_F(QdtFromCsv, ValuesANumberColumnWouldNotGiveBackMakeTheirColumnsText) {
  const auto savedPrinter = nodeServices().prtMessage;
  nodeServices().prtMessage = [](const std::string&) {};
  const std::string source = csv("codes.csv",
                                 "id,code,big,small,r,t\r\n"
                                 "1,007,9007199254740993,9007199254740992,0,abc\r\n"
                                 "-2,-010,-9223372036854775808,-9007199254740992,0.5,007\r\n");
  ASSERT_TRUE(NodeIOCommon_makeQdtFileFromCsvFile(source, path("c.qdt"), path("c.col")));
  EXPECT_EQ(readFile(path("c.col")), "0\r\n 6 \r\nid,2\r\ncode,1\r\nbig,1\r\nsmall,3\r\nr,3\r\nt,1\r\n");
  nodeServices().prtMessage = savedPrinter;
}

TEST_F(QdtFromCsv, FailuresAreReported) {
  const std::string source = csv("in.csv", "a\r\n1\r\n");
  const std::string error = "internal error : NodeIOCommon_makeQdtFileFromCsvFile()";
  importer->result = 1100;  // the import failed: it said why; its result is named, no internal error
  const auto savedPrinter = nodeServices().prtMessage;
  std::vector<std::string> printed;
  nodeServices().prtMessage = [&](const std::string& m) { printed.push_back(m); };
  EXPECT_FALSE(NodeIOCommon_makeQdtFileFromCsvFile(source, path("bad.qdt"), path("bad.col")));
  nodeServices().prtMessage = savedPrinter;
  ASSERT_EQ(printed.size(), 1u);
  // Only the beginning is compared, because the rest depends on the result number.
  EXPECT_EQ(printed[0].rfind("ファイル「" + source + "」を取り込めませんでした：", 0), 0u) << printed[0];
  EXPECT_FALSE(fs::exists(path("bad.qdt")));
  importer->result = 0;
  // Far more polls than 20 milliseconds allow, so the time limit must end the wait.
  importer->polls = 1 << 30;  // never ends: the wait is given up with the file it was for
  printed.clear();
  nodeServices().prtMessage = [&](const std::string& m) { printed.push_back(m); };
  EXPECT_FALSE(NodeIOCommon_makeQdtFileFromCsvFile(source, path("slow.qdt"), path("slow.col"),
                                                   std::chrono::milliseconds(20)));
  nodeServices().prtMessage = savedPrinter;
  EXPECT_EQ(printed, std::vector<std::string>{"ファイル「" + source +
                                              "」の取り込みが20ミリ秒たっても終わらないため、待つのをやめました。"});
  EXPECT_FALSE(NodeIOCommon_makeQdtFileFromCsvFile(path("missing.csv"), path("m.qdt"), path("m.col")));
  // From here on there is no server, and the importer pointer is no longer used.
  modTransDataFormat::setDllRunNode(nullptr);
  EXPECT_FALSE(NodeIOCommon_makeQdtFileFromCsvFile(source, path("none.qdt"), path("none.col")));
  auto texts = box.texts();
  // The missing csv file and the missing server raise this box; the failed and the abandoned
  // import before them do not. Counting this one text leaves room for boxes from inner calls.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), error), 2) << ::testing::PrintToString(texts);
}
