/*
 * Writes small parameter files, has InformationReader parse them, and checks the result code, the
 * stored entries and the list of input columns. A successful read_information_file comes before
 * the getters and before check_input_columns, since these work on what the read stored. The column
 * checks then compare that list with a table, given either as an open DataSheet or as the path of
 * a table file. Static helpers that need no parsed file, such as get_table_header and
 * is_info_form, are tested directly on paths.
 */
#include "plugins/dslib/InformationReader.h"

#include <gtest/gtest.h>

#include "TestRoot.h"
#include "plugins/dslib/DataSheet.h"

using dslib::InformationReader;
using namespace dslibtest;

namespace {
// The header lines must come in this order: function, key, icon_name, memo. They are not counted
// as entries, so the first line appended after them becomes entry 0.
const std::string kHeader = "##Sampling\nfunction=smp\nkey=12\nicon_name=サンプル\nmemo=メモ\n";

// The same name replaces the former file, so a text must be read before the next one is written
// under that name.
std::string writeParam(const std::string& name, const std::string& text) {
  std::string path = rootDir() + "/" + name;
  writeAll(path, text);
  return path;
}
}  // namespace

// Codes: 0 for a file that was read, 1 for one that cannot be opened, 2 for a missing or misplaced
// header line, 3 for a bad line after the header. A block needs an entry before it to hold its
// text, so $$$start straight after the header gives 3.
TEST(InformationReader, ResultCodes) {
  struct Case {
    const char* what;
    std::string text;
    int code;
  } cases[] = {
      {"good", kHeader + "a=1\n", 0},
      {"header only", kHeader, 0},
      {"headers in wrong order", "##X\nkey=1\nfunction=f\nicon_name=i\nmemo=m\n", 2},
      {"no function line", "##X\nkey=1\nicon_name=i\nmemo=m\na=1\n", 2},
      {"header missing at end", "##X\nfunction=f\nkey=1\n", 2},
      {"line without =", kHeader + "a=1\nnoequals\n", 3},
      {"blank-led 0.5 is a line", kHeader + " 0.5\n", 3},
      {"unclosed block", kHeader + "a=1\n$$$start\ntext\n", 3},
      {"block without entry", kHeader + "$$$start\nx\n$$$end\n", 3},
      {"stray end", kHeader + "$$$end\n", 3},
  };
  // A new reader for each case keeps entries of one text from affecting the next result.
  for (const auto& c : cases) {
    InformationReader r;
    EXPECT_EQ(r.read_information_file(writeParam("codes.ifo", c.text)), c.code) << c.what;
  }
  InformationReader r;
  EXPECT_EQ(r.read_information_file(rootDir() + "/missing.ifo"), 1);
}

