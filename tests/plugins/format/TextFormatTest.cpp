// The text-format operations, and FormatPlug's exports over them.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/plugins/dslib/TestRoot.h"
#include "platform/Encoding.h"
#include "plugins/dslib/KbxRunStatus.h"
#include "plugins/format/TextFormat.h"

namespace fs = std::filesystem;
using dslibtest::readAll;
using dslibtest::rootDir;
using dslibtest::writeAll;
using namespace textformat;

namespace {

std::string file(const std::string& name) { return rootDir() + "/" + name; }

// Collects what an operation reports, each message as "text(file)". The reporter holds a pointer
// to this object, so the object must outlive each call that uses it.
struct Messages {
  std::vector<std::string> list;
  Reporter reporter() {
    return [this](const std::string& t, const std::string& f) { list.push_back(t + "(" + f + ")"); };
  }
};

// Runs purifyContents on the text and returns the new file's content. With cp932 set, the file on
// disk is CP932 while the test text stays UTF-8, so input and output are converted around the
// call.
std::string purify(const std::string& text, char delim, char repl, bool trim, bool cp932 = false) {
  writeAll(file("p.in"), cp932 ? platform::utf8ToCp932(text) : text);
  Messages m;
  EXPECT_EQ(purifyContents(file("p.in"), file("p.out"), delim, repl, trim, m.reporter()), 0);
  std::string out = readAll(file("p.out"));
  return cp932 ? platform::cp932ToUtf8(out) : out;
}

TEST(TextFormat, PurifyCases) {
  // The output is separated by commas whatever the input used. Quotes are dropped, and a comma or
  // line end inside a field becomes repl, with CR LF counting as one. The first line fixes the
  // number of columns: with three, "1" becomes "1,,", an empty line ",,", and the surplus of
  // "1,2,3,4,5" is joined on as "3|4|5". A last line without a line end stays so. Trimming takes
  // half-width and full-width blanks at both ends, while a tab goes only in front: "b" keeps the
  // one behind it.
  const struct {
    const char* what;
    std::string in;
    char delim, repl;
    bool trim;
    std::string out;
  } cases[] = {
      {"tab file with a quoted comma", "a\t\"x,y\"\tb\r\n", '\t', ';', false, "a,x;y,b\r\n"},
      {"commas outside quotes", "a\tb,c\td\n", '\t', '_', false, "a,b_c,d\r\n"},
      {"a quoted line end", "a,\"x\r\ny\",b\r\nc,d,e", ',', ' ', false, "a,x y,b\r\nc,d,e"},
      {"longer and shorter lines", "a,b,c\r\n1,2,3,4,5\r\n1\r\n\r\n", ',', '|', false,
       "a,b,c\r\n1,2,3|4|5\r\n1,,\r\n,,\r\n"},
      {"trimming", "\u3000 a\u3000 ,\t b\t, c \u3000\r\n", ',', ' ', true, "a,b\t,c\r\n"},
      {"no trimming", " a , b \r\n", ',', ' ', false, " a , b \r\n"},
      {"a full-width character", "東京\t大阪\r\n", '\t', ' ', false, "東京,大阪\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(purify(c.in, c.delim, c.repl, c.trim), c.out) << c.what;
}

TEST(TextFormat, Cp932TrailBytesAreNoDelimiters) {
  // "ソ" is 0x83 0x5C and "表" 0x95 0x5C in CP932: their second byte is a backslash.
  EXPECT_EQ(purify("ソ\\表\\x\r\n", '\\', ' ', false, true), "ソ,表,x\r\n");
  // A full-width blank trimmed from a CP932 field.
  EXPECT_EQ(purify("\u3000表\u3000,a\r\n", ',', ' ', true, true), "表,a\r\n");
  // The bytes are 0x83 0x5C 0x5C. Only the last is a delimiter, so there are 2 fields; counting
  // byte by byte would give 3.
  EXPECT_EQ(fieldCount(platform::utf8ToCp932("ソ\\"), '\\', Encoding::Cp932), 2);
  // An empty line has no field at all, not one empty field.
  EXPECT_EQ(fieldCount("", ',', Encoding::Utf8), 0);
  EXPECT_EQ(detectEncoding("abc\xE6\x9D"), Encoding::Utf8);  // a character cut at the end
  EXPECT_EQ(detectEncoding(platform::utf8ToCp932("東京")), Encoding::Cp932);
}

TEST(TextFormat, InformationAndCorrections) {
  // Rows are counted from 1 after the header, and the blank line has no number. So "2,b" is row 2,
  // "3,c,4,5" is row 3 though it stands behind the blank line, and the count is 4.
  writeAll(file("info.csv"), "id,name,val\r\n1,a,2\r\n2,b\r\n\r\n3,c,4,5\r\n4,d,6");
  Messages m;
  // The result is 1 because two rows do not have the header's three columns. The bad rows go to
  // the ".err" file as pairs of lines, "row=N" and the row's text, which teisei reads back.
  EXPECT_EQ(getInformation(file("info.csv"), file("info.txt"), ',', m.reporter()), 1);
  EXPECT_EQ(readAll(file("info.txt")),
            "Item,Description\r\n列数,3\r\nError in row,2\r\nError in row,3\r\n行数,4\r\n"
            "id,1\r\nname,2\r\nval,3");
  EXPECT_EQ(readAll(file("info.txt.err")), "row=2\r\n2,b\r\nrow=3\r\n3,c,4,5\r\n");
  // The bad rows edited in the ".err" file are put in place; an emptied one goes.
  writeAll(file("info.txt.err"), "row=2\r\n2,b,9\r\nrow=3\r\n\r\n");
  EXPECT_EQ(teisei(file("info.csv"), file("fixed.csv"), file("info.txt.err"), m.reporter()), 0);
  // Row 3 is gone, but the blank line in front of it stays, as it was never a row. The last line
  // gains the line end the source lacked.
  EXPECT_EQ(readAll(file("fixed.csv")), "id,name,val\r\n1,a,2\r\n2,b,9\r\n\r\n4,d,6\r\n");
  EXPECT_EQ(getInformation(file("fixed.csv"), file("info2.txt"), ',', m.reporter()), 0);
  EXPECT_EQ(readAll(file("info2.txt.err")), "");
  // An incomplete pair ends the corrections.
  writeAll(file("partial.err"), "row=1\r\nX\r\nrow=x\r\nY\r\n");
  // Row 1 is replaced by "X". "row=x" has no number, so "Y" is not put anywhere and the other rows
  // stay as they were.
  teisei(file("info.csv"), file("partial.csv"), file("partial.err"), m.reporter());
  EXPECT_EQ(readAll(file("partial.csv")), "id,name,val\r\nX\r\n2,b\r\n\r\n3,c,4,5\r\n4,d,6\r\n");

  writeAll(file("empty.csv"), "");
  EXPECT_EQ(getInformation(file("empty.csv"), file("e.txt"), ',', m.reporter()), 1);
  EXPECT_EQ(getInformation(file("none.csv"), file("e.txt"), ',', m.reporter()), 1);
  // The same Messages served the whole test, so the list also proves that the calls before
  // reported nothing: bad rows show only in the result and the files.
  EXPECT_EQ(m.list, (std::vector<std::string>{"ファイルが空です(" + file("empty.csv") + ")",
                                              "ファイルを開けません(" + file("none.csv") + ")"}));
}

TEST(TextFormat, HeadersAndSplits) {
  Messages m;
  writeAll(file("h.csv"), "1,2,3\r\n4,5,6\r\n");
  // Without a file of names the header is made from the column count of the first line, here A1 to
  // A3, and that line stays as data.
  EXPECT_EQ(addHeader(file("h.csv"), "", file("h.out"), m.reporter()), 0);
  EXPECT_EQ(readAll(file("h.out")), "A1,A2,A3\r\n1,2,3\r\n4,5,6\n");
  writeAll(file("names.txt"), "x,y\r\n");
  // Two names cannot head three columns, so the operation fails and reports the file of names, not
  // the data file.
  EXPECT_EQ(addHeader(file("h.csv"), file("names.txt"), file("h.out"), m.reporter()), 1);
  EXPECT_EQ(m.list.back(), "add_header: 列数一致しません(" + file("names.txt") + ")");

  writeAll(file("rows.csv"), "h1,h2\r\n1\r\n2\r\n3\r\n4\r\n5\r\n");
  // The size counts data rows, and each part repeats the header. Five rows by two give three
  // parts, and the number of parts is the result.
  EXPECT_EQ(splitInRow(file("rows.csv"), file("part"), 2, m.reporter()), 3);
  EXPECT_EQ(readAll(file("part.1")), "h1,h2\r\n1\r\n2\r\n");
  EXPECT_EQ(readAll(file("part.2")), "h1,h2\r\n3\r\n4\r\n");
  EXPECT_EQ(readAll(file("part.3")), "h1,h2\r\n5\r\n");

  writeAll(file("cols.csv"), "a,b,c,d,e\r\n1,2,3,4,5\r\n");
  // Five columns by two give the parts a-b, c-d and e. With several parts only numbered files are
  // written; the bare name is used when one part holds all the columns, as with the width 9 below.
  EXPECT_EQ(splitInColumn(file("cols.csv"), file("col"), 2, m.reporter()), 3);
  EXPECT_EQ(readAll(file("col.1")), "a,b\r\n1,2\r\n");
  EXPECT_EQ(readAll(file("col.3")), "e\r\n5\r\n");
  EXPECT_FALSE(fs::exists(file("col")));
  EXPECT_EQ(splitInColumn(file("cols.csv"), file("whole"), 9, m.reporter()), 1);
  EXPECT_EQ(readAll(file("whole")), readAll(file("cols.csv")));
  writeAll(file("short.csv"), "a,b,c,d\r\n1,2\r\n");
  // The second line has two of the four columns, so no part can be counted and the result is 0.
  EXPECT_EQ(splitInColumn(file("short.csv"), file("sh"), 2, m.reporter()), 0);
}

TEST(TextFormat, AppendCutAndBlock) {
  Messages m;
  writeAll(file("src.csv"), "h\r\nr1\r\nr2\r\n");
  // The target must be missing for the first call, which then copies the source with its header.
  // Once the target exists, the source's header is skipped, and a target without a final line end
  // gets one before the new rows. Here 1 means success and 0 a source that cannot be read.
  fs::remove(file("target.csv"));
  EXPECT_EQ(rowAppend(file("target.csv"), file("src.csv"), m.reporter()), 1);
  EXPECT_EQ(readAll(file("target.csv")), "h\r\nr1\r\nr2\r\n");
  writeAll(file("target.csv"), "h\r\nr0");
  EXPECT_EQ(rowAppend(file("target.csv"), file("src.csv"), m.reporter()), 1);
  EXPECT_EQ(readAll(file("target.csv")), "h\r\nr0\r\nr1\r\nr2\r\n");
  EXPECT_EQ(rowAppend(file("target.csv"), file("nosrc.csv"), m.reporter()), 0);

  writeAll(file("one.csv"), "a,b,c\r\n1,2,3\r\nx\r\n");
  // The column is counted from 0, so 1 takes "b". The line "x" has a single field: it goes to the
  // column file and leaves an empty line in the rest, so both files keep the source's line count.
  EXPECT_EQ(getOneCol(file("one.csv"), file("col.txt"), file("rest.txt"), 1, m.reporter()), 0);
  EXPECT_EQ(readAll(file("col.txt")), "b\r\n2\r\nx\r\n");
  EXPECT_EQ(readAll(file("rest.txt")), "a,c\r\n1,3\r\n\r\n");

  writeAll(file("block.csv"), "1\r\n2\r\n3\r\n");
  // A block that ends inside the file has no line end after its last line. Asking for more lines
  // than there are gives the whole file, its last line end included. Unlike rowAppend, success is
  // 0.
  EXPECT_EQ(readOneBlock(file("block.csv"), file("b2.txt"), 2), 0);
  EXPECT_EQ(readAll(file("b2.txt")), "1\r\n2");
  EXPECT_EQ(readOneBlock(file("block.csv"), file("b9.txt"), 9), 0);
  EXPECT_EQ(readAll(file("b9.txt")), "1\r\n2\r\n3\r\n");
  EXPECT_EQ(readOneBlock(file("noblock.csv"), file("b.txt"), 1), 1);
}

TEST(TextFormat, HeaderReplacedThenPurifiedInPlace) {
  Messages m;
  writeAll(file("x.tsv"), "old\theader\r\n\" 1 \"\t2\r\n");
  writeAll(file("x.hdr"), "c1\tc2\r\n");
  // The header is replaced before the purifying, so the new header may use the file's own tab and
  // is turned into commas with the data. The quotes around " 1 " go first, then the blanks.
  EXPECT_EQ(formatProcessX(file("x.tsv"), '\t', ' ', true, file("x.hdr"), true, file("x.copy"), m.reporter()), 0);
  EXPECT_EQ(readAll(file("x.tsv")), "c1,c2\r\n1,2\r\n");
  writeAll(file("big.csv"), "a,b\r\n1,2\r\n");
  EXPECT_EQ(getInformationX(file("big.csv"), file("big.txt"), ',', m.reporter()), 0);
  // The ".header" file holds lines from the start of the data; this small file fits in whole.
  EXPECT_EQ(readAll(file("big.txt.header")), "a,b\r\n1,2\r\n");
}

// format_process picks the operation by its text and passes that operation's result on: 0 for
// purifying, the number of parts for a split, 1 for a text it does not know. The signatures below
// are written by hand and must match the exports, as dlsym checks no types.
TEST(FormatPlug, ExportsChooseTheOperationAndReport) {
  void* lib = ::dlopen((std::string(KBX_BUILD_ROOT) + "/Cmd/FormatPlug.so").c_str(), RTLD_NOW);
  ASSERT_NE(lib, nullptr) << ::dlerror();
  using ProcessFn = int32_t(const char*, const char*, char, char, int32_t, const char*, const char*, int32_t,
                            dslib::KbxRunStatus*);
  auto process = reinterpret_cast<ProcessFn*>(::dlsym(lib, "format_process"));
  auto getInfoX = reinterpret_cast<int32_t (*)(const char*, const char*, const char*)>(
      ::dlsym(lib, "get_informationX"));
  ASSERT_NE(process, nullptr);
  ASSERT_NE(getInfoX, nullptr);
  writeAll(file("e1.tsv"), "a\tb\r\n");
  EXPECT_EQ(process("purify contents", file("e1.tsv").c_str(), '\t', ' ', 0, nullptr, file("e1.out").c_str(), 0,
                    nullptr),
            0);
  EXPECT_EQ(readAll(file("e1.out")), "a,b\r\n");
  // The file is a single line, its header, and that still makes one part.
  EXPECT_EQ(process("split in row", file("e1.tsv").c_str(), ',', ' ', 0, nullptr, file("e1.part").c_str(), 5,
                    nullptr),
            1);
  EXPECT_EQ(process("no such operation", "", ',', ' ', 0, nullptr, "", 0, nullptr), 1);
  // Without a run-status object a message box names the file (a program
  // without windows shows it on standard error).
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(getInfoX(file("missing.csv").c_str(), file("m.txt").c_str(), ","), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[ファイルを見つかりません!] " + file("missing.csv") + "\n");
}

}  // namespace
