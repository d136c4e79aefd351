#pragma once
// Test support for the lifetime of Calc: runs the client program
// calc_client, which uses "Excel.Application" and ends in a given way, while
// the test program itself never links to Calc.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/Process.h"
#include "tests/support/CalcTestEnvironment.h"

namespace calctest {

// The Calc of this program, used only by the clients it starts.
class ClientsOnly : public ::testing::Environment {
 public:
  explicit ClientsOnly(bool withDisplay) : withDisplay_(withDisplay) {}
  void SetUp() override {
    isolateCalc(withDisplay_);
    ::setenv("KBX_AUTOMATION_DIR", (std::string(KBX_BUILD_ROOT) + "/Automation").c_str(), 1);
  }

 private:
  bool withDisplay_;
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Polls until `done` holds or the deadline passes; its last answer.
template <class F>
bool pollFor(std::chrono::seconds limit, F done) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return done();
}

// The running watchdogs of that Calc.
inline int watchdogsOf(long calc) {
  const std::string wanted = std::string("--watch-calc") + '\0' + std::to_string(calc) + '\0';
  int count = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    // An ended process that is not reaped yet has no command line.
    if (readFile(e.path().string() + "/cmdline").find(wanted) != std::string::npos) ++count;
  }
  return count;
}

struct Client {
  long pid = -1;
  long server = 0;
  long calc = 0;
};

// Starts a client that opens a workbook with a 20 s macro, and waits until
// it has read a cell.
inline Client startClient(const std::string& mode, const std::string& name) {
  std::filesystem::create_directories("out");
  const std::string book = std::filesystem::absolute("out/" + name + ".ods").string();
  std::filesystem::copy_file(KBX_TEST_DATA_DIR "/spreadsheet/slow.ods", book,
                             std::filesystem::copy_options::overwrite_existing);
  const std::string ready = std::filesystem::absolute("out/" + name + ".ready").string();
  std::filesystem::remove(ready);
  Client c;
  c.pid = platform::process::start({KBX_BIN_DIR "/calc_client", mode, book, ready});
  if (c.pid <= 0) return c;
  pollFor(std::chrono::seconds(120),
          [&] { return std::filesystem::exists(ready) || !platform::process::isRunning(c.pid); });
  std::istringstream(readFile(ready)) >> c.server >> c.calc;
  return c;
}

}  // namespace calctest
