// The command progress window as the main window shows it around every
// command: caption, a bar that follows the command's rate, Stop, and its
// removal also when the command fails.
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <chrono>

#include "bnengine/inference/YieldHook.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/windows/clsCVProApp.h"
#include "netmodule/windows/frmMain.h"
#include "netmodule/windows/frmProgressBar.h"
#include "tests/netmodule/WindowsTestKit.h"

using namespace cvmodule;
using Clock = std::chrono::steady_clock;

namespace {

// A command of a given length whose rate is the share of its time gone; it
// serves window events through the engine's yield hook as a long engine run
// does, and ends early when asked to quit.  One that runs until it is asked
// to quit stays at 100 after its length.
class TimedCommand : public clsCommand {
 public:
  TimedCommand(std::chrono::milliseconds length, std::function<void()> step = {}, bool runsUntilQuit = false)
      : length_(length), step_(std::move(step)), runsUntilQuit_(runsUntilQuit) {}
  std::string Name() override { return "Timed Test"; }
  int16_t ProcRate() override {
    const auto gone = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_);
    return static_cast<int16_t>(std::min<int64_t>(100, gone.count() * 100 / length_.count()));
  }
  void Run() override {
    start_ = Clock::now();
    while (!quit_ && (runsUntilQuit_ || Clock::now() - start_ < length_)) {
      bn::yieldPoint();
      if (step_) step_();
    }
  }
  void Quit() override {
    ++quits;
    quit_ = true;
  }
  int quits = 0;

 private:
  std::chrono::milliseconds length_;
  std::function<void()> step_;
  bool runsUntilQuit_ = false;
  Clock::time_point start_ = Clock::now();
  bool quit_ = false;
};

class ProgressWindow : public wintest::WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    app_.StartApp("", "", "", "", 1000);
    form_ = app_.mainForm();
    ASSERT_NE(form_, nullptr);
  }
  void TearDown() override {
    platform::ScriptedMsgBox yes;
    app_.ExitApp();
    WindowsFixture::TearDown();
  }
  clsCVProApp app_;
  frmMain* form_ = nullptr;
  wintest::Responder dialogs_;
};

TEST_F(ProgressWindow, BarFollowsTheRateAndStopAsksTheCommandToQuit) {
  struct Seen {
    std::string caption;
    int value;
    int rate;
  };
  std::vector<Seen> seen;
  std::shared_ptr<TimedCommand> cmd;
  bool visible = false, modal = false, hourglass = false, stopped = false;
  // Stop is clicked once the bar has moved twice and shows a quarter: the
  // command runs until it is asked to quit, so only Stop ends it (the test
  // program's time limit is the hang guard).
  cmd = std::make_shared<TimedCommand>(
      std::chrono::milliseconds(2000),
      [&] {
        frmProgressBar* bar = form_->progressBar();
        if (!bar || stopped) return;
        auto* pbr = bar->findChild<QProgressBar*>(QStringLiteral("pbrPBar"));
        if (seen.empty() || seen.back().value != pbr->value())
          seen.push_back({bar->windowTitle().toStdString(), pbr->value(), cmd->ProcRate()});
        if (seen.size() < 2 || seen.back().value < 25) return;
        visible = bar->isVisible();
        modal = bar->isModal();
        hourglass = form_->cursor().shape() == Qt::WaitCursor;
        stopped = true;
        bar->findChild<QPushButton*>(QStringLiteral("cmdStop"))->click();
      },
      true);
  system().AddCommand(cmd);

  EXPECT_TRUE(visible);
  EXPECT_TRUE(modal) << "the editor takes no other input meanwhile";
  EXPECT_TRUE(hourglass);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(cmd->quits, 1);
  ASSERT_GE(seen.size(), 2u) << "the bar moved at the 500 ms ticks";
  EXPECT_GE(seen.back().value, 25);
  EXPECT_EQ(seen.front().caption, "Timed Test");
  for (size_t i = 1; i < seen.size(); ++i) {
    EXPECT_GT(seen[i].value, seen[i - 1].value);
    EXPECT_LE(seen[i].value, seen[i].rate);
    EXPECT_GE(seen[i].value, seen[i].rate - 40) << "polled every 500 ms of 2 s";
  }
  EXPECT_EQ(form_->progressBar(), nullptr);
  EXPECT_EQ(form_->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ProgressWindow, FailingCommandsStillRemoveWindowAndHourglass) {
  const struct {
    const char* what;
    std::function<void()> fail;
  } cases[] = {
      {"application error", [] { modCVError::raiseAppError(2, "bad", ""); }},
      {"other exception", [] { throw std::runtime_error("disk full"); }},
  };
  for (const auto& c : cases) {
    bool during = false;
    auto cmd = std::make_shared<TimedCommand>(std::chrono::milliseconds(1), [&] {
      during = form_->progressBar() != nullptr && form_->cursor().shape() == Qt::WaitCursor;
      c.fail();
    });
    EXPECT_THROW(system().AddCommand(cmd), AppError) << c.what;
    EXPECT_TRUE(during) << c.what;
    EXPECT_EQ(form_->progressBar(), nullptr) << c.what;
    EXPECT_TRUE(form_->findChildren<frmProgressBar*>().isEmpty()) << c.what;
    EXPECT_EQ(form_->cursor().shape(), Qt::ArrowCursor) << c.what;
  }
}

// The bar comes over the main window's middle, not at the screen's corner.
TEST_F(ProgressWindow, TheBarComesOverTheMainWindowsMiddle) {
  QRect bar, main;
  auto cmd = std::make_shared<TimedCommand>(std::chrono::milliseconds(1), [&] {
    if (frmProgressBar* shown = form_->progressBar(); shown && shown->isVisible()) bar = shown->frameGeometry();
    main = form_->frameGeometry();
  });
  system().AddCommand(cmd);
  ASSERT_FALSE(bar.isEmpty()) << "no bar shown";
  EXPECT_EQ(bar.center(), main.center()) << bar.x() << "," << bar.y();
}

TEST_F(ProgressWindow, NestedCommandHasItsOwnWindowAndTheOuterOneReturns) {
  frmProgressBar* outerBar = nullptr;
  frmProgressBar* innerBar = nullptr;
  bool outerBack = false;
  auto inner = std::make_shared<TimedCommand>(std::chrono::milliseconds(1), [&] { innerBar = form_->progressBar(); });
  bool ranInner = false;
  auto outer = std::make_shared<TimedCommand>(std::chrono::milliseconds(1), [&] {
    if (ranInner) return;
    ranInner = true;
    outerBar = form_->progressBar();
    system().AddCommand(inner);
    outerBack = form_->progressBar() == outerBar && outerBar->isVisible() &&
                form_->cursor().shape() == Qt::WaitCursor;
  });
  system().AddCommand(outer);
  ASSERT_NE(outerBar, nullptr);
  EXPECT_NE(innerBar, outerBar);
  EXPECT_TRUE(outerBack);
  EXPECT_EQ(form_->progressBar(), nullptr);
  EXPECT_EQ(form_->cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
