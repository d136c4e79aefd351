// The installed workbench ended by the system (SIGTERM at a logout or a
// shutdown) with a project changed since its last save: with the user's
// auto-save on the change is saved first, with it off the project stays as
// last saved, whole; either way the program ends by the signal and leaves
// nothing behind, its temp files cleared as at a normal exit.
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "tests/e2e/InstalledWorkbench.h"

namespace {

namespace fs = std::filesystem;
using installed::Workbench;

// A new user's auto-save, off, switched on in the system parameters as the
// user does it (every 30 minutes: the timer plays no part here).
void switchAutoSaveOn(Workbench& w) {
  w.trigger("frmMain/mnuEditProperty");
  ASSERT_TRUE(w.waitShown("frmSysParameter")) << w.windows();
  w.click("frmSysParameter/Check11");
  w.type("frmSysParameter/Text5", "30");
  w.click("frmSysParameter/Ok");
  ASSERT_TRUE(w.settle());
  ASSERT_TRUE(w.waitGone("frmSysParameter")) << w.windows();
}

void saveProject(Workbench& w) {
  const size_t before = w.messages().size();
  w.trigger("frmMain/mnuProjSave");
  if (w.waitShown("オブジェクトパス選択", 10)) {
    w.click("オブジェクトパス選択/QPushButton[0]");
    ASSERT_TRUE(w.settle());
  }
  ASSERT_TRUE(installed::waitFor(
      [&] { return w.messages().find("に保存されました。", before) != std::string::npos; }, 120))
      << w.messages();
}

TEST(InstalledEnding, SigtermSavesUnsavedWorkOnlyWithAutoSaveOn) {
  for (const bool autoSave : {true, false}) {
    SCOPED_TRACE(autoSave ? "auto-save on" : "auto-save off");
    ASSERT_TRUE(installed::makeNewUser());
    Workbench w;
    ASSERT_TRUE(w.start()) << w.output();
    if (autoSave) ASSERT_NO_FATAL_FAILURE(switchAutoSaveOn(w));
    const int first = installed::place(w, "データ操作\\フィルタリング", 60, 40);
    ASSERT_GT(first, 0) << w.messages();
    ASSERT_NO_FATAL_FAILURE(saveProject(w));
    const std::string title = w.text("frmMain");
    const int second = installed::place(w, "データ操作\\サンプリング", 60, 160);
    ASSERT_GT(second, 0) << w.messages();

    // A file a run of the session left in the user's temp folder goes with
    // the session, as at a normal exit.
    const fs::path temp = installed::scratch().userRoot / "temp";
    std::ofstream(temp / "left-by-a-run.txt") << "x";

    ::kill(static_cast<pid_t>(w.pid()), SIGTERM);
    ASSERT_TRUE(installed::waitFor([&] { return !w.running(); }, 300)) << "the workbench did not end";
    EXPECT_EQ(w.endSignal(), SIGTERM) << w.output();
    const std::vector<std::string> left = installed::leftovers();
    EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
    EXPECT_EQ(installed::tempFiles(), std::set<std::string>{});

    // The next start brings the project back as the disk holds it.
    Workbench again;
    ASSERT_TRUE(again.start()) << again.output();
    EXPECT_EQ(again.text("frmMain"), title);
    const std::set<int> kept = autoSave ? std::set<int>{first, second} : std::set<int>{first};
    EXPECT_EQ(installed::icons(again), kept);
    EXPECT_EQ(again.exit(), 0) << again.output();
  }
}

}  // namespace
