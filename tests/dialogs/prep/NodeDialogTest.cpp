/*
 * Checks the helpers that node dialogs share, without opening a dialog. They cover both ends of a
 * dialog's life: a saved parameter file is accepted or deleted against the current columns, and
 * later a new file, a call record or a cancel result is written. The tests work on files below the
 * fixture's root and read the user messages from its list, which has to be cleared between cases.
 */
#include "dialogs/prep/NodeDialog.h"

#include "PrepTestSupport.h"
#include "framework/DllCallRecord.h"

using namespace preptest;

class NodeDialogTest : public PrepFixture {};

TEST_F(NodeDialogTest, CallRecordHoldsTheHandleAndParameterFileWithThreeZeroedElements) {
  DllCallRec record;
  // Stale values of a different length show that the helper replaces the old content instead of
  // adding to it.
  record.intArgs = {9, 9, 9, 9, 9, 9};
  record.strArg2 = "old";
  nodedlg::fillCallRecord(record, 42, "/w/p.ifo");
  // The lengths say 3 while the vectors below hold four elements, so the length is not the
  // vector's size.
  EXPECT_EQ(record.intLen, 3);
  EXPECT_EQ(record.dblLen, 3);
  EXPECT_EQ(record.lngLen, 3);
  EXPECT_EQ(record.intArgs, (std::vector<int16_t>{0, 0, 0, 0}));
  EXPECT_EQ(record.dblArgs, (std::vector<double>{0, 0, 0, 0}));
  EXPECT_EQ(record.lngArgs, (std::vector<int32_t>{42, 0, 0, 0}));
  EXPECT_EQ(record.strArg1, "/w/p.ifo");
  EXPECT_EQ(record.strArg2, "");
}

TEST_F(NodeDialogTest, CancelRecordIsTheCaptionAndTwo) {
  nodedlg::writeCancel("サンプリング", root + "/qelNode3.out.ifo");
  // The comparison counts bytes: six characters of three UTF-8 bytes each, plus ",2", make 20.
  EXPECT_EQ(readFile(resultFile()).substr(0, 20), "サンプリング,2");
}

// Saved files of both layouts against the current columns.
// Saved files of both layouts against the current columns; a file that no
// longer fits is dropped with one line naming the node and the column.
TEST_F(NodeDialogTest, SavedFileIsKeptOnlyWhenItsColumnsFit) {
  const auto table = salesTable();
  struct Case {
    const char* what;
    std::string text;
    bool kept;
    std::vector<std::string> told;
  };
  // The icon_name value a is what the messages below quote as the node's name. The positional
  // layout has no such line, so its message names no node.
  const std::string head = "##Sampling\r\nfunction=x\r\nkey=1\r\nicon_name=a\r\nmemo=\r\n";
  // With an input= entry only the listed columns must exist with their types, so a subset fits.
  // The positional layout, a count followed by name,type lines, must match the whole table in
  // number and order.
  const Case cases[] = {
      {"## all present", head + "input=name,1,sales,3\r\n", true, {}},
      {"## missing column", head + "input=name,1,gone,3\r\n", false,
       {"「a」：入力データに列「gone」がないため、保存されていた設定を削除しました。"}},
      {"## other type", head + "input=name,2\r\n", false,
       {"「a」：入力データの列「name」の型が変わったため、保存されていた設定を削除しました。"}},
      {"## no input entry", head + "サンプル数=5\r\n", true, {}},
      {"positional equal", "5\r\nid,2\r\nname,1\r\nsales,3\r\nregion,1\r\nscore,3\r\n0\r\n", true, {}},
      {"positional subset", "2\r\nid,2\r\nname,1\r\n0\r\n", false,
       {"入力データの列が変わったため、保存されていた設定を削除しました。"}},
      {"positional reordered", "5\r\nname,1\r\nid,2\r\nsales,3\r\nregion,1\r\nscore,3\r\n", false,
       {"入力データの列が変わったため、保存されていた設定を削除しました。"}},
  };
  for (const auto& c : cases) {
    const std::string path = root + "/saved.ifo";
    writeFile(path, c.text);
    messages.clear();
    EXPECT_EQ(nodedlg::savedFileFits(path, table), c.kept) << c.what;
    EXPECT_EQ(exists(path), c.kept) << c.what;
    EXPECT_EQ(messages, c.told) << c.what;
  }
  messages.clear();
  EXPECT_FALSE(nodedlg::savedFileFits(root + "/never.ifo", table));
  EXPECT_TRUE(messages.empty());
}

// The last two cases go past the 32-bit range, and the second shows that stepping does not stop at
// zero.
TEST_F(NodeDialogTest, SpinStepsIntegersAndDigitStrings) {
  EXPECT_EQ(nodedlg::stepNumberText("8", 1), "9");
  EXPECT_EQ(nodedlg::stepNumberText("0", -1), "-1");
  EXPECT_EQ(nodedlg::stepNumberText("99999999999", 1), "100000000000");
  EXPECT_EQ(nodedlg::stepNumberText("2147483647", 1), "2147483648");
}

TEST_F(NodeDialogTest, ParameterFileFrameHasTheMethodLineAndNodeHeader) {
  const std::string path = root + "/p.ifo";
  {
    // The inner block destroys the writer before the file is read, so no output is still held in a
    // buffer.
    nodedlg::ParameterFileWriter out(path, "##Test", &node);
    out.line("a", "1");
    out.maxMemory();
  }
  EXPECT_EQ(readFile(path),
            "##Test\r\nfunction=サンプリング\r\nkey=3\r\nicon_name=抽出\r\nmemo=月次\r\na=1\r\nmax_memory=512\r\n");
  EXPECT_THROW(nodedlg::ParameterFileWriter(root + "/no/such/dir/p.ifo", "##Test", &node), std::runtime_error);
}
