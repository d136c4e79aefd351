/*
 * Drives modal Qt dialogs with nobody at the screen. One test answers through the responder that
 * execModal consults; the other lets a timer find the open message box, measure it and click its
 * button. Each test has its own local QApplication, since Qt allows only one at a time, and resets
 * the process-wide hook it set before returning.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include "platform/MsgBox.h"
#include "platform/qt/Modal.h"
#include "platform/qt/QtMsgBox.h"

TEST(Modal, ResponderAnswersWithoutAPerson) {
  // QApplication keeps references to argc and argv, so they are declared first and outlive it.
  int argc = 1;
  char arg0[] = "t";
  char* argv[] = {arg0, nullptr};
  QApplication app(argc, argv);
  QDialog d;
  d.setObjectName("frmTest");
  QString seen;
  auto prev = platform::setModalResponder([&](QDialog& dlg) {
    seen = dlg.objectName();
    return int(QDialog::Accepted);
  });
  EXPECT_EQ(platform::execModal(d), QDialog::Accepted);
  EXPECT_EQ(seen, "frmTest");
  platform::setModalResponder(prev);
}

// A box with a short text is still wide enough for its title in a title
// bar: the title's text in bold, with room for the window's icon and buttons.
TEST(QtMsgBox, TheBoxIsAsWideAsItsTitleNeeds) {
  int argc = 1;
  char arg0[] = "t";
  char* argv[] = {arg0, nullptr};
  QApplication app(argc, argv);
  QApplication::setApplicationName("Kobix Studio");
  platform::installQtMsgBox();
  struct Case {
    const char* text;
    const char* title;
  };
  for (const Case& c : {Case{"結果がありません。", ""}, Case{"OK", "Kobix Studio確認メッセージ"}}) {
    SCOPED_TRACE(c.text);
    // With no title given, the box is expected to show the application's name.
    const QString title = *c.title ? QString::fromUtf8(c.title) : QApplication::applicationName();
    int width = 0, need = 0;
    QString shownTitle;
    // Queued before msgBox because that call blocks; the timer fires once the box's own event loop
    // runs.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_TRUE(box);
      shownTitle = box->windowTitle();
      QFont bold = box->font();
      bold.setBold(true);
      const int bar = box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box);
      need = QFontMetrics(bold).horizontalAdvance(title) + 3 * bar;
      width = box->width();
      // Clicking ends the modal loop and lets msgBox return, so everything is measured before it.
      box->buttons().front()->click();
    });
    EXPECT_EQ(platform::msgBox(c.text, platform::vbOKOnly, c.title), platform::vbOK);
    EXPECT_EQ(shownTitle, title);
    EXPECT_GE(width, need);
  }
  platform::setMsgBoxHandler(nullptr);
}
