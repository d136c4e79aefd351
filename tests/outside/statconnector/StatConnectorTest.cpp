// The R connector over a real R: values, errors, R's own error text, and the
// out-of-process server as a client creates it.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "outside/statconnector/RSession.h"
#include "outside/statconnector/StatConnector.h"
#include "platform/Process.h"
#include "platform/automation/Automation.h"
#include "tests/support/ProcessLives.h"

using automation::Variant;
using statconnector::RSession;

namespace {

// The tests share one R process, so a variable, an open sink or the last error message outlives
// the test that made it. Each test therefore assigns the names it reads. session stays null when
// no R program is found, and that null is what makes SetUp skip.
class RSessionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (RSession::findProgram().empty()) return;
    session = new RSession;
    std::string error;
    // A missing R skips the tests, but an R that is found and does not start is a failure.
    ASSERT_TRUE(session->start(error)) << error;
  }
  static void TearDownTestSuite() {
    delete session;
    session = nullptr;
  }
  void SetUp() override {
    if (!session) GTEST_SKIP() << "R is not installed";
  }
  static RSession* session;
};
RSession* RSessionTest::session = nullptr;

TEST_F(RSessionTest, TextsRoundTripThroughLiterals) {
  // Each text is awkward inside an R literal in its own way: quotes, a backslash, control
  // characters, multi-byte characters, great length. The empty text must come back as one empty
  // item, not as no items.
  const std::string texts[] = {"plain", "quote \" and 'single'", "back\\slash", "two\nlines\r\ttab",
                               "日本語の列名", std::string(10000, 'x'), ""};
  for (const std::string& t : texts) {
    auto r = session->evaluate(RSession::literal(t));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.value.type, "character");
    ASSERT_EQ(r.value.items.size(), 1u);
    EXPECT_EQ(r.value.items[0], t);
  }
}

TEST_F(RSessionTest, ValuesKeepTheirKindAndMissingCells) {
  ASSERT_TRUE(session->run("x <- c(1.5, NA, 1/3)\nprint(x)").ok);
  auto r = session->evaluate("x");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value.type, "double");
  ASSERT_EQ(r.value.items.size(), 3u);
  EXPECT_EQ(r.value.items[0], "1.5");
  // missing runs parallel to items, so the NA keeps its place as item 1 and 1/3 stays at item 2.
  EXPECT_TRUE(r.value.missing[1]);
  // The text must carry nearly full double precision: R's usual seven digits, 0.3333333, would
  // fail here.
  EXPECT_DOUBLE_EQ(std::strtod(r.value.items[2].c_str(), nullptr), 1.0 / 3.0);

  // n counts the items handed back, not R's length. A factor arrives as its labels rather than its
  // integer codes, and a list of two gives only its type name and no items.
  struct Case {
    const char* expr;
    const char* type;
    size_t n;
  } cases[] = {{"1:4", "integer", 4}, {"c(TRUE, FALSE)", "logical", 2}, {"NULL", "NULL", 0},
               {"factor(c('a','b'))", "character", 2}, {"list(1, 2)", "list", 0}};
  for (const Case& c : cases) {
    auto v = session->evaluate(c.expr);
    ASSERT_TRUE(v.ok) << c.expr << ": " << v.error;
    EXPECT_EQ(v.value.type, c.type) << c.expr;
    EXPECT_EQ(v.value.items.size(), c.n) << c.expr;
  }
}

TEST_F(RSessionTest, ErrorsAreReportedAndLeaveRRunningWithItsMessage) {
  // These fail at different stages: a raised error, source that ends too early, an unknown
  // function and a bad argument. At a prompt R would wait for the rest of "x <- "; here it has to
  // come back as an error.
  const char* failing[] = {"stop('boom here')", "x <- ", "undefinedFunction123()", "log(-1, base = 'a')"};
  for (const char* source : failing) {
    auto r = session->run(source);
    EXPECT_FALSE(r.ok) << source;
    EXPECT_FALSE(r.error.empty()) << source;
    EXPECT_TRUE(session->running());
  }
  auto r = session->run("stop('boom here')");
  EXPECT_EQ(r.error, "boom here");
  // The connector's error is the bare message, while R's own text wraps it in its "Error" wording,
  // hence a search instead of an equality.
  auto msg = session->evaluate("geterrmessage()");
  ASSERT_TRUE(msg.ok);
  EXPECT_NE(msg.value.items.at(0).find("boom here"), std::string::npos);
  // Output that only looks like an answer is dropped, the real answer read.
  EXPECT_TRUE(session->run("cat('#kbxR#0 ERR 41\\n'); print(1:3)").ok);
  // One more exchange shows that requests and answers are still in step: an answer left unread by
  // the call before would turn up here.
  EXPECT_TRUE(session->evaluate("1").ok);
}

