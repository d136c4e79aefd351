// Windows placed on the usable area of a screen: a frame that fits stays
// where it was wanted, one past an edge moves in without shrinking, one
// larger than the area keeps its top left corner reachable.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/qt/ScreenPlace.h"

namespace {

void app() {
  static int argc = 1;
  static char name[] = "screen_place_tests";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
}

}  // namespace

TEST(ScreenPlace, FramesMoveIntoTheAreaWithoutShrinking) {
  const QRect area(0, 30, 1600, 970);  // a panel along the top
  struct Case {
    const char* what;
    QRect frame, placed;
  } cases[] = {
      {"fits", {100, 100, 400, 300}, {100, 100, 400, 300}},
      {"past the bottom right", {880, 535, 736, 509}, {864, 491, 736, 509}},
      {"under the panel", {10, 0, 200, 100}, {10, 30, 200, 100}},
      {"left of the screen", {-50, 200, 200, 100}, {0, 200, 200, 100}},
      {"wider and taller than the area", {300, 300, 1800, 1200}, {0, 30, 1800, 1200}},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::fittedFrame(c.frame, area), c.placed) << c.what;
  EXPECT_EQ(platform::fittedFrame(QRect(5, 5, 10, 10), QRect()), QRect(5, 5, 10, 10)) << "no screen";
}

TEST(ScreenPlace, WindowsNotShownYetAreCentredAtTheirContentsSize) {
  app();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  for (int i = 0; i < 6; ++i) layout->addWidget(new QPushButton(QStringLiteral("実行ボタン %1").arg(i)));
  platform::centreOnScreen(window);
  window.show();
  QApplication::processEvents();
  EXPECT_TRUE(area.contains(window.frameGeometry())) << "frame outside the screen";
  EXPECT_LE(std::abs(window.frameGeometry().center().x() - area.center().x()), 2);
  EXPECT_GE(window.width(), window.minimumSizeHint().width());
  EXPECT_GE(window.height(), window.minimumSizeHint().height());

  // Wanted past the bottom right corner, the window moves in whole; its owner
  // names the screen.
  QWidget tool(nullptr, Qt::Window);
  tool.resize(300, 200);
  platform::placeOnScreen(tool, area.bottomRight() - QPoint(100, 50), &window);
  tool.show();
  QApplication::processEvents();
  EXPECT_TRUE(area.contains(tool.frameGeometry()));
  EXPECT_EQ(tool.size(), QSize(300, 200));
}
