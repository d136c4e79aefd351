// The options dialog on a real X display: the program runs its own X server
// (Xvfb), shows the dialog, finds its window with xwininfo, checks that the
// tab bar shows the five captions of the string table and saves a grab of
// it with the test's output.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QTabBar>
#include <QTabWidget>
#include <filesystem>
#include <string>

#include "netmodule/options/frmOptions.h"
#include "netmodule/settings/ModuleHome.h"
#include "netmodule/settings/clsLogger.h"
#include "netmodule/settings/clsProperty.h"
#include "tests/support/ScratchFiles.h"
#include "tests/support/XvfbDisplay.h"

namespace {

const auto* const xvfb = ::testing::AddGlobalTestEnvironment(new testsupport::XvfbEnvironment(true, "1024x768x24"));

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
  while (!(shown = testsupport::viewableWindowNamed("corvane module Option Dialog")) && clock.elapsed() < 180000)
    QApplication::processEvents(QEventLoop::AllEvents, 100);
  ASSERT_TRUE(shown) << testsupport::commandOutput("xwininfo -root -tree 2>&1");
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
