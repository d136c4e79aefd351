/*
 * Exercises the shell's GUI helpers without a user: the extension chooser, the clipboard, the
 * application icon and window centring. Modal dialogs are answered by a responder function, which
 * sees the open dialog and returns its result, while ScriptedMsgBox records the message boxes.
 * Responder, chooser and GUI configuration outlive a single test, so the fixture clears them after
 * each one.
 */
#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/MsgBox.h"
#include "platform/qt/Modal.h"
#include "system/GUIConfig.h"
#include "system/SystemPaths.h"
#include "commonui/ShellGui.h"
#include "commonui/frmSelExtensionName.h"

namespace {
// QApplication keeps references to argc and argv, so they live at namespace scope rather than in a
// function's frame.
int argc = 1;
char arg0[] = "shell_gui_tests";
char* argv[] = {arg0, nullptr};
QApplication& app() {
  static QApplication a(argc, argv);
  return a;
}

class ShellGui : public ::testing::Test {
 protected:
  void SetUp() override { app(); }
  void TearDown() override {
    platform::setModalResponder(nullptr);
    GUIConfig::setExtensionChooser(nullptr);
    setTheGUIConfig(nullptr);
  }
};
}  // namespace

TEST_F(ShellGui, ExtensionChooserListsCaptionsAndAnswersTheClickedEntry) {
  shell::installShellGui();
  QStringList seen;
  bool frameless = false;
  platform::setModalResponder([&](QDialog& dialog) {
    auto* list = dialog.findChild<QListWidget*>("List1");
    EXPECT_NE(list, nullptr);
    for (int i = 0; i < list->count(); ++i) seen << list->item(i)->text();
    frameless = dialog.windowFlags().testFlag(Qt::FramelessWindowHint);
    // Clicking the entry at index 1 must make choose return 1, the zero-based position in the
    // captions.
    emit list->itemClicked(list->item(1));
    return dialog.result();
  });
  setTheGUIConfig(std::make_unique<GUIConfig>(KBX_BUILD_ROOT));
  std::vector<std::string> captions = {"表計算", "データ", "テキスト"};
  EXPECT_EQ(frmSelExtensionName::choose(captions), 1);
  EXPECT_EQ(seen, (QStringList{"表計算", "データ", "テキスト"}));
  EXPECT_TRUE(frameless);

  platform::setModalResponder([](QDialog& dialog) { return 0; });  // closed without a click
  EXPECT_EQ(frmSelExtensionName::choose(captions), -1);
}

TEST_F(ShellGui, ClipboardTakesTheTextWithoutAsking) {
  platform::ScriptedMsgBox box;
  Module1::setClipboardText("コピー text");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("コピー text"));
  EXPECT_TRUE(box.shown().empty());
}

TEST_F(ShellGui, AppIconComesFromTheIconFolderThenFromTheMainWindow) {
  platform::ScriptedMsgBox box;
  setTheGUIConfig(std::make_unique<GUIConfig>(KBX_BUILD_ROOT));
  initGS::systemIcon = std::string(KBX_BUILD_ROOT) + "/no-icons-here";
  EXPECT_TRUE(Module1::getAppIcon().isNull());
  EXPECT_EQ(box.texts(), std::vector<std::string>{"internal error Module1_getAppIcon()"});

  initGS::systemIcon = std::string(KBX_BUILD_ROOT) + "/Icon";
  EXPECT_FALSE(Module1::getAppIcon().isNull());

  QWidget main;
  QPixmap red(8, 8);
  red.fill(Qt::red);
  main.setWindowIcon(QIcon(red));
  // The icon folder is still set here, so getting red back proves that the main window's icon is
  // preferred to it.
  Module1::setAppMainWindow(&main);
  EXPECT_EQ(Module1::getAppIcon().pixmap(8, 8).toImage().pixelColor(2, 2), QColor(Qt::red));
  // main is a local widget, so the pointer to it is withdrawn before it is destroyed.
  Module1::setAppMainWindow(nullptr);
  EXPECT_EQ(box.shown().size(), 1u);
}

TEST_F(ShellGui, CentredWindow) {
  QWidget w;
  w.resize(200, 100);
  w.move(10, 20);
  w.show();
  initGS::centerOnScreen(w);
  QRect screen = w.screen()->geometry();
  EXPECT_EQ(w.x(), screen.left() + (screen.width() - w.width()) / 2);
  EXPECT_EQ(w.y(), screen.top() + (screen.height() - w.height()) / 2);
}
