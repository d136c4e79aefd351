// The settings of the CPT-update and EM dialogs without their windows:
// restoring from a node's info file, the checks, the lines written into an
// info file, and the EM settings file written from the info-file reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/InfoReaderAutomation.h"
#include "netmodule/nodes/EmSettings.h"
#include "netmodule/nodes/EmSettingsFile.h"
#include "netmodule/toolbox/NodeGlobals.h"
#include "platform/automation/Automation.h"
#include "tests/netmodule/ToolboxFixture.h"

using automation::Variant;
using netnodes::EmControls;
using netnodes::EmSettings;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// The header a node writes before its entries: caption, four header lines
// and the start type on the sixth line.
std::string infoHeader(const std::string& startType) {
  // Every line ends in a line break, the last one too, because callers append their entries
  // straight after the header.
  return "##CPT更新\r\nfunction=CVModule.clsKBXIUpdateCPT\r\nkey=1\r\nicon_name=CPT更新\r\nmemo=CPT更新\r\n"
         "StartType=" +
         startType + "\r\n";
}

// The settings code reaches the info-file reader through a global, so the fixture installs a new
// reader for each test and removes it afterwards; entries read in one test cannot reach the next.
class EmSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::freshFolder("emsettings");
    cvmodule::g_infoReader = infoReaderAutomation::newReaderObject();
  }
  void TearDown() override { cvmodule::g_infoReader = nullptr; }

  // The lines the settings write into a fresh info file.
  std::string written(const EmSettings& s, bool withSection) {
    const std::string path = dir_ + "/out.ifo";
    // The reader opens the file and hands out a number; writeInfo writes to that number, and the
    // file is closed before it is read back.
    const int16_t fn =
        automation::call(cvmodule::g_infoReader, "open_output_info_file", {Variant(path)}).toInt();
    EXPECT_TRUE(s.writeInfo(fn, withSection));
    automation::call(cvmodule::g_infoReader, "close_info_file", {Variant(fn)});
    return readFile(path);
  }

  // A model whose first node's table carries the criterion attribute.
  std::string model(const std::string& criterion) {
    auto net = toolboxtest::newNetwork();
    auto a = toolboxtest::addNode(*net, "a", {"x", "y"});
    if (!criterion.empty()) toolboxtest::cptOf(*a)->put_Attribute("info_" + criterion, "-3.5");
    const std::string path = dir_ + "/model_" + criterion + ".xml";
    EXPECT_EQ(net->SaveToFile(0, Variant(path)), cvapi::S_OK);
    return path;
  }

  std::string dir_;
};

TEST_F(EmSettingsTest, RestoresOnlyFromAnInfoFileWrittenForAnEmRun) {
  const std::string saved = infoHeader("em algorithm") +
                            "input file=in.csv\r\n\r\ninference type=2\r\ninference value=500\r\n"
                            "missing value=?,-\r\niteration=50\r\nepsiron=0.001\r\ninitialization=7\r\nother=1\r\n";
  const std::string path = dir_ + "/node.ifo";
  writeFile(path, saved);

  // The CPT-update dialog takes every line, the EM dialog leaves epsilon and
  // seed aside.
  EmSettings cpt(true);
  EXPECT_TRUE(cpt.restore(path));
  // The file counts inference types from 1 and the control from 0, so the saved 2 becomes 1.
  EXPECT_EQ(cpt.controls.inferenceType, 1);
  EXPECT_EQ(cpt.controls.value, "500");
  EXPECT_EQ(cpt.controls.hidden, (std::vector<std::string>{"?", "-"}));
  EXPECT_EQ(cpt.controls.iteration, "50");
  // The file has no line for the tick itself: an epsiron line that is present turns it on, and an
  // initialization line does the same for the random start.
  EXPECT_TRUE(cpt.controls.epsilonTicked);
  EXPECT_EQ(cpt.controls.epsilon, "0.001");
  EXPECT_TRUE(cpt.controls.randomInit);
  EXPECT_EQ(cpt.controls.seed, "7");

  EmSettings em(false);
  EXPECT_TRUE(em.restore(path));
  EXPECT_EQ(em.controls.iteration, "50");
  EXPECT_FALSE(em.controls.epsilonTicked);
  EXPECT_EQ(em.controls.epsilon, "0");
  EXPECT_FALSE(em.controls.randomInit);
  EXPECT_EQ(em.controls.seed, "0");

  // Nothing is taken from a file of another start type, a short file or
  // none; the defaults stay.
  struct Case {
    const char* name;
    std::string text;
  } others[] = {
      {"cpt update", infoHeader("cpt update") + "iteration=50\r\n"},
      {"short", "##x\r\nfunction=x\r\niteration=50\r\n"},
      {"no value", "1\r\n2\r\n3\r\n4\r\n5\r\nem algorithm\r\niteration=50\r\n"},
  };
  // The first text has another start type, the second has just three lines and so no sixth, and
  // the third has the right words on the sixth line but no key before them.
  for (const Case& c : others) {
    writeFile(path, c.text);
    EmSettings s(true);
    EXPECT_FALSE(s.restore(path)) << c.name;
    EXPECT_EQ(s.controls.iteration, "100") << c.name;
  }
  EmSettings none(true);
  EXPECT_FALSE(none.restore(dir_ + "/missing.ifo"));
}