TEST(InformationReader, EntriesAndValues) {
  // The comment, the bare 0.5 and the empty line are skipped without an error, although none has
  // an equals sign. The 0.5 must stand in the first column: with a blank before it, the read fails
  // with 3.
  std::string text = kHeader +
                     "# comment\n"
                     "0.5\n"
                     "\n"
                     "キー列名=\n"
                     "a=b=c\n"
                     "list=x,,y\r\n"
                     "num=  42abc,-7,2.5e1\n"
                     "list=second\n"
                     "script=one line\n"
                     "$$$start\n"
                     "text line\n"
                     "$$$start\n"
                     "$$$end\n"
                     "#kept inside\n"
                     "$$$end\n"
                     "col1=p,q\n"
                     "col2=r\n";
  InformationReader r;
  ASSERT_EQ(r.read_information_file(writeParam("entries.ifo", text)), 0);
  EXPECT_EQ(r.function_name(), "smp");
  EXPECT_EQ(r.key(), 12);
  EXPECT_EQ(r.icon_name(), "サンプル");
  EXPECT_EQ(r.memo(), "メモ");
  // Both list lines count, and the block belongs to script: キー列名, a, list, num, list, script,
  // col1, col2 make 8.
  EXPECT_EQ(r.entry_count(), 8);

  // An empty value still has one part, the empty string, which differs from an absent name with
  // its count of 0.
  EXPECT_EQ(r.get_count("キー列名"), 1);
  char buf[1024];
  ASSERT_NE(r.get_string("キー列名", 0, buf), nullptr);
  EXPECT_STREQ(buf, "");

  EXPECT_EQ(r.find_entry("a"), 1);
  // The name ends at the first equals sign; later ones belong to the value.
  EXPECT_EQ(*r.get_full_value("a"), "b=c");

  EXPECT_EQ(r.get_count("list"), 3);  // the first of two entries of that name
  // The empty part between the two commas keeps its place, so y is part 2. The carriage return
  // before the line end is not part of it.
  EXPECT_STREQ(r.get_string("list", 2, buf), "y");
  // A part number past the end and an unknown name both give null, so callers must test the
  // pointer before using the buffer.
  EXPECT_EQ(r.get_string("list", 3, buf), nullptr);
  EXPECT_EQ(r.get_string("absent", 0, buf), nullptr);
  EXPECT_EQ(r.get_count("absent"), 0);

  int32_t i = 0;
  double d = 0;
  // Leading blanks are passed over and the number ends at the first character that does not fit: "
  // 42abc" gives 42.
  ASSERT_NE(r.get_int("num", 0, &i), nullptr);
  EXPECT_EQ(i, 42);
  ASSERT_NE(r.get_int("num", 1, &i), nullptr);
  EXPECT_EQ(i, -7);
  ASSERT_NE(r.get_double("num", 2, &d), nullptr);
  EXPECT_EQ(d, 25.0);
  EXPECT_EQ(r.get_int("num", 3, &i), nullptr);

  int s = r.find_entry("script");
  EXPECT_TRUE(r.entry_multiline(s));
  // The block replaces the full value. The inner $$$start and $$$end are kept as text and pair up,
  // so the second $$$end closes the block, and a # line inside is text too.
  EXPECT_EQ(*r.get_full_value("script"), "text line\n$$$start\n$$$end\n#kept inside\n");
  EXPECT_EQ(r.get_count("script"), 1);  // the parts stay those of the one-line value
  EXPECT_STREQ(r.get_string("script", 0, buf), "one line");

  // The number is appended to the name, so "col" with 2 looks up "col2".
  auto col2 = r.get_strings_n("col", 2);
  ASSERT_TRUE(col2);
  EXPECT_EQ(*col2, std::vector<std::string>{"r"});
  EXPECT_EQ(*r.get_strings("col1"), (std::vector<std::string>{"p", "q"}));
  EXPECT_FALSE(r.get_strings_n("col", 3));
}

