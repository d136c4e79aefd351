#pragma once
// The set-up of the automation client tests: an install tree of the build
// for the workbench program that the automation layer starts, its message
// boxes answered into a file, and an exported project whose sampling node
// "抽出" (key 2) takes the first quarter of the rows of data node "売上"
// (key 1), published by the batch reference icon "公開" (key 3); the batch
// reference icon "入力" (key 4) stands for the data node.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/Dispatch.h"
#include "tests/support/InstallTree.h"

namespace clienttest {

// The client's message window: what the workbench prints arrives here.
class ClientWindow : public automation::Dispatch {
 public:
  ClientWindow() {
    method("prtMessage", [this](automation::Args& a) {
      lines.push_back(a[0].toString());
      return automation::Variant();
    });
  }
  bool has(const std::string& line) const;
  // A line that begins so and holds `part` too.
  bool hasStarting(const std::string& head, const std::string& part = "") const;
  std::vector<std::string> lines;
};

constexpr int kRows = 40;
constexpr int16_t kSamplingKey = 2;

class ClientFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The archive made once per test in a scratch user root of its own; beside
  // it the sampling parameter files "gone.par" (a column "gone" the data
  // lacks) and "zero.par" (a count that is no number).
  std::string exportedProject();
  // Runs the events until the condition holds or the seconds are over.
  static bool waitFor(const std::function<bool()>& done, double seconds = 60);
  // How the server process ended: its exit code, 128 + the signal that
  // ended it, or -1 when it still runs after 30 seconds.
  static int serverEnd(long pid);
  std::string boxes() const;
  long dataRows(const std::string& qdt);

  std::unique_ptr<testtree::InstallTree> tree;
  std::string base;
};

}  // namespace clienttest
