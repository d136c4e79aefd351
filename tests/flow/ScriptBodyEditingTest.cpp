// The script body's editing without windows: line positions over CR, LF and
// CR LF, the block rewrites, the automatic indentation, the undo stack of
// 200 states, the function list's prefix search and the keyword help table.
#include <gtest/gtest.h>

#include "flow/ScriptBodyEditing.h"

namespace se = scriptedit;

namespace {

QString q(const char* s) { return QString::fromUtf8(s); }

TEST(ScriptBodyEditing, RowPositionsOverEveryLineBreak) {
  // "ab" CR LF "cd" LF "e" CR "f": characters 1..11.
  const QString t = q("ab\r\ncd\ne\rf");
  struct Case {
    int p, start, end, next;
  };
  const Case cases[] = {
      {1, 1, 2, 5},     // on "a"
      {2, 1, 2, 5},     // on "b"
      {3, 4, 2, 5},     // on the CR: the scan back finds it
      {5, 5, 6, 8},     // on "c"
      {7, 8, 6, 10},    // on the LF
      {8, 8, 8, 10},    // on "e"
      {10, 10, 10, 11},  // on "f", the last line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p);
    EXPECT_EQ(se::getCurrentRowStartPos(t, c.p), c.start);
    EXPECT_EQ(se::getCurrentRowEndPos(t, c.p), c.end);
    EXPECT_EQ(se::getNextRowStartPos(t, c.p), c.next);
  }
  EXPECT_EQ(se::getCurrentRowEndPos(t, 0), 0);
  EXPECT_EQ(se::getCurrentRowStartPos(t, 0), 1);
  // A CR at the very end: the next row starts after the text.
  EXPECT_EQ(se::getNextRowStartPos(q("ab\r"), 1), 4);
}

TEST(ScriptBodyEditing, SelectedLinesCoverWholeLinesWithoutTheLastBreak) {
  const QString t = q("one\ntwo\nthree");
  struct Case {
    int start, length, from, to;
  };
  const Case cases[] = {
      {5, 0, 4, 7},    // caret inside "two"
      {1, 5, 0, 7},    // "ne\ntw"
      {0, 4, 0, 3},    // "one\n": the line after the break is not touched
      {13, 0, 8, 13},  // caret at the end of the text
      {4, 0, 4, 7},    // caret at the start of a line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    const se::LineSpan s = se::selectedLines(t, c.start, c.length);
    EXPECT_EQ(s.start, c.from);
    EXPECT_EQ(s.end, c.to);
  }
  const se::LineSpan empty = se::selectedLines(q("a\n\nb"), 2, 0);
  EXPECT_EQ(empty.start, 2);
  EXPECT_EQ(empty.end, 2);
}

TEST(ScriptBodyEditing, BlockRewrites) {
  struct Case {
    QString (*rewrite)(const QString&);
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {se::indentLines, "a\nb", "\ta\n\tb"},
      {se::indentLines, "a\r\nb", "\ta\r\n\tb"},  // CR LF is one break
      {se::unindentLines, "      x", "  x"},      // six blanks lose four
      {se::unindentLines, "  x\n\t\ty\nz", "x\n\ty\nz"},
      {se::unindentLines, "\t    x", "    x"},  // one tab, not the blanks after it
      {se::commentLines, "", "//"},
      {se::commentLines, "a\r\n\r\nb", "//a\r\n//\r\n//b"},
      {se::uncommentLines, "  //word", "  word"},
      {se::uncommentLines, "a //b", "a //b"},
      {se::uncommentLines, "\t////x\r\n//y", "\t//x\r\ny"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.rewrite(q(c.in)), q(c.out));
  }
}

TEST(ScriptBodyEditing, IndentAfterReturn) {
  struct Case {
    const char* text;  // the caret at the end, after the break
    const char* indent;
  };
  const Case cases[] = {
      {"\tif (a) {  \n", "\t\t"},
      {"  x = 1;\n", "  "},
      {" \t \n", ""},  // a line of blanks only
      {"{\n", "\t"},
      {"a\r\n", ""},
      {"  { // no\n", "  "},  // "{" not last
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const QString t = q(c.text);
    EXPECT_EQ(se::indentAfterReturn(t, static_cast<int>(t.size())), q(c.indent));
  }
  // Enter in the middle of a line: the part before the caret is the line.
  const QString mid = q("  f {\nrest");
  EXPECT_EQ(se::indentAfterReturn(mid, 6), q("  \t"));
}

TEST(ScriptBodyEditing, ClosingBraceTakesTheIndentationOfItsOpeningLine) {
  {
    const QString t = q("  if (a) {\n    x;\n    if (b) { y; }\n\t\t}");
    const se::BraceAlignment a = se::alignClosingBrace(t, static_cast<int>(t.size()));
    ASSERT_TRUE(a.apply);
    EXPECT_EQ(a.removeFrom, t.lastIndexOf(u'\n') + 1);
    EXPECT_EQ(a.removeCount, 2);
    EXPECT_EQ(a.insert, q("  "));  // the inner pair is skipped
  }
  {
    const QString t = q("{\n  x; }");  // other text before "}"
    EXPECT_FALSE(se::alignClosingBrace(t, static_cast<int>(t.size())).apply);
  }
  {
    // The opening brace lies beyond 3000 characters: the indentation goes.
    const QString t = q("  {\n") + QString(se::kBraceScanLimit, u'x') + q("\n    }");
    const se::BraceAlignment a = se::alignClosingBrace(t, static_cast<int>(t.size()));
    ASSERT_TRUE(a.apply);
    EXPECT_EQ(a.removeCount, 4);
    EXPECT_EQ(a.insert, QString());
    // ... and within reach it is found.
    const QString near = q("  {\n") + QString(se::kBraceScanLimit - 10, u'x') + q("\n    }");
    EXPECT_EQ(se::alignClosingBrace(near, static_cast<int>(near.size())).insert, q("  "));
  }
  EXPECT_FALSE(se::alignClosingBrace(q("}"), 1).apply);  // caret at 2 or less
}

TEST(ScriptBodyEditing, UndoStackKeepsTwoHundredStates) {
  se::UndoStack u;
  u.record(QString(), 0, 0, 0, 0);
  EXPECT_EQ(u.depth(), 0);  // an empty first text is no state
  for (int i = 1; i <= 201; ++i) u.record(QString(i, u'a'), i, 0, i - 1, 0);
  EXPECT_EQ(u.depth(), 200);
  EXPECT_EQ(u.slot(1).Text, QString(2, u'a'));  // the first one dropped
  EXPECT_EQ(u.slot(200).Text, QString(201, u'a'));
  // The previous state carries the caret kept when the next edit began.
  EXPECT_EQ(u.slot(199).SelStart, 200);
  int undone = 0;
  while (u.undo()) ++undone;
  EXPECT_EQ(undone, 199);
  EXPECT_EQ(u.depth(), 1);
  const se::UndoElement* r = u.redo();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Text, QString(3, u'a'));
  // A new record leaves the states above it; Redo stops at a never-used slot.
  se::UndoStack v;
  v.record(q("a"), 1, 0, 0, 0);
  EXPECT_EQ(v.redo(), nullptr);
  EXPECT_EQ(v.depth(), 1);
}

