/*
 * Runs work on a named thread and makes sure that what it throws is either thrown again by join()
 * or logged. The thread and its owner share an Outcome, which outlives whichever ends first; its
 * lock settles who reports an exception when detach() and a failure meet.
 */
#include "platform/NamedThread.h"

#include <pthread.h>

#include <utility>

#include "platform/FailureLog.h"

namespace platform {

namespace {

// The system keeps 15 bytes of a thread's name; a longer one is not set at all.
constexpr std::size_t kNameBytes = 15;

void logThrown(std::exception_ptr thrown, const std::string& name, SourcePlace at = SourcePlace::current()) {
  try {
    // Thrown again so that logCaught is called from within a catch block, as elsewhere.
    std::rethrow_exception(std::move(thrown));
  } catch (...) {
    logCaught("the thread \"" + name + "\"", at);
  }
}

}  // namespace

NamedThread::NamedThread(std::string name, std::function<void()> work)
    : outcome_(std::make_shared<Outcome>()) {
  outcome_->name = name.substr(0, kNameBytes);
  thread_ = std::thread([outcome = outcome_, work = std::move(work)] {
    ::pthread_setname_np(::pthread_self(), outcome->name.c_str());
    // An exception leaving a std::thread's function would end the whole program.
    try {
      work();
    } catch (...) {
      std::unique_lock<std::mutex> hold(outcome->lock);
      if (!outcome->detached) {
        outcome->thrown = std::current_exception();
        return;
      }
      // Let go first, so that logging does not hold up detach().
      hold.unlock();
      logCaught("the thread \"" + outcome->name + "\"");
    }
  });
}

NamedThread& NamedThread::operator=(NamedThread&& other) noexcept {
  if (this != &other) {
    // Must precede both moves: it reads the old outcome_, and assigning over a joinable
    // std::thread calls std::terminate.
    joinAndLog();
    outcome_ = std::move(other.outcome_);
    thread_ = std::move(other.thread_);
  }
  return *this;
}

NamedThread::~NamedThread() { joinAndLog(); }

void NamedThread::join() {
  thread_.join();
  std::exception_ptr thrown;
  {
    std::lock_guard<std::mutex> hold(outcome_->lock);
    thrown = std::exchange(outcome_->thrown, nullptr);
  }
  if (thrown) std::rethrow_exception(thrown);
}

void NamedThread::detach() {
  thread_.detach();
  std::exception_ptr thrown;
  {
    std::lock_guard<std::mutex> hold(outcome_->lock);
    // Set and taken under one lock: a failure before this is logged here, a later one by the
    // thread itself.
    outcome_->detached = true;
    thrown = std::exchange(outcome_->thrown, nullptr);
  }
  if (thrown) logThrown(thrown, outcome_->name);
}

void NamedThread::joinAndLog() noexcept {
  if (!thread_.joinable()) return;
  try {
    join();
  } catch (...) {
    logCaught("the thread \"" + outcome_->name + "\"");
  }
}

std::string NamedThread::currentName() {
  char name[kNameBytes + 1] = {};
  if (::pthread_getname_np(::pthread_self(), name, sizeof name) != 0) return {};
  return name;
}

}  // namespace platform
