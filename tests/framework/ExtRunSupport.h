#pragma once
// Shared pieces of the external-run tests: one application object, scratch
// folders, and a modal responder that runs a dialog's event loop until the
// dialog hides, within a time limit.
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/qt/Modal.h"
#include "tests/support/ScratchFiles.h"

namespace extrun {

inline void ensureApp() {
  if (QApplication::instance()) return;
  static int argc = 1;
  static char arg0[] = "extrun_tests";
  static char* argv[] = {arg0, nullptr};
  new QApplication(argc, argv);
}

using testsupport::freshFolder;
using testsupport::readFile;
using testsupport::writeFile;

inline bool exists(const std::string& path) { return std::filesystem::exists(path); }

// Runs the event loop for about `ms` milliseconds.
inline void spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Runs the event loop until `done` answers true or the limit (a hang guard,
// minutes) has passed.
inline bool spinUntil(const std::function<bool()>& done, int limitMs = 180000) {
  const auto start = std::chrono::steady_clock::now();
  while (!done()) {
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(limitMs)) return false;
    spin(5);
  }
  return true;
}

// Answers every modal show: shows the dialog and runs the event loop until it
// hides; `each` runs between rounds with the milliseconds elapsed.  A dialog
// still shown at the limit (a hang guard, minutes) is hidden and `timedOut`
// set.
class ModalDriver {
 public:
  using Each = std::function<void(QDialog&, int elapsedMs)>;
  explicit ModalDriver(Each each = {}, int limitMs = 180000) {
    previous_ = platform::setModalResponder([this, each, limitMs](QDialog& d) {
      ++shows;
      d.show();
      const auto start = std::chrono::steady_clock::now();
      while (d.isVisible()) {
        const int elapsed = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::steady_clock::now() - start)
                                                 .count());
        if (elapsed > limitMs) {
          timedOut = true;
          d.hide();
          break;
        }
        spin(5);
        if (each && d.isVisible()) each(d, elapsed);
      }
      return 0;
    });
  }
  ~ModalDriver() { platform::setModalResponder(previous_); }
  bool timedOut = false;
  int shows = 0;

 private:
  platform::ModalResponder previous_;
};

}  // namespace extrun
