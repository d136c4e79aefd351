// The model-construction wizard's rules without windows: the data file's
// column names, the target flags, the constraints and maxima of parents,
// the entry checks, the summary and the buttons and caption of each step.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bnengine/com/ParamLearning.h"
#include "netmodule/nodes/ModelWizardSteps.h"
#include "netmodule/settings/ModuleHome.h"
#include "netmodule/settings/clsLogger.h"
#include "netmodule/settings/clsProperty.h"
#include "netmodule/settings/modCVError.h"
#include "tests/support/ScratchFiles.h"

namespace wiz = netnodes::wizard;
using Pairs = std::vector<std::pair<std::string, std::string>>;
using Names = std::vector<std::string>;

namespace {

// The getter fills in a pointer to the collection held by the parameters, so entries added through
// it are seen by the wizard functions. A number other than 0 or 1 selects the maxima of parents.
std::shared_ptr<cvapi::CAttributeCollection> collection(cvapi::CParamLearning& p, int which) {
  std::shared_ptr<cvapi::CAttributeCollection> c;
  if (which == 0) p.get_NeccessaryLink(&c);
  else if (which == 1) p.get_ProhibitionLink(&c);
  else p.get_ParentsMaxSize(&c);
  return c;
}
auto required(cvapi::CParamLearning& p) { return collection(p, 0); }
auto forbidden(cvapi::CParamLearning& p) { return collection(p, 1); }
auto parentsMax(cvapi::CParamLearning& p) { return collection(p, 2); }

// Both parts are text: two node names for a link, a node name and a number for a maximum.
void add(const std::shared_ptr<cvapi::CAttributeCollection>& c, const std::string& key, const std::string& value) {
  auto a = std::make_shared<cvapi::CAttribute>();
  a->Init(key, value);
  c->Add(a);
}

// Keeps order and duplicates, so a comparison also checks the sequence of the entries.
Pairs pairsOf(const std::shared_ptr<cvapi::CAttributeCollection>& c) {
  Pairs out;
  for (const auto& a : c->items()) out.emplace_back(a->key(), a->value());
  return out;
}

// Each test gets its own instance and with it unused learning parameters.
class ModelWizardSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::freshFolder("modelwizardsteps");
    ini_ = dir_ + "/CVModule.ini";
    // This 4 is the maximum expected wherever a name has no entry of its own.
    testsupport::writeFile(ini_, "[learning]\r\nmax_parents=4\r\n");
    // The property object is shared by the whole process, so each test points it to its own
    // settings file.
    cvmodule::modSingleton::getProperty().setPath(ini_);
  }
  std::string write(const std::string& name, const std::string& text) {
    testsupport::writeFile(dir_ + "/" + name, text);
    return dir_ + "/" + name;
  }

  std::string dir_, ini_;
  cvapi::CParamLearning param_;
};

