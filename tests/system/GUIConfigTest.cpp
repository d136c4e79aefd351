/*
 * Checks how GUIConfig loads sys_default_set.txt from a folder and answers from it: colours,
 * titles, flags and the table that maps a file extension to a program name. Most tests change a
 * few fields of Values, let defaultsLines lay them out as lines, save them with writeDefaults and
 * construct a GUIConfig on the returned folder. The layout goes by line position, so the order in
 * defaultsLines is the file format itself. The last two tests read the installed files instead and
 * check that these agree with each other.
 */
#include "system/GUIConfig.h"

#include <filesystem>
#include <optional>
#include <set>

#include "platform/Encoding.h"
#include "tests/system/SystemTestSupport.h"

using testsupport::freshFolder;

namespace {

// Everything is kept as the text that goes into the file, so a test can also put in a value that
// does not convert. Colours are decimal numbers: 12632256 is 0xC0C0C0.
struct Values {
  std::string mainColor = "12632256", boardColor = "16777215", arrowColor = "8421504",
              selectColor = "255", title = "Kobix Studio", help = "help.html",
              icon = "kbx.png", version = "6.06", decimals = "4", splus = "False",
              importDialog = "True", notice = "False", fit = "1", unused = "-",
              topLevel = "データ,プロジェクト";
};

// The lines of a defaults file: heading, 15 label/value pairs, the optional
// pair when given, the marker, then the record lines.
std::vector<std::string> defaultsLines(const Values& v, std::optional<std::string> fixed,
                                       const std::vector<std::string>& recordLines) {
  std::vector<std::string> lines = {"見出し"};
  for (const std::string* value :
       {&v.mainColor, &v.boardColor, &v.arrowColor, &v.selectColor, &v.title, &v.help,
        &v.icon, &v.version, &v.decimals, &v.splus, &v.importDialog, &v.notice, &v.fit,
        &v.unused, &v.topLevel}) {
    // All labels are the same text, so a reader that looked for values by label would fail these
    // tests.
    lines.push_back("ラベル");
    lines.push_back(*value);
  }
  if (fixed) {
    lines.push_back("メッセージウィンドウ固定");
    lines.push_back(*fixed);
  }
  lines.push_back(GUIConfig::kMarkerLine);
  lines.insert(lines.end(), recordLines.begin(), recordLines.end());
  return lines;
}

std::string writeDefaults(const std::string& name, const std::vector<std::string>& lines) {
  std::string dir = freshFolder(name);
  // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void. The
  // folder is returned, not the file, since GUIConfig adds the file name itself.
  EXPECT_TRUE(platform::writeTextLines(dir + "/sys_default_set.txt", lines));
  return dir;
}

// Flattens each record to three lines in the order extension, caption, program name.
std::vector<std::string> records(std::initializer_list<std::array<const char*, 3>> rs) {
  std::vector<std::string> out;
  for (const auto& r : rs) out.insert(out.end(), {r[0], r[1], r[2]});
  return out;
}

}  // namespace

TEST(GUIConfig, ReadsEveryValueOfTheFile) {
  Values v;
  v.topLevel = "a, b,,c";
  v.splus = "True";
  v.fit = "0";
  std::string dir = writeDefaults("all", defaultsLines(v, std::nullopt, records({{"csv", "CSV", "kobixstudio"}})));
  GUIConfig c(dir);
  EXPECT_EQ(c.mainFormBackColor(), 12632256);
  EXPECT_EQ(c.projectBoardBackColor(), 16777215);
  EXPECT_EQ(c.iconArrowColorNormal(), 8421504);
  EXPECT_EQ(c.iconArrowColorSelect(), 255);
  EXPECT_EQ(c.getAppTitle(), "Kobix Studio");
  EXPECT_EQ(c.getHelpFileName(), "help.html");
  EXPECT_EQ(c.getFormIconFileName(), "kbx.png");
  EXPECT_EQ(c.getVersionNumber(), "6.06");
  EXPECT_EQ(c.getNumberFormatFDigit(), 4);
  EXPECT_TRUE(c.getUseSplusFlag());
  EXPECT_TRUE(c.getDataImportFormShowFlag());
  EXPECT_FALSE(c.getDoViewDataWindSizeFitting());
  // Split at every comma, no trimming.
  EXPECT_EQ(c.getObjBrowserTopLevel(), (std::vector<std::string>{"a", " b", "", "c"}));
}

