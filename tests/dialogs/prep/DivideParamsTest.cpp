/*
 * Checks how the two ratio parts and the random seed of a file division are cleaned, written to a
 * parameter file and read back, without a window. The tests fill a DivideParams, write it together
 * with the node and the table to a file under the fixture's root, then compare the text or a
 * second DivideParams restored from it. Hand-written files cover an incomplete ratio and the older
 * positional layout.
 */
#include "dialogs/prep/DivideParams.h"

#include "PrepTestSupport.h"
#include "model/clsInfoReader.h"

using namespace preptest;
using filedivide::DivideParams;

class DivideParamsTest : public PrepFixture {};

TEST_F(DivideParamsTest, RatioBoxesKeepPositiveNumbers) {
  // A number above zero is kept exactly as typed, so 1e1 is not rewritten as 10; zero, negative,
  // empty and non-numeric texts become 1.
  const std::pair<const char*, const char*> cases[] = {
      {"", "1"}, {"0", "1"}, {"-3", "1"}, {"abc", "1"}, {"0.5", "0.5"}, {"8", "8"}, {"1e1", "1e1"}};
  for (const auto& [typed, kept] : cases) EXPECT_EQ(filedivide::ratioPart(typed), kept) << typed;
  EXPECT_EQ(filedivide::stepRatio("8", 1), "9");
  EXPECT_EQ(filedivide::stepRatio("1", -1), "1");
  EXPECT_EQ(filedivide::stepRatio("2", -1), "1");
}

TEST_F(DivideParamsTest, ParameterFileHasRatioSeedAndEveryInputColumn) {
  const auto table = salesTable();
  const std::string path = root + "/d.ifo";
  DivideParams p;
  // An untouched DivideParams means 8 to 2 with an automatic seed. The input line pairs each
  // column name with its type number.
  filedivide::writeParameterFile(path, &node, p, table);
  EXPECT_EQ(readFile(path),
            "##File Divide\r\nfunction=サンプリング\r\nkey=3\r\nicon_name=抽出\r\nmemo=月次\r\n分割比=8,2\r\n"
            "乱数の初期値=自動\r\ninput_qdt_file=/data/in.qdt\r\nmax_memory=512\r\n"
            "input=id,2,name,1,sales,3,region,1,score,3\r\n");

  p.autoSeed = false;
  p.seed = "123";
  p.learn = "0.5";
  filedivide::writeParameterFile(path, &node, p, table);
  const std::string text = readFile(path);
  EXPECT_NE(text.find("\r\n分割比=0.5,2\r\n乱数の初期値=123\r\n"), std::string::npos);

  // A seed text shown while "自動" is chosen is not written.
  p.autoSeed = true;
  filedivide::writeParameterFile(path, &node, p, table);
  EXPECT_NE(readFile(path).find("乱数の初期値=自動\r\n"), std::string::npos);
}

TEST_F(DivideParamsTest, SavedFilesRestoreRatioAndSeed) {
  const auto table = salesTable();
  const std::string path = root + "/d.ifo";
  DivideParams saved;
  saved.learn = "7";
  saved.check = "3";
  saved.autoSeed = false;
  saved.seed = "99";
  filedivide::writeParameterFile(path, &node, saved, table);
  DivideParams p;
  filedivide::restoreSaved(p, path);
  EXPECT_EQ(p.learn, "7");
  EXPECT_EQ(p.check, "3");
  EXPECT_FALSE(p.autoSeed);
  EXPECT_EQ(p.seed, "99");

  saved.autoSeed = true;
  filedivide::writeParameterFile(path, &node, saved, table);
  // A seed left in the target must not outlive an automatic one: the 5 is replaced by 0.
  p.seed = "5";
  filedivide::restoreSaved(p, path);
  EXPECT_TRUE(p.autoSeed);
  EXPECT_EQ(p.seed, "0");

  // Without a two-part ratio nothing is restored.
  writeFile(path, "##File Divide\r\nfunction=x\r\nkey=1\r\nicon_name=a\r\nmemo=\r\n分割比=5\r\n乱数の初期値=42\r\n");
  // The seed 42 in this file is ignored along with the one-part ratio, so the defaults stay.
  DivideParams defaults;
  filedivide::restoreSaved(defaults, path);
  EXPECT_EQ(defaults.learn, "8");
  EXPECT_TRUE(defaults.autoSeed);

  // Older layout: two column lists, then the ratio line.
  writeFile(path, "2\r\nid,2\r\nname,1\r\n1\r\nid,2\r\n6,4\r\n1,1\r\n");
  // The lists are passed by their counts, 2 and then 1, which leads to 6,4. The shorter file below
  // ends before a ratio and gives false.
  DivideParams old;
  EXPECT_TRUE(filedivide::restoreFromPositional(old, path));
  EXPECT_EQ(old.learn, "6");
  EXPECT_EQ(old.check, "4");
  writeFile(path, "2\r\nid,2\r\n");
  EXPECT_FALSE(filedivide::restoreFromPositional(old, path));
}
