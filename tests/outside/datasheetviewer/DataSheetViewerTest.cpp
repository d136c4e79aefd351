// The data-sheet viewer: pages of rows read through the data-sheet library,
// one tab per sheet with protected sheets read-only, the object's two
// loadObject forms, and the server program that ends with its object.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTabWidget>
#include <QTableWidget>
#include <cstdlib>
#include <filesystem>

#include "outside/datasheetviewer/SheetPager.h"
#include "outside/datasheetviewer/ViewerWindow.h"
#include "outside/datasheetviewer/kbxDataSheetViewer.h"
#include "platform/Process.h"
#include "platform/ProgramFolders.h"
#include "platform/automation/Automation.h"
#include "tests/support/QdtTables.h"
#include "tests/support/WidgetFit.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::Variant;
using namespace datasheetviewer;

namespace {

// QApplication keeps references to argc and argv for its whole life, so both are static rather
// than locals that would dangle after the first call. Later calls return the same object, since Qt
// allows one application per process.
QApplication& app() {
  static int argc = 1;
  static char name[] = "datasheetviewer_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: a QApplication ended among the static objects at exit
  // crashes once a window has been drawn.
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

Variant oneBased(const std::vector<std::string>& v) { return Variant(automation::makeArray(v, 1)); }

// Each test starts from a fresh folder holding two sheets: small with two rows and big with 2500,
// enough to spill over two full pages.
class DataSheetViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Widgets can't be built before the application object exists, so this comes ahead of
    // everything else.
    app();
    root = fs::absolute("viewer_root").string();
    fs::remove_all(root);
    fs::create_directories(root + "/temp/ds");
    platform::setProgramFolders(root, "");
    small = root + "/small.qdt";
    big = root + "/big.qdt";
    // A failed write here is fatal, so the test body is not run against a missing sheet.
    ASSERT_TRUE(testsupport::writeNameValueQdt(small, {{"a", 1.5}, {"b", 2.25}}));
    ASSERT_TRUE(testsupport::writeCountingQdt(big, 2500));
  }
  void TearDown() override { fs::remove_all(root); }
  std::string root, small, big;
};

// 2500 rows at 1000 a page make two full pages and a third of 500. Page numbers start at 1, and a
// page past the end is empty rather than an error.
TEST_F(DataSheetViewerTest, PagesOfAThousandRows) {
  SheetPager pager;
  ASSERT_TRUE(pager.open(big));
  EXPECT_EQ(pager.rowCount(), 2500);
  EXPECT_EQ(pager.columnNames(), (std::vector<std::string>{"name", "x"}));
  EXPECT_EQ(pager.pageCount(), 3);
  // Page 3 skips 2 x 1000 rows, so it runs from r2001 to r2500.
  const auto last = pager.page(3, {});
  ASSERT_EQ(last.size(), 500u);
  EXPECT_EQ(last.front(), (std::vector<std::string>{"r2001", "2001"}));
  EXPECT_EQ(last.back(), (std::vector<std::string>{"r2500", "2500"}));
  EXPECT_TRUE(pager.page(4, {}).empty());
  EXPECT_FALSE(pager.open(root + "/missing.qdt"));
}

// The first member of the format counts significant digits and the second asks for exponent form:
// 3 digits give 2.25E+00. With 2 digits, 2.25 lies exactly halfway, as it is exact in binary, and
// goes to the even 2.2. A count of 0 leaves 2.25 whole.
TEST_F(DataSheetViewerTest, NumbersFollowThePrintFormat) {
  for (const auto& [format, expected] : std::vector<std::pair<NumberFormat, std::string>>{
           {{0, false}, "2.25"}, {{2, false}, "2.2"}, {{3, true}, "2.25E+00"}}) {
    EXPECT_EQ(formatNumber(2.25, format), expected);
  }
}

