// The command queue of the system object: start and end signals and log
// lines, the failure path, nested commands, and a stop and a refused command
// arriving through event processing during a long engine run.
#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <optional>
#include <stdexcept>

#include "bnengine/com/ParamSmpM.h"
#include "netmodule/commands/clsPrjManager.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/settings/modCVError.h"
#include "tests/netmodule/CommandTestSupport.h"

using namespace cvmodule;
using cmdtest::TestCommand;

namespace {

// Feeds test commands to a system object of its own and compares the order of start and end
// signals with the lines the log receives. A command goes in through AddCommand, which runs it
// before returning, so a failure reaches the caller as an exception, and add() turns that into a
// value the tests can inspect. The queue raises the signals, while the command writes its own
// start and end lines; the two therefore differ when a run fails. Further tests issue commands
// from inside a running command, and from a timer that fires during a long inference.
class Queue : public ::testing::Test {
 protected:
  void SetUp() override {
    cmdtest::app();
    home_ = testsupport::freshFolder("queuehome");
    ::setenv("CVPRO_HOME", home_.c_str(), 1);
    system_.Init("", "");
    QObject::connect(&system_, &clsSystem::OnCommandStart,
                     [this](const CommandPtr& cmd) { events_.push_back("start " + cmd->Desc()); });
    QObject::connect(&system_, &clsSystem::OnCommandEnd, [this] { events_.push_back("end"); });
  }
  // Runs cmd through the queue; the application error it gives, if any.
  std::optional<AppError> add(const CommandPtr& cmd) {
    // Catches AppError alone. If the queue let an EngineError or runtime_error through
    // unconverted, it would escape from here and fail the test.
    try {
      system_.AddCommand(cmd);
    } catch (const AppError& e) {
      return e;
    }
    return std::nullopt;
  }
  std::string home_;
  clsSystem system_;
  std::vector<std::string> events_;
  cmdtest::LogCapture log_;
};

}  // namespace

TEST_F(Queue, CommandRunsWithItsSignalsAndLogLines) {
  auto cmd = std::make_shared<TestCommand>(std::vector<std::string>{"ConnectNodes", "net1", "A", "B"});
  // Starts at -1 so that the 0 expected below proves the rate was read during the start signal;
  // after the run it is 100.
  int16_t rateAtStart = -1;
  QObject::connect(&system_, &clsSystem::OnCommandStart,
                   [&](const CommandPtr& c) { rateAtStart = c->ProcRate(); });
  EXPECT_FALSE(add(cmd));
  EXPECT_EQ(cmd->runs, 1);
  EXPECT_EQ(events_, (std::vector<std::string>{"start ConnectNodes net1 A B", "end"}));
  EXPECT_EQ(log_.lines, (std::vector<std::string>{"開始: ConnectNodes net1 A B", "終了: ConnectNodes"}));
  EXPECT_EQ(rateAtStart, 0);
  EXPECT_EQ(cmd->ProcRate(), 100);
  // the line reached the log file too
  const std::string file = testsupport::readFile(modSingleton::getLogger().logPath());
  EXPECT_NE(file.find("Info: 開始: ConnectNodes net1 A B\r\n"), std::string::npos);
}

TEST_F(Queue, EmptyQueueRaisesNothing) {
  EXPECT_NO_THROW(system_.RunCommand());
  EXPECT_TRUE(events_.empty());
  EXPECT_TRUE(log_.lines.empty());
}