TEST_F(RSessionTest, ASinkLeftOpenByFailingCodeDoesNotSwallowTheAnswer) {
  const std::string file = std::string(KBX_TEST_WORK_DIR) + "/sunk.txt";
  // The error strikes while the sink is open, so anything R prints to its normal output afterwards
  // goes to the file. The message must reach the caller all the same.
  auto r = session->run("sink(" + RSession::literal(file) + ")\nprint('before')\nstop('in the middle')");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "in the middle");
  // Here the sink is left open by code that succeeds, so the clean-up cannot hang on an error
  // having happened.
  EXPECT_TRUE(session->run("sink(" + RSession::literal(file + "2") + ")").ok);
  auto v = session->evaluate("1 + 1");
  ASSERT_TRUE(v.ok) << v.error;
  EXPECT_EQ(v.value.items.at(0), "2");
}

TEST_F(RSessionTest, ARowFilterOfATableRunsAsOneScript) {
  const std::string file = std::string(KBX_TEST_WORK_DIR) + "/table.csv";
  ASSERT_TRUE(session->run("write.csv(data.frame(x = c(0, 2, 5), y = c('a', 'b', 'c')), " +
                           RSession::literal(file) + ", row.names = FALSE)")
                  .ok);
  // Two statements go in one call, and result has to outlive it for the evaluate below. Of x = 0,
  // 2, 5 the filter keeps 2 and 5, which gives "b,c".
  ASSERT_TRUE(session->run("table <- read.csv(" + RSession::literal(file) +
                           ")\nresult <- table[table$x > 1,]")
                  .ok);
  auto r = session->evaluate("paste(result$y, collapse = ',')");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value.items.at(0), "b,c");
}

TEST(StatConnectorServer, AClientDrivesROutOfProcess) {
  if (RSession::findProgram().empty()) GTEST_SKIP() << "R is not installed";
  // The folder is set before createObject so that the server registered in the build tree is the
  // one created.
  automation::setRegistrationFolder(std::string(KBX_BUILD_ROOT) + "/Automation");
  auto r = automation::createObject(statconnector::kProgId);
  ASSERT_TRUE(r);
  automation::call(r, "Init", {Variant("R")});
  automation::call(r, "EvaluateNoReturn", {Variant("d <- data.frame(x = 1:3, s = c('p', 'q', 'r'))")});
  EXPECT_EQ(automation::call(r, "Evaluate", {Variant("nrow(d)")}).toLong(), 3);
  const Variant column = automation::call(r, "Evaluate", {Variant("d$s")});
  ASSERT_TRUE(column.isArray());
  // The client's array counts from 0 while R counts from 1, so index 2 is the third row.
  EXPECT_EQ(column.array().at(2).toString(), "r");
  EXPECT_EQ(automation::call(r, "GetErrorId").toLong(), statconnector::kNoError);

  // The failure reaches the client as an exception, and its code and text stay with the connector
  // to be fetched by separate calls.
  EXPECT_THROW(automation::call(r, "EvaluateNoReturn", {Variant("stop('bad table')")}), automation::Error);
  EXPECT_EQ(automation::call(r, "GetErrorId").toLong(), statconnector::kEvaluation);
  EXPECT_EQ(automation::call(r, "GetErrorText").toString(), "bad table");
  EXPECT_NE(automation::call(r, "Evaluate", {Variant("geterrmessage()")}).toString().find("bad table"),
            std::string::npos);
  automation::call(r, "Close");
  // Close ends the use of R but not the object: Evaluate now throws, yet GetErrorId still answers
  // and names the reason.
  EXPECT_THROW(automation::call(r, "Evaluate", {Variant("1")}), automation::Error);
  EXPECT_EQ(automation::call(r, "GetErrorId").toLong(), statconnector::kNotConnected);
}

