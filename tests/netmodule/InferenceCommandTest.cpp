// Inference commands: the method and parameter taken from the settings, one
// propagation of a project, and repeated propagation over an evidence file
// on a project or on a network file.
#include <gtest/gtest.h>

#include <QTimer>
#include <numeric>

#include "bnengine/com/Enums.h"
#include "bnengine/com/ParamLoopyBP.h"
#include "bnengine/com/ParamSmpM.h"
#include "netmodule/commands/clsInferenceCmds.h"
#include "netmodule/settings/clsProperty.h"
#include "tests/netmodule/CommandFixture.h"

using namespace cvmodule;
using cmdtest::appErrorOf;

namespace {

// Drives clsInferenceCmd and clsRepeatedInfrncCmd in two steps: SetArg resolves the project,
// method and parameter, and run() carries the command out and returns an error, or nothing on
// success. The tests put algo and param into the shared property store before SetArg, since
// clsInferenceCmd reads them there and not during the run. Results are then read from the
// network's beliefs, the written files, the project events and the log, where a start line without
// an end line marks a failed run.
class InferenceCommands : public cmdtest::CommandFixture {
 protected:
  void setInference(const std::string& algo, const std::string& param) {
    modSingleton::getProperty().SetValue("algo", algo, "inference");
    modSingleton::getProperty().SetValue("param", param, "inference");
  }
  // The store outlasts a test, so the values go back to ones equal to the defaults used when the
  // keys are absent.
  void TearDown() override { setInference("Modified Systematic Sampling Method", "Sample,1000"); }

  static std::pair<int32_t, int32_t> approxOf(const automation::Variant& param) {
    auto p = std::dynamic_pointer_cast<cvapi::CParamSmpM>(param.toObject());
    if (!p) return {-1, -1};
    // Starting at -1 makes a getter that sets nothing show up in the comparison.
    int32_t type = -1, value = -1;
    p->get_ApproxType(&type);
    p->get_Value(&value);
    return {type, value};
  }
};

TEST_F(InferenceCommands, SettingsGiveTheMethodAndTheSamplingParameter) {
  // The project has to be open, because SetArg fails for a name it cannot find.
  auto prj = openAsia("asia");
  struct Case {
    std::string algo, param;
    int32_t method;
    std::pair<int32_t, int32_t> approx;  // {-1, -1}: no parameter object
  };
  // The parameter splits at the comma: "Sample" gives type 1 and the other words here give 0, so
  // "Other,7" reads as {0, 7}. The loopy name in the settings gives method 0, not 2, and its
  // parameter text is left unused.
  const Case cases[] = {
      {"Modified Systematic Sampling Method", "Sample,1000", 1, {1, 1000}},
      {"Modified Systematic Sampling Method", "Precision,3", 1, {0, 3}},
      {"Modified Systematic Sampling Method", "Other,7", 1, {0, 7}},
      {"Loopy Belief Propagation", "Sample,1000", 0, {-1, -1}},
      {"", "", 0, {-1, -1}},
  };
  for (const Case& c : cases) {
    setInference(c.algo, c.param);
    auto cmd = std::make_shared<clsInferenceCmd>();
    // Method -1 and an empty parameter ask for the settings.
    cmd->SetArg("asia", -1, {});
    EXPECT_EQ(cmd->Method(), c.method) << c.algo << " " << c.param;
    EXPECT_EQ(approxOf(cmd->Param()), c.approx) << c.algo << " " << c.param;
  }

  // Settings without the keys give their defaults.
  modSingleton::getProperty().DeleteKey("algo", "inference");
  modSingleton::getProperty().DeleteKey("param", "inference");
  auto fresh = std::make_shared<clsInferenceCmd>();
  fresh->SetArg("asia", -1, {});
  EXPECT_EQ(fresh->Method(), 1);
  EXPECT_EQ(approxOf(fresh->Param()), (std::pair<int32_t, int32_t>{1, 1000}));

  // An explicit method or parameter object wins over the settings.
  setInference("Modified Systematic Sampling Method", "Sample,1000");
  auto mine = std::make_shared<cvapi::CParamSmpM>();
  auto cmd = std::make_shared<clsInferenceCmd>();
  cmd->SetArg("asia", cvapi::eInferenceMethodTypeLoopyBP, {});
  // With the method given, the sampling text in the settings is not turned into a parameter
  // object.
  EXPECT_EQ(cmd->Method(), 2);
  EXPECT_TRUE(cmd->Param().isEmpty());
  cmd->SetArg("asia", -1, automation::Variant(mine));
  // Compares pointers, so the command has to hold the caller's own object and not a copy.
  EXPECT_EQ(cmd->Param().toObject(), mine);
}

TEST_F(InferenceCommands, AParamSettingThatDoesNotConvertFailsInSetArg) {
  openAsia("asia");
  // No comma, no number, a word for the number, and nothing at all. Each fails already in SetArg,
  // before a run could start.
  for (const char* bad : {"Sample", "Sample,", "Sample,many", ""}) {
    setInference("Modified Systematic Sampling Method", bad);
    auto cmd = std::make_shared<clsInferenceCmd>();
    const auto error = appErrorOf([&] { cmd->SetArg("asia", -1, {}); });
    ASSERT_TRUE(error) << bad;
    EXPECT_EQ(error->level(), 2);
    EXPECT_EQ(error->description(), "不正なパラメータが指定されました");
  }
  // A number the parameter object refuses gives the engine's own failure.
  setInference("Modified Systematic Sampling Method", "Sample,0");
  auto cmd = std::make_shared<clsInferenceCmd>();
  EXPECT_THROW(cmd->SetArg("asia", -1, {}), EngineError);
  EXPECT_TRUE(appErrorOf([&] { cmd->SetArg("nope", 2, {}); }));
}

TEST_F(InferenceCommands, InferencePropagatesAndFillsTheBeliefs) {
  // With 20000 samples the random spread of a belief near 0.055 is about 0.0016 for independent
  // draws, far inside the 0.03 allowed below.
  setInference("Modified Systematic Sampling Method", "Sample,20000");
  auto prj = openAsia("asia");
  manager().ActivePrj(prj);
  // Counts the manager's signal apart from the project's own events, since the inference has to be
  // announced once on each.
  int relayed = 0;
  QObject::connect(&manager(), &clsPrjManager::OnInference, [&](const ProjectPtr&) { ++relayed; });
  auto cmd = std::make_shared<clsInferenceCmd>();
  cmd->SetArg("asia", -1, {});
  ASSERT_FALSE(run(cmd));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"開始: Inference asia MSSM ...", "終了: Inference"}));
  EXPECT_EQ(events, (std::vector<std::string>{"OnInference()"}));
  EXPECT_EQ(relayed, 1);
  const std::vector<double> lung = cvapi::test::beliefs(*cvapi::test::node(*prj->Network(), "lung"));
  ASSERT_EQ(lung.size(), 2u);
  EXPECT_NEAR(lung[0] + lung[1], 1.0, 1e-9);
  EXPECT_NEAR(lung[0], 0.055, 0.03);
  EXPECT_FALSE(prj->IsModified());

  // Method 0 reaches the engine, which refuses it.
  setInference("Loopy", "");
  // An unknown method name passes SetArg and leaves a gap in the description; the failure comes
  // only from the run.
  cmd->SetArg("asia", -1, {});
  EXPECT_EQ(cmd->Desc(), "Inference asia  ...");
  log.lines.clear();
  EXPECT_TRUE(run(cmd));
  // The start line alone: a failed run logs no end.
  EXPECT_EQ(log.lines.size(), 1u);
}

