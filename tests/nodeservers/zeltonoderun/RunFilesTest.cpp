// The status file a run writes when it ends without the loader's own: a
// write that fails is logged with the file and the reason, never dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nodeservers/zeltonoderun/RunWindow.h"
#include "platform/Encoding.h"
#include "platform/FailureLog.h"

namespace {

TEST(RunFiles, TheFinishedStatusIsWrittenOrItsFailureLogged) {
  std::vector<std::string> lines;
  platform::setFailureSink([&](const std::string& line) { lines.push_back(line); });
  zeltonoderun::writeFinishedStatus("status.txt");
  zeltonoderun::writeFinishedStatus("no such folder/status.txt");
  zeltonoderun::writeFinishedStatus("");  // no status file asked for
  platform::setFailureSink({});
  EXPECT_EQ(platform::readFileBytes("status.txt").value_or("<none>"), "101.0\n");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("RunWindow.cpp:"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("no such folder/status.txtに書き込めません(フォルダがありません)"), std::string::npos) << lines[0];
}

}  // namespace
