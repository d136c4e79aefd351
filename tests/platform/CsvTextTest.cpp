#include "platform/CsvText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Encoding.h"

using platform::readCsvText;

namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows fieldsOf(const platform::CsvText& t) {
  Rows rows;
  for (const auto& r : t.records) rows.push_back(r.fields);
  return rows;
}

}  // namespace

TEST(CsvText, RecordsAsUsersFilesMeanThem) {
  struct Case {
    const char* name;
    std::string text;
    Rows rows;
    std::vector<size_t> lines;       // the line each record begins on
    std::vector<size_t> blankLines;  // empty lines passed over
  };
  std::string rain;  // 5,100 bytes of three-byte characters
  for (int i = 0; i < 1700; ++i) rain += "雨";
  const Case cases[] = {
      {"plain, CR LF", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}, {1, 2}, {}},
      {"LF and lone CR, no final line end", "a,b\n1,2\r3,4", {{"a", "b"}, {"1", "2"}, {"3", "4"}}, {1, 2, 3}, {}},
      {"empty line mid-file is no record and no end", "a,b\r\n1,2\r\n\r\n3,4\r\n",
       {{"a", "b"}, {"1", "2"}, {"3", "4"}}, {1, 2, 4}, {3}},
      {"empty lines at the end are not told", "a\r\n1\r\n\r\n\r\n", {{"a"}, {"1"}}, {1, 2}, {}},
      {"empty last field", "天気,ゴルフ,風\r\n晴れ,する,\r\n", {{"天気", "ゴルフ", "風"}, {"晴れ", "する", ""}}, {1, 2}, {}},
      {"only separators", ",,\r\n", {{"", "", ""}}, {1}, {}},
      {"quoted separator and doubled quote", "a,b\r\n\"晴れ,時々雨\",\"say \"\"hi\"\"\"\r\n",
       {{"a", "b"}, {"晴れ,時々雨", "say \"hi\""}}, {1, 2}, {}},
      {"line end inside quotes", "a,b\r\n\"two\r\nlines\",x\r\n3,4\r\n",
       {{"a", "b"}, {"two\nlines", "x"}, {"3", "4"}}, {1, 2, 4}, {}},
      {"quote inside an unquoted field is text", "a\"b,c\r\n", {{"a\"b", "c"}}, {1}, {}},
      {"empty quoted field", "\"\",x\r\n", {{"", "x"}}, {1}, {}},
      {"long multi-byte cell whole", "a\r\n" + rain + "\r\n", {{"a"}, {rain}}, {1, 2}, {}},
      {"ragged rows are read as they are", "a,b\r\n1\r\n1,2,3\r\n", {{"a", "b"}, {"1"}, {"1", "2", "3"}}, {1, 2, 3}, {}},
      {"empty text", "", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::CsvText t = readCsvText(c.text);
    EXPECT_TRUE(t.ok()) << t.error;
    EXPECT_EQ(fieldsOf(t), c.rows);
    std::vector<size_t> lines;
    for (const auto& r : t.records) lines.push_back(r.line);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(t.blankLines, c.blankLines);
  }
}

TEST(CsvText, BrokenQuotingIsRefusedWithItsLine) {
  const struct {
    std::string text;
    size_t line;
  } cases[] = {
      {"a,b\r\n1,\"open\r\nstill open\r\n", 2},  // never closed: the line it opened on
      {"a,b\r\n1,2\r\n\"x\"y,3\r\n", 3},         // text after the closing quote
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const platform::CsvText t = readCsvText(c.text);
    EXPECT_FALSE(t.ok());
    EXPECT_EQ(t.errorLine, c.line);
    EXPECT_FALSE(t.error.empty());
  }
}

