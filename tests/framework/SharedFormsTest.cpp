// The node servers' file chooser, property window and find dialog, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>

#include "framework/gui/TextSearchForm.h"
#include "framework/gui/frmProperty.h"
#include "framework/gui/selectFile.h"
#include "platform/MsgBox.h"
#include "platform/qt/Modal.h"

namespace {

// Makes one QApplication at the first call and leaves it undeleted, so the tests share it.
// QApplication keeps references to argc and argv, so these are static and live as long as it does.
QApplication& app() {
  static int argc = 1;
  static char arg0[] = "framework_forms_tests";
  static char* argv[] = {arg0, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

// SetUp makes sure the application exists before a test builds a widget. TearDown takes the
// responder away, because some responders capture a test's locals by reference and must not be
// called after that test has returned.
struct Forms : ::testing::Test {
  void SetUp() override { app(); }
  void TearDown() override { platform::setModalResponder(nullptr); }
};

// Keeps the texts in the order they arrive, so a test can check how often the owner was called as
// well as with what.
class RecordingSearch : public TextSearchOwner {
 public:
  void textSearch(std::string& s) override { searched.push_back(s); }
  std::vector<std::string> searched;
};

TEST_F(Forms, FindDialogHandsTheTextToItsOwnerAndStaysOpen) {
  TextSearchForm form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("検索"));
  {
    platform::ScriptedMsgBox boxes;
    form.m_Button_Search->click();  // no owner
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"internal error : TextSearchForm::m_Button_Search_Click()"});
  }
  RecordingSearch owner;
  form.setCallBackObject(&owner);
  form.show();
  form.m_Button_Search->click();  // "" reaches the owner
  form.m_Text_SearchText->setText(QStringLiteral("値"));
  // sendEvent delivers the key before it returns, so the Return key's search is already recorded
  // when the click below adds its own.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(form.m_Text_SearchText, &enter);
  form.m_Button_Search->click();
  // One entry for each trigger: the click on the empty field, the Return key, and the second
  // click.
  EXPECT_EQ(owner.searched, (std::vector<std::string>{"", "値", "値"}));
  EXPECT_TRUE(form.isVisible());
  form.m_Button_Cancel->click();
  EXPECT_FALSE(form.isVisible());
}

TEST_F(Forms, FileChooserKeepsThePathUnlessOk) {
  std::string path = "unchanged";
  platform::setModalResponder([](QDialog& d) {
    // The cast to a reference throws std::bad_cast if a dialog of another kind is opened, so a
    // wrong dialog cannot pass unnoticed.
    auto& f = dynamic_cast<selectFile::Form&>(d);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("エディタを選択してください"));
    EXPECT_EQ(f.Text1_filePath->text(), QStringLiteral("/usr/bin/vi"));
    f.Text1_filePath->setText(QStringLiteral("/typed"));
    f.m_Button_Cancel->click();
    return static_cast<int>(QDialog::Rejected);
  });
  EXPECT_FALSE(selectFile::selectFile("エディタを選択してください", "/usr/bin/vi", path));
  // The typed text was in the field when Cancel was clicked, so this shows that the output
  // argument is written only on OK.
  EXPECT_EQ(path, "unchanged");
  platform::setModalResponder([](QDialog& d) {
    auto& f = dynamic_cast<selectFile::Form&>(d);
    f.Text1_filePath->setText(QStringLiteral("/typed"));
    f.m_Button_OK->click();
    return static_cast<int>(QDialog::Accepted);
  });
  EXPECT_TRUE(selectFile::selectFile("エディタを選択してください", "/usr/bin/vi", path));
  EXPECT_EQ(path, "/typed");
}

TEST_F(Forms, BrowsingStartsAtThePathAndACancelKeepsIt) {
  const std::filesystem::path dir = std::filesystem::current_path() / "browse";
  std::filesystem::create_directories(dir);
  std::ofstream((dir / "editor").string()) << "x";
  std::ofstream((dir / "other").string()) << "y";
  selectFile::Form f;
  f.Text1_filePath->setText(QString::fromStdString((dir / "editor").string()));
  QString seenFolder;
  bool choose = false;
  // The lambda captures by reference, so changing choose below switches the same responder from
  // cancelling to choosing.
  platform::setModalResponder([&](QDialog& d) {
    auto& fd = dynamic_cast<QFileDialog&>(d);
    seenFolder = fd.directory().absolutePath();
    if (!choose) return static_cast<int>(QDialog::Rejected);
    fd.selectFile(QString::fromStdString((dir / "other").string()));
    return static_cast<int>(QDialog::Accepted);
  });
  f.Command1_ref_Click();
  // The field held the path of a file; the chooser opened in that file's folder.
  EXPECT_EQ(seenFolder.toStdString(), dir.string());
  EXPECT_EQ(f.Text1_filePath->text().toStdString(), (dir / "editor").string());
  choose = true;
  f.Command1_ref_Click();
  EXPECT_EQ(f.Text1_filePath->text().toStdString(), (dir / "other").string());
}

TEST_F(Forms, PropertyWindowShowsThePath) {
  frmProperty p("モデルファイル(.sbm)パス:");
  EXPECT_TRUE(p.loadObject("/m/model.sbm"));
  EXPECT_EQ(p.windowTitle(), QStringLiteral("プロパティ"));
  EXPECT_EQ(p.Label1->text(), QStringLiteral("モデルファイル(.sbm)パス:"));
  EXPECT_EQ(p.Label2->text(), QStringLiteral("/m/model.sbm"));
  p.show();
  p.Command1->click();
  // Command1 closes the window.
  EXPECT_FALSE(p.isVisible());
}

}  // namespace