// A long R statement is cut short from outside while the client waits: the
// call must fail without waiting for R's end, and R and its temporary folder
// must be gone.
struct CutShort {
  const char* what;
  // Both process ids are passed and each case uses one: stopping the server must take R along,
  // while killing R leaves a server that has to notice the loss.
  std::function<void(long serverPid, long rPid)> cut;
  bool serverEnds;  // the connector itself is ended (Stop), not only R
};

TEST(StatConnectorServer, AWaitingCallEndsAtOnceWhenStoppedOrWhenRDies) {
  if (RSession::findProgram().empty()) GTEST_SKIP() << "R is not installed";
  automation::setRegistrationFolder(std::string(KBX_BUILD_ROOT) + "/Automation");
  const CutShort cases[] = {
      {"Stop: the connector is ended as the workbench's Stop does",
       [](long server, long) { platform::process::stop(server, std::chrono::milliseconds(1000)); }, true},
      {"R killed from outside", [](long, long r) { ::kill(static_cast<pid_t>(r), SIGKILL); }, false},
  };
  for (const CutShort& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = automation::createObject(statconnector::kProgId);
    ASSERT_TRUE(r);
    automation::call(r, "Init", {Variant("R")});
    const long server = automation::serverProcessId(r);
    // The process id and temporary folder are asked for now, since no R is left to answer after
    // the cut.
    const long rPid = automation::call(r, "Evaluate", {Variant("Sys.getpid()")}).toLong();
    const std::string rTemp = automation::call(r, "Evaluate", {Variant("tempdir()")}).toString();
    ASSERT_GT(server, 0);
    ASSERT_GT(rPid, 0);
    // Without this check a wrong path would pass the test at the end that the folder is gone.
    ASSERT_TRUE(std::filesystem::is_directory(rTemp));

    // The timer fires on this thread, which is by then inside the call below, so the cut happens
    // only if the waiting call keeps processing Qt events.
    QTimer::singleShot(300, [&] { c.cut(server, rPid); });
    // R would sleep past the test program's time limit (the hang guard).
    EXPECT_THROW(automation::call(r, "EvaluateNoReturn", {Variant("Sys.sleep(3600)")}), automation::Error);
    if (!c.serverEnds) {
      // The connector is still there and says what happened.
      EXPECT_EQ(automation::call(r, "GetErrorId").toLong(), statconnector::kNotConnected);
      EXPECT_EQ(automation::call(r, "GetErrorText").toString(), "R has ended");
      automation::call(r, "Close");
    }
    r.reset();
    // R is gone: poll, minutes as the hang guard.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    const auto alive = [&] { return testsupport::processLives(rPid); };
    while (alive() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(alive()) << "R " << rPid << " still runs";
    // An R ended by SIGKILL cannot remove its own temporary folder, so in that case the removal
    // has to come from outside R.
    EXPECT_FALSE(std::filesystem::exists(rTemp)) << rTemp;
  }
}

// R starts with the connector; a connector that goes without Init takes its
// R with it, and one that is initialised later uses that R.
TEST(StatConnectorServer, TheRStartedWithTheConnectorGoesWithIt) {
  if (RSession::findProgram().empty()) GTEST_SKIP() << "R is not installed";
  const long self = ::getpid();
  // The connector is made inside this process, so its R is a child of the test program. R children
  // that already exist are noted first, so that only a new one counts.
  const auto before = testsupport::childrenNamed(self, "R");
  auto c = statconnector::newStatConnector();
  std::vector<long> started;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The child may not show under its name at once, so it is looked for every 20 ms for up to ten
  // seconds.
  while (started.empty() && std::chrono::steady_clock::now() < deadline) {
    for (long pid : testsupport::childrenNamed(self, "R"))
      if (std::find(before.begin(), before.end(), pid) == before.end()) started.push_back(pid);
    if (started.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(started.size(), 1u) << "no R was started with the connector";
  c.reset();
  // There is no polling here: R must already have ended when the connector's destruction returns.
  EXPECT_FALSE(testsupport::processLives(started[0])) << "R " << started[0] << " still runs";

  auto used = statconnector::newStatConnector();
  automation::call(used, "Init", {Variant("R")});
  EXPECT_EQ(automation::call(used, "Evaluate", {Variant("1 + 1")}).toDouble(), 2.0);
  // One more than before is right, because the first connector's R is gone and Init should take
  // over the R that came with this one.
  const auto running = testsupport::childrenNamed(self, "R");
  EXPECT_EQ(running.size(), before.size() + 1) << "Init started a second R";
}

// R starts with the C library's huge-page setting in front of the settings
// the environment holds; the user's code, and what it starts, see the
// variable as it was (absent, empty or set).
TEST(RSessionStart, TheLibrarySettingIsGoneOrAsItWasForTheUsersCode) {
  if (RSession::findProgram().empty()) GTEST_SKIP() << "R is not installed";
  const char* name = "GLIBC_TUNABLES";
  const char* old = std::getenv(name);
  // The value is copied because setenv and unsetenv below may invalidate the pointer that getenv
  // returned.
  const std::optional<std::string> before = old ? std::optional<std::string>(old) : std::nullopt;
  const std::optional<std::string> cases[] = {std::nullopt, std::string(), std::string("glibc.malloc.arena_max=8")};
  for (const std::optional<std::string>& value : cases) {
    SCOPED_TRACE(value ? "\"" + *value + "\"" : "absent");
    // An empty variable and an absent one are different cases, so the absent one needs unsetenv.
    // This comes before start because R inherits the environment at that moment.
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
    RSession r;
    std::string error;
    ASSERT_TRUE(r.start(error)) << error;
    const std::string seen = "Sys.getenv('GLIBC_TUNABLES', unset = '<absent>')";
    const std::string want = value ? *value : "<absent>";
    auto own = r.evaluate(seen);
    ASSERT_TRUE(own.ok) << own.error;
    EXPECT_EQ(own.value.items.at(0), want);
    // The shell form with "-" and no colon replaces only an unset variable. With ":-" the empty
    // case would also print <absent>.
    auto child = r.evaluate("system(\"sh -c 'echo \\\"${GLIBC_TUNABLES-<absent>}\\\"'\", intern = TRUE)");
    ASSERT_TRUE(child.ok) << child.error;
    EXPECT_EQ(child.value.items.at(0), want);
    // R started with the setting (the C library may shorten the copy it
    // leaves in the process's start-up block).
    auto started = r.evaluate(
        "local({b <- readBin('/proc/self/environ', 'raw', 1e6); b[b == as.raw(0)] <- as.raw(10); "
        "grep('^GLIBC_TUNABLES=', strsplit(rawToChar(b), '\\n')[[1]], value = TRUE)})");
    // /proc/self/environ shows the block the process was started with, so a later change inside R
    // does not hide the setting. Its NUL separators become newlines (byte 10) because rawToChar
    // does not accept embedded NULs.
    ASSERT_TRUE(started.ok) << started.error;
    ASSERT_EQ(started.value.items.size(), 1u);
    // Only the start is compared, since the user's own settings may follow it.
    EXPECT_EQ(started.value.items[0].rfind("GLIBC_TUNABLES=glibc.malloc.hugetlb=1", 0), 0u) << started.value.items[0];
  }
  // The tests share one process environment, so the value found at the beginning is put back.
  if (before) ::setenv(name, before->c_str(), 1);
  else ::unsetenv(name);
}

TEST(StatConnectorServer, InitFailsClearlyWithoutR) {
  // The path is set before the connector is made, because R starts along with it. Construction
  // must get through the failure, which Init then reports.
  setenv("KBX_R_PROGRAM", "/nonexistent/R", 1);
  auto c = statconnector::newStatConnector();
  EXPECT_THROW(automation::call(c, "Init", {Variant("R")}), automation::Error);
  EXPECT_EQ(automation::call(c, "GetErrorId").toLong(), statconnector::kCannotStart);
  // No R can start here either, yet the wrong server name must win and give its own code.
  EXPECT_THROW(automation::call(c, "Init", {Variant("S")}), automation::Error);
  EXPECT_EQ(automation::call(c, "GetErrorId").toLong(), statconnector::kBadServerName);
  // Left set, the variable would carry over into the tests that follow in this process.
  unsetenv("KBX_R_PROGRAM");
}

}  // namespace