// Lines are taken one at a time, and a bad one ends the work without undoing the earlier ones. So
// 50 iterations are kept from before the bad line, the value after it stays at the default 1000,
// and restore returns false.
TEST_F(EmSettingsTest, AnUnreadableSavedLineStopsTheRestoringThere) {
  const std::string path = dir_ + "/node.ifo";
  for (const char* bad : {"inference type=3", "inference type=x", "just text"}) {
    writeFile(path, infoHeader("em algorithm") + "iteration=50\r\n" + bad + "\r\ninference value=9\r\n");
    EmSettings s(true);
    EXPECT_FALSE(s.restore(path)) << bad;
    EXPECT_EQ(s.controls.iteration, "50") << bad;
    EXPECT_EQ(s.controls.value, "1000") << bad;
    EXPECT_EQ(s.controls.inferenceType, 0) << bad;
  }
}

TEST_F(EmSettingsTest, ChecksRunInOrderAndStopAtTheFirstFailure) {
  const std::string value = "Valueには1以上の整数を入力してください.";
  const std::string eps = "Epsironには実数を入力してください.";
  const std::string itr = "Iterationには1以上の整数を入力してください.";
  const std::string seed = "Seedには0以上の整数を入力してください.";
  struct Case {
    std::string value, eps, itr, seed, message;
  } cases[] = {
      {"0", "x", "1.5", "-1", value},  {"1000", "x", "1.5", "-1", eps}, {"1000", "0", "1.5", "-1", itr},
      {"1000", "0", "100", "-1", seed}, {"1000", "0", "100", "0", ""},  {"1", "-2.5e-3", "1", "12", ""},
      {"2.0", "0", "100", "0", value},  {"", "0", "100", "0", value},   {"1000", "", "100", "0", eps},
      {"1000", "0", "0", "0", itr},     {"1000", "0", "100", "1.0", seed},
  };
  for (const Case& c : cases) {
    // The epsilon and random-start switches are left off here, yet both texts are checked.
    EmSettings s(true);
    s.controls.value = c.value;
    s.controls.epsilon = c.eps;
    s.controls.iteration = c.itr;
    s.controls.seed = c.seed;
    EXPECT_EQ(s.check(), c.message) << c.value << " " << c.eps << " " << c.itr << " " << c.seed;
  }
}

// The list begins as NULL and NA, so NULL is refused as a repeat; a new marker goes to the end.
TEST_F(EmSettingsTest, MissingValueMarkersAreAddedOnceAndNeverEmpty) {
  EmSettings s(true);
  EXPECT_FALSE(s.addHidden("NULL"));
  EXPECT_FALSE(s.addHidden(""));
  EXPECT_TRUE(s.addHidden("?"));
  EXPECT_EQ(s.joinedHidden(), "NULL,NA,?");
}

