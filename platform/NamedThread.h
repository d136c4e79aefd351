#pragma once
// The one way the program starts a thread that lives beyond a call's few
// steps (a pool's worker, a reader, a run's worker): the thread carries a
// name that ps, top and a debugger show, and what its work throws is kept
// and thrown again by join().
//
//   platform::NamedThread reader("csv reader", [&] { readAll(); });
//   ...
//   reader.join();  // rethrows what readAll threw
//
// A value worked out on such a thread comes by platform::NamedTask
// (NamedTask.h).
//
// Starting throws std::system_error as std::thread does when no thread can
// be had.  A thread still running when its NamedThread is destroyed is
// joined there, and an exception it threw is logged with its place.
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class NamedThread {
 public:
  NamedThread() = default;
  // Starts work on a new thread named `name` (cut to the 15 bytes the
  // system keeps).
  NamedThread(std::string name, std::function<void()> work);
  NamedThread(NamedThread&&) noexcept = default;
  // Joins the thread this one held, if any, before taking other's.
  NamedThread& operator=(NamedThread&& other) noexcept;
  NamedThread(const NamedThread&) = delete;
  NamedThread& operator=(const NamedThread&) = delete;
  ~NamedThread();

  bool joinable() const { return thread_.joinable(); }
  // True on the thread itself.
  bool isCurrent() const { return thread_.get_id() == std::this_thread::get_id(); }
  // Waits for the thread to end; throws again what its work threw.
  void join();
  // Lets the thread run on its own to the end of the process; what its work
  // throws is then logged with its place.
  void detach();

  // The name the calling thread carries.
  static std::string currentName();

 private:
  struct Outcome {
    std::string name;
    std::mutex lock;
    std::exception_ptr thrown;  // under lock
    bool detached = false;      // under lock: nobody will join
  };
  void joinAndLog() noexcept;

  std::shared_ptr<Outcome> outcome_;
  std::thread thread_;
};

}  // namespace platform