TEST_F(Queue, FailingRunEndsOnceAndReachesTheCallerAsLevelThree) {
  struct Case {
    const char* what;
    std::function<void()> fail;
    std::string description, source;
  };
  // Three kinds of exception must come out in one form. The second is raised with 2 and still
  // arrives at level 3; the third carries no source, so an empty one is expected.
  const Case cases[] = {
      {"engine failure", [] { throw EngineError(cvapi::E_FAIL, "network is busy.", "CVAPI.Network.1"); },
       "network is busy.", "CVAPI.Network.1"},
      {"module check of a callee",
       [] { modCVError::raiseAppError(2, "同名のプロジェクトが既に存在します", ""); },
       "同名のプロジェクトが既に存在します", ""},
      {"any other exception", [] { throw std::runtime_error("disk full"); }, "disk full", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    events_.clear();
    log_.lines.clear();
    auto bad = std::make_shared<TestCommand>(std::vector<std::string>{"SetEvidence", "p", "n", "0"}, c.fail);
    // The exception leaves Run before writeEndLine, so the log stops at the start line, while the
    // queue still raises the end signal to keep signals paired.
    const auto error = add(bad);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->level(), 3);
    EXPECT_EQ(error->number(), kAppErrorNumber);
    EXPECT_EQ(error->description(), c.description);
    EXPECT_EQ(error->source(), c.source);
    EXPECT_EQ(events_, (std::vector<std::string>{"start SetEvidence p n 0", "end"}));
    EXPECT_EQ(log_.lines, (std::vector<std::string>{"開始: SetEvidence p n 0"})) << "no end line";

    // the queue stays usable
    auto next = std::make_shared<TestCommand>(std::vector<std::string>{"SetEvidence", "p", "m", "1"});
    // Adds a second pair of signals to the two already recorded, which makes four; a queue left
    // marked as running would refuse this command instead.
    EXPECT_FALSE(add(next));
    EXPECT_EQ(next->runs, 1);
    EXPECT_EQ(events_.size(), 4u);
    EXPECT_EQ(log_.lines.back(), "終了: SetEvidence");
  }
}

TEST_F(Queue, CommandIssuedFromRunRunsNested) {
  auto inner = std::make_shared<TestCommand>(std::vector<std::string>{"DisconnectNodes", "p", "A", "B"});
  auto outer = std::make_shared<TestCommand>(std::vector<std::string>{"RemoveNode", "p", "B"},
                                             [&] { system_.AddCommand(inner); });
  // The inner command runs to its end inside the outer one's AddCommand call and is not put off
  // until the outer has finished, so its signals and log lines lie between those of the outer
  // command.
  EXPECT_FALSE(add(outer));
  EXPECT_EQ(events_, (std::vector<std::string>{"start RemoveNode p B", "start DisconnectNodes p A B", "end",
                                               "end"}));
  EXPECT_EQ(log_.lines, (std::vector<std::string>{"開始: RemoveNode p B", "開始: DisconnectNodes p A B",
                                                  "終了: DisconnectNodes", "終了: RemoveNode"}));

  // The same inner object queued again once it has run, as a command that
  // walks several links does.
  events_.clear();
  auto twice = std::make_shared<TestCommand>(std::vector<std::string>{"RemoveNode", "p", "C"}, [&] {
    system_.AddCommand(inner);
    system_.AddCommand(inner);
  });
  EXPECT_FALSE(add(twice));
  // One run from the first part and two from this one. The six events are a start and an end for
  // the outer command and for each of the two inner runs.
  EXPECT_EQ(inner->runs, 3);
  EXPECT_EQ(events_.size(), 6u);
}

