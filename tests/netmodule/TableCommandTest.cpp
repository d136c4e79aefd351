// Commands on tables and evidence: cell values, normalising, setting and
// clearing evidence, and learning one node's table from data.
#include <gtest/gtest.h>

#include <cmath>

#include "bnengine/com/CPTable.h"
#include "bnengine/learning/LearningJob.h"
#include "netmodule/commands/clsProjectFileCmds.h"
#include "netmodule/commands/clsTableCmds.h"
#include "platform/Encoding.h"
#include "tests/support/ScratchFiles.h"
#include "tests/bnengine/learning/LearningTestSupport.h"
#include "tests/netmodule/CommandFixture.h"

using namespace cvmodule;

namespace {

using TableCommands = cmdtest::CommandFixture;

// Runs the table and evidence commands through the fixture and compares the engine's state, the
// signals collected in events, the log lines and the project's modified flag. A test opens a
// project by name, passes that name and a node name to SetArg, then calls run, which yields an
// error object that is empty on success. Cell edits and normalising mark the project as modified,
// while evidence and learning leave it unmarked. The helper here folds the engine's two evidence
// getters into one number, with -1 for a node without evidence.
int32_t evidenceOf(const NodePtr& n) {
  bool is = false;
  n->get_IsEvidence(&is);
  if (!is) return -1;
  int32_t state = -1;
  n->get_EvidenceState(&state);
  return state;
}

TEST_F(TableCommands, SetCptValueWritesTheCellAndACellOutsideFails) {
  auto prj = open("net1", {"A", "B"}, {{"A", "B"}});
  NodePtr b = cvapi::test::node(*prj->Network(), "B");
  auto cmd = std::make_shared<clsSetCPTValueCmd>();
  // Row comes before column: row 1 is B's second state and column 0 is the configuration with A in
  // its first state.
  cmd->SetArg("net1", "B", 1, 0, 0.25);
  EXPECT_EQ(cmd->Desc(), "SetCPTVal net1 B 1 0 0.25");
  ASSERT_FALSE(run(cmd));
  std::shared_ptr<cvapi::CCPTable> table;
  b->get_CPT(&table);
  double value = 0;
  table->get_Data(1, 0, &value);
  EXPECT_EQ(value, 0.25);
  EXPECT_EQ(events, (std::vector<std::string>{"OnSetCPTValue(B)"}));
  EXPECT_TRUE(prj->IsModified());
  EXPECT_EQ(cmd->ProcRate(), 0);

  // B has two states and A gives it two columns, so row 2 and column 2 are each one past the end,
  // and -1 lies before the start.
  for (auto [row, col] : {std::pair<int16_t, int16_t>{2, 0}, {0, 2}, {-1, 0}}) {
    log.lines.clear();
    cmd->SetArg("net1", "B", row, col, 0.5);
    EXPECT_TRUE(run(cmd)) << row << "," << col;
    // A command that succeeds logs a start and an end line, so a single line is the start alone.
    EXPECT_EQ(log.lines.size(), 1u) << "no end line";
  }
  // The one event is still that of the first write: refused cells announce nothing.
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(TableCommands, CellsThatAreNoProbabilityAndRowsOffOneAreNeverSaved) {
  const std::string dir = testsupport::freshFolder("cptsave");
  auto prj = open("net1", {"A", "B"}, {{"A", "B"}});
  NodePtr a = cvapi::test::node(*prj->Network(), "A"), b = cvapi::test::node(*prj->Network(), "B");
  ASSERT_EQ(cvapi::test::putArrayData(*a, {0.5, 0.5}), cvapi::S_OK);
  // The array runs state by state within each parent configuration: 0.9, 0.1 for A's first state,
  // then 0.3, 0.7 for its second. Cell (0, 1) of the table is therefore the third value, 0.3.
  ASSERT_EQ(cvapi::test::putArrayData(*b, {0.9, 0.1, 0.3, 0.7}), cvapi::S_OK);
  const std::string file = dir + "/net1.xml";
  auto save = std::make_shared<clsSaveProjectCmd>();
  save->SetArg("net1", 0, file);
  ASSERT_FALSE(run(save));
  // Keeps the bytes of a good save, so that the refused save below can be shown to leave the file
  // as it was.
  const std::string before = platform::readFileBytes(file).value_or("");

  auto set = std::make_shared<clsSetCPTValueCmd>();
  // NAN needs its own case because it compares false with everything, so a plain below 0 or above
  // 1 test would let it pass.
  for (double refused : std::initializer_list<double>{1.5, -0.5, NAN, INFINITY}) {
    set->SetArg("net1", "B", 0, 1, refused);
    const auto error = run(set);
    ASSERT_TRUE(error) << refused;
    EXPECT_NE(error->description().find("is not a probability."), std::string::npos) << error->description();
  }
  // P(b0 | a1) from 0.3 to 0.4: row 2 sums to 1.1.
  set->SetArg("net1", "B", 0, 1, 0.4);
  // The set succeeds because 0.4 alone is a probability. The sum is checked on saving, since
  // editing a row cell by cell passes through sums other than 1.
  ASSERT_FALSE(run(set));
  const auto error = run(save);
  ASSERT_TRUE(error);
  // 0.4 + 0.7 = 1.1. The message counts parent configurations from 1, so its row 2 is column 1 in
  // the command's arguments.
  EXPECT_EQ(error->description(), "Node \"B\"'s CPT table row 2 sums to 1.1, not 1.");
  EXPECT_EQ(platform::readFileBytes(file).value_or(""), before);

  // Edited back to a row of 1, the save goes through and reads back equal.
  set->SetArg("net1", "B", 1, 1, 0.6);
  ASSERT_FALSE(run(set));
  ASSERT_FALSE(run(save));
  auto reread = cvapi::test::loadNetwork(file);
  ASSERT_TRUE(reread);
  EXPECT_EQ(cvapi::test::arrayData(*cvapi::test::node(*reread, "B")), (std::vector<double>{0.9, 0.1, 0.4, 0.6}));
}

TEST_F(TableCommands, NormalizeAnnouncesATableChange) {
  auto prj = open("net1", {"A"}, {});
  NodePtr a = cvapi::test::node(*prj->Network(), "A");
  ASSERT_EQ(cvapi::test::putArrayData(*a, {0.375, 0.125}), cvapi::S_OK);
  auto cmd = std::make_shared<clsNormalizeCPTCmd>();
  cmd->SetArg("net1", "A");
  ASSERT_FALSE(run(cmd));
  // The column sums to 0.5, so 0.375 / 0.5 = 0.75 and 0.125 / 0.5 = 0.25. These values are exact
  // in binary, which allows an exact comparison.
  EXPECT_EQ(cvapi::test::arrayData(*a), (std::vector<double>{0.75, 0.25}));
  EXPECT_EQ(events, (std::vector<std::string>{"OnSetCPTValue(A)"}));
  EXPECT_TRUE(prj->IsModified());
  // The start line carries the arguments, the end line just the command's name.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"開始: NormalizeCPT net1 A", "終了: NormalizeCPT"}));
}

TEST_F(TableCommands, SetEvidenceMatchesTheLabelAndAnnouncesEvenWithoutAMatch) {
  auto prj = openAsia("asia");
  manager().ActivePrj(prj);
  int relayed = 0;
  // Counts the manager's own signal apart from events. It has to go out once per run for the
  // active project, also when the label matches no state.
  QObject::connect(&manager(), &clsPrjManager::OnSetEvidence, [&](const ProjectPtr&, const NodePtr&) { ++relayed; });
  NodePtr smoke = cvapi::test::node(*prj->Network(), "smoke");
  auto cmd = std::make_shared<clsSetEvidenceCmd>();
  cmd->SetArg("asia", "smoke", "no");
  ASSERT_FALSE(run(cmd));
  // "no" is smoke's second state, hence index 1.
  EXPECT_EQ(evidenceOf(smoke), 1);
  cmd->SetArg("asia", "smoke", "No");
  EXPECT_EQ(cmd->Desc(), "SetEvidence asia smoke No");
  ASSERT_FALSE(run(cmd));
  // An unknown label neither fails nor clears: the state set by the first run stays.
  EXPECT_EQ(evidenceOf(smoke), 1) << "labels compare exactly";
  EXPECT_EQ(events, (std::vector<std::string>{"OnSetEvidence(smoke)", "OnSetEvidence(smoke)"}));
  EXPECT_EQ(relayed, 2);
  EXPECT_FALSE(prj->IsModified());
}

TEST_F(TableCommands, UnsetEvidenceForOneOrEveryNode) {
  auto prj = open("net1", {"A", "B", "C"}, {});
  std::vector<NodePtr> nodes;
  for (const char* n : {"A", "B", "C"}) {
    nodes.push_back(cvapi::test::node(*prj->Network(), n));
    // Evidence is put straight on the engine nodes, so no command has announced anything before
    // the first run.
    nodes.back()->put_EvidenceState(0);
  }
  auto one = std::make_shared<clsUnsetEvidenceCmd>();
  one->SetArg("net1", "B");
  ASSERT_FALSE(run(one));
  EXPECT_EQ(evidenceOf(nodes[1]), -1);
  EXPECT_EQ(evidenceOf(nodes[0]), 0);
  EXPECT_EQ(events, (std::vector<std::string>{"OnSetEvidence(B)"}));

  events.clear();
  auto all = std::make_shared<clsUnsetEvidenceCmd>();
  all->SetArg("net1", "");
  EXPECT_EQ(all->Desc(), "UnsetEvidence net1 ");
  std::vector<int16_t> progress;
  // Samples the rate from inside the running command. With three nodes the signals see 0, then 1/3
  // as 33 and 2/3 as 67, rounded; 100 is reached once the run is over.
  QObject::connect(prj.get(), &clsProject::OnSetEvidence, [&](const NodePtr&) { progress.push_back(all->ProcRate()); });
  ASSERT_FALSE(run(all));
  progress.push_back(all->ProcRate());
  // Each signal sees the progress of the nodes before it.
  EXPECT_EQ(progress, (std::vector<int16_t>{0, 33, 67, 100}));
  EXPECT_EQ(events, (std::vector<std::string>{"OnSetEvidence(A)", "OnSetEvidence(B)", "OnSetEvidence(C)"}));
  for (const NodePtr& n : nodes) EXPECT_EQ(evidenceOf(n), -1);
  EXPECT_FALSE(prj->IsModified());
}

TEST_F(TableCommands, UpdateCptFromDataLearnsTheTableQuietly) {
  learningtest::ScratchTemp temp("cpt-temp");
  bn::setLearningLibraryFolder(KBX_BUILD_ROOT);
  auto truth = learningtest::readNetwork(KBX_TEST_DATA_DIR "/bn/asia.xml");
  ASSERT_TRUE(truth);
  const std::string csv = testsupport::freshFolder("cptdata") + "/rows.csv";
  learningtest::sampleRows(*truth, 4000, 7, csv);

  auto prj = openAsia("asia");
  NodePtr smoke = cvapi::test::node(*prj->Network(), "smoke");
  // Starts far from the expected 0.5, so the check below passes only if learning has replaced the
  // table.
  cvapi::test::putArrayData(*smoke, {0.9, 0.1});
  auto cmd = std::make_shared<clsUpdateCPTFromDataCmd>();
  cmd->SetArg("asia", "smoke", csv);
  EXPECT_EQ(cmd->Desc(), "UpdateCPT asia smoke " + csv);
  const auto error = run(cmd);
  // The library folder is global state. It is reset before the assertion, because a failing ASSERT
  // leaves the test at once and would keep the folder set for later tests.
  bn::setLearningLibraryFolder({});
  ASSERT_FALSE(error) << error->description();
  const std::vector<double> learned = cvapi::test::arrayData(*smoke);
  ASSERT_EQ(learned.size(), 2u);
  // For 4000 independent rows the standard error is sqrt(0.25 / 4000), about 0.008, so the
  // tolerance of 0.05 is some six times that.
  EXPECT_NEAR(learned[0], 0.5, 0.05) << "asia's smoke is yes with 0.5";
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(prj->IsModified());
  EXPECT_EQ(log.lines.back(), "終了: UpdateCPT");

  cmd->SetArg("asia", "smoke", csv + ".missing");
  EXPECT_TRUE(run(cmd));
}

}  // namespace