TEST(GUIConfig, MarkerOnLine32MeansFixedMessageWindowAndRecordsFromLine33) {
  std::string dir = writeDefaults(
      "marker", defaultsLines({}, std::nullopt,
                              records({{"csv", "CSV", "kobixstudio"}, {"qmodel", "モデル", "qmodel"}})));
  GUIConfig c(dir);
  EXPECT_TRUE(c.m_MessageBox_Fixed);
  ASSERT_EQ(c.extensionTable().size(), 2u);
  EXPECT_EQ(c.extensionTable()[0].extension, "csv");
  EXPECT_EQ(c.getActiveXName("qmodel", nullptr), "qmodel");
}

TEST(GUIConfig, OptionalPairSetsTheFlagAndRecordsStartAfterTheMarker) {
  auto lines = defaultsLines({}, "False", records({{"csv", "CSV", "kobixstudio"}}));
  lines[33] = "any text in the marker place";  // line 34: read, not compared
  GUIConfig c(writeDefaults("optional", lines));
  EXPECT_FALSE(c.m_MessageBox_Fixed);
  ASSERT_EQ(c.extensionTable().size(), 1u);
  EXPECT_EQ(c.getActiveXName("csv", nullptr), "kobixstudio");
}

TEST(GUIConfig, BlankExtensionLineEndsTheTable) {
  auto recs = records({{"csv", "CSV", "kobixstudio"}});
  // Spaces alone count as blank when they stand where an extension is expected, so the txt record
  // behind them is not read and its lookup gives an empty name.
  recs.push_back("   ");
  auto more = records({{"txt", "Text", "kobixstudio"}});
  recs.insert(recs.end(), more.begin(), more.end());
  GUIConfig c(writeDefaults("blank", defaultsLines({}, std::nullopt, recs)));
  ASSERT_EQ(c.extensionTable().size(), 1u);
  EXPECT_EQ(c.getActiveXName("txt", nullptr), "");
}

TEST(GUIConfig, KeepsAtMost200Records) {
  std::vector<std::string> recs;
  // The extensions run from e0 to e204 and all differ, so e199 is the last one kept and no lookup
  // has to ask the user.
  for (int i = 0; i < 205; ++i) {
    recs.push_back("e" + std::to_string(i));
    recs.push_back("c");
    recs.push_back("P" + std::to_string(i));
  }
  GUIConfig c(writeDefaults("many", defaultsLines({}, std::nullopt, recs)));
  EXPECT_EQ(c.extensionTable().size(), 200u);
  EXPECT_EQ(c.getActiveXName("e199", nullptr), "P199");
  EXPECT_EQ(c.getActiveXName("e200", nullptr), "");
}

// The chooser is static and outlives the GUIConfig object, so it is removed here before the
// lambda's captured locals could be used by a later test.
class GUIConfigChooser : public testsupport::ShellFixture {
 protected:
  void TearDown() override {
    GUIConfig::setExtensionChooser(nullptr);
    ShellFixture::TearDown();
  }
};

TEST_F(GUIConfigChooser, SeveralProgIdsAskTheUserOneDoesNot) {
  GUIConfig c(writeDefaults(
      "chooser", defaultsLines({}, std::nullopt,
                               records({{"csv", "表計算", "SheetA.ado"},
                                        {"txt", "テキスト", "kobixstudio"},
                                        {"csv", "データ", "kobixstudio"}}))));
  std::vector<std::vector<std::string>> asked;
  // The answer counts from zero within the captions shown: 1 is the second caption, データ, so the
  // lookup gives kobixstudio and not SheetA.ado.
  GUIConfig::setExtensionChooser([&](const std::vector<std::string>& captions) {
    asked.push_back(captions);
    return 1;
  });
  PrjFlow flow;
  EXPECT_EQ(c.getActiveXName("csv", &flow), "kobixstudio");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], (std::vector<std::string>{"表計算", "データ"}));
  EXPECT_TRUE(flow.focused);

  EXPECT_EQ(c.getActiveXName("txt", &flow), "kobixstudio");
  EXPECT_EQ(asked.size(), 1u);  // one record: no list
  EXPECT_EQ(c.getActiveXName("CSV", &flow), "");  // case-sensitive
  EXPECT_EQ(asked.size(), 1u);
}

