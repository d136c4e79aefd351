// The shared-file dialog offscreen over the loopback server's common folder.
#include <QComboBox>
#include <QDialog>
#include <QPushButton>

#include "ClientFixture.h"
#include "execution/gui/selectServerCommonFile.h"
#include "platform/qt/Modal.h"

using namespace clienttest;

namespace {

// Answers the dialog: presses the named button after recording the names.
struct Answer {
  QStringList names;
  QString title;
  explicit Answer(const char* button) {
    // The responder captures this object, so it must not outlive it; the destructor puts an empty
    // responder back when the block ends.
    platform::setModalResponder([this, button](QDialog& d) {
      title = d.windowTitle();
      auto* combo = d.findChild<QComboBox*>("Combo1");
      for (int i = 0; combo && i < combo->count(); ++i) names << combo->itemText(i);
      if (combo) combo->setCurrentText("a");
      // The click is synchronous, so the result read on the next line is the one its handler left.
      d.findChild<QPushButton*>(button)->click();
      return d.result();
    });
  }
  ~Answer() { platform::setModalResponder({}); }
};

}  // namespace

TEST_F(ClientFixture, SharedFileDialogShowsOneNamePerBaseNameAndPicksTheFirst) {
  // The client package keeps the user's files at the system root.
  initGS::systemUserRoot = initGS::systemRoot;
  connectAndEnter();
  fs::create_directories(serverRoot_ + "/CommonData");
  testsupport::writeFile(serverRoot_ + "/CommonData/a.csv", "x\n1\n");
  // Shares the base name a with a.csv, so three files give two entries, and picking a must return
  // a.csv.
  testsupport::writeFile(serverRoot_ + "/CommonData/a.txt", "text");
  testsupport::writeFile(serverRoot_ + "/CommonData/b.csv", "y\n2\n");

  selectServerCommonFile dialog;
  std::string serverPath, localPath;
  {
    Answer ok("Command1");
    ASSERT_TRUE(dialog.selectFile(serverPath, localPath));
    EXPECT_EQ(ok.names, (QStringList{"a", "b"}));
    EXPECT_EQ(ok.title, QStringLiteral("サーバー上の共有ファイルを選択"));
  }
  EXPECT_EQ(serverPath, serverRoot_ + "/CommonData/a.csv");
  EXPECT_EQ(localPath, initGS::systemRoot + "/CommonData/a.csv");
  EXPECT_TRUE(fs::exists(localPath));
  // The local path mirrors the server's below the system root, but the file there is empty while
  // the server's holds data: selecting does not fetch the contents.
  EXPECT_EQ(fs::file_size(localPath), 0u);

  {
    Answer cancel("Command2");
    // Emptied so that the path of the first selection cannot pass for one set by the cancelled
    // dialog.
    serverPath.clear();
    EXPECT_FALSE(dialog.selectFile(serverPath, localPath));
    EXPECT_TRUE(serverPath.empty());
  }
  setClientServer(false);
  EXPECT_FALSE(dialog.selectFile(serverPath, localPath));
}
