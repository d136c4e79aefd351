// The options dialog on a real X display: the program runs its own X server
// (Xvfb), shows the dialog, finds its window with xwininfo, checks that the
// tab bar shows the five captions of the string table and saves a grab of
// it with the test's output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QTabBar>
#include <QTabWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "netmodule/options/frmOptions.h"
#include "netmodule/settings/ModuleHome.h"
#include "netmodule/settings/clsLogger.h"
#include "netmodule/settings/clsProperty.h"
#include "platform/Process.h"
#include "tests/support/ScratchFiles.h"

namespace {

// Starts Xvfb on a free display and points the program's Qt at it.
class XvfbEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    platform::process::StartOptions options;
    options.passDescriptors = {{fds[1], 3}};
    options.stderrFile = "/dev/null";
    pid_ = platform::process::start({"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
                                    options);
    ::close(fds[1]);
    ASSERT_GT(pid_, 0) << "Xvfb cannot be started";
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb gave no display";
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  void TearDown() override {
    if (pid_ > 0) platform::process::stop(pid_);
  }

 private:
  long pid_ = 0;
};

const auto* const xvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// True when a window whose name holds `text` is on the screen.
bool viewableWindowNamed(const std::string& text) {
  const std::string tree = run("xwininfo -root -tree 2>/dev/null");
  size_t at = 0;
  while ((at = tree.find(text, at)) != std::string::npos) {
    size_t lineStart = tree.rfind('\n', at);
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    const size_t idStart = tree.find("0x", lineStart);
    if (idStart != std::string::npos && idStart < at) {
      const std::string id = tree.substr(idStart, tree.find(' ', idStart) - idStart);
      if (run("xwininfo -id " + id + " 2>/dev/null").find("IsViewable") != std::string::npos) return true;
    }
    at += text.size();
  }
  return false;
}

}  // namespace

TEST(OptionsScreen, TabBarShowsFiveCaptionedTabs) {
  int argc = 1;
  char arg0[] = "netmodule_options_screen_tests";
  char* argv[] = {arg0, nullptr};
  QApplication app(argc, argv);
  ASSERT_EQ(QApplication::platformName(), "xcb");
  const std::string home = testsupport::freshFolder("screen");
  cvmodule::setHomePath(home);
  cvmodule::modSingleton::getProperty().setPath(home + "/CVModule.ini");

  cvmodule::frmOptions dlg;
  dlg.show();
  QElapsedTimer clock;
  clock.start();
  bool shown = false;
  while (!(shown = viewableWindowNamed("corvane module Option Dialog")) && clock.elapsed() < 20000)
    QApplication::processEvents(QEventLoop::AllEvents, 100);
  ASSERT_TRUE(shown) << run("xwininfo -root -tree 2>&1");
  QApplication::processEvents();

  auto* tabs = dlg.findChild<QTabWidget*>(QStringLiteral("tabOpts"));
  ASSERT_NE(tabs, nullptr);
  QTabBar* bar = tabs->tabBar();
  ASSERT_TRUE(bar->isVisible());
  ASSERT_EQ(bar->count(), 5);
  const QStringList captions = {"System", "Project", "Inference", "Learning", "Misc"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(bar->isTabVisible(i)) << i;
    EXPECT_EQ(bar->tabText(i), captions[i]);
    EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << "tab " << i << " is cut off";
  }

  const QPixmap grab = bar->grab();
  ASSERT_FALSE(grab.isNull());
  const std::string file = (std::filesystem::current_path() / "options-tab-bar.png").string();
  ASSERT_TRUE(grab.save(QString::fromStdString(file), "PNG"));
  const QImage image(QString::fromStdString(file));
  ASSERT_FALSE(image.isNull());
  // The captions are drawn: the grab holds more than one colour.
  const QRgb first = image.pixel(0, 0);
  bool varied = false;
  for (int y = 0; y < image.height() && !varied; ++y)
    for (int x = 0; x < image.width() && !varied; ++x) varied = image.pixel(x, y) != first;
  EXPECT_TRUE(varied);
  // The whole dialog beside it, for a look at the layout.
  EXPECT_TRUE(dlg.grab().save(QString::fromStdString(
      (std::filesystem::current_path() / "options-dialog.png").string()), "PNG"));
  dlg.close();
  cvmodule::setHomePath("");
}
