// The probe class called in this process and in a server process: the same
// answers either way, plus what only a server process shows (callbacks across
// processes, server ends, a server dying during a call).
#include <gtest/gtest.h>

#include <signal.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "ProbeClass.h"
#include "platform/Process.h"
#include "platform/automation/Automation.h"
#include "platform/automation/CallsInProgress.h"
#include "platform/automation/Dispatch.h"
#include "platform/automation/ServerFailures.h"

using namespace automation;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kLocalProbe = "KbxTest.LocalProbe";

class ProbeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    fs::path dir = fs::current_path() / "RemoteAutomation";
    fs::create_directories(dir);
    std::ofstream(dir / "probe.reg") << "KbxTest.Probe=" << KBX_PROBE_SERVER << "\n"
                                     << "KbxTest.Missing=" << KBX_PROBE_SERVER << "\n";
    setRegistrationFolder(dir.string());
    probe::registerClasses(kLocalProbe, "KbxTest.LocalCounter");
  }
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new ProbeEnvironment);

bool serverEnds(long pid) {
  return platform::process::wait(pid, std::chrono::minutes(3)).has_value();  // a hang guard
}

// A client-side object handed to the probe, as the workbench hands over its
// message window.
class Sink : public Dispatch {
 public:
  std::vector<std::string> lines;
  std::function<Variant(Args&)> onReenter;
  Sink() {
    method("prtMessage", [this](Args& a) {
      lines.push_back(a[0].toString());
      return Variant(static_cast<int32_t>(lines.size()));
    });
    method("reenter", [this](Args& a) { return onReenter(a); });
  }
};

// Sockets this process holds open.
int openSockets() {
  int n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/self/fd", ec)) {
    std::error_code lec;
    if (fs::read_symlink(e.path(), lec).string().starts_with("socket:")) ++n;
  }
  return n;
}

int32_t errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.number();
  }
  return 0;
}

class Probe : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    obj = createObject(remote() ? probe::kProgId : kLocalProbe);
    ASSERT_NE(obj, nullptr);
    ASSERT_EQ(serverProcessId(obj) != 0, remote());
  }
  bool remote() const { return GetParam(); }
  ObjectPtr obj;
};

}  // namespace

TEST_P(Probe, EveryKindRoundTrips) {
  SafeArray nested(1, 0);
  nested.items[0] = Variant(makeArray(std::vector<int16_t>{1, 2}, -3));
  const std::vector<std::pair<Variant, std::string>> cases = {
      {Variant(), "Empty"},
      {Variant(true), "Boolean"},
      {Variant(false), "Boolean"},
      {Variant(int16_t(-32768)), "Integer"},
      {Variant(int32_t(2147483647)), "Long"},
      {Variant(-0.125), "Double"},
      {Variant(""), "String"},
      {Variant("メッセージ\r\nwindow"), "String"},
      {Variant(ObjectPtr()), "Object"},
      {Variant(makeArray(std::vector<double>{0.5, 1e300}, 1)), "Variant()"},
      {Variant(makeArray(std::vector<std::string>{"a", ""}, 0)), "Variant()"},
      {Variant(SafeArray(0, 1)), "Variant()"},
      {Variant(nested), "Variant()"},
  };
  for (const auto& [v, kind] : cases) {
    SCOPED_TRACE(kind + " " + std::to_string(&v - &cases[0].first));
    EXPECT_EQ(call(obj, "echo", {v}), v);
    EXPECT_EQ(call(obj, "kindOf", {v}).toString(), kind);
  }
  Variant b = call(obj, "echo", {true});
  EXPECT_EQ(b.toInt(), -1);
}

TEST_P(Probe, ByReferenceArgumentsAreWrittenBack) {
  Args args{Variant(int32_t(5)), Variant("five")};
  call(obj, "swap", args);
  EXPECT_EQ(args[0], Variant("five"));
  EXPECT_EQ(args[1], Variant(int32_t(5)));

  Args scale{Variant(makeArray(std::vector<double>{1, 2, 3}, 1)), Variant(2.0)};
  EXPECT_EQ(call(obj, "scale", scale).toLong(), 3);
  const SafeArray& a = scale[0].array();
  EXPECT_EQ(a.lbound(), 1);
  EXPECT_EQ(a.at(1).toDouble(), 2);
  EXPECT_EQ(a.at(3).toDouble(), 6);

  SafeArray made = call(obj, "makeArray", {5, 3}).array();
  EXPECT_EQ(made.lbound(), 5);
  EXPECT_EQ(made.ubound(), 7);
  EXPECT_EQ(made.at(7).toDouble(), 1.0);

  // Frames far larger than the socket's buffer, both ways, and a call
  // right after on the same link.
  std::vector<double> many(100000);
  for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<double>(i);
  Args big{Variant(makeArray(many, 0)), Variant(-1.0)};
  EXPECT_EQ(call(obj, "scale", big).toLong(), 99999);
  const SafeArray& scaled = big[0].array();
  ASSERT_EQ(scaled.items.size(), many.size());
  EXPECT_EQ(scaled.at(0).toDouble(), -0.0);
  EXPECT_EQ(scaled.at(76543).toDouble(), -76543.0);
  std::string text(1 << 20, 'x');
  text[12345] = 'y';
  EXPECT_EQ(call(obj, "echo", {text}).toString(), text);
  EXPECT_EQ(call(obj, "sum3", {1, 2.5, 3}).toDouble(), 6.5);
}

