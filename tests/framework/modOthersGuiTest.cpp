/*
 * Checks icon loading from serverGlobals::systemIcon and the switching of a window's stay-on-top
 * flag, within one local QApplication.
 */
#include "framework/gui/modOthersGui.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include "framework/ServerGlobals.h"

TEST(modOthersGui, IconPictureAndTopmostWindow) {
  int argc = 1;
  char arg0[] = "framework_gui_tests";
  char* argv[] = {arg0, nullptr};
  QApplication app(argc, argv);
  serverGlobals::systemIcon = std::string(KBX_BUILD_ROOT) + "/Icon";
  EXPECT_TRUE(modOthers::loadIconPicture("missing.ico").isNull());
  EXPECT_FALSE(modOthers::loadIconPicture("kbx.png").isNull());

  QWidget w;
  w.setGeometry(30, 40, 120, 80);
  w.show();
  modOthers::setWindowTopmost(w, true);
  EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // Qt hides a window when its flags change, so the function has to show it again; the size must
  // also survive this.
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.size(), QSize(120, 80));
  modOthers::setWindowTopmost(w, false);
  EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}
