// The windows of the node servers' menus, offscreen: the editor chooser and
// the property window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ZeltoFixture.h"
#include "framework/ServerObjects.h"
#include "framework/gui/frmProperty.h"
#include "framework/gui/selectFile.h"
#include "nodeservers/zelto/ZeltoCsvStart.h"
#include "nodeservers/zelto/ZeltoDatStart.h"
#include "nodeservers/zelto/gui/ZeltoWindowsGui.h"
#include "platform/automation/Dispatch.h"
#include "platform/qt/Modal.h"

using namespace zeltotest;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// One application serves all tests of the program and is not deleted. QApplication keeps
// references to argc and argv, which is why they are static as well.
QApplication& app() {
  static int argc = 1;
  static char arg0[] = "zelto_windows_tests";
  static char* argv[] = {arg0, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

// A message window that collects the first argument of each prtMessage call, so a test can check
// what was printed or that nothing was.
class Printer : public automation::Dispatch {
 public:
  std::vector<std::string> lines;
  Printer() {
    method("prtMessage", [this](automation::Args& a) {
      lines.push_back(a[0].toString());
      return Variant();
    });
  }
};

// Gives each test a body whose path has a blank and Japanese letters, and an info file naming it
// in its first line.
struct ZeltoWindows : ::testing::Test {
  void SetUp() override {
    // Widgets need a living QApplication, so it comes before anything that may build a window.
    app();
    zelto::installWindows();
    body = dirs.work + "/売上 データ.csv";
    writeFile(body, "a\r\n1\r\n");
    info = dirs.work + "/qelNode2.data.ifo";
    writeFile(info, body + "\r\n2020/01/01 00:00:00\r\n");
  }
  // The responder is global and may refer to local variables of the test that set it, so it is
  // taken away before the next test.
  void TearDown() override { platform::setModalResponder(nullptr); }

  Folders dirs;
  std::string body, info;
};

}  // namespace

TEST_F(ZeltoWindows, PropertyWindowShowsTheBodyAndItsOkClosesIt) {
  struct Case {
    automation::ObjectPtr obj;
    const char* label;
  } cases[] = {{std::make_shared<ZeltoCsv::clsStart>(), "データファイル(.csv)パス:"},
               {std::make_shared<ZeltoDat::clsStart>(), "データファイル(.dat)パス:"}};
  for (const Case& c : cases) {
    // Loaded under qelNode2.ifo, though the file on disk is qelNode2.data.ifo, as in a run.
    ASSERT_TRUE(loadObject(c.obj, dirs.propertyFile, 0, dirs.work + "/qelNode2.ifo"));
    EXPECT_TRUE(callBool(c.obj, "RunMenu", {Variant("プロパティ")}));
    frmProperty* form = zelto::openPropertyWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Label1->text().toStdString(), c.label);
    EXPECT_EQ(form->Label2->text().toStdString(), body);
    // Events are processed after the click so that whatever it queued is done before the window is
    // looked for. The next case then starts with no window open.
    form->Command1->click();
    QApplication::processEvents();
    EXPECT_EQ(zelto::openPropertyWindow(), nullptr);
  }
  // Without a readable info file nothing is shown.
  auto obj = std::make_shared<ZeltoCsv::clsStart>();
  // No file of this stem was written, so the menu call must answer false and open nothing.
  ASSERT_TRUE(loadObject(obj, dirs.propertyFile, 0, dirs.work + "/none.ifo"));
  EXPECT_FALSE(callBool(obj, "runMenuProperty"));
  EXPECT_EQ(zelto::openPropertyWindow(), nullptr);
}

TEST_F(ZeltoWindows, DispPropertyTakesTheMessageWindowAndPrintsNothing) {
  auto printer = std::make_shared<Printer>();
  auto obj = std::make_shared<ZeltoCsv::clsStart>();
  automation::call(obj, "dispProperty", {Variant(dirs.work + "/qelNode2.ifo"), Variant(printer)});
  EXPECT_EQ(serverGlobals::msgWindow, printer);
  frmProperty* form = zelto::openPropertyWindow();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Label2->text().toStdString(), body);
  EXPECT_TRUE(printer->lines.empty());
  form->Command1->click();
  // The global would otherwise hold this test's printer on into later tests.
  serverGlobals::msgWindow = nullptr;
}

TEST_F(ZeltoWindows, EditorChooserOffersTheCurrentEditorAndStoresTheChoice) {
  auto obj = std::make_shared<ZeltoDat::clsStart>();
  ASSERT_TRUE(loadObject(obj, dirs.propertyFile, 0, info));
  const std::string file = dirs.sysRoot + "/zeltoDatEditor.txt";
  // The line end belongs to the file and not to the name: the chooser must show plain "gedit", and
  // the choice is stored with a line end again.
  writeFile(file, "gedit\r\n");
  QString title, shown;
  const std::string chosen = dirs.root + "/bin/my editor";
  // A modal dialog would wait for a user. The responder acts in its place: it notes what is shown,
  // types the new path, clicks and returns the dialog's result. The cast to a reference throws if
  // another dialog turns up.
  platform::setModalResponder([&](QDialog& d) {
    auto& form = dynamic_cast<selectFile::Form&>(d);
    title = form.windowTitle();
    shown = form.Text1_filePath->text();
    form.Text1_filePath->setText(QString::fromStdString(chosen));
    form.m_Button_OK->click();
    return static_cast<int>(QDialog::Accepted);
  });
  EXPECT_TRUE(callBool(obj, "RunMenu", {Variant("編集エディタを変更")}));
  EXPECT_EQ(title, QStringLiteral("エディタを選択してください"));
  EXPECT_EQ(shown, QStringLiteral("gedit"));
  EXPECT_EQ(readFile(file), chosen + "\r\n");

  // Cancel keeps the file and still answers true.
  platform::setModalResponder([](QDialog& d) {
    dynamic_cast<selectFile::Form&>(d).m_Button_Cancel->click();
    return static_cast<int>(QDialog::Rejected);
  });
  // Called directly this time and not by its menu text; the file must still hold the choice made
  // above.
  EXPECT_TRUE(callBool(obj, "runMenuChangeEditor"));
  EXPECT_EQ(readFile(file), chosen + "\r\n");
}