TEST_F(Queue, FailingNestedCommandEndsTheOuterOneWithTheSameDescription) {
  auto inner = std::make_shared<TestCommand>(std::vector<std::string>{"DisconnectNodes", "p", "A", "B"},
                                             [] { throw EngineError(cvapi::E_INVALIDARG, "no link", "CVAPI.Network.1"); });
  bool afterInner = false;
  auto outer = std::make_shared<TestCommand>(std::vector<std::string>{"RemoveNode", "p", "B"}, [&] {
    system_.AddCommand(inner);
    afterInner = true;
  });
  // The inner failure passes through the outer command's work and is converted at both levels.
  // Description and source must survive the second conversion unchanged, and the code after the
  // nested AddCommand is skipped.
  const auto error = add(outer);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->level(), 3);
  EXPECT_EQ(error->description(), "no link");
  EXPECT_EQ(error->source(), "CVAPI.Network.1");
  EXPECT_FALSE(afterInner);
  EXPECT_EQ(events_, (std::vector<std::string>{"start RemoveNode p B", "start DisconnectNodes p A B", "end",
                                               "end"}));
  EXPECT_EQ(log_.lines, (std::vector<std::string>{"開始: RemoveNode p B", "開始: DisconnectNodes p A B"}));
  // Both levels must have unwound their running state, or the next command from outside would be
  // refused.
  EXPECT_FALSE(system_.commandRunning());
}

TEST_F(Queue, NullCommandIsRefusedWithoutSignals) {
  const auto error = add(nullptr);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->level(), 3);
  EXPECT_TRUE(events_.empty());
  // A null entry must not stay behind in the queue, where it would get in the way of this valid
  // command.
  auto next = std::make_shared<TestCommand>(std::vector<std::string>{"SavePrj", "p"});
  EXPECT_FALSE(add(next));
  EXPECT_EQ(next->runs, 1);
}

TEST_F(Queue, TimerStopsALongRunAndCannotAddACommandMeanwhile) {
  auto net = cvapi::test::loadNetwork(KBX_TEST_DATA_DIR "/bn/asia.xml");
  ASSERT_NE(net, nullptr);
  auto prj = std::make_shared<clsProject>();
  prj->Init(net);
  system_.PrjManager()->AddProject(prj);
  int inferences = 0;
  QObject::connect(prj.get(), &clsProject::OnInference, [&] { ++inferences; });

  // A Markov chain far longer than the test program may last: only the stop
  // ends it in time (the program's time limit is the hang guard).
  auto param = std::make_shared<cvapi::CParamSmpM>();
  param->put_ApproxType(cvapi::eInferenceApproxTypeCount);
  param->put_Value(2000000000);
  // The work runs inside AddCommand below, so capturing the local project and parameter by
  // reference is sound: both outlive the run.
  auto run = std::make_shared<TestCommand>(std::vector<std::string>{"Inference", "net", "3"}, [&] {
    prj->Propagate(cvapi::eInferenceMethodTypeMCMC, automation::Variant(param));
  });
  // TestCommand's Quit just counts and calls this hook; the hook is what makes the engine give up
  // the chain.
  run->onQuit = [&] { net->QuitPropagation(); };
  auto other = std::make_shared<TestCommand>(std::vector<std::string>{"SavePrj", "net"});

  std::optional<AppError> refused;
  bool runningInTimer = false;
  // The timer can fire because the engine run processes events, so the callback executes within
  // the run, on the same call stack. The attempt to add comes before Quit so that it meets a run
  // nobody has yet asked to stop.
  QTimer::singleShot(30, [&] {
    runningInTimer = system_.commandRunning();
    refused = add(other);
    run->Quit();
  });
  // A stopped run counts as finished and not as failed: no error comes back, OnInference is raised
  // once, and the end signal follows.
  EXPECT_FALSE(add(run));

  EXPECT_TRUE(runningInTimer);
  EXPECT_EQ(run->quits, 1);
  ASSERT_TRUE(refused);
  // The refusal has level 2, unlike the level 3 of a command that failed while running. It raises
  // no signals, so the events below hold the inference alone.
  EXPECT_EQ(refused->level(), 2);
  EXPECT_EQ(refused->description(), "他のコマンドを実行中です。");
  EXPECT_EQ(other->runs, 0);
  EXPECT_EQ(inferences, 1);
  EXPECT_EQ(events_, (std::vector<std::string>{"start Inference net 3", "end"}));

  // Afterwards the refused command can be added.
  EXPECT_FALSE(add(other));
  EXPECT_EQ(other->runs, 1);
}
