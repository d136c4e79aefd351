// The open dialog as a user answers it: a name typed into its name field, in
// full or by its name in the folder shown, and its accepting button pressed.
// The filter decides only what the list shows: an existing file typed is the
// answer whatever its form, a folder never is, a missing file is refused.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "platform/qt/FileDialog.h"
#include "tests/support/GuiApp.h"
#include "tests/support/ScratchFiles.h"

namespace {

namespace fs = std::filesystem;

// What the user met: the accepting button's state once the name was typed,
// whether the dialog stayed open after it was pressed, a box it showed.
struct Answer {
  bool openEnabled = false;
  bool stayedOpen = false;
  std::string box;
};

// Types `typed` into the shown open dialog once its folder's entries show,
// presses the accepting button when it can be pressed, and cancels a dialog
// still open afterwards.
void answerTyping(const QString& typed, Answer& answer) {
  auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
  ASSERT_TRUE(dialog) << "no file dialog shown";
  auto* model = dialog->findChild<QFileSystemModel*>();
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  QPushButton* open = box ? box->button(QDialogButtonBox::Open) : nullptr;
  if (!open && box) open = box->button(QDialogButtonBox::Save);
  if (!model || !name || !open) {
    dialog->reject();
    FAIL() << "not the workbench's own file dialog";
  }
  const QString folder = dialog->directory().absolutePath();
  if (!QTest::qWaitFor([&] { return model->rowCount(model->index(folder)) > 0; })) {
    dialog->reject();
    FAIL() << "the folder's entries never showed";
  }
  QTest::mouseClick(name, Qt::LeftButton);
  // One key a character, as the keyboard gives them (Japanese ones too).
  for (const QChar c : typed) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(name, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(name, &release);
  }
  QApplication::processEvents();
  answer.openEnabled = open->isEnabled();
  if (answer.openEnabled) {
    // A box the press shows is read and closed.
    QTimer::singleShot(0, dialog, [&answer] {
      if (auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        answer.box = shown->text().toStdString();
        shown->reject();
      }
    });
    QTest::mouseClick(open, Qt::LeftButton);
    QApplication::processEvents();
  }
  answer.stayedOpen = dialog->isVisible();
  if (answer.stayedOpen) dialog->reject();
}

TEST(FileChooser, AnExistingFileTypedIsChosenWhateverTheFilterShowsAndAFolderNever) {
  testtree::app();
  // The user's folder of workbooks beside other folders: typing a path
  // passes through the names of folders the list shows.
  const fs::path home = testsupport::freshFolder("chooser");
  const fs::path tables = home / "表";
  fs::create_directories(tables / "月別");
  for (const char* file : {"実数.xls", "実数.xlsx", "実数.ods"}) testsupport::writeFile((tables / file).string(), "x");
  const std::string inHome = home.string(), inTables = tables.string();
  struct Case {
    const char* what;
    std::string folder;  // the folder the dialog opens in
    std::string typed;
    std::string chosen;
  };
  const std::vector<Case> cases = {
      {"an .ods typed in full", inHome, inTables + "/実数.ods", inTables + "/実数.ods"},
      {"an .xlsx typed in full", inHome, inTables + "/実数.xlsx", inTables + "/実数.xlsx"},
      {"an .xls typed in full", inHome, inTables + "/実数.xls", inTables + "/実数.xls"},
      {"an .ods by its name in the folder shown", inTables, "実数.ods", inTables + "/実数.ods"},
      {"a folder typed in full", inHome, inTables + "/月別", ""},
      {"a missing file typed in full", inHome, inTables + "/無い.ods", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::FileDialogSpec spec;
    spec.title = "入出力テーブル選択";
    spec.folder = c.folder;
    spec.filter = "Editor (*.xls)|*.xls";
    Answer answer;
    const QString typed = QString::fromStdString(c.typed);
    QTimer::singleShot(0, [&] { answerTyping(typed, answer); });
    const std::string chosen = platform::chooseFile(spec);
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(answer.box, "");
    if (!c.chosen.empty()) {
      EXPECT_TRUE(answer.openEnabled);
      EXPECT_FALSE(answer.stayedOpen);
    }
  }
}

// The save dialog given a new file's path typed in full: the path is the
// answer, never the folder the list selected while it was typed.
TEST(FileChooser, ANewFileTypedInFullIsTheSavedName) {
  testtree::app();
  const fs::path home = testsupport::freshFolder("chooser-save");
  const fs::path tables = home / "表";
  fs::create_directories(tables / "月別");
  testsupport::writeFile((tables / "実数.xls").string(), "x");
  platform::FileDialogSpec spec;
  spec.title = "保存";
  spec.folder = home.string();
  spec.filter = "Editor (*.xls)|*.xls";
  spec.save = true;
  Answer answer;
  const QString typed = QString::fromStdString((tables / "新しい.xls").string());
  QTimer::singleShot(0, [&] { answerTyping(typed, answer); });
  EXPECT_EQ(platform::chooseFile(spec), (tables / "新しい.xls").string());
  EXPECT_EQ(answer.box, "");
}

}  // namespace
