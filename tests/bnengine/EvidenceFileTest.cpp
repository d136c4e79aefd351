/*
 * Checks how EvidenceFile turns CSV text into a header and rows of node and state pairs. Each text
 * is first written to a real file, then read back through the class, so decoding, line splitting
 * and field parsing are exercised together. Cells that are empty or match a no-evidence text yield
 * no pair, and failures are compared by their exact message.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "bnengine/files/EvidenceFile.h"
#include "platform/Encoding.h"

using namespace bn;
using Pairs = std::vector<ParamTable::Entry>;

namespace {

// The file name is fixed and relative, so every call overwrites the previous file in the working
// directory; tests run in parallel there would disturb each other.
EvidenceFile readEvidence(const std::string& text, std::vector<std::string> noEvidence = {}) {
  platform::writeFileBytes("evidence.csv", text);
  EvidenceFile f;
  f.setFileName("evidence.csv");
  f.setNoEvidenceTexts(std::move(noEvidence));
  f.read();
  return f;
}

std::string errorOf(const std::string& text) {
  try {
    readEvidence(text);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

TEST(EvidenceFileTest, RowsWithCrLf) {
  // Comment and whitespace-only lines give no row, but ",," does: it has three empty cells and
  // becomes an empty row. A doubled quote inside quotes stands for one quote, and the last line
  // needs no line end.
  EvidenceFile f = readEvidence(
      "# evidence\r\n"
      "\r\n"
      " A , B ,\"C\"\r\n"
      "yes,,no\r\n"
      "\t# skipped\r\n"
      " * , - , \"a,b\"\r\n"
      "  \t \r\n"
      ",,\r\n"
      "\"x\"\"y\" z,no,-",
      {"*", "-"});
  EXPECT_EQ(f.header(), (std::vector<std::string>{"A", "B", "C"}));
  ASSERT_EQ(f.rowCount(), 4u);
  EXPECT_EQ(f.row(0).entries(), (Pairs{{"A", "yes"}, {"C", "no"}}));
  EXPECT_EQ(f.row(1).entries(), (Pairs{{"C", "a,b"}}));
  EXPECT_TRUE(f.row(2).empty());
  EXPECT_EQ(f.row(3).entries(), (Pairs{{"A", "x\"y z"}, {"B", "no"}}));
}

TEST(EvidenceFileTest, TrailingCommaAndNoEvidenceTexts) {
  EvidenceFile f = readEvidence("A,B\r\nyes,\r\n*,no\r\n", {"*", "-"});
  ASSERT_EQ(f.rowCount(), 2u);
  EXPECT_EQ(f.row(0).entries(), (Pairs{{"A", "yes"}}));
  EXPECT_EQ(f.row(1).entries(), (Pairs{{"B", "no"}}));
  // Without no-evidence texts "*" is a state label.
  EvidenceFile g = readEvidence("A,B\r\n*,no\r\n");
  EXPECT_EQ(g.row(0).entries(), (Pairs{{"A", "*"}, {"B", "no"}}));
  // Code page 932 files are read too.
  EvidenceFile h = readEvidence("\x93\x56\x8B\x43\r\n\x90\xB0\x82\xEA\r\n");
  EXPECT_EQ(h.header(), std::vector<std::string>{"天気"});
  EXPECT_EQ(h.row(0).entries(), (Pairs{{"天気", "晴れ"}}));
}

TEST(EvidenceFileTest, Errors) {
  EXPECT_EQ(errorOf("# only comments\r\n\r\n   \r\n"), "[EvidenceFile] evidence.csv is empty document.");
  EXPECT_EQ(errorOf(""), "[EvidenceFile] evidence.csv is empty document.");
  EXPECT_EQ(errorOf("A,B\r\n,,\r\n"), "[EvidenceFile] in evidence.csv L:2, column size is invalid.");
  // The reported line counts from 1 in the file itself, comments included, hence L:4 for the
  // second data row.
  EXPECT_EQ(errorOf("A,B\r\nyes,no\r\n# note\r\nno\r\n"),
            "[EvidenceFile] in evidence.csv L:4, column size is invalid.");
  // Bad content raises a std::logic_error, while a file that cannot be opened raises a
  // std::runtime_error.
  EXPECT_THROW(readEvidence("A,B\r\n,,\r\n"), std::logic_error);
  EXPECT_THROW(readEvidence(""), std::logic_error);

  EvidenceFile f;
  f.setFileName("no-such-file.csv");
  try {
    f.read();
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "[EvidenceFile] Couldn't open no-such-file.csv");
  }
}