TEST_P(Probe, MembersMatchWithoutCaseAndMissingOnesAreIgnorable) {
  EXPECT_EQ(call(obj, "run").toString(), "ran");
  EXPECT_EQ(call(obj, "RUN").toString(), "ran");
  EXPECT_EQ(get(obj, "Run").toString(), "ran");  // a method read as a property

  put(obj, "value", Variant(int16_t(12)));
  EXPECT_EQ(get(obj, "VALUE"), Variant(int16_t(12)));
  EXPECT_EQ(call(obj, "Value"), Variant(int16_t(12)));

  EXPECT_EQ(errorOf([&] { call(obj, "noSuchMember"); }), kMemberNotFound);
  EXPECT_EQ(errorOf([&] { put(obj, "run", 1); }), kMemberNotFound);  // no setter
  Variant field("unchanged");
  if (auto r = tryCall(obj, "getHelpInfo")) field = *r;
  EXPECT_EQ(field, Variant("unchanged"));
  EXPECT_FALSE(tryPut(obj, "kindOf", 1));
  EXPECT_TRUE(tryPut(obj, "Value", "x"));
  EXPECT_EQ(tryGet(obj, "value"), Variant("x"));
}

TEST_P(Probe, NamedArgumentsFindTheirParameters) {
  EXPECT_EQ(call(obj, "options", Args{Variant("p")}.add("debugMode", false)).toString(), "p:False");
  EXPECT_EQ(call(obj, "options", Args{}.add("DEBUGMODE", 1).add("path", "q")).toString(), "q:1");
  EXPECT_EQ(errorOf([&] { call(obj, "options", Args{}.add("other", 1)); }), kMemberNotFound);
}

TEST_P(Probe, RaisedErrorsReachTheCaller) {
  try {
    call(obj, "fail", {1234});
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), 1234);
    EXPECT_STREQ(e.what(), "probe failure");
  }
  EXPECT_EQ(call(obj, "echo", {1}), Variant(1));  // the object still serves
}

TEST_P(Probe, ServerCallsBackTheClientBeforeReturning) {
  auto sink = std::make_shared<Sink>();
  EXPECT_EQ(call(obj, "callBack", {sink, "prtMessage", "処理開始"}).toLong(), 1);
  ASSERT_EQ(sink->lines.size(), 1u);
  EXPECT_EQ(sink->lines[0], "処理開始");

  // The callback calls the server again, which calls the client again.
  put(obj, "Value", "inner");
  int depth = 0;
  sink->onReenter = [&](Args& a) -> Variant {
    ++depth;
    if (a[0].toLong() > 0)
      return call(obj, "callBack", {ObjectPtr(sink), "reenter", a[0].toLong() - 1});
    return get(obj, "Value");
  };
  EXPECT_EQ(call(obj, "callBack", {ObjectPtr(sink), "reenter", 3}).toString(), "inner");
  EXPECT_EQ(depth, 4);
}

TEST_P(Probe, ObjectReferencesKeepTheirIdentity) {
  auto sink = std::make_shared<Sink>();
  call(obj, "hold", {ObjectPtr(sink)});
  EXPECT_EQ(call(obj, "held").toObject(), ObjectPtr(sink));  // our own object comes back

  ObjectPtr counter = call(obj, "newCounter").toObject();
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(call(counter, "add", {2}).toLong(), 2);
  EXPECT_EQ(call(counter, "add", {3}).toLong(), 5);
  call(obj, "hold", {counter});
  EXPECT_EQ(call(obj, "held").toObject(), counter);
  EXPECT_EQ(get(call(obj, "held").toObject(), "total").toLong(), 5);
}