TEST(InformationReader, InputListsAndTheInputTable) {
  std::string text = kHeader + "input=old,2\nx=1\ninput=id,2,名前,1,値,3,odd\n";
  InformationReader r;
  ASSERT_EQ(r.read_information_file(writeParam("input.ifo", text)), 0);
  // A later input= line replaces the earlier one; an odd last part is dropped.
  EXPECT_EQ(r.input_names(), (std::vector<std::string>{"id", "名前", "値"}));
  // The list is read in pairs of name and type: id is 2, 名前 is 1, 値 is 3.
  EXPECT_EQ(r.input_types(), (std::vector<int32_t>{2, 1, 3}));

  InformationReader fits;
  ASSERT_EQ(fits.read_information_file(
                writeParam("fits.ifo", kHeader + "input=名前,1,id,2\n")),
            0);
  // The table has id before 名前 and the list has them the other way round: columns are matched by
  // name, not by position.
  EXPECT_EQ(fits.check_input_columns(nullptr, fixture("small.qdt")), 0);
  dslib::DataSheet sheet(10);
  ASSERT_TRUE(sheet.read_from_binary_file(fixture("small.qdt")));
  // When a sheet is given, the path is not used.
  EXPECT_EQ(fits.check_input_columns(&sheet, "/not/opened.qdt"), 0);
  EXPECT_EQ(r.check_input_columns(nullptr, fixture("small.qdt")), 1);  // "値" is no column

  InformationReader wrongType;
  ASSERT_EQ(wrongType.read_information_file(writeParam("wt.ifo", kHeader + "input=id,3\n")), 0);
  // The name id exists, but the table holds it as type 2 and the list asks for 3.
  EXPECT_EQ(wrongType.check_input_columns(&sheet, ""), 1);
  InformationReader noList;
  ASSERT_EQ(noList.read_information_file(writeParam("nl.ifo", kHeader)), 0);
  // Without an input list there is nothing to compare, so even a table that does not exist passes.
  EXPECT_EQ(noList.check_input_columns(nullptr, "/missing.qdt"), 0);
  EXPECT_EQ(fits.check_input_columns(nullptr, rootDir() + "/missing.qdt"), 1);

  std::vector<std::string> cache;
  auto idx = fits.get_column_indices(fixture("small.qdt"), nullptr, "値,x,id", cache);
  EXPECT_FALSE(idx);  // "値" and "x" are not columns: the name is "値,x"
  EXPECT_TRUE(cache.empty());
  // The indices follow the order of the request: 名前 is column 1 and id is column 0. The cache then
  // holds the names of all three columns, not just the two asked for.
  idx = fits.get_column_indices(fixture("small.qdt"), nullptr, "名前,id", cache);
  ASSERT_TRUE(idx);
  EXPECT_EQ(*idx, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(cache.size(), 3u);

  std::vector<int32_t> types;
  int32_t rows = 0;
  std::string names;
  EXPECT_EQ(InformationReader::get_table_header(fixture("small.qdt"), nullptr, types, rows, names), 0);
  // Names are joined with commas, and the third column's own name contains one. The text therefore
  // looks like four names; the length of the type list gives the true count of 3.
  EXPECT_EQ(names, "id,名前,値,x");
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(types, (std::vector<int32_t>{2, 1, 3}));
  EXPECT_EQ(InformationReader::get_table_header(rootDir() + "/missing", nullptr, types, rows, names), 1);
  EXPECT_EQ(InformationReader::get_table_column_count(fixture("small.qdt"), nullptr), 3);
  EXPECT_EQ(InformationReader::get_table_column_count(rootDir() + "/missing", nullptr), 0);
}

TEST(InformationReader, TableHeadRefusesAColumnCountTheFileCannotHold) {
  // 2,147,483,647 columns declared in a 12-byte file: refused before the
  // type list is made.
  const std::string path = rootDir() + "/huge_head.qdt";
  const int32_t head[3] = {0x7fffffff, 1, 2};
  // The length is passed because the numbers contain zero bytes, at which a string made from the
  // pointer alone would end.
  writeAll(path, std::string(reinterpret_cast<const char*>(head), sizeof head));
  std::vector<int32_t> types;
  int32_t rows = 0;
  std::string names;
  EXPECT_EQ(InformationReader::get_table_header(path, nullptr, types, rows, names), 1);
}

TEST(InformationReader, FormTestAndTempNames) {
  // The accepted text opens with a ## line, while the second one has a single #. A file that
  // cannot be opened gives false.
  EXPECT_TRUE(InformationReader::is_info_form(writeParam("f1.ifo", kHeader)));
  EXPECT_FALSE(InformationReader::is_info_form(writeParam("f2.ifo", "# \nfunction=x\n")));
  EXPECT_FALSE(InformationReader::is_info_form(writeParam("f3.ifo", "3\na,1\n")));
  EXPECT_FALSE(InformationReader::is_info_form(rootDir() + "/missing.ifo"));
  std::string name;
  ASSERT_EQ(InformationReader::make_temp_file_name(name), 0);
  // rfind with position 0 matches at the start alone, so this tests the prefix.
  EXPECT_EQ(name.rfind(rootDir() + "/temp/", 0), 0u);
}
