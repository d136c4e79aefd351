#pragma once
// This program's own link to the user's Calc, made on a thread of its own
// while a node runs: the node's spreadsheet application and this program
// connect at the same time, whichever comes first starting Calc, so the
// node's run meets Calc as a user's run does (its application started and
// Calc starting beside it).  The link keeps Calc, and the node's workbook,
// for the check after the run.
#include <chrono>
#include <exception>
#include <string>
#include <thread>

#include "platform/spreadsheet/CalcOffice.h"

namespace benchrun {

class CalcHold {
 public:
  CalcHold()
      : thread_([this] {
          const auto t0 = std::chrono::steady_clock::now();
          try {
            spreadsheet::connectOffice();
          } catch (const std::exception& e) {
            error_ = e.what();
          }
          seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        }) {}
  ~CalcHold() {
    if (thread_.joinable()) thread_.join();
  }
  CalcHold(const CalcHold&) = delete;
  CalcHold& operator=(const CalcHold&) = delete;

  // Waits for the link; empty, or why Calc could not be reached.
  std::string wait() {
    if (thread_.joinable()) thread_.join();
    return error_;
  }
  // After wait(): the seconds from the start of the hold to the link, which
  // take Calc's start when no Calc ran.
  double seconds() const { return seconds_; }

 private:
  std::string error_;
  double seconds_ = 0;
  std::thread thread_;
};

}  // namespace benchrun