// The spreadsheet application's text, read leniently: only LF and CR LF end
// records, an empty line is a record of one empty field, a broken quote is
// text, line ends inside quotes stay as they stand, and each field's raw text
// is kept for writing it back unchanged.
TEST(CsvText, LenientRulesReadTheSpreadsheetsText) {
  using Raws = std::vector<std::vector<std::string>>;
  const struct {
    const char* name;
    std::string text;
    Rows rows;
    Raws raws;
  } cases[] = {
      {"CR LF and LF", "a,b\r\n1,2\n", {{"a", "b"}, {"1", "2"}}, {{"a", "b"}, {"1", "2"}}},
      {"a lone CR is text", "a\rb,c\r", {{"a\rb", "c\r"}}, {{"a\rb", "c\r"}}},
      {"an empty line is a record", "a\n\r\n\nb", {{"a"}, {""}, {""}, {"b"}}, {{"a"}, {""}, {""}, {"b"}}},
      {"quoted, a doubled quote, an empty last field", "\"x,\"\"y\"\"\",\n",
       {{"x,\"y\"", ""}}, {{"\"x,\"\"y\"\"\"", ""}}},
      {"line ends inside quotes as they stand", "\"1\r\n2\r3\n4\",z\r\n",
       {{"1\r\n2\r3\n4", "z"}}, {{"\"1\r\n2\r3\n4\"", "z"}}},
      {"text after the closing quote joins the field", "\"x\"y\"z,1", {{"xy\"z", "1"}}, {{"\"x\"y\"z", "1"}}},
      {"an unclosed quote runs to the end", "a,\"b\nc,d\n", {{"a", "b\nc,d\n"}}, {{"a", "\"b\nc,d\n"}}},
      {"empty text", "", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::CsvReader reader(c.text, ',', platform::CsvRules::lenient());
    Rows rows;
    Raws raws;
    for (platform::CsvRecord r; reader.next(r);) {
      rows.push_back(r.fields);
      raws.emplace_back(r.raw.begin(), r.raw.end());
    }
    EXPECT_TRUE(reader.ok()) << reader.error();
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(raws, c.raws);
  }
}

// A large file read record by record gives what the whole text gives: quoted
// fields, CR LF pairs and three-byte characters across the reader's blocks,
// empty lines, and a CP932 file read as CP932.
TEST(CsvText, AFileReadInBlocksGivesTheRecordsOfTheWholeText) {
  const std::string dir = ::testing::TempDir() + "/csv-reader";
  std::filesystem::create_directories(dir);
  std::string text = "id,名前,memo\r\n";
  for (int r = 0; r < 100000; ++r) {
    text += std::to_string(r) + ",天気" + std::to_string(r % 7) + ",";
    if (r % 5 == 0) text += "\"a,\"\"b\"\"\r\nc\"";
    else text += "雨雨雨";
    text += r % 1000 == 3 ? "\r\n\r\n" : r % 2 ? "\n" : "\r\n";
  }
  ASSERT_GT(text.size(), 2u << 20);  // more than two blocks
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;  // the text the records should match
  };
  const Case cases[] = {
      {"utf8", text, text},
      {"byte order mark", "\xEF\xBB\xBF" + text, text},
      {"cp932", platform::utf8ToCp932(text), text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name + ".csv";
    std::ofstream(path, std::ios::binary) << c.bytes;
    const platform::CsvText whole = readCsvText(c.expected);
    platform::CsvReader reader(path, ',', true);
    ASSERT_TRUE(reader.opened());
    platform::CsvRecord record;
    size_t k = 0;
    bool same = true;
    while (reader.next(record)) {
      ASSERT_LT(k, whole.records.size());
      same = same && record.fields == whole.records[k].fields && record.line == whole.records[k].line;
      ++k;
    }
    EXPECT_TRUE(same);
    EXPECT_TRUE(reader.ok()) << reader.error();
    EXPECT_EQ(k, whole.records.size());
    EXPECT_EQ(reader.blankLines, whole.blankLines);
  }
  // An unclosed quote is found at its line in a file as in a text.
  std::ofstream(dir + "/open.csv", std::ios::binary) << "a,b\r\n1,2\r\n\"3,4\r\n";
  platform::CsvReader open(dir + "/open.csv", ',', true);
  platform::CsvRecord record;
  while (open.next(record) && open.ok()) {
  }
  EXPECT_EQ(open.errorLine(), 3u);
  EXPECT_FALSE(open.ok());
  EXPECT_FALSE(platform::CsvReader(dir + "/none.csv", ',', true).opened());
}

// A file is CP932 only when the great majority of its lines beyond ASCII are
// not UTF-8: a UTF-8 file with a broken row keeps its UTF-8 text, the broken
// bytes becoming stand-ins; a CP932 file whose data rows are ASCII is CP932.
TEST(CsvText, AFileIsReadAsCp932OnlyWhenMostOfItsLinesAreNotUtf8) {
  const std::string dir = ::testing::TempDir() + "/csv-encoding";
  std::filesystem::create_directories(dir);
  const std::string sjis = platform::utf8ToCp932("佐藤");
  const std::string bad = std::string(platform::kUndecodable) + std::string(platform::kUndecodable);
  struct Case {
    const char* name;
    std::string bytes;
    bool cp932, standIns;
    std::vector<std::vector<std::string>> records;
  } cases[] = {
      {"utf8 with one CP932 row", "名前,値\n山田,1\n" + sjis + ",2\n田中,3\n", false, true,
       {{"名前", "値"}, {"山田", "1"}, {bad + bad, "2"}, {"田中", "3"}}},
      {"half and half", "名前,値\n" + sjis + ",2\n", false, true, {{"名前", "値"}, {bad + bad, "2"}}},
      {"cp932 with ASCII rows", platform::utf8ToCp932("名前,値\n") + "a,1\nb,2\n", true, true,
       {{"名前", "値"}, {"a", "1"}, {"b", "2"}}},
      {"plain utf8", "名前,値\na,1\n", false, false, {{"名前", "値"}, {"a", "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name + ".csv";
    std::ofstream(path, std::ios::binary) << c.bytes;
    platform::CsvReader reader(path, ',', true);
    EXPECT_EQ(reader.cp932(), c.cp932);
    EXPECT_EQ(reader.standIns(), c.standIns);
    std::vector<std::vector<std::string>> records;
    for (platform::CsvRecord r; reader.next(r);) records.push_back(r.fields);
    EXPECT_EQ(records, c.records);
  }
}

TEST(CsvText, RecordsOneAtATimeStopWhenAskedAndCountRaggedRows) {
  const std::string text = "a,b\r\n1,2\r\n3\r\n\r\n4,5\r\n6,7,8\r\n9,0\r\n";
  std::vector<size_t> lines;
  platform::CsvWidthCheck width;
  const platform::CsvText all = platform::readCsvRecords(text, [&](platform::CsvRecord& r) {
    lines.push_back(r.line);
    width.take(r);
    return true;
  });
  EXPECT_TRUE(all.ok());
  EXPECT_TRUE(all.records.empty());
  EXPECT_EQ(all.blankLines, std::vector<size_t>{4});
  EXPECT_EQ(lines, (std::vector<size_t>{1, 2, 3, 5, 6, 7}));
  EXPECT_FALSE(width.ok());
  EXPECT_EQ(width.width, 2u);
  EXPECT_EQ(width.ragged, 2u);
  EXPECT_EQ(width.firstLine, 3u);
  EXPECT_EQ(width.firstFields, 1u);
  EXPECT_EQ(platform::csvRaggedText("d.csv", width),
            "ファイル「d.csv」の3行目ほか1行：項目の数が1個で、1行目（列名）の2個と違います。データを取り込めません。");

  // A taker that answers false ends the reading after that record.
  size_t taken = 0;
  const platform::CsvText part = platform::readCsvRecords(text, [&](platform::CsvRecord&) { return ++taken < 2; });
  EXPECT_TRUE(part.ok());
  EXPECT_EQ(taken, 2u);
}

// Written records read back whole: a field is quoted only when it must be,
// and a record of one empty field is no empty line.
TEST(CsvText, WrittenRecordsReadBackWhole) {
  struct Case {
    std::vector<std::string> fields;
    std::string text;
  };
  const Case cases[] = {
      {{"a", "b c", "東京"}, "a,b c,東京"},
      {{"d,e", "b \"c\"", "x"}, "\"d,e\",\"b \"\"c\"\"\",x"},
      {{"二\n行", "三\n行"}, "\"二\n行\",\"三\n行\""},
      {{"", "", ""}, ",,"},
      {{""}, "\"\""},
      {{"\"", "a\"b"}, "\"\"\"\",\"a\"\"b\""},
  };
  std::string table;
  Rows want;
  for (const Case& c : cases) {
    EXPECT_EQ(platform::csvRecordText(c.fields), c.text);
    table += c.text + "\n";
    want.push_back(c.fields);
  }
  const platform::CsvText back = readCsvText(table);
  ASSERT_TRUE(back.ok()) << back.error;
  EXPECT_EQ(fieldsOf(back), want);
  EXPECT_EQ(platform::csvRecordText({"a;b", "c,d"}, ';'), "\"a;b\";c,d");
  // A line end of any form is quoted (the reader gives it back as LF).
  EXPECT_EQ(platform::csvRecordText({"cr\r", "二\r\n行"}), "\"cr\r\",\"二\r\n行\"");
}

TEST(CsvText, TheLineEndOfTheFirstRecord) {
  const std::pair<std::string, std::string> cases[] = {
      {"a,b\r\n1,2\n", "\r\n"}, {"a,b\n1,2\r\n", "\n"},   {"\"a\nb\",c\n", "\n"},
      {"a,b", "\r\n"},          {"a\rb\n", "\r\n"},        {"", "\r\n"},
  };
  for (const auto& [text, eol] : cases) EXPECT_EQ(platform::csvLineEnd(text), eol) << text;
}
