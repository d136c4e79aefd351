#include <gtest/gtest.h>

#include <chrono>

#include "platform/Process.h"

using namespace platform::process;
using namespace std::chrono_literals;

TEST(Process, SplitsCommandLinesAsWindowsDoes) {
  EXPECT_EQ(splitCommandLine("\"/a b/prog\" \"p 1\"  x \"\""),
            (std::vector<std::string>{"/a b/prog", "p 1", "x", ""}));
  EXPECT_EQ(splitCommandLine("a\\\"b"), std::vector<std::string>{"a\"b"});
  // Backslashes count only before a quote; "" inside quotes is a quote.
  const struct {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {R"(p a\b "c\d" e\\"f g" h)", {"p", R"(a\b)", R"(c\d)", R"(e\f g)", "h"}},
      {R"(p a\"b "x\"y z")", {"p", R"(a"b)", R"(x"y z)"}},
      {R"(p "say ""hi"" now" "")", {"p", R"(say "hi" now)", ""}},
      {"p\t\t a\tb  ", {"p", "a", "b"}},
      {R"(p a\\\"b c\\)", {"p", R"(a\"b)", R"(c\\)"}},
      {"  ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitCommandLine(c.line), c.args) << c.line;
}

TEST(Process, ExitCodesAndEnvironment) {
  EXPECT_EQ(runAndWait("sh -c \"exit 3\""), 3);
  StartOptions o;
  o.addEnv = {{"KBX_PT", "yes"}};
  EXPECT_EQ(runAndWait("sh -c \"test \\\"$KBX_PT\\\" = yes\"", o), 0);
  EXPECT_EQ(runAndWait("/no/such/program"), -1);  // cannot be started
}

TEST(Process, CloseByWindowTitleStopsTheProcess) {
  StartOptions o;
  o.windowTitle = "KBX test window";
  long pid = start({"sleep", "30"}, o);
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(isRunning(pid));
  EXPECT_EQ(findWindow("KBX test window"), pid);
  EXPECT_FALSE(wait(pid, 10ms).has_value());
  EXPECT_TRUE(closeWindowByTitle("KBX test window", 500ms));
  EXPECT_FALSE(isRunning(pid));
  EXPECT_FALSE(findWindow("KBX test window"));
  EXPECT_FALSE(closeWindowByTitle("KBX test window"));
}