TEST_F(EmSettingsTest, InfoLinesHoldEpsilonAndSeedOnlyWhenTheirControlsAreOn) {
  EmSettings s(true);
  s.setFiles("/d/in.csv", "/d/out.xml", "/d/model.xml");
  // writeInfo puts out the stored values, not the controls, so store has to be called again after
  // the controls change.
  s.store(true);
  const std::string seven =
      "input file=/d/in.csv\r\noutput file=/d/out.xml\r\nmodel file=/d/model.xml\r\ninference type=1\r\n"
      "inference value=1000\r\nmissing value=NULL,NA\r\niteration=100\r\n";
  EXPECT_EQ(written(s, true), "[em algorithm]\r\n" + seven);
  EXPECT_EQ(written(s, false), seven);

  s.controls.epsilonTicked = true;
  s.controls.epsilon = "0.001";
  s.controls.randomInit = true;
  s.controls.seed = "42";
  // Control index 1 is written as inference type=2, the reverse of what restore does.
  s.controls.inferenceType = 1;
  s.store(true);
  EXPECT_EQ(written(s, true), "[em algorithm]\r\n" +
                                  std::string("input file=/d/in.csv\r\noutput file=/d/out.xml\r\n"
                                              "model file=/d/model.xml\r\ninference type=2\r\n"
                                              "inference value=1000\r\nmissing value=NULL,NA\r\niteration=100\r\n"
                                              "epsiron=0.001\r\ninitialization=42\r\n"));

  // Turned off again, the stored values stay.
  s.controls.epsilonTicked = false;
  s.controls.randomInit = false;
  s.store(true);
  // store takes epsilon and seed just when their switches are on and does not blank them
  // otherwise, so the earlier 0.001 and 42 are still written.
  EXPECT_NE(written(s, false).find("epsiron=0.001\r\ninitialization=42\r\n"), std::string::npos);

  // A file number that is not open fails.
  EXPECT_FALSE(s.writeInfo(99, true));
}

// makeEMInfoFile is given the target path alone; the entries come from the global reader, which
// must have read the node's info file before, and the last line depends on the model file named
// there.
TEST_F(EmSettingsTest, EmSettingsFileComesFromTheReadersEntriesAndEndsWithTheModelsCriterion) {
  struct Case {
    const char* criterion;
    const char* quality;
  } cases[] = {{"aic", "0"}, {"bic", "1"}, {"chm", "2"}, {"mic", "0"}, {"", "0"}};
  // The criterion picks the quality number: bic gives 1, chm gives 2, and the other cases, a table
  // with no criterion among them, give 0.
  for (const Case& c : cases) {
    const std::string modelFile = model(c.criterion);
    const std::string info = dir_ + "/node.ifo";
    // An entry that the settings file has no place for, unrelated, is dropped; the ones it expects
    // but does not find, inference value and epsiron, are written with nothing after the equals
    // sign.
    writeFile(info, infoHeader("em algorithm") + "input file=/d/in.csv\r\noutput file=/d/out.xml\r\nmodel file=" +
                        modelFile + "\r\ninference type=2\r\nmissing value=NULL\r\nunrelated=x\r\niteration=7\r\n"
                        "initialization=3\r\n");
    ASSERT_TRUE(automation::call(cvmodule::g_infoReader, "read_info_file", {Variant(info)}).toBool());
    const std::string path = dir_ + "/settings.em.ifo";
    writeFile(path, "old contents that are replaced");
    ASSERT_TRUE(netnodes::makeEMInfoFile(path)) << c.criterion;
    EXPECT_EQ(readFile(path), "[em algorithm]\r\ninput file=/d/in.csv\r\noutput file=/d/out.xml\r\nmodel file=" +
                                  modelFile +
                                  "\r\ninference type=2\r\ninference value=\r\nmissing value=NULL\r\n"
                                  "iteration=7\r\nepsiron=\r\ninitialization=3\r\nquality=" +
                                  c.quality)
        << c.criterion;
  }
}

TEST_F(EmSettingsTest, EmSettingsFileFailsWithoutModelReaderOrFolder) {
  const std::string info = dir_ + "/node.ifo";
  writeFile(info, infoHeader("em algorithm") + "model file=" + dir_ + "/no-model.xml\r\n");
  ASSERT_TRUE(automation::call(cvmodule::g_infoReader, "read_info_file", {Variant(info)}).toBool());
  const std::string path = dir_ + "/settings.em.ifo";
  // The model cannot be read: false, the file holds the lines but no quality.
  EXPECT_FALSE(netnodes::makeEMInfoFile(path));
  // The entries are written before the quality is known, so a false result can leave a partial
  // file behind. rfind with position 0 tests how the text begins.
  EXPECT_EQ(readFile(path).rfind("[em algorithm]\r\n", 0), 0u);
  EXPECT_EQ(readFile(path).find("quality="), std::string::npos);

  writeFile(info, infoHeader("em algorithm") + "model file=" + model("bic") + "\r\n");
  ASSERT_TRUE(automation::call(cvmodule::g_infoReader, "read_info_file", {Variant(info)}).toBool());
  EXPECT_FALSE(netnodes::makeEMInfoFile(dir_ + "/no-folder/settings.em.ifo"));
  cvmodule::g_infoReader = nullptr;
  EXPECT_FALSE(netnodes::makeEMInfoFile(path));
}

}  // namespace
