// A quoted comma-separated file (every field in quotes, LF line ends) placed
// on the installed workbench: the import dialog shows its column names and
// values without the quotes, and its import gives them so.
#include <algorithm>
#include <fstream>

#include "tests/e2e/InstalledWorkbench.h"

namespace {

using installed::Workbench;

TEST(InstalledQuotedCsvTest, TheImportDialogShowsTheColumnsWithoutTheirQuotes) {
  ASSERT_TRUE(installed::makeUserRoot());
  std::ofstream(installed::scratch().userRoot / "データ" / "乗客.csv", std::ios::binary)
      << "\"客室\",\"性別\",\"備考\"\n\"三等\",\"男\",\"a,b\"\n\"一等\",\"女\",\"say \"\"hi\"\"\"\n";
  Workbench w;
  ASSERT_TRUE(w.start()) << w.output();
  const int data = installed::place(w, "データ\\乗客.csv", 60, 40);
  ASSERT_GT(data, 0) << w.messages();
  w.click(installed::icon(data), 2);
  ASSERT_TRUE(w.waitShown("Data Import*")) << w.windows();
  std::vector<std::string> names;
  for (const std::string& row : w.items("Data Import*/MSFlexGrid1")) names.push_back(row.substr(0, row.find('\t')));
  EXPECT_EQ(names, (std::vector<std::string>{"客室", "性別", "備考"}));
  const std::vector<std::string> preview = w.items("Data Import*/MSFlexGrid2");
  EXPECT_NE(std::find(preview.begin(), preview.end(), "三等\t男\ta,b"), preview.end())
      << ::testing::PrintToString(preview);
  EXPECT_NE(std::find(preview.begin(), preview.end(), "一等\t女\tsay \"hi\""), preview.end())
      << ::testing::PrintToString(preview);
  w.click("Data Import*/Command2");
  ASSERT_TRUE(w.settle());
  ASSERT_TRUE(w.waitGone("Data Import*")) << w.windows() << w.messages();
  EXPECT_TRUE(w.waitMessage("値の中のカンマ（,）を全角の「，」にして取り込みました。（列「備考」")) << w.messages();
  // Saved under the proposed name, the workbench ended.
  w.trigger("frmMain/mnuProjSave");
  ASSERT_TRUE(w.waitShown("オブジェクトパス選択"));
  w.click("オブジェクトパス選択/QPushButton[0]");
  ASSERT_TRUE(w.settle());
  ASSERT_TRUE(w.waitGone("オブジェクトパス選択"));
  EXPECT_EQ(w.exit(), 0) << w.output();
}

}  // namespace