INSTANTIATE_TEST_SUITE_P(InAndOutOfProcess, Probe, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OutOfProcess" : "InProcess"; });

TEST(Server, EndsAfterItsLastObjectIsReleased) {
  ObjectPtr obj = createObject(probe::kProgId);
  ASSERT_NE(obj, nullptr);
  long pid = serverProcessId(obj);
  EXPECT_EQ(call(obj, "pid").toLong(), pid);
  ObjectPtr counter = call(obj, "newCounter").toObject();
  obj.reset();
  EXPECT_EQ(call(counter, "add", {1}).toLong(), 1);  // still served
  EXPECT_TRUE(platform::process::isRunning(pid));
  counter.reset();
  EXPECT_TRUE(serverEnds(pid));
}

TEST(Server, EndsOnDisconnection) {
  ObjectPtr obj = createObject(probe::kProgId);
  ASSERT_NE(obj, nullptr);
  long pid = serverProcessId(obj);
  tryCall(obj, "disconnection");
  EXPECT_TRUE(serverEnds(pid));
  EXPECT_EQ(errorOf([&] { call(obj, "run"); }), kServerUnavailable);
  EXPECT_FALSE(tryCall(obj, "run"));
}

TEST(Server, TheLinkOfAnEndedServerIsClosedAndTheIdleLoopSleeps) {
  const int socketsBefore = openSockets();
  // The client keeps its object after the server ended, as the workbench
  // keeps a closed viewer's object.
  ObjectPtr obj = createObject(probe::kProgId);
  ASSERT_NE(obj, nullptr);
  const long pid = serverProcessId(obj);
  EXPECT_EQ(openSockets(), socketsBefore + 1);
  tryCall(obj, "disconnection");
  ASSERT_TRUE(serverEnds(pid));

  // Half a second of an idle event loop: a link left readable at its end
  // would wake it over and over.
  int wakeUps = 0;
  auto counting = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                                   [&] { ++wakeUps; });
  QEventLoop loop;
  QTimer::singleShot(500, &loop, &QEventLoop::quit);
  loop.exec();
  QObject::disconnect(counting);
  EXPECT_LT(wakeUps, 100);
  EXPECT_EQ(openSockets(), socketsBefore);
  EXPECT_EQ(errorOf([&] { call(obj, "run"); }), kServerUnavailable);
}

// A server that ends by itself while the client only waits for events (a
// viewer whose window the user closed) is reaped: no zombie is left.
TEST(Server, AServerThatEndsByItselfIsReapedWhileTheClientIdles) {
  ObjectPtr obj = createObject(probe::kProgId);
  ASSERT_NE(obj, nullptr);
  const long pid = serverProcessId(obj);
  tryCall(obj, "disconnection");
  const fs::path entry = "/proc/" + std::to_string(pid);
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!fs::exists(entry)) loop.quit();
  });
  poll.start(20);
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_FALSE(fs::exists(entry)) << "server " << pid << " left unreaped";
  EXPECT_EQ(errorOf([&] { call(obj, "run"); }), kServerUnavailable);
}

TEST(Server, ClassNotServedByTheProgramIsNotCreated) {
  EXPECT_EQ(createObject("KbxTest.Missing"), nullptr);
}

