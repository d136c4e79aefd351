// The module's windows and window helpers, offscreen: numeric text boxes,
// the file selection dialog, the log monitor, the detail message dialog,
// fonts and localisation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>
#include <string>
#include <vector>

#include "netmodule/core/FileSelectDialog.h"
#include "netmodule/gui/frmErrMsg.h"
#include "netmodule/gui/frmLogMonitor.h"
#include "netmodule/gui/modUtilityGui.h"
#include "netmodule/settings/ModuleHome.h"
#include "netmodule/settings/clsLogger.h"
#include "netmodule/settings/clsProperty.h"
#include "platform/qt/Modal.h"
#include "tests/support/ScratchFiles.h"

using namespace cvmodule;

namespace {

// Runs the module's dialogs and helper functions without a user. The Gui fixture makes the one
// QApplication and a fresh folder before each test; a test that opens a modal dialog first
// installs a Responder, whose callback inspects or fills the dialog and returns the result code
// the caller then sees. File dialogs are filled through chooseIn, and the tests read the outcome
// from the dialog object or from the path passed in. Tests of plain widgets call the helpers
// directly.
QApplication& app() {
  // QApplication keeps references to argc and argv, so these have to live as long as it does.
  static int argc = 1;
  static char arg0[] = "netmodule_gui_tests";
  static char* argv[] = {arg0, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

// Answers the next modal dialog with `answer`, and restores the real one after.
class Responder {
 public:
  // setModalResponder hands back the responder it replaces, and the destructor reinstalls it. The
  // callbacks capture locals by reference, so a Responder must not outlive them.
  explicit Responder(platform::ModalResponder r) : previous_(platform::setModalResponder(std::move(r))) {}
  ~Responder() { platform::setModalResponder(previous_); }

 private:
  platform::ModalResponder previous_;
};

// Types names into a file dialog's name box (quoted names for several files).
int chooseIn(QDialog& d, const QString& folder, const QString& typed) {
  // A cast to a reference throws std::bad_cast if the dialog shown is some other kind, which fails
  // the test.
  auto& dialog = dynamic_cast<QFileDialog&>(d);
  dialog.setDirectory(folder);
  dialog.selectFile(typed);
  // This edit belongs to Qt's own file dialog; a native one has no such child, and the answer is
  // then a cancel.
  auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (!edit) return QDialog::Rejected;
  // Typed again because selectFile takes a single name, while the box must hold the whole text,
  // such as "a.xml" "b.xml" in quotes.
  edit->setText(typed);
  return QDialog::Accepted;
}

class Gui : public ::testing::Test {
 protected:
  void SetUp() override {
    // No QWidget can be built before the application exists.
    app();
    dir_ = testsupport::freshFolder("gui");
  }
  std::string dir_;
};

}  // namespace

TEST_F(Gui, IntTextBoxRemovesOneRefusedCharacter) {
  struct Case {
    QString text, after;
    bool removed;
  };
  // One call removes at most one character and returns whether it did. A minus is refused unless
  // it leads, so "1-2" becomes "12", while "-3.5" stays whole, point included. The full-width
  // digit is refused too.
  const std::vector<Case> cases = {
      {"1-2", "12", true},   {"-3.5", "-3.5", false}, {"12a", "12", true}, {"1 2", "12", true},
      {"1/2", "12", true},   {"１", "", true},         {"", "", false},     {"7,", "7", true},
  };
  for (const auto& c : cases) {
    QLineEdit box;
    box.setText(c.text);
    EXPECT_EQ(modUtility::checkIntTextBox(&box), c.removed) << c.text.toStdString();
    EXPECT_EQ(box.text(), c.after) << c.text.toStdString();
  }
  // as the change handler: each change removes the next refused character
  QLineEdit box;
  // Removing a character changes the text, which calls the handler again until nothing is refused:
  // "x-1,2" becomes "-1,2", then "-12". The minus survives because the x before it goes first.
  QObject::connect(&box, &QLineEdit::textChanged, [&] { modUtility::checkIntTextBox(&box); });
  box.setText("x-1,2");
  EXPECT_EQ(box.text(), "-12");
  EXPECT_EQ(box.cursorPosition(), 3);
}

TEST_F(Gui, FileSelectDialogFlagsAreComputedWhenShown) {
  struct Case {
    bool readOnly, multi;
    int32_t flags;
  };
  // Read-only gives the low bit 1 and otherwise 4; multiple selection adds 0x200.
  const std::vector<Case> cases = {
      {true, false, 0x80001}, {false, false, 0x80004}, {true, true, 0x80201}, {false, true, 0x80204}};
  for (const auto& c : cases) {
    FileSelectDialog d;
    d.setReadOnly(c.readOnly);
    d.setMultiSelect(c.multi);
    // A value that must not survive: showing the dialog replaces it with the computed flags.
    d.setFlags(0x7FFF);
    int32_t seenFlags = 0;
    Responder r([&](QDialog&) {
      // Read while the dialog is up, to show the flags are already set by then and not only after
      // it closes.
      seenFlags = d.flags();
      return QDialog::Rejected;
    });
    EXPECT_FALSE(d.ShowOpenDialog());
    EXPECT_EQ(d.flags(), c.flags);
    EXPECT_EQ(seenFlags, c.flags);
    // The argument selects the bits added: 0x80001 becomes 0x81001 for false and 0x80803 for true.
    EXPECT_EQ(d.dialogFlags(false), c.flags | 0x1000);
    EXPECT_EQ(d.dialogFlags(true), c.flags | 0x802);
  }
}

TEST_F(Gui, FileSelectDialogChoosesOneOrSeveralFiles) {
  testsupport::writeFile(dir_ + "/a.xml", "<a/>");
  testsupport::writeFile(dir_ + "/b.xml", "<b/>");
  const QString folder = QString::fromStdString(dir_);

  FileSelectDialog multi;
  multi.setMultiSelect(true);
  // Labels and patterns alternate between the bars. A label that already shows its pattern is
  // kept, and the other one gets " (*.*)" appended.
  multi.setFilter("ネットワーク (*.xml)|*.xml|すべて|*.*");
  multi.setFilterIndex(1);
  {
    QStringList filters;
    Responder r([&](QDialog& d) {
      filters = dynamic_cast<QFileDialog&>(d).nameFilters();
      return chooseIn(d, folder, "\"a.xml\" \"b.xml\"");
    });
    EXPECT_TRUE(multi.ShowOpenDialog());
    EXPECT_EQ(filters, (QStringList{"ネットワーク (*.xml)", "すべて (*.*)"}));
  }
  EXPECT_FALSE(multi.Canceled());
  // Several files come back as the folder followed by the bare names, joined by bars; a single
  // file comes back as a full path.
  EXPECT_EQ(multi.FilePath(), dir_ + "|a.xml|b.xml");

  FileSelectDialog single;
  single.setDefaultExtension("xml");
  {
    // The typed name has no extension, so the default one is added; the space in it does not split
    // it.
    Responder r([&](QDialog& d) { return chooseIn(d, folder, "new net"); });
    EXPECT_TRUE(single.ShowSaveDialog());
  }
  EXPECT_EQ(single.FilePath(), dir_ + "/new net.xml");

  // a cancel keeps the path and says so
  {
    Responder r([](QDialog&) { return QDialog::Rejected; });
    EXPECT_FALSE(single.ShowOpenDialog());
  }
  EXPECT_TRUE(single.Canceled());
  EXPECT_EQ(single.FilePath(), dir_ + "/new net.xml");

  testsupport::writeFile(dir_ + "/filter.txt", "XML|*.xml");
  single.LoadFilterFromFile(dir_ + "/filter.txt");
  EXPECT_EQ(single.Filter(), "XML|*.xml");
  // A filter file that does not exist empties the filter instead of keeping the last one.
  single.LoadFilterFromFile(dir_ + "/none.txt");
  EXPECT_EQ(single.Filter(), "");
}

TEST_F(Gui, ShowFileDialogKeepsCaseAndKeepsFileOnCancel) {
  testsupport::writeFile(dir_ + "/Data.CSV", "x");
  std::string file = dir_ + "/Data.CSV";
  {
    Responder r([](QDialog&) { return QDialog::Rejected; });
    EXPECT_FALSE(modUtility::showFileDialog(nullptr, "t", false, "", "CSV|*.csv", file));
  }
  EXPECT_EQ(file, dir_ + "/Data.CSV");
  {
    Responder r([&](QDialog& d) {
      EXPECT_EQ(dynamic_cast<QFileDialog&>(d).windowTitle(), "開く");
      return chooseIn(d, QString::fromStdString(dir_), "Data.CSV");
    });
    EXPECT_TRUE(modUtility::showFileDialog(nullptr, "開く", false, "", "", file));
  }
  EXPECT_EQ(file, dir_ + "/Data.CSV");
  {
    Responder r([&](QDialog& d) { return chooseIn(d, QString::fromStdString(dir_), "Out"); });
    EXPECT_TRUE(modUtility::showFileDialog(nullptr, "保存", true, "xml", "", file));
  }
  EXPECT_EQ(file, dir_ + "/Out.xml");
}

TEST_F(Gui, LogMonitorListsLinesAndKeepsItsLayout) {
  // The home folder is process-wide, so it is set before the store is used and put back to empty
  // at the end.
  setHomePath(dir_);
  clsProperty store;
  clsLogger logger(store);
  {
    frmLogMonitor monitor(store, logger);
    auto* list = monitor.findChild<QListWidget*>("lstLog");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(monitor.windowTitle(), "Log Monitor");
    monitor.show();
    logger.Log(LogInfo, "first");
    logger.Log(LogError, "second");
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(list->item(1)->text().endsWith("] Error: second"));
    EXPECT_TRUE(list->item(0)->text().startsWith("["));
    EXPECT_EQ(list->item(0)->text().indexOf('/'), -1);  // the time of day alone

    monitor.close();  // the close box hides it
    EXPECT_FALSE(monitor.isVisible());
    // Hiding does not detach the monitor from the logger, so this line makes the count three.
    logger.Log(LogInfo, "while hidden");
    monitor.show();
    EXPECT_EQ(list->count(), 3);

    monitor.resize(300, 200);
    monitor.move(40, 50);
    EXPECT_EQ(list->geometry(), QRect(0, 0, 300, 200));
    // Unloading, unlike closing, writes the layout; the keys are read only after it.
    monitor.unloadForm();
  }
  EXPECT_EQ(store.GetValue("Left", "frmLogMonitor"), "40");
  EXPECT_EQ(store.GetValue("Width", "frmLogMonitor"), "300");
  EXPECT_EQ(store.GetValue("Topmost", "frmLogMonitor"), "False");
  // The constructor restores the layout, so place and size are right without a show.
  frmLogMonitor again(store, logger);
  EXPECT_EQ(again.pos(), QPoint(40, 50));
  EXPECT_EQ(again.size(), QSize(300, 200));
  setHomePath("");
}

TEST_F(Gui, ErrMsgDialogSpringsBackAndAnswers) {
  frmErrMsg form;
  EXPECT_EQ(form.windowTitle(), "corvane module");
  form.show();
  form.resize(100, 500);
  // The smallest side is 5000 / 15 = 333 in integer division: a width of 100 springs back to 333,
  // while the height of 500 stays.
  EXPECT_EQ(form.width(), 5000 / 15);
  EXPECT_EQ(form.height(), 500);
  form.resize(600, 100);
  EXPECT_EQ(form.height(), 5000 / 15);
  form.resize(600, 500);
  // buttons sit below the detail box, either side of the middle
  EXPECT_EQ(form.cmdOK()->y(), form.txtDetail()->geometry().bottom() + 1 + 200 / 15);
  EXPECT_LT(form.cmdOK()->geometry().right(), 300);
  EXPECT_GT(form.cmdCancel()->x(), 300);
  EXPECT_EQ(form.cmdCancel()->text(), "キャンセル");

  form.cmdOK()->setText("正規化");
  form.cmdOK()->click();
  EXPECT_TRUE(form.isOK());
  EXPECT_FALSE(form.isVisible());
  // The form is already hidden, but click() still reaches the button, and the later answer
  // replaces the earlier one.
  form.cmdCancel()->click();
  EXPECT_FALSE(form.isOK());
}

TEST_F(Gui, FontsControlArraysAndLocalisation) {
  // The fields are bold, italic, family and point size, and fontToSpec must give the same text
  // back.
  const QFont f = modUtility::makeFont("True,False,ＭＳ Ｐゴシック,9");
  EXPECT_TRUE(f.bold());
  EXPECT_FALSE(f.italic());
  EXPECT_EQ(modUtility::fontToSpec(f), "True,False,ＭＳ Ｐゴシック,9");

  QWidget a, b, c;
  // In these cases the answer is the zero-based position of the first empty slot, or one past the
  // last if none is empty, and at least 1: {nullptr, &a} and an empty list both give 1.
  EXPECT_EQ(modUtility::getFreeCtlIndex({&a, &b, nullptr, &c}), 2);
  EXPECT_EQ(modUtility::getFreeCtlIndex({&a, &b}), 2);
  EXPECT_EQ(modUtility::getFreeCtlIndex({nullptr, &a}), 1);
  EXPECT_EQ(modUtility::getFreeCtlIndex({}), 1);

  QWidget form;
  form.setWindowTitle("design");
  // A numeric Tag is the id of the text that replaces the title or caption. A Tag that is no
  // number, or an id without a text such as 9999, leaves the caption alone; a tooltip holds its id
  // itself.
  form.setProperty("Tag", "151");
  auto* label = new QLabel("label", &form);
  label->setProperty("Tag", "128");
  auto* button = new QPushButton("keep", &form);
  button->setProperty("Tag", "abc");
  button->setToolTip("101");
  auto* other = new QPushButton("other", &form);
  other->setProperty("Tag", "9999");
  modUtility::localizeForm(&form);
  EXPECT_EQ(form.windowTitle(), "不正なパラメータが指定されました");
  EXPECT_EQ(label->text(), "%1 は正の整数値を入力してください");
  EXPECT_EQ(button->text(), "keep");
  EXPECT_EQ(button->toolTip(), "同名のプロジェクトが既に存在します");
  EXPECT_EQ(other->text(), "other");
}