TEST(ScriptBodyEditing, FunctionListItemsAndPrefixSearch) {
  EXPECT_EQ(se::functionListItem({"ABS", "abs(x)", "absolute value"}), q("  abs(x)  absolute value"));
  const QStringList items = {q("  abs(x)  a"), q("  acos(x)  b"), q("  log(x)  c"), q("  abs2(x)  d")};
  EXPECT_EQ(se::findPrefixItem(items, -1, q("a")), 0);
  EXPECT_EQ(se::findPrefixItem(items, 0, q("a")), 1);  // the next match after the selected one
  EXPECT_EQ(se::findPrefixItem(items, 1, q("abs")), 3);
  EXPECT_EQ(se::findPrefixItem(items, 3, q("ab")), 0);  // wraps to the top
  EXPECT_EQ(se::findPrefixItem(items, 2, q("log")), 2);  // the selected one last
  EXPECT_EQ(se::findPrefixItem(items, 0, q("z")), -1);
  EXPECT_EQ(se::columnListItem("c1", "D.out"), q("  c1(D.out)"));
  EXPECT_EQ(se::quotedColumnList({"c1", "c2"}), q("\"c1\",\"c2\""));
}

TEST(ScriptBodyEditing, KeywordHelpContextsFromTheHelpIdTable) {
  const std::string table =
      "番号,名前,キー,コンテキスト\r\n"
      "1,\"sum, total\",CONST_SCRIPT_sumHLP,3001\r\n"
      "2,\"with \"\"quotes\"\"\",\"CONST_SCRIPT_meanHLP\",\"3002\"\r\n"
      "3,bad,CONST_SCRIPT_badHLP,x\r\n";
  EXPECT_EQ(se::keywordHelpContext(table, "sum"), 3001);
  EXPECT_EQ(se::keywordHelpContext(table, " mean "), 3002);  // trimmed, quoted fields
  EXPECT_EQ(se::keywordHelpContext(table, "unknown"), 2012);
  EXPECT_EQ(se::keywordHelpContext(table, "bad"), 2012);
  EXPECT_EQ(se::keywordHelpContext(table, ""), 2012);
  // The header is no record.
  EXPECT_EQ(se::keywordHelpContext("a,b,CONST_SCRIPT_xHLP,5\r\n", "x"), 2012);
}

}  // namespace
