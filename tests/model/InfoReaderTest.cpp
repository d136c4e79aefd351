// Node info files: reading, writing, multi-line values, column lists, the
// rewrite with changed values and the automation class.
#include <gtest/gtest.h>

#include <filesystem>

#include "model/InfoReaderAutomation.h"
#include "model/clsInfoReader.h"
#include "model/qelNode.h"
#include "platform/Encoding.h"
#include "platform/automation/Automation.h"

namespace fs = std::filesystem;

namespace {

// Feeds small info files to clsInfoReader and compares the parsed entries, or the bytes it writes,
// with exact expectations. SetUp gives the running test a folder of its own in dir, where file()
// puts input and bytes() fetches output. Input is either literal text, mostly built on kHeader, or
// is produced by the reader's own open, print and close calls, which share a file number. A
// rewrite needs a read first: make_new_info walks a source file for the layout and takes the
// values from the entries the reader holds. The last test repeats the main calls through the
// automation object.
class InfoReaderTest : public ::testing::Test {
 protected:
  // The folder is emptied before the test, not after it, so output left by an earlier run cannot
  // satisfy a check.
  void SetUp() override {
    dir = (fs::current_path() / "info" / ::testing::UnitTest::GetInstance()->current_test_info()->name()).string();
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  // Uses EXPECT because gtest's ASSERT macros only work in functions returning void. The bytes are
  // written as given, since CRLF against LF matters to the reader.
  std::string file(const std::string& name, const std::string& bytes) {
    std::string p = dir + "/" + name;
    EXPECT_TRUE(platform::writeFileBytes(p, bytes));
    return p;
  }
  // An absent file gives a marker text, so a comparison fails with a readable message instead of
  // an exception.
  static std::string bytes(const std::string& p) { return platform::readFileBytes(p).value_or("<missing>"); }
  std::string dir;
};

// These four lines are the header and are not counted in nComment.
const std::string kHeader = "function=X\r\nkey=3\r\nicon_name=cap\r\nmemo=m\r\n";

TEST_F(InfoReaderTest, EntriesListsAndLookups) {
  std::string p = file("a.ifo", "##Sampling\r\n" + kHeader + "a=1\r\n\r\nb=p,q,r\r\nc=x=y\r\n#late comment\r\na=2\r\nnoequals\r\n");
  clsInfoReader r;
  ASSERT_TRUE(r.read_info_file(p));
  EXPECT_EQ(r.get_function_name(), "X");
  // The five are a, b, c, the second a and noequals; the header, the blank line and the lines
  // starting with # do not count.
  EXPECT_EQ(r.nComment, 5);
  int32_t n = 0;
  std::vector<std::string> names;
  r.get_comment_name(n, names);
  EXPECT_EQ(n, 5);
  // The array has one spare empty element after the five entries, so n and not names.size() is the
  // count. The fifth name is empty because its line has no equals sign.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "a", "", ""}));
  EXPECT_EQ(r.get_full_content_by_name("a"), "1");  // the first of equal names
  // Only the first equals sign separates name and value.
  EXPECT_EQ(r.get_full_content_by_name("c"), "x=y");
  // Indexes start at 0. A line without an equals sign is kept whole as the content.
  EXPECT_EQ(r.get_full_content(4), "noequals");
  EXPECT_EQ(r.get_full_content_by_name("zz"), "");

  // The preset content shows whether a call writes the array: a hit replaces it, a failed lookup
  // leaves it alone.
  std::vector<std::string> items{"untouched"};
  n = -1;
  ASSERT_TRUE(r.get_contents_by_name("b", n, items));
  EXPECT_EQ(n, 3);
  EXPECT_EQ(items, (std::vector<std::string>{"p", "q", "r"}));
  items = {"untouched"};
  EXPECT_FALSE(r.get_contents_by_name("zz", n, items));
  EXPECT_EQ(items, std::vector<std::string>{"untouched"});

  // A missing file keeps what was read.
  EXPECT_FALSE(r.read_info_file(dir + "/none.ifo"));
  EXPECT_EQ(r.get_function_name(), "X");
  EXPECT_EQ(r.nComment, 5);
}

TEST_F(InfoReaderTest, WrittenFileRoundTripsMultiLineValuesAndColumnLists) {
  // The value holds marker lines of its own, so the reader must not end the block at the inner
  // $$$end.
  const std::string nested = "line one\r\n$$$start\r\ninner\r\n$$$end\r\nlast";
  const std::string p = dir + "/w.ifo";
  int16_t fn = clsInfoReader::open_output_info_file(p);
  // The ## line is not part of what print_info_header_message writes, so it has to be printed
  // first.
  clsInfoReader::print_message(fn, "##Method");
  clsInfoReader w;
  w.vNodeFunName = "Method";
  w.vNodeKey = 12;
  w.vNodeIconName = "アイコン";
  w.vNodeMemo = "";
  w.print_info_header_message(fn, nullptr);
  clsInfoReader::print_one_line(fn, "input_qdt_file", "/data/in.qdt");
  clsInfoReader::print_one_line(fn, "input", "a,1,b,3");
  // A multi-line value is an entry with nothing after the equals sign, followed by a block between
  // the two marker lines.
  clsInfoReader::print_one_line(fn, "t", "");
  clsInfoReader::print_message(fn, "$$$start");
  clsInfoReader::print_message(fn, nested);
  clsInfoReader::print_message(fn, "$$$end");
  clsInfoReader::print_one_line(fn, "empty", "");
  clsInfoReader::print_message(fn, "$$$start");
  // Writes one empty line between the markers; the block then reads back as an empty value.
  clsInfoReader::print_message(fn, "");
  clsInfoReader::print_message(fn, "$$$end");
  clsInfoReader::print_one_line(fn, "blank", "");
  clsInfoReader::print_one_line(fn, "input0", "z,1");
  clsInfoReader::print_one_line(fn, "input2", "c,2");
  clsInfoReader::close_info_file(fn);

  const std::string text = bytes(p);
  // rfind with position 0 tests whether the text starts with this header. With a null node the
  // values came from the vNode fields of w.
  EXPECT_EQ(text.rfind("##Method\r\nfunction=Method\r\nkey=12\r\nicon_name=アイコン\r\nmemo=\r\n", 0), 0u);

  clsInfoReader r;
  ASSERT_TRUE(r.read_info_file(p));
  EXPECT_EQ(r.get_function_name(), "Method");
  // The seven are input_qdt_file, input, t, empty, blank, input0 and input2; lines inside blocks
  // are not entries.
  EXPECT_EQ(r.nComment, 7);
  EXPECT_EQ(r.get_full_content_by_name("t"), nested);
  EXPECT_EQ(r.get_full_content_by_name("empty"), "");
  EXPECT_EQ(r.get_full_content_by_name("blank"), "");
  EXPECT_EQ(r.get_full_content_by_name("input_qdt_file"), "/data/in.qdt");

  int32_t n = -1;
  std::vector<std::string> names;
  std::vector<int16_t> types;
  // The list alternates name and type, so a,1,b,3 gives two columns. Both arrays again carry a
  // spare element past n.
  r.get_col_info(n, names, types);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", ""}));
  EXPECT_EQ(types, (std::vector<int16_t>{1, 3, 0}));
  r.get_col_info_by_idx(n, names, types, 1);  // input2; input0 and input_qdt_file are no lists
  EXPECT_EQ(n, 1);
  EXPECT_EQ(names[0], "c");
  EXPECT_EQ(types[0], 2);
  // An index past the last list sets the count to 0 instead of leaving the 1 from the call before.
  r.get_col_info_by_idx(n, names, types, 2);
  EXPECT_EQ(n, 0);
}

TEST_F(InfoReaderTest, BlockMarkersNeedTheirLineBreaks) {
  // An "$$$end" right after the "$$$start" line does not close the block.
  std::string p = file("m.ifo", kHeader + "v=\r\n$$$start\r\n$$$end\r\nbody\r\n$$$end\r\nafter=1\r\n");
  clsInfoReader r;
  ASSERT_TRUE(r.read_info_file(p));
  // The break after $$$start belongs to that marker, so the $$$end directly below has no break of
  // its own in front and becomes text. An empty block therefore needs a blank line between its
  // markers.
  EXPECT_EQ(r.get_full_content_by_name("v"), "$$$end\r\nbody");
  EXPECT_EQ(r.get_full_content_by_name("after"), "1");
  EXPECT_EQ(r.nComment, 2);

  // A block that never closes gives the empty value.
  p = file("open.ifo", kHeader + "v=\r\n$$$start\r\nrest\r\nmore=2\r\n");
  ASSERT_TRUE(r.read_info_file(p));
  // The open block swallows the rest of the file, so more=2 never becomes an entry.
  EXPECT_EQ(r.nComment, 1);
  EXPECT_EQ(r.get_full_content_by_name("v"), "");

  // Lone LF is ordinary text: the whole file is one line (the first header line).
  p = file("lf.ifo", "function=Y\nkey=1\nicon_name=c\nmemo=\na=1\n");
  ASSERT_TRUE(r.read_info_file(p));
  // The same reader held one entry before, so a successful read replaces the old entries even when
  // there are none.
  EXPECT_EQ(r.nComment, 0);
  EXPECT_EQ(r.get_function_name(), "Y\nkey=1\nicon_name=c\nmemo=\na=1\n");
}

TEST_F(InfoReaderTest, ColumnListsWithOddItemCountsAndBadTypes) {
  std::string p = file("c.ifo", kHeader + "input=a,1,b\r\ninput3=x,y,z,2\r\n");
  clsInfoReader r;
  ASSERT_TRUE(r.read_info_file(p));
  int32_t n = 0;
  std::vector<std::string> names;
  std::vector<int16_t> types;
  r.get_col_info(n, names, types);  // three items: two columns, the last type missing
  EXPECT_EQ(n, 2);
  EXPECT_EQ(names[1], "b");
  EXPECT_EQ(types[1], 0);
  // The index counts the lists in file order and ignores the number in the name: input3 is the
  // second list, hence index 1.
  r.get_col_info_by_idx(n, names, types, 1);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(types[0], 0);  // "y" is no number
  EXPECT_EQ(types[1], 2);

  EXPECT_TRUE(clsInfoReader::isInputListLine("input=a,1"));
  EXPECT_TRUE(clsInfoReader::isInputListLine("input12=a,1"));
  EXPECT_FALSE(clsInfoReader::isInputListLine("input0=a,1"));
  EXPECT_FALSE(clsInfoReader::isInputListLine("input_qdt_file=/a.qdt"));
  EXPECT_FALSE(clsInfoReader::isInputListLine("inputs=a,1"));
}

TEST_F(InfoReaderTest, RewriteChangesOnlyTheNamedValues) {
  const std::string original = "##SQL\r\n" + kHeader +
                               "table_name=T1\r\n# a note\r\nsql=\r\n$$$start\r\nselect *\r\nfrom T1\r\n$$$end\r\n"
                               "\r\nmax_memory=100\r\n";
  std::string p = file("r.ifo", original);
  clsInfoReader r;
  ASSERT_TRUE(r.read_info_file(p));
  // An unknown name is refused and not added; the rewritten file below has no such line.
  EXPECT_FALSE(r.replace_content("missing", "x"));
  ASSERT_TRUE(r.replace_content("sql", "select a\r\nfrom T2"));
  ASSERT_TRUE(r.replace_content("table_name", "T2"));
  const std::string out = dir + "/out.ifo";
  // Note lines, blank lines and the block markers are taken from p, the values from the reader.
  // The file p itself stays unchanged, as the second reader shows.
  ASSERT_TRUE(r.make_new_info(p, out));
  EXPECT_EQ(bytes(out), "##SQL\r\n" + kHeader +
                            "table_name=T2\r\n# a note\r\nsql=\r\n$$$start\r\nselect a\r\nfrom T2\r\n$$$end\r\n"
                            "\r\nmax_memory=100\r\n");

  // Unchanged values give the same file back.
  clsInfoReader same;
  ASSERT_TRUE(same.read_info_file(p));
  ASSERT_TRUE(same.make_new_info(p, out));
  EXPECT_EQ(bytes(out), original);

  // A file with more entries than the reader holds stops at the first extra one.
  std::string bigger = file("big.ifo", "##SQL\r\n" + kHeader + "table_name=T1\r\nsql=q\r\nmax_memory=1\r\nx=1\r\n");
  ASSERT_FALSE(r.make_new_info(bigger, out));
  // The reader holds three entries, so x=1 has no counterpart; what was written before it stays in
  // the file. Here sql has no block in the source, so its two-line value is written without
  // markers.
  EXPECT_EQ(bytes(out), "##SQL\r\n" + kHeader + "table_name=T2\r\nsql=select a\r\nfrom T2\r\nmax_memory=100\r\n");
  clsInfoReader none;
  ASSERT_FALSE(none.make_new_info(p, out));
  // A reader that has read nothing cannot supply the header either, so only the ## line gets out.
  EXPECT_EQ(bytes(out), "##SQL\r\n");
}

TEST_F(InfoReaderTest, HeaderFromANode) {
  qelNode node;
  node.setKey(7);
  // Only the part after the dot goes into the function line.
  node.name = "前処理.Sampling";
  node.setCaptionN("サンプリング");
  node.setMemoN("memo");
  const std::string p = dir + "/h.ifo";
  int16_t fn = clsInfoReader::open_output_info_file(p);
  // A second file is held open at the same time to show that the numbers differ and that output
  // does not mix.
  int16_t other = clsInfoReader::open_output_info_file(dir + "/other.ifo");
  EXPECT_NE(fn, other);
  clsInfoReader r;
  r.print_info_header_message(fn, &node);
  clsInfoReader::close_info_file(fn);
  clsInfoReader::close_info_file(other);
  EXPECT_EQ(bytes(p), "function=Sampling\r\nkey=7\r\nicon_name=サンプリング\r\nmemo=memo\r\n");
  EXPECT_THROW(clsInfoReader::print_message(fn, "closed"), std::runtime_error);
}

TEST_F(InfoReaderTest, AutomationClassAnswersByName) {
  infoReaderAutomation::registerClasses();
  automation::ObjectPtr obj = automation::createObject("prjInfoFile.clsInfoReader");
  ASSERT_TRUE(obj);
  std::string p = file("auto.ifo", kHeader + "b=p,q\r\ninput=a,1,b,3\r\n");
  EXPECT_TRUE(automation::call(obj, "read_info_file", {p}).toBool());
  EXPECT_EQ(automation::get(obj, "nComment").toLong(), 2);
  EXPECT_EQ(automation::call(obj, "get_function_name").toString(), "X");

  // Results come back in the argument slots, here the count in 1 and the items in 2, so the list
  // must be a named variable.
  automation::Args args{"b", automation::Variant(), automation::Variant()};
  EXPECT_TRUE(automation::call(obj, "get_contents_by_name", args).toBool());
  EXPECT_EQ(args[1].toLong(), 2);
  EXPECT_EQ(args[2].array().at(1).toString(), "q");

  automation::Args col{automation::Variant(), automation::Variant(), automation::Variant()};
  automation::call(obj, "get_col_info", col);
  EXPECT_EQ(col[0].toLong(), 2);
  EXPECT_EQ(col[1].array().at(1).toString(), "b");
  EXPECT_EQ(col[2].array().at(1).toInt(), 3);

  EXPECT_TRUE(automation::call(obj, "replace_content", {"b", "z"}).toBool());
  const std::string out = dir + "/auto2.ifo";
  EXPECT_TRUE(automation::call(obj, "make_new_info", {p, out}).toBool());
  EXPECT_EQ(bytes(out), kHeader + "b=z\r\ninput=a,1,b,3\r\n");

  // Header without a node, from the public fields.
  automation::put(obj, "vNodeFunName", "F");
  automation::put(obj, "vNodeKey", int16_t{4});
  const std::string h = dir + "/auto_h.ifo";
  int16_t fn = automation::call(obj, "open_output_info_file", {h}).toInt();
  automation::call(obj, "print_info_header_message", {fn, automation::Variant(automation::ObjectPtr())});
  automation::call(obj, "close_info_file", {fn});
  // icon_name and memo are empty although p, read earlier, has cap and m: reading a file does not
  // fill the vNode fields.
  EXPECT_EQ(bytes(h), "function=F\r\nkey=4\r\nicon_name=\r\nmemo=\r\n");

  // The shared object works on the shared reader.
  automation::call(infoReaderAutomation::sharedReaderObject(), "read_info_file", {p});
  // The value is p,q and not z, because the earlier replacement touched only the other object's
  // entries and the file out.
  EXPECT_EQ(sharedInfoReader().get_full_content_by_name("b"), "p,q");
  automation::unregisterClass(infoReaderAutomation::kProgId);
  automation::unregisterClass(infoReaderAutomation::kNetworkProgId);
}

}  // namespace
