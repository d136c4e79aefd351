#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>

#include "platform/MsgBox.h"
#include "platform/qt/Modal.h"

TEST(Modal, ResponderAnswersWithoutAPerson) {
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