TEST_F(DataSheetViewerTest, OneTabPerSheetProtectedOnesReadOnly) {
  ViewerWindow window;
  ASSERT_TRUE(window.load({{small, "small", true}, {big, "big", false}}, {}, 0));
  ASSERT_EQ(window.tabs()->count(), 2);
  EXPECT_EQ(window.tabs()->tabText(0), "small");
  EXPECT_EQ(window.tabs()->tabText(1), "big");
  EXPECT_EQ(window.grid(0)->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_NE(window.grid(1)->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(window.grid(0)->item(1, 0)->text(), "b");
  EXPECT_EQ(window.grid(1)->rowCount(), 1000);
  EXPECT_EQ(window.pageSelector(1)->count(), 3);
  // Index 2 is the third page. The grid is refilled before this call returns, so the checks below
  // need no event loop.
  window.pageSelector(1)->setCurrentIndex(2);
  EXPECT_EQ(window.grid(1)->rowCount(), 500);
  EXPECT_EQ(window.grid(1)->item(0, 0)->text(), "r2001");
  // Row headers count through the whole sheet, not from 1 on each page.
  EXPECT_EQ(window.grid(1)->verticalHeaderItem(0)->text(), "2001");

  // Loading is all or nothing: the first sheet is readable, yet the missing second one leaves no
  // tab behind.
  ViewerWindow broken;
  EXPECT_FALSE(broken.load({{small, "small", true}, {root + "/missing.qdt", "gone", true}}, {}, 0));
  EXPECT_EQ(broken.tabs()->count(), 0);
}

TEST_F(DataSheetViewerTest, NumbersAndNamesShowWholeWithoutWrapping) {
  // Without Japanese glyphs the measured text widths would say nothing about the real layout.
  if (!testsupport::hasJapaneseFont()) GTEST_SKIP() << "no Japanese font installed";
  const std::string path = root + "/japanese.qdt";
  // The cells strain the column widths from different sides: many digits, a small negative number,
  // an extreme exponent and a header longer than the values beneath it.
  ASSERT_TRUE(testsupport::writeNameValueQdt(
      path, {{"東日本営業本部", 123456789.123456}, {"西日本", -0.000123456789012345}, {"本社", 1.5e-300}}, {},
      "年間売上高（千円単位の概算）"));
  ViewerWindow window;
  ASSERT_TRUE(window.load({{path, "売上", true}}, {}, 0));
  const auto faults = testsupport::showAndCheck(&window, "viewer");
  EXPECT_TRUE(faults.empty()) << testsupport::lines(faults);
  EXPECT_FALSE(window.grid(0)->wordWrap());
}

TEST_F(DataSheetViewerTest, BothLoadFormsAndClosingEndsTheObject) {
  // Both pointers share one object: obj takes the calls by name as a client would, while viewer
  // gives the checks direct access to the window.
  auto viewer = std::make_shared<kbxDataSheetViewer>();
  automation::ObjectPtr obj = viewer;
  // The optimisation edition's form: count, paths, titles, protected flags, caption.
  automation::SafeArray flags(2, 1);
  // The flags run in sheet order, so the first tab is editable and the second is read-only.
  flags.items = {Variant(false), Variant(true)};
  ASSERT_TRUE(automation::call(obj, "loadObject",
                               Args{Variant(int16_t{2}), oneBased({small, big}), oneBased({"s", "b"}),
                                    Variant(flags), Variant("node")})
                  .toBool());
  EXPECT_NE(viewer->window()->grid(0)->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(viewer->window()->grid(1)->editTriggers(), QAbstractItemView::NoEditTriggers);
  // The main edition's form: count, paths, titles, property file, front, caption.
  ASSERT_TRUE(automation::call(obj, "loadObject",
                               Args{Variant(int16_t{1}), oneBased({small}), oneBased({"only"}), Variant("p.txt"),
                                    Variant(true), Variant("node")})
                  .toBool());
  automation::call(obj, "Show");
  // Fetched after the second load, whose single tab has replaced the two from the first.
  ViewerWindow* window = viewer->window();
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->tabs()->count(), 1);
  EXPECT_EQ(window->tabs()->tabText(0), "only");
  EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  // An unreadable sheet is reported through a false result, not an exception.
  EXPECT_FALSE(automation::call(obj, "loadObject",
                                Args{Variant(int16_t{1}), oneBased({root + "/none.qdt"}), oneBased({"x"}),
                                     Variant("p.txt"), Variant(false), Variant("node")})
                   .toBool());
  automation::put(obj, "v_systemWork", Variant("w"));
  EXPECT_EQ(automation::get(obj, "v_systemWork").toString(), "w");
  // Closing the window ends the object at once. The shared pointer still keeps it in memory, so
  // ended() can be asked, but reading a property by name now yields nothing.
  window->close();
  EXPECT_TRUE(viewer->ended());
  EXPECT_FALSE(automation::tryGet(obj, "v_disp_front_scrn_default").has_value());
}

TEST_F(DataSheetViewerTest, ServerProgramShowsTheSheetsAndEndsOnDisconnect) {
  // Has to be set before createObject, which looks up the program ids there.
  automation::setRegistrationFolder(std::string(KBX_BUILD_ROOT) + "/Automation");
  for (const char* id : {kViewerProgId, kZeltoViewerProgId}) {
    automation::ObjectPtr obj = automation::createObject(id);
    ASSERT_TRUE(obj) << id;
    // Taken while the server is still connected, because the wait below needs the id after the
    // object has gone.
    const long pid = automation::serverProcessId(obj);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(automation::call(obj, "loadObject",
                                 Args{Variant(int16_t{2}), oneBased({small, big}), oneBased({"s", "b"}),
                                      Variant("p.txt"), Variant(false), Variant("node")})
                    .toBool());
    automation::call(obj, "Show");
    // Reading the property here shows that it exists, so the empty result after the disconnect
    // comes from the server's end and not from an unknown name.
    EXPECT_TRUE(automation::tryGet(obj, "v_disp_front_scrn_default").has_value());
    // The outcome of the call is ignored; what counts is that the process exits within ten
    // seconds.
    automation::tryCall(obj, "disconnect");
    EXPECT_TRUE(platform::process::wait(pid, std::chrono::seconds(10)).has_value());
    EXPECT_FALSE(automation::tryGet(obj, "v_disp_front_scrn_default").has_value());
  }
  automation::setRegistrationFolder("");
}

}  // namespace
