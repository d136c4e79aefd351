// Quotes on the installed workbench's roads: a quoted comma-separated file
// (every field in quotes, LF line ends) placed on it shows and imports its
// names and values without the quotes; a table saved as text to a folder and
// file whose names hold quotes, semicolons and backslashes reaches that very
// file, replacing an old one, with every real as it was.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/RealText.h"

#include "tests/e2e/InstalledWorkbench.h"

namespace {

namespace fs = std::filesystem;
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
  EXPECT_EQ(installed::saveAndExit(w, installed::SaveWindow::Shows), 0) << w.output();
}

TEST(InstalledQuotedCsvTest, ATableSavedAsTextReachesAFileWhoseNameHoldsQuotes) {
  ASSERT_TRUE(installed::makeNewUser());
  const fs::path root = installed::scratch().userRoot;
  const std::vector<double> reals = {0.1, 1.0 / 3, 0.7000000000000001, 2.2250738585072014e-308, 9007199254740993.0,
                                     -123456789.123456789};
  // Beside each real a text holding the separator, a quote or neither: the
  // export writes it as one field, as the import read it.
  const std::vector<std::string> texts = {"東京", "\"大阪\"\"南\"\"\"", "\"a,b\"", "plain", "\"\"\"\"", "x y"};
  std::string csv = "x,名前\n";
  for (size_t i = 0; i < reals.size(); ++i) csv += platform::realText(reals[i]) + "," + texts[i] + "\n";
  std::ofstream(root / "データ" / "実数.csv", std::ios::binary) << csv;
  // A folder and file name the export script must carry as they are, in
  // the user's home.
  const fs::path folder = installed::scratch().home / "出力\"a;b\\c";
  fs::create_directories(folder);
  const fs::path target = folder / "結果 \"x\";y.csv";
  std::ofstream(target, std::ios::binary) << "an older export\n";

  Workbench w;
  ASSERT_TRUE(w.start()) << w.output();
  const int data = installed::place(w, "データ\\実数.csv", 60, 40);
  ASSERT_GT(data, 0) << w.messages();
  ASSERT_TRUE(installed::importData(w, data)) << installed::stateOf(w);
  ASSERT_TRUE(w.settle());
  // 保存 → テキスト形式 of the data icon's menu.
  const size_t boxesBefore = installed::saveAsText(w, data, target);
  ASSERT_FALSE(HasFailure());
  // The old file is to be replaced: the question answered yes; the export
  // runs in the progress window.
  const auto written = [&] {
    std::ifstream in(target, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
  };
  // The import turned the comma inside a value into a full-width one, and
  // said so; every other field comes back as it was written.
  std::string expected = csv;
  expected.replace(expected.find("\"a,b\""), 5, "a，b");
  EXPECT_TRUE(installed::waitFor([&] { return written() == expected; }, 120)) << written() << w.messages();
  EXPECT_NE(w.messages().find("値の中のカンマ（,）を全角の「，」にして取り込みました"), std::string::npos) << w.messages();
  ASSERT_TRUE(w.waitGone("PrgrssForm")) << w.windows();
  ASSERT_TRUE(w.settle());
  // Nothing beside the file: no script, arguments or half-written copy.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{target.filename().string()});
  const std::vector<std::string> boxes = w.boxes();
  ASSERT_EQ(boxes.size(), boxesBefore + 1) << ::testing::PrintToString(boxes);
  EXPECT_NE(boxes.back().find("はすでに存在します。"), std::string::npos) << boxes.back();
  EXPECT_EQ(installed::saveAndExit(w, installed::SaveWindow::Shows), 0) << w.output();
}

}  // namespace
