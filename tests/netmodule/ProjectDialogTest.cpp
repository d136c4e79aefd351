// The project dialog: a new project's defaults, the name check, a bound
// project's description, summary and attributes, the attribute grid and its
// edit box, the file button, and the path locked for the workbench's nodes.
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>

#include "netmodule/windows/frmProjectDlg.h"
#include "platform/qt/FlexGrid.h"
#include "tests/netmodule/DialogTestKit.h"

using namespace cvmodule;

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// Turns an attribute table into key and value pairs. The first index picks the key (0) or the
// value (1) and the second picks the pair, so the loop runs over dimension 2. Bounds of 0 to -1
// give no rows.
Rows pairsOf(const StringArray2D& a) {
  EXPECT_EQ(modSafeArray::getArrayDims(a), 2);
  Rows out;
  for (int32_t i = a.lbound(2); i <= a.ubound(2); ++i) out.emplace_back(a.at(0, i), a.at(1, i));
  return out;
}

// Keeps one dialog at a time. The helpers look widgets up in the current dialog, so open must run
// first, or dlg must be filled by hand as the modal case does.
class ProjectDialog : public dlgtest::DialogFixture {
 protected:
  // Builds a fresh dialog on each call and destroys the one before it, so widget pointers taken
  // earlier must not be used afterwards. With a null project neither summary nor owner is set,
  // which is the new project case.
  frmProjectDlg& open(const ProjectPtr& prj = nullptr, const std::string& info = "") {
    dlg = std::make_unique<frmProjectDlg>();
    if (prj) {
      dlg->info(info);
      dlg->Owner(prj);
    }
    dlg->load();
    dlg->show();
    dlg->activateWindow();
    // Lets the show and activation events run, since the focus checks need an active window.
    QApplication::processEvents();
    return *dlg;
  }
  // Both the object name and the widget type must match, so a renamed or retyped control fails
  // here with its name in the message.
  template <class W>
  W* control(const char* name) const {
    auto* w = dlg->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QLineEdit* edit(const char* name) const { return control<QLineEdit>(name); }
  std::string description() const { return control<QPlainTextEdit>("txtDesc")->toPlainText().toStdString(); }
  platform::FlexGrid* grid() const { return control<platform::FlexGrid>("grdAttrs"); }
  // Row 0 holds the headings and column 0 the row number, so reading starts at row 1. Each read
  // also checks that the numbers still run 1, 2, 3 after rows were added or deleted.
  Rows gridRows() const {
    Rows out;
    for (int r = 1; r < grid()->Rows(); ++r) {
      EXPECT_EQ(grid()->text(r, 0), std::to_string(r)) << "row number";
      out.emplace_back(grid()->text(r, 1), grid()->text(r, 2));
    }
    return out;
  }
  // Makes the cell current and focuses the grid, as a click does.
  void clickCell(int row, int col) {
    // The cell has to be current before the focus arrives, because the focus loads the current
    // cell's text into the edit box.
    grid()->selectBlock(row, col, row, col);
    grid()->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
  }

  // Outlives its own closing: OK and Cancel hide the dialog, and its results are read afterwards.
  std::unique_ptr<frmProjectDlg> dlg;
};

TEST_F(ProjectDialog, NewProjectConfirmsUntitledWithNoPathAndNoAttributes) {
  // Must exist before showModal, which does not return until the dialog is answered. It presses OK
  // from inside the modal loop and hands back the result the dialog set itself.
  wintest::Responder responder([this](QDialog& d) {
    EXPECT_EQ(&d, dlg.get());
    press(d, "OKButton");
    return d.result();
  });
  dlg = std::make_unique<frmProjectDlg>();
  EXPECT_EQ(dlg->showModal(), QDialog::Accepted);
  EXPECT_TRUE(dlg->OnOK());
  EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Project Property"));
  EXPECT_EQ(dlg->PrjName(), "untitled");
  EXPECT_EQ(dlg->FilePath(), "");
  const StringArray2D attrs = dlg->Attrs();
  // The table has both dimensions even with no pairs in it, so callers can ask for the count of
  // dimension 2.
  EXPECT_EQ(modSafeArray::getArrayDims(attrs), 2);
  EXPECT_EQ(modSafeArray::getArrayCount(attrs, 2), 0);
}

TEST_F(ProjectDialog, AnEmptyNameIsRefusedWithTheDialogLeftOpen) {
  platform::ScriptedMsgBox boxes;
  wintest::LogLines log;
  open();
  edit("txtName")->clear();
  // A marker text: it must still be there after the refusal, which shows that the fields are not
  // reset.
  control<QPlainTextEdit>("txtDesc")->setPlainText("kept");
  press(*dlg, "OKButton");
  EXPECT_EQ(exclamations(boxes), std::vector<std::string>{"プロジェクト名が指定されていません"});
  EXPECT_TRUE(log.has("プロジェクト名が指定されていません"));
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_FALSE(dlg->OnOK());
  EXPECT_EQ(description(), "kept");
  // Cancel after the refusal still leaves the dialog unconfirmed.
  press(*dlg, "CancelButton");
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_FALSE(dlg->OnOK());
  // A name typed afterwards is accepted.
  open();
  edit("txtName")->setText("rain");
  press(*dlg, "OKButton");
  EXPECT_TRUE(dlg->OnOK());
  EXPECT_FALSE(dlg->isVisible()) << "hidden, still readable";
  EXPECT_EQ(dlg->PrjName(), "rain");
}

TEST_F(ProjectDialog, ABoundProjectShowsItsDescriptionSummaryAndOtherAttributes) {
  ProjectPtr prj = openProject("weather", {"Rain"});
  prj->Network()->put_FileName("/data/Weather Model.xml");
  // The description is an ordinary network attribute under this key, but it has its own box. The
  // grid therefore lists just the author.
  prj->Network()->put_Attribute("description", "Rain model.");
  prj->Network()->put_Attribute("author", "Kim");
  open(prj, "[SUMMARY]");
  EXPECT_EQ(dlg->PrjName(), "weather");
  EXPECT_EQ(dlg->FilePath(), "/data/Weather Model.xml");
  EXPECT_EQ(description(), "Rain model.[SUMMARY]");
  EXPECT_EQ(gridRows(), (Rows{{"author", "Kim"}}));

  press(*dlg, "OKButton");
  ASSERT_TRUE(dlg->OnOK());
  const Rows attrs = pairsOf(dlg->Attrs());
  // The description comes back as the first pair, with the summary now part of its text, and the
  // grid rows follow.
  EXPECT_EQ(attrs, (Rows{{"description", "Rain model.[SUMMARY]"}, {"author", "Kim"}}));

  // Stored and confirmed again, the description takes the summary once more.
  prj->Property(dlg->Attrs());
  open(prj, "[SUMMARY]");
  EXPECT_EQ(description(), "Rain model.[SUMMARY][SUMMARY]");
  EXPECT_EQ(gridRows(), (Rows{{"author", "Kim"}}));
}

TEST_F(ProjectDialog, ASummaryStandsAloneWithoutADescription) {
  ProjectPtr prj = openProject("plain", {"A"});
  open(prj, "info line");
  EXPECT_EQ(description(), "info line");
  // The grid shows a blank row 1 when there is nothing to list, in line with deletion, which
  // leaves the last row in place.
  EXPECT_EQ(gridRows(), (Rows{{"", ""}})) << "one empty row";
  open(prj);
  EXPECT_EQ(description(), "");
}

TEST_F(ProjectDialog, ThePathIsLockedWhileTheEditorServesAWorkbenchNode) {
  const struct {
    int32_t mode;
    bool pathEditable;
  } cases[] = {{1000, true}, {1001, false}, {1002, false}};
  for (const auto& c : cases) {
    // Set before the dialog is built, so each mode is checked on a new dialog.
    system().AppMode(c.mode);
    open();
    EXPECT_EQ(edit("txtFile")->isEnabled(), c.pathEditable) << c.mode;
    EXPECT_EQ(control<QPushButton>("cmdFile")->isEnabled(), c.pathEditable) << c.mode;
    EXPECT_TRUE(edit("txtFile")->isReadOnly()) << "never typed into";
    for (const char* name : {"txtName", "txtAttr"}) EXPECT_TRUE(edit(name)->isEnabled()) << name;
    EXPECT_TRUE(control<QPlainTextEdit>("txtDesc")->isEnabled());
  }
}

TEST_F(ProjectDialog, TheGridIsEditedThroughItsEditBox) {
  ProjectPtr prj = openProject("p", {"A"});
  prj->Network()->put_Attribute("k1", "v1");
  prj->Network()->put_Attribute("k2", "v2");
  open(prj);
  QLineEdit* box = edit("txtAttr");
  EXPECT_EQ(grid()->text(0, 1), "Key");
  EXPECT_EQ(grid()->text(0, 2), "Value");
  // At 96 dots per inch a pixel is 15 twips: 500 / 15 is cut to 33 pixels, and 33 x 15 = 495.
  EXPECT_EQ(grid()->ColWidth(0), 495) << "500 twips in whole pixels";

  // Focusing the grid passes the focus on with the current cell's text.
  clickCell(1, 2);
  EXPECT_EQ(QApplication::focusWidget(), box);
  EXPECT_EQ(box->text().toStdString(), "v1");
  // Typing goes straight into the current cell, with no need to leave the box or confirm.
  box->setText("changed");
  EXPECT_EQ(grid()->text(1, 2), "changed");
  clickCell(2, 1);
  EXPECT_EQ(box->text().toStdString(), "k2");

  // A row goes in below the current one and is not made current.
  press(*dlg, "cmdAddAttr");
  EXPECT_EQ(gridRows(), (Rows{{"k1", "changed"}, {"k2", "v2"}, {"", ""}}));
  // Since row 2 stays current, row 3 has to be clicked before anything can be typed into it.
  EXPECT_EQ(grid()->Row(), 2);
  clickCell(3, 1);
  box->setText("key only");
  press(*dlg, "cmdAddAttr");
  clickCell(4, 2);
  box->setText("value only");
  press(*dlg, "OKButton");
  ASSERT_TRUE(dlg->OnOK());
  // Row 3 has a key without a value and row 4 a value without a key, so both are left out. The
  // empty description box adds no pair either.
  EXPECT_EQ(pairsOf(dlg->Attrs()), (Rows{{"k1", "changed"}, {"k2", "v2"}})) << "half-filled rows dropped";
}

TEST_F(ProjectDialog, DeletingRowsKeepsTheLastOne) {
  ProjectPtr prj = openProject("p", {"A"});
  prj->Network()->put_Attribute("k1", "v1");
  prj->Network()->put_Attribute("k2", "v2");
  open(prj);
  clickCell(1, 1);
  press(*dlg, "cmdDelAttr");
  // The row below moves up and is renumbered to 1, which gridRows checks as it reads.
  EXPECT_EQ(gridRows(), (Rows{{"k2", "v2"}}));
  press(*dlg, "cmdDelAttr");
  EXPECT_EQ(gridRows(), (Rows{{"k2", "v2"}})) << "the only row stays";
}

TEST_F(ProjectDialog, TheFileButtonTakesTheChosenPathAsItIsWritten) {
  const std::string folder = dir_ + "/Models";
  std::filesystem::create_directories(folder);
  // A real file with mixed case, so that the dialog can select it and a change of case in the path
  // would show.
  testsupport::writeFile(folder + "/Rain Model.XML", "<x/>");
  open();
  std::string title;
  {
    wintest::Responder responder([&](QDialog& d) {
      // The cast to a reference throws if some dialog other than the file dialog opens.
      auto& files = dynamic_cast<QFileDialog&>(d);
      title = files.windowTitle().toStdString();
      files.setDirectory(QString::fromStdString(folder));
      files.selectFile(QStringLiteral("Rain Model.XML"));
      return int(QDialog::Accepted);
    });
    press(*dlg, "cmdFile");
  }
  EXPECT_EQ(title, "Corvane-Pro Project File");
  EXPECT_EQ(dlg->FilePath(), folder + "/Rain Model.XML");
  {
    // A responder without a function cancels the dialog. The scripted one above has gone out of
    // scope by now.
    wintest::Responder cancel;
    press(*dlg, "cmdFile");
  }
  EXPECT_EQ(dlg->FilePath(), folder + "/Rain Model.XML") << "cancel keeps the path";
}

}  // namespace