TEST(GUIConfig, ResetToDefaultGivesBackTheColoursOfTheFile) {
  GUIConfig c(writeDefaults("reset", defaultsLines({}, std::nullopt, {})));
  c.setProjectBoardBackColor(1);
  c.setIconArrowColorNormal(2);
  c.resetToDefault();
  EXPECT_EQ(c.projectBoardBackColor(), 16777215);
  EXPECT_EQ(c.iconArrowColorNormal(), 8421504);
}

TEST_F(GUIConfigChooser, NoticeFlagIgnoresLine25AndItsSetterDrivesTheWindow) {
  Values v;
  // Set to True so that the getter's False below shows that the line has no effect.
  v.notice = "True";
  GUIConfig c(writeDefaults("notice", defaultsLines(v, std::nullopt, {})));
  EXPECT_FALSE(c.getShinChokuShowFlag());
  std::vector<std::string> calls;
  // The hooks are set after the file is read, so the list holds only what the setter causes.
  shellHooks::hooks().createSplashMsg = [&] { calls.push_back("create"); };
  shellHooks::hooks().unloadSplashMsg = [&] { calls.push_back("unload"); };
  c.setShinChokuShowFlag(true);
  EXPECT_TRUE(c.getShinChokuShowFlag());
  c.setShinChokuShowFlag(false);
  EXPECT_EQ(calls, (std::vector<std::string>{"create", "unload"}));
}

TEST(GUIConfig, BadValueStopsReadingAndKeepsEarlierValuesForTheRest) {
  GUIConfig c(writeDefaults("good", defaultsLines({}, std::nullopt, records({{"csv", "C", "P"}}))));
  Values v;
  v.mainColor = "42";
  v.arrowColor = "blue";  // line 7 cannot be converted
  v.title = "Other";
  std::string bad = writeDefaults("bad", defaultsLines(v, std::nullopt, {}));
  EXPECT_FALSE(c.setDefaultFromFile(bad));
  EXPECT_FALSE(c.readCompletely());
  EXPECT_EQ(c.mainFormBackColor(), 42);           // read before the bad line
  EXPECT_EQ(c.iconArrowColorNormal(), 8421504);   // kept
  EXPECT_EQ(c.getAppTitle(), "Kobix Studio");     // kept
  EXPECT_EQ(c.getActiveXName("csv", nullptr), "P");  // the table is kept too

  // A folder without the file is a failure too.
  EXPECT_FALSE(c.setDefaultFromFile(freshFolder("missing")));
}

TEST(GUIConfig, Cp932FileReadsAsTheSameUtf8File) {
  auto lines = defaultsLines({}, "True", records({{"csv", "データ", "kobixstudio"}}));
  std::string utf8Dir = writeDefaults("utf8", lines);
  std::string cp932Dir = freshFolder("cp932");
  std::string bytes;
  // The same lines are encoded one by one and joined with CRLF, so the encoding has to be
  // recognised from the bytes.
  for (const auto& l : lines) bytes += platform::utf8ToCp932(l) + "\r\n";
  testsupport::writeFile(cp932Dir + "/sys_default_set.txt", bytes);
  GUIConfig a(utf8Dir), b(cp932Dir);
  EXPECT_EQ(a.getObjBrowserTopLevel(), b.getObjBrowserTopLevel());
  ASSERT_EQ(b.extensionTable().size(), 1u);
  EXPECT_EQ(b.extensionTable()[0].caption, "データ");
}

