// The form layout store: a window's place, size and topmost state kept in
// its own section of the settings file.
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "netmodule/gui/FormLayout.h"
#include "netmodule/settings/clsProperty.h"
#include "tests/netmodule/MonitorTestKit.h"

using namespace cvmodule;

namespace {

// Round-trips plain widgets through saveFormLayout and restoreFormLayout and reads the single keys
// back from the property store. The section is named after the widget's objectName, so tool(),
// stored() and store() have to agree on frmTool. A test either saves from one window and restores
// into another, or plants keys with store() and looks at what a restore makes of them. The keys
// live in layout.ini under the fixture's dir_.
class FormLayout : public montest::MonitorFixture {
 protected:
  std::string ini() const { return dir_ + "/layout.ini"; }
  std::string stored(const char* key) const {
    return modSingleton::getProperty().GetValue(key, "frmTool", "", ini());
  }
  void store(const char* key, const std::string& value) {
    modSingleton::getProperty().SetValue(key, value, "frmTool", ini());
  }
  static std::unique_ptr<QWidget> tool(int w = 300, int h = 200) {
    auto window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("frmTool"));
    window->resize(w, h);
    return window;
  }
};

TEST_F(FormLayout, WithoutASectionAWindowOpensCentredAtItsSizeAndNotTopmost) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  for (bool sizable : {true, false}) {
    auto w = tool(301, 201);
    // Set beforehand so that the restore has to clear it; a new widget is not topmost anyway and
    // would prove nothing.
    w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    restoreFormLayout(ini(), w.get(), sizable);
    // Integer division: on a screen 800 wide starting at 0, x is (800 - 301) / 2 = 249.
    EXPECT_EQ(w->pos(), QPoint(screen.x() + (screen.width() - 301) / 2, screen.y() + (screen.height() - 201) / 2));
    EXPECT_EQ(w->size(), QSize(301, 201));
    EXPECT_FALSE(isTopmost(w.get()));
  }
}

TEST_F(FormLayout, ASizableWindowRoundTripsPlaceSizeAndTopmost) {
  auto w = tool();
  w->move(-40, 70);  // not clipped to the screen
  w->resize(333, 222);
  setTopmost(w.get(), true);
  EXPECT_TRUE(isTopmost(w.get()));
  saveFormLayout(ini(), w.get());
  EXPECT_EQ(stored("Left"), "-40");
  EXPECT_EQ(stored("Top"), "70");
  EXPECT_EQ(stored("Width"), "333");
  EXPECT_EQ(stored("Height"), "222");
  EXPECT_EQ(stored("Topmost"), "True");

  // A second window at the default 300 by 200, so the values checked below can only come from the
  // file.
  auto again = tool();
  restoreFormLayout(ini(), again.get());
  EXPECT_EQ(again->pos(), QPoint(-40, 70));
  EXPECT_EQ(again->size(), QSize(333, 222));
  EXPECT_TRUE(isTopmost(again.get()));
  setTopmost(again.get(), false);
  saveFormLayout(ini(), again.get());
  EXPECT_EQ(stored("Topmost"), "False");
}

TEST_F(FormLayout, AFixedBorderWindowNeitherWritesNorReadsASize) {
  store("Width", "500");
  store("Height", "400");
  store("Left", "10");
  store("Top", "20");
  auto w = tool(300, 200);
  restoreFormLayout(ini(), w.get(), false);
  EXPECT_EQ(w->pos(), QPoint(10, 20));
  EXPECT_EQ(w->size(), QSize(300, 200));
  // Without the old section, an empty Width or Height below shows that the save wrote none, not
  // that it left the 500 and 400 alone.
  modSingleton::getProperty().DeleteSection("frmTool", ini());
  saveFormLayout(ini(), w.get(), false);
  EXPECT_EQ(stored("Left"), "10");
  EXPECT_EQ(stored("Width"), "");
  EXPECT_EQ(stored("Height"), "");
}

TEST_F(FormLayout, OnlyANormalWindowIsWrittenOrPlaced) {
  store("Left", "10");
  store("Top", "20");
  for (Qt::WindowState state : {Qt::WindowMinimized, Qt::WindowMaximized}) {
    auto w = tool();
    // Differs from the stored 10, 20, so a wrong save would show as 100 in the file and a wrong
    // restore as a move to 10, 20.
    w->move(100, 100);
    w->setWindowState(state);
    saveFormLayout(ini(), w.get());
    EXPECT_EQ(stored("Left"), "10") << "the last normal-state values stay";
    restoreFormLayout(ini(), w.get());
    EXPECT_EQ(w->pos(), QPoint(100, 100));
  }
}

TEST_F(FormLayout, StoredValuesThatAreNotNumbersOrBooleansGiveTheDefaults) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const struct {
    const char* left;
    const char* width;
    const char* topmost;
    int x, w;
    bool top;
  } cases[] = {
      {"abc", "wide", "yes", screen.x() + (screen.width() - 300) / 2, 300, false},
      {"12", "350", "1", 12, 350, false},
      {"", "", "True", screen.x() + (screen.width() - 300) / 2, 300, true},
  };
  // Each round overwrites all three keys, so nothing leaks from the row before. Left "abc" or ""
  // falls back to the centred x, while "12" is used as it is. For Topmost, "yes" and "1" count as
  // false and "True" as true.
  for (const auto& k : cases) {
    store("Left", k.left);
    store("Width", k.width);
    store("Topmost", k.topmost);
    auto w = tool(300, 200);
    restoreFormLayout(ini(), w.get());
    EXPECT_EQ(w->x(), k.x) << k.left;
    EXPECT_EQ(w->width(), k.w) << k.width;
    EXPECT_EQ(isTopmost(w.get()), k.top) << k.topmost;
  }
}

TEST_F(FormLayout, SettingTopmostKeepsAShownWindowInPlace) {
  auto w = tool();
  w->move(50, 60);
  // Qt hides a visible widget when its window flags change, so setTopmost has to show it again and
  // keep its geometry.
  w->show();
  const QRect before = w->geometry();
  setTopmost(w.get(), true);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(isTopmost(w.get()));
  EXPECT_EQ(w->geometry(), before);
}

}  // namespace
