// The window routines of the node toolbox: the question before tables are
// normalised, and the topmost band.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "netmodule/gui/frmErrMsg.h"
#include "netmodule/settings/ModuleHome.h"
#include "netmodule/toolbox/gui/modKBXUtilGui.h"
#include "platform/qt/Modal.h"
#include "tests/netmodule/ToolboxFixture.h"

using namespace cvmodule;
using namespace toolboxtest;

namespace {

// Tries the toolbox's window routines on real Qt widgets, with a modal responder in the user's
// place. Each test calls app() first, since widgets need the one QApplication, which is built on
// the first call and kept. For the normalise question the responder notes the dialog's texts and
// flags in a Seen, then presses a button. The responder and the question are global, so the test
// puts both back at its end.
QApplication& app() {
  // QApplication keeps references to argc and argv, so both have to live as long as it does.
  static int argc = 1;
  static char arg0[] = "netmodule_toolbox_gui_tests";
  static char* argv[] = {arg0, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

struct Seen {
  QString ok, intro, detail;
  bool topmost = false;
};

// Answers the question dialog by pressing OK or Cancel, noting what it shows.
platform::ModalResponder pressing(bool ok, Seen& seen) {
  return [ok, &seen](QDialog& d) {
    // The cast to a reference throws if any other dialog turns up, so a wrong window can't pass
    // unnoticed.
    auto& form = dynamic_cast<frmErrMsg&>(d);
    seen = {form.cmdOK()->text(), form.lblMsgIntro()->text(), form.txtDetail()->toPlainText(),
            form.windowFlags().testFlag(Qt::WindowStaysOnTopHint)};
    (ok ? form.cmdOK() : form.cmdCancel())->click();
    return ok ? QDialog::Accepted : QDialog::Rejected;
  };
}

}  // namespace

TEST(ToolboxGui, TheNormaliseQuestionDecides) {
  app();
  setHomePath(testsupport::freshFolder("modulehome"));
  modKBXUtil::installNormalizeQuestion();
  auto net = newNetwork();
  auto a = addNode(*net, "a", {"a1", "a2"});
  auto b = addNode(*net, "b", {"b1", "b2"});
  // Column a sums to 0.6 and column b to 0.4, so both nodes have to appear in the question.
  cptOf(*a)->put_Data(0, 0, 0.1);
  cptOf(*a)->put_Data(1, 0, 0.5);
  cptOf(*b)->put_Data(0, 0, 0.2);
  cptOf(*b)->put_Data(1, 0, 0.2);

  Seen seen;
  auto previous = platform::setModalResponder(pressing(false, seen));
  EXPECT_FALSE(modKBXUtil::checkCPTNormalized(*net, "", true));
  EXPECT_EQ(seen.ok, "正規化");
  EXPECT_EQ(seen.intro, "下記のノードのCPT表が正規化されていません");
  // The names arrive separated by CR LF; the text box gives them back with plain line feeds.
  EXPECT_EQ(seen.detail, "a\nb\n");
  EXPECT_TRUE(seen.topmost);
  double p = 0;
  cptOf(*a)->get_Data(0, 0, &p);
  EXPECT_DOUBLE_EQ(p, 0.1) << "declined: nothing changes";

  platform::setModalResponder(pressing(true, seen));
  EXPECT_TRUE(modKBXUtil::checkCPTNormalized(*net, "", true));
  cptOf(*a)->get_Data(0, 0, &p);
  // 0.1 / 0.6 is about 0.1667.
  EXPECT_NEAR(p, 0.1 / 0.6, 1e-12);
  platform::setModalResponder(previous);
  modKBXUtil::setNormalizeQuestion(nullptr);
}

TEST(ToolboxGui, TopmostBandKeepsThePlace) {
  app();
  QWidget w;
  w.setGeometry(40, 50, 200, 100);
  w.show();
  modKBXUtil::setTopMostWindow(&w, true);
  EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // Changing window flags hides a widget in Qt, so the routine has to show it again.
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.size(), QSize(200, 100));
  modKBXUtil::setTopMostWindow(&w, false);
  EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  modKBXUtil::setTopMostWindow(nullptr, true);  // no window: nothing
}