// A server program that cannot start, ends before it answers, or ends well
// without answering gives no object, and the reporter names it and why.
TEST(Server, AServerProgramThatFailsIsNamedWithWhatHappened) {
  struct Case {
    const char* progId;
    const char* script;  // the program's text
    bool executable;
    std::string message;
  };
  const Case cases[] = {
      {"KbxTest.Exits3", "exit 3", true, "プログラム「exits3」がエラーで終了しました（終了コード 3）。"},
      {"KbxTest.Crashes", "ulimit -c 0; kill -SEGV $$", true, "プログラム「crashes」が異常終了しました（シグナル 11）。"},
      {"KbxTest.Quiet", "exit 0", true, "プログラム「quiet」は応答しませんでした。"},
      {"KbxTest.NotRunnable", "exit 0", false, "プログラム「notrunnable」を起動できませんでした。"},
  };
  const fs::path dir = fs::current_path() / "RemoteAutomation";
  std::ofstream reg(dir / "failing.reg");
  for (const Case& c : cases) {
    std::string name = c.progId + std::string("KbxTest.").size();
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const fs::path program = dir / name;
    std::ofstream(program) << "#!/bin/sh\n" << c.script << "\n";
    fs::permissions(program, c.executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    reg << c.progId << "=" << program.string() << "\n";
  }
  reg.close();
  std::vector<std::string> told;
  const auto previous = setServerFailureReporter([&](const std::string& text) { told.push_back(text); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progId);
    told.clear();
    EXPECT_EQ(createObject(c.progId), nullptr);
    EXPECT_EQ(told, std::vector<std::string>{c.message});
  }
  // A class the program does not serve is no failure of the program.
  told.clear();
  EXPECT_EQ(createObject("KbxTest.Missing"), nullptr);
  EXPECT_TRUE(told.empty());
  setServerFailureReporter(previous);
  fs::remove(dir / "failing.reg");
}

// A server program started ahead: take() makes the object on the process
// already running, once only; dropped untaken, its program ends; a class the
// program does not serve gives no object; an unregistered ProgID no start.
TEST(Server, StartedAheadServesWhenTakenAndEndsWhenDropped) {
  auto pending = startObject(probe::kProgId);
  ASSERT_NE(pending, nullptr);
  const long pid = pending->processId();
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(platform::process::isRunning(pid));
  ObjectPtr obj = pending->take();
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(serverProcessId(obj), pid);
  EXPECT_EQ(call(obj, "Run").toString(), "ran");
  EXPECT_EQ(pending->take(), nullptr);
  obj.reset();
  EXPECT_TRUE(serverEnds(pid));

  auto dropped = startObject(probe::kProgId);
  ASSERT_NE(dropped, nullptr);
  const long droppedPid = dropped->processId();
  ASSERT_GT(droppedPid, 0);
  dropped.reset();
  EXPECT_FALSE(platform::process::isRunning(droppedPid));

  auto missing = startObject("KbxTest.Missing");
  ASSERT_NE(missing, nullptr);
  const long missingPid = missing->processId();
  EXPECT_EQ(missing->take(), nullptr);
  EXPECT_TRUE(serverEnds(missingPid));
  EXPECT_EQ(startObject("KbxTest.NotRegistered"), nullptr);

  auto local = startObject(kLocalProbe);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->processId(), 0);
  ObjectPtr here = local->take();
  ASSERT_NE(here, nullptr);
  EXPECT_EQ(serverProcessId(here), 0);
  EXPECT_EQ(local->take(), nullptr);
}

TEST(Server, DyingDuringACallIsAnErrorAtOnceAndTheNextCreationWorks) {
  ObjectPtr obj = createObject(probe::kProgId);
  ASSERT_NE(obj, nullptr);
  long pid = serverProcessId(obj);
  // The server calls back the client, which kills the server while the
  // server's call is still open.
  auto sink = std::make_shared<Sink>();
  sink->onReenter = [&](Args&) {
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    return Variant();
  };
  // Without the error the call would wait for ever (the test program's time
  // limit is the hang guard).
  EXPECT_EQ(errorOf([&] { call(obj, "callBack", {ObjectPtr(sink), "reenter", 0}); }), kServerUnavailable);
  EXPECT_FALSE(tryCall(obj, "run"));
  obj.reset();

  ObjectPtr again = createObject(probe::kProgId);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(serverProcessId(again), pid);
  EXPECT_EQ(call(again, "Run").toString(), "ran");
}

TEST(Server, WaitingKeepsTheEventLoopRunning) {
  ObjectPtr obj = createObject(probe::kProgId);
  ASSERT_NE(obj, nullptr);
  ASSERT_NE(QCoreApplication::instance(), nullptr);
  bool fired = false;
  QTimer::singleShot(0, [&] { fired = true; });
  call(obj, "spin", {100});
  EXPECT_TRUE(fired);
}

// A program ending by a signal abandons its calls: the one waiting for an
// answer that the server holds back fails at once, and so does every later
// one.  In a process of its own: abandoning lasts for the rest of the
// process.  Without it the call waits for minutes (the test program's time
// limit is the hang guard).
TEST(ServerDeathTest, AbandonedCallsFailAtOnceTheWaitingOneAndEveryLaterOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ObjectPtr obj = createObject(probe::kProgId);
        const long pid = obj ? serverProcessId(obj) : 0;
        QTimer::singleShot(0, [] { abandonCalls(); });
        const int32_t waiting = errorOf([&] { call(obj, "spin", {int32_t(600000)}); });
        const int32_t later = errorOf([&] { call(obj, "Run"); });
        if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
        std::_Exit(pid > 0 && waiting == kServerUnavailable && later == kServerUnavailable ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Server, ObjectsOfOneServerReachAnotherThroughTheClient) {
  ObjectPtr a = createObject(probe::kProgId);
  ObjectPtr b = createObject(probe::kProgId);
  ASSERT_TRUE(a && b);
  ObjectPtr counter = call(a, "newCounter").toObject();
  EXPECT_EQ(call(b, "callBack", {counter, "add", 7}).toLong(), 7);
  EXPECT_EQ(get(counter, "total").toLong(), 7);
}