class RepeatedInference : public InferenceCommands {
 protected:
  void SetUp() override {
    InferenceCommands::SetUp();
    dir_ = testsupport::freshFolder("rptinference");
    // The second cell is NA, which the tests pass as a text for no evidence.
    testsupport::writeFile(dir_ + "/evidence.csv", "smoke,dysp\r\nyes,NA\r\nno,yes\r\n");
  }
  std::string dir_;
};

TEST_F(RepeatedInference, DefaultsAndAnOpenProjectWinOverTheFile) {
  openAsia("asia");
  auto cmd = std::make_shared<clsRepeatedInfrncCmd>();
  // The project asia is open, so the file name is dropped and ignored.xml need not exist.
  cmd->SetArg("asia", dir_ + "/ignored.xml", dir_ + "/evidence.csv", dir_ + "/out.bel");
  EXPECT_EQ(cmd->NetFile(), "");
  EXPECT_EQ(cmd->Method(), 1);
  // The settings hold Sample,1000 here, which would give {1, 1000}; this command does not read
  // them.
  EXPECT_EQ(approxOf(cmd->Param()), (std::pair<int32_t, int32_t>{0, 3})) << "the engine's defaults";
  ASSERT_TRUE(cmd->HiddenStr().isArray());
  EXPECT_EQ(cmd->HiddenStr().array().size(), 1u);
  EXPECT_EQ(cmd->HiddenStr().array().items[0].toString(), "");
  // Empty parts keep their separating space: two spaces stand where the network file is missing,
  // and three where the map file and the hidden texts are.
  EXPECT_EQ(cmd->Desc(), "RptdInference asia  " + dir_ + "/evidence.csv " + dir_ + "/out.bel   MSSM ...");

  // An empty array counts as none; a project that is not open leaves the file.
  cmd->SetArg("other", dir_ + "/net.xml", "e", "b", "m",
              automation::Variant(automation::makeArray(std::vector<std::string>{})), 2);
  EXPECT_EQ(cmd->NetFile(), dir_ + "/net.xml");
  EXPECT_EQ(cmd->HiddenStr().array().size(), 1u);
  EXPECT_EQ(cmd->Method(), 2);
}

