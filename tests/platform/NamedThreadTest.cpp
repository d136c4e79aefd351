/*
 * Checks where an exception thrown on a named thread ends up. join() or a task's get() throws it
 * again in the caller; a thread that is dropped, replaced or detached has it written to the
 * failure log. ThreadFailureLines collects those log lines and fulfils a promise at the expected
 * count, which lets a test wait for a thread it cannot join.
 */
#include "platform/NamedThread.h"
#include "platform/NamedTask.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/FailureLog.h"

namespace {

using platform::NamedThread;

// The failure lines, taken from whichever thread writes them; `all` is
// ready once `expected` lines came.
struct ThreadFailureLines {
  std::mutex lock;
  std::vector<std::string> lines;
  std::promise<void> all;
  explicit ThreadFailureLines(std::size_t expected) {
    platform::setFailureSink([this, expected](const std::string& line) {
      std::lock_guard<std::mutex> hold(lock);
      lines.push_back(line);
      // Equality makes this happen once: a second set_value on the same promise would throw.
      if (lines.size() == expected) all.set_value();
    });
  }
  // The sink holds a pointer to this object, so it has to be taken out before the members go.
  ~ThreadFailureLines() { platform::setFailureSink({}); }
};

TEST(NamedThreadTest, TheThreadCarriesItsNameAndJoinHandsBackWhatItThrew) {
  std::string seen;
  NamedThread thread("reader of rows and more", [&] {
    seen = NamedThread::currentName();
    throw std::runtime_error("row 12 is cut short");
  });
  ASSERT_TRUE(thread.joinable());
  try {
    thread.join();
    ADD_FAILURE() << "join did not throw";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "row 12 is cut short");
  }
  EXPECT_EQ(seen, "reader of rows ");  // the 15 bytes the system keeps
  // A join that throws has still joined the thread.
  EXPECT_FALSE(thread.joinable());

  bool ran = false;
  NamedThread quiet("quiet", [&] { ran = true; });
  EXPECT_NO_THROW(quiet.join());
  EXPECT_TRUE(ran);
}

TEST(NamedThreadTest, AThreadNobodyJoinsHasWhatItThrewLogged) {
  ThreadFailureLines capture(3);
  {
    NamedThread dropped("dropped", [] { throw std::runtime_error("lost page"); });
  }  // joined here
  {
    std::promise<void> go;
    NamedThread moved("first", [ready = go.get_future().share()] {
      ready.wait();
      throw std::logic_error("replaced");
    });
    // This has to come before the assignment: the assignment joins the first thread, which waits
    // for go, so the other order would never end.
    go.set_value();
    moved = NamedThread("second", [] {});  // the first is joined before it is replaced
    moved.join();
  }
  std::promise<void> go;
  NamedThread detached("detached", [ready = go.get_future().share()] {
    ready.wait();
    throw std::runtime_error("after detach");
  });
  detached.detach();
  // Released only after detach(), so the throw comes when no join can receive it.
  go.set_value();
  capture.all.get_future().wait();  // the detached thread's line is the third
  // The promise is fulfilled while the sink still holds the lock; taking it here waits until the
  // sink is done with the lines.
  std::lock_guard<std::mutex> hold(capture.lock);
  EXPECT_NE(capture.lines[0].find("the thread \"dropped\": lost page"), std::string::npos) << capture.lines[0];
  EXPECT_NE(capture.lines[1].find("the thread \"first\": replaced"), std::string::npos) << capture.lines[1];
  EXPECT_NE(capture.lines[2].find("the thread \"detached\": after detach"), std::string::npos) << capture.lines[2];
}

// A task's value, its thread's name, and what its work threw come back by
// get(); wait() keeps the throw for get().
TEST(NamedThreadTest, ATaskGivesItsValueOrWhatItThrewOnANamedThread) {
  platform::NamedTask<std::string> named("task of a name", [] { return NamedThread::currentName(); });
  EXPECT_TRUE(named.valid());
  EXPECT_EQ(named.get(), "task of a name");
  // get() uses the task up, whereas wait() leaves it to be asked.
  EXPECT_FALSE(named.valid());

  platform::NamedTask<int> failing("failing", []() -> int { throw std::runtime_error("no rows"); });
  failing.wait();
  // Work that threw counts as finished too.
  EXPECT_TRUE(failing.ready());
  try {
    failing.get();
    ADD_FAILURE() << "get did not throw";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "no rows");
  }

  int ran = 0;
  platform::NamedTask<void> quiet("quiet", [&] { ++ran; });
  quiet.wait();
  EXPECT_TRUE(quiet.ready());
  EXPECT_NO_THROW(quiet.get());
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(platform::NamedTask<int>().valid());
}

}  // namespace