TEST(GUIConfig, ShippedDefaultsFile) {
  GUIConfig c(KBX_BUILD_ROOT);
  EXPECT_TRUE(c.readCompletely());
  EXPECT_EQ(c.getAppTitle(), "Kobix Studio");
  // Only the part before the first dot is compared, so a new minor version does not break the
  // test.
  EXPECT_EQ(c.getVersionNumber().substr(0, c.getVersionNumber().find('.')), "6");
  EXPECT_TRUE(c.m_MessageBox_Fixed);
  EXPECT_FALSE(c.getUseSplusFlag());
  EXPECT_EQ(c.getActiveXName("csv", nullptr), "kobixstudio");
  EXPECT_EQ(c.getActiveXName("qmodel", nullptr), "qmodel");
  EXPECT_FALSE(c.getObjBrowserTopLevel().empty());
  auto raw = platform::readTextLines(std::string(KBX_BUILD_ROOT) + "/sys_default_set.txt");
  ASSERT_TRUE(raw);
  EXPECT_EQ((*raw)[33], GUIConfig::kMarkerLine);
}

// The add-on definition files the install ships: each one in the user tree's
// add-on folder, and each one the extension table names for a dropped file,
// is a kind-64 definition whose object a program of the install serves.
TEST(GUIConfig, ShippedAddOnDefinitionsNameServedObjects) {
  namespace fs = std::filesystem;
  const fs::path root(KBX_BUILD_ROOT);
  // Collects the names before the equals sign in the files of the Automation folder, skipping
  // lines that start with a semicolon. A file that cannot be read adds nothing, so its names are
  // then reported as not served.
  std::set<std::string> served;
  for (const auto& e : fs::directory_iterator(root / "Automation"))
    for (const std::string& line : platform::readTextLines(e.path().string()).value_or(std::vector<std::string>{}))
      if (!line.empty() && line[0] != ';' && line.find('=') != std::string::npos)
        served.insert(line.substr(0, line.find('=')));
  auto progIdOf = [&](const fs::path& definition) {
    const auto lines = platform::readTextLines(definition.string());
    EXPECT_TRUE(lines && lines->size() >= 6) << definition;
    // EXPECT does not stop the lambda, so the size is tested again before the lines are indexed. A
    // short or unreadable definition gives an empty name.
    if (!lines || lines->size() < 6) return std::string();
    EXPECT_EQ((*lines)[1], "64") << definition;
    EXPECT_FALSE((*lines)[3].empty()) << definition;
    EXPECT_TRUE(served.count((*lines)[5])) << definition << ": " << (*lines)[5] << " is served by no program";
    return (*lines)[5];
  };

  std::set<std::string> inBrowser;
  const fs::path addOns = fs::path(KBX_TEST_DATA_DIR).parent_path().parent_path() / "install/Users/default/アドオン";
  for (const auto& e : fs::directory_iterator(addOns))
    if (e.path().extension() == ".ado") inBrowser.insert(progIdOf(e.path()));
  // These must be present; further definitions in the folder are allowed, though each has passed
  // progIdOf.
  for (const char* id : {"ZeltoSbm.clsStart", "ZeltoDat.clsStart", "ZeltoDisplay.clsStart", "ZeltoExcel.clsStart",
                         "SheetBridge.clsStart", "SheetBridge.clsPivotStart", "CVModule.clsKBXILearning"})
    EXPECT_TRUE(inBrowser.count(id)) << id;

  GUIConfig c(KBX_BUILD_ROOT);
  EXPECT_EQ(c.getActiveXName("sbm", nullptr), "ZeltoSbm.clsStart");
  EXPECT_EQ(c.getActiveXName("xls", nullptr), "SheetBridge.clsStart");
  // A dropped ".dat" file asks: a data file or the model-data node.
  std::vector<std::string> datCaptions;
  // The table is read directly, because getActiveXName would ask the chooser for an extension with
  // two records.
  for (const auto& record : c.extensionTable())
    if (record.extension == "dat") datCaptions.push_back(record.caption + "=" + record.progId);
  EXPECT_EQ(datCaptions, (std::vector<std::string>{"データファイル=kobixstudio", "Sabrelデータ=ZeltoDat.clsStart"}));
  // For the remaining records the program name is also the file name under Icon, and the
  // definition found there must name the same program on its sixth line.
  for (const auto& record : c.extensionTable())
    if (record.progId != "kobixstudio" && record.progId != "qmodel")
      EXPECT_EQ(progIdOf(root / "Icon" / record.progId), record.progId) << record.extension;
}