TEST_F(ModelWizardSteps, ColumnNamesAreTheFirstLineSplitAtCommas) {
  // An empty field keeps its place, so "a,b,,d" gives four names with the third empty, and a
  // single comma gives two empty ones. The line end is optional.
  struct Case {
    const char* text;
    Names names;
  } cases[] = {
      {"a,b,,d\r\n1,2,3,4\r\n", {"a", "b", "", "d"}},
      {"\"x\", y\n1,2\n", {"\"x\"", " y"}},  // quotes and blanks kept
      {"only", {"only"}},
      {",", {"", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(wiz::readDataColumns(write("d.csv", c.text)), c.names) << c.text;
}

TEST_F(ModelWizardSteps, NoColumnsRaiseMessage122AndAnUnreadableFileItsOwnError) {
  // The three inputs are no file name, a file without content and a blank first line. Names on the
  // second line don't count.
  for (const std::string& file : {std::string(), write("empty.csv", ""), write("blank.csv", "\r\na,b\r\n")}) {
    try {
      wiz::readDataColumns(file);
      ADD_FAILURE() << "no error for '" << file << "'";
    } catch (const cvmodule::AppError& e) {
      // A plain check for an exception would miss the level and text, hence the try blocks here.
      EXPECT_EQ(e.level(), 3);
      EXPECT_EQ(e.description(), "データソース内にノードデータが見つかりませんでした");
    }
  }
  try {
    wiz::readDataColumns(dir_ + "/missing.csv");
    ADD_FAILURE() << "no error for a missing file";
  } catch (const cvmodule::AppError&) {
    ADD_FAILURE() << "a missing file is not message 122";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("missing.csv"), std::string::npos);
  }
}

TEST_F(ModelWizardSteps, TargetsFollowTheMaximaOfParentsAndOneFlagChanges) {
  // Without any maxima no name is a target. The call both returns the flags and keeps them in the
  // parameters, where targetFlags finds them.
  EXPECT_EQ(wiz::markTargets(param_, {"a", "b", "c"}), (std::vector<bool>{false, false, false}));
  add(parentsMax(param_), "c", "2");
  add(parentsMax(param_), "A", "2");  // keys compare exactly
  EXPECT_EQ(wiz::markTargets(param_, {"a", "b", "c"}), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(wiz::targetFlags(param_), (std::vector<bool>{false, false, true}));
  // Indexes count from zero: from false, false, true, setting 0 and clearing 2 leaves true, false,
  // false, and 7 lies beyond the three flags.
  wiz::setTarget(param_, 0, true);
  wiz::setTarget(param_, 2, false);
  wiz::setTarget(param_, 7, true);  // past the array: nothing
  EXPECT_EQ(wiz::targetFlags(param_), (std::vector<bool>{true, false, false}));

  EXPECT_NO_THROW(wiz::requireSelection({"a"}));
  try {
    wiz::requireSelection({});
    ADD_FAILURE() << "an empty selection passed";
  } catch (const cvmodule::AppError& e) {
    EXPECT_EQ(e.description(), "対象ノードが選択されていません");
    EXPECT_EQ(e.level(), 3);
  }
}

TEST_F(ModelWizardSteps, ResetDropsEveryLinkAndGivesEachNameTheSettingsMaximum) {
  add(required(param_), "a", "b");
  add(forbidden(param_), "b", "a");
  // Neither entry may survive: "a" has to fall back from 9 to the setting, and "z" isn't among the
  // names passed in.
  add(parentsMax(param_), "a", "9");
  add(parentsMax(param_), "z", "1");
  wiz::resetConstraints(param_, {"a", "b"});
  EXPECT_TRUE(required(param_)->items().empty());
  EXPECT_TRUE(forbidden(param_)->items().empty());
  // The new entries follow the order of the names.
  EXPECT_EQ(pairsOf(parentsMax(param_)), (Pairs{{"a", "4"}, {"b", "4"}}));

  // A maximum is the first entry of its name, else the setting; a text that
  // is no 16-bit integer gives 0.
  wiz::setMaxParents(param_, "a", "7");
  wiz::setMaxParents(param_, "new", "2");
  EXPECT_EQ(pairsOf(parentsMax(param_)), (Pairs{{"a", "7"}, {"b", "4"}, {"new", "2"}}));
  EXPECT_EQ(wiz::maxParentsOf(param_, "a"), 7);
  EXPECT_EQ(wiz::maxParentsOf(param_, "other"), 4);
  // 40000 is beyond 32767, the largest 16-bit integer. The entry still counts as found, so the
  // result is 0 and not the 4 from the settings.
  wiz::setMaxParents(param_, "b", "40000");
  EXPECT_EQ(wiz::maxParentsOf(param_, "b"), 0);
  // The path isn't set again, so this passes only if the setting is read from the file at each
  // call.
  testsupport::writeFile(ini_, "[learning]\r\nmax_parents=many\r\n");
  EXPECT_EQ(wiz::maxParentsOf(param_, "other"), 0);

  // The constraint runs in a circle: none, required, forbidden, and back to none.
  EXPECT_EQ(wiz::nextConstraint(""), "必須");
  EXPECT_EQ(wiz::nextConstraint("必須"), "禁止");
  EXPECT_EQ(wiz::nextConstraint("禁止"), "");
}

TEST_F(ModelWizardSteps, EntryChecks) {
  // Both limits, 0 and 10000, are allowed; a sign, a fraction or an empty text is refused.
  for (const char* bad : {"10001", "-1", "2.5", "", "abc"})
    EXPECT_FALSE(wiz::validMaxParents(bad)) << bad;
  for (const char* good : {"0", "10000", "3"}) EXPECT_TRUE(wiz::validMaxParents(good)) << good;
  // Unlike the maximum, a threshold may be negative or fractional and may go far beyond 10000.
  for (const char* bad : {"", "-", "abc", "1..2"}) EXPECT_FALSE(wiz::validThreshold(bad)) << bad;
  for (const char* good : {"0", "-3", "2.5", "1000000000000"}) EXPECT_TRUE(wiz::validThreshold(good)) << good;
}

TEST_F(ModelWizardSteps, SummaryEqualsTheGoldenText) {
  add(required(param_), "a", "b");
  add(forbidden(param_), "c", "a");
  add(forbidden(param_), "b", "c");
  add(parentsMax(param_), "a", "2");
  add(parentsMax(param_), "b", "3");
  add(parentsMax(param_), "c", "3");
  // Both criteria are given as indexes, and the summary prints the names that belong to them.
  param_.put_InfoCriterion(2);
  param_.put_InfoThreshold(0.5);
  param_.put_QualityMeasure(1);
  param_.put_QMThreshold(10);
  // The text is compared as a whole, so any change of wording or order in the summary needs the
  // golden file changed with it.
  EXPECT_EQ(wiz::summary({"a", "b", "c"}, param_),
            testsupport::readFile(KBX_TEST_DATA_DIR "/netmodule/wizard/summary.txt"));

  // Criteria out of range give empty names; empty sections keep their heads.
  cvapi::CParamLearning other;
  // 7 and -1 lie past the two ends of the lists of names, so both limits are tested.
  other.put_InfoCriterion(7);
  other.put_QualityMeasure(-1);
  const std::string text = wiz::summary({"x"}, other);
  EXPECT_NE(text.find("[リンク指定]\r\n必須:\r\n禁止:\r\n\r\n[親の最大数]\r\n\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("独立性の判定関数: \r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("情報量規準: \r\n"), std::string::npos) << text;
}

TEST_F(ModelWizardSteps, ButtonsAndCaptionOfEachStep) {
  // With a data file set, step 2 acts as the first step and has Back disabled, while steps 3 to 5
  // allow it. On step 5 Next is both disabled and hidden, and Finish takes over.
  struct Case {
    int step;
    bool dataFileSet;
    bool back, next, nextShown, finish;
  } cases[] = {
      {1, false, false, true, true, false}, {2, true, false, true, true, false},
      {1, true, true, true, true, false},   {3, true, true, true, true, false},
      {4, true, true, true, true, false},   {5, true, true, false, false, true},
  };
  for (const Case& c : cases) {
    const wiz::Buttons b = wiz::buttonsFor(c.step, c.dataFileSet);
    const std::string what = std::to_string(c.step) + (c.dataFileSet ? " with a file" : "");
    EXPECT_EQ(b.backEnabled, c.back) << what;
    EXPECT_EQ(b.nextEnabled, c.next) << what;
    EXPECT_EQ(b.nextShown, c.nextShown) << what;
    EXPECT_EQ(b.finishEnabled, c.finish) << what;
    // Finish is shown exactly when it is enabled, so one column serves both checks.
    EXPECT_EQ(b.finishShown, c.finish) << what;
  }
  EXPECT_EQ(wiz::captionFor(2), "Model Construction Wizard[2/5] - ノード選択");
  EXPECT_EQ(wiz::captionFor(3), "Model Construction Wizard[3/5] - リンク指定");
  EXPECT_EQ(wiz::captionFor(5), "Model Construction Wizard[5/5] - 確認");
}

}  // namespace