TEST_F(RepeatedInference, WritesBeliefAndMapFilesOnAProjectOrANetworkFile) {
  auto prj = openAsia("asia");
  // Texts of the evidence file that stand for no evidence.
  const automation::Variant hidden(automation::makeArray(std::vector<std::string>{"NA", "-"}));
  const automation::Variant loopy(std::make_shared<cvapi::CParamLoopyBP>());
  auto onProject = std::make_shared<clsRepeatedInfrncCmd>();
  // Loopy propagation draws no samples, so its files can be compared exactly with those of the
  // second command below.
  onProject->SetArg("asia", "", dir_ + "/evidence.csv", dir_ + "/p.bel", dir_ + "/p.map", hidden,
                    cvapi::eInferenceMethodTypeLoopyBP, loopy);
  // The hidden texts are joined by a colon, and this method adds no name, which leaves two spaces
  // before the dots.
  EXPECT_EQ(onProject->Desc(), "RptdInference asia  " + dir_ + "/evidence.csv " + dir_ + "/p.bel " + dir_ +
                                   "/p.map NA:-  ...");
  const auto failed = run(onProject);
  ASSERT_FALSE(failed) << failed->description();
  EXPECT_NE(testsupport::readFile(dir_ + "/p.bel"), "");
  EXPECT_NE(testsupport::readFile(dir_ + "/p.map"), "");
  // Unlike a single inference, the repeated one raises no project event.
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(log.lines.back(), "終了: RptdInference");

  auto onFile = std::make_shared<clsRepeatedInfrncCmd>();
  // No project has this name, so the network is loaded from the file; the evidence and parameters
  // are the same as above.
  onFile->SetArg("not open", KBX_TEST_DATA_DIR "/bn/asia.xml", dir_ + "/evidence.csv", dir_ + "/f.bel",
                 dir_ + "/f.map", hidden, cvapi::eInferenceMethodTypeLoopyBP, loopy);
  ASSERT_FALSE(run(onFile));
  EXPECT_EQ(testsupport::readFile(dir_ + "/f.bel"), testsupport::readFile(dir_ + "/p.bel"));
  EXPECT_EQ(testsupport::readFile(dir_ + "/f.map"), testsupport::readFile(dir_ + "/p.map"));
  EXPECT_EQ(onFile->ProcRate(), 0) << "the loaded network is dropped";

  // An unreadable evidence file ends the command without its end line.
  onFile->SetArg("not open", KBX_TEST_DATA_DIR "/bn/asia.xml", dir_ + "/none.csv", dir_ + "/g.bel");
  log.lines.clear();
  EXPECT_TRUE(run(onFile));
  EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(RepeatedInference, QuitStopsThePropagationOfEitherCommand) {
  // Chains far longer than the test program may last: only the stop, asked
  // from an event the run serves, ends them in time (the program's time
  // limit is the hang guard).
  auto prj = openAsia("asia");
  auto chain = std::make_shared<cvapi::CParamSmpM>();
  chain->put_ApproxType(cvapi::eInferenceApproxTypeCount);
  // Still fits an int32_t, whose largest value is 2147483647.
  chain->put_Value(2000000000);
  const automation::Variant longChain(chain);

  auto once = std::make_shared<clsInferenceCmd>();
  once->SetArg("asia", cvapi::eInferenceMethodTypeMCMC, longChain);
  // A zero timer fires only once events are served, which first happens inside run(), so the stop
  // reaches a command already under way.
  QTimer::singleShot(0, [&] { once->Quit(); });
  ASSERT_FALSE(run(once)) << "a stopped inference keeps the beliefs of the steps done";
  const std::vector<double> lung = cvapi::test::beliefs(*cvapi::test::node(*prj->Network(), "lung"));
  ASSERT_EQ(lung.size(), 2u);
  // The partial counts are still normalised, so a stopped run leaves a proper distribution on the
  // node.
  EXPECT_NEAR(lung[0] + lung[1], 1.0, 1e-9);

  auto rows = std::make_shared<clsRepeatedInfrncCmd>();
  rows->SetArg("not open", KBX_TEST_DATA_DIR "/bn/asia.xml", dir_ + "/evidence.csv", dir_ + "/stop.bel", "", {},
               cvapi::eInferenceMethodTypeMCMC, longChain);
  QTimer::singleShot(0, [&] { rows->Quit(); });
  log.lines.clear();
  // Here the stop counts as a failure, while the single inference above returns no error, because
  // a file with only some of the rows would pass for a full result.
  EXPECT_TRUE(run(rows)) << "a stopped repeated inference wrote no whole result";
  EXPECT_EQ(log.lines.size(), 1u) << "no end line";
  EXPECT_EQ(testsupport::readFile(dir_ + "/stop.bel"), "");
}

}  // namespace
