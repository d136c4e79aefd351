// The outside reporting components: the writer's option files, the HTML
// report the options dialog writes from them, and the dialog itself
// (offscreen, answered through the modal responder).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "outside/kbxreport/KBXWriterOfFiles.h"
#include "outside/kbxreport/ReportHtml.h"
#include "outside/kbxreport/ReportOptions.h"
#include "outside/kbxreport/gui/frmReportingOption.h"
#include "platform/MsgBox.h"
#include "platform/ProgramFolders.h"
#include "platform/automation/Automation.h"
#include "platform/qt/Modal.h"
#include "plugins/dslib/DataSheet.h"
#include "tests/support/ScratchFiles.h"

namespace fs = std::filesystem;
using automation::Variant;

namespace {

// QApplication keeps references to argc and argv for its whole life, so both are static here. Qt
// allows one instance per process; the first call makes it, later calls return the same one, and
// it is never deleted.
QApplication& app() {
  static int argc = 1;
  static char name[] = "kbxreport_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

using testsupport::readFile;

// Each test works in a folder named after itself, with the writer's option files and sheets under
// work and scratch space under temp.
class KbxReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    root = (fs::current_path() / ::testing::UnitTest::GetInstance()->current_test_info()->name()).string();
    // Tests check that files are absent and count entries, so whatever an earlier run left in this
    // folder has to go first.
    fs::remove_all(root);
    work = root + "/work";
    fs::create_directories(work + "/qelNode4.module");
    fs::create_directories(root + "/temp");
    kbxreport::registerKBXWriterOfFiles();
    kbxreport::registerFrmReportingOption();
    // Every message box is answered with its default button, so no test waits for a user, and its
    // text is kept in boxes for checking. The handler captures this fixture, hence its removal in
    // TearDown.
    platform::setMsgBoxHandler([this](const platform::MsgBoxRequest& r) {
      boxes.push_back(r.text);
      return platform::defaultButton(r.style);
    });
  }
  // Both callbacks may hold references into a finished test, the responder even to locals of a
  // loop pass, so neither may outlive it.
  void TearDown() override {
    platform::setModalResponder({});
    platform::setMsgBoxHandler({});
  }

  // A table of `rows` rows: id (integer), name (text), value (real).
  void sheet(const std::string& path, int rows) {
    fs::create_directories(root + "/sheetroot/temp/ds");
    platform::setProgramFolders(root + "/sheetroot", "");
    dslib::DataSheet s(10);
    // The type codes follow the column order: 2 for the integer id, 1 for the text, 3 for the real
    // value. A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(s.create(3, {"id", "名前", "値"}, {2, 1, 3}, rows));
    s.begin_strings();
    std::vector<int32_t> ids;
    std::vector<double> values;
    for (int r = 0; r < rows; ++r) {
      ids.push_back(r + 1);
      values.push_back(r + 0.5);
    }
    // fill_column gets a bare pointer without a length, so the vector must hold one value per row,
    // in the column's own type: int32_t for id, double for the real column.
    ASSERT_TRUE(s.fill_column(0, ids.data()));
    ASSERT_TRUE(s.fill_column(2, values.data()));
    // Only the first row's text has characters that HTML must escape. With the numbers above, row
    // index 2 reads 3, 行, 2.5.
    for (int r = 0; r < rows; ++r) ASSERT_TRUE(s.set_string_cell(r, 1, r == 0 ? "<a&b>" : "行"));
    s.end_strings();
    ASSERT_TRUE(s.finish());
    ASSERT_TRUE(s.write_to_binary_file(path));
  }

  // Two icons' options as the workbench hands them: one at the top, one in a
  // module's sub-project, and the project's memo.
  void handOptions() {
    // Five rows against the limit of "3" handed below make the report cut this table; the inner
    // one, 2 rows against 1000, stays whole.
    sheet(work + "/qelNode1.out.qdt", 5);
    sheet(work + "/qelNode4.module/qelNode2.res.qdt", 2);
    std::ofstream(work + "/qelNode1.out.graphResult1.bmp") << "BMP";
    auto top = automation::createObject(kbxreport::kProgId);
    automation::call(top, "SetRootPath", {work});
    const std::string d = automation::get(top, "delimiter").toString();
    // The nine arguments are marker base, caption, message, definition file, graphs, output
    // tables, input tables, row limit and a flag. A file list is made of entries of label,
    // delimiter, path and a closing carriage return; the path may be absolute, as for the graph,
    // or relative, as for the table.
    EXPECT_TRUE(automation::call(top, "OutputIconOption",
                                 {"qelNode1", "集計", "上の<メモ>", "qelNode1.out.ifo",
                                  "graphResult1" + d + work + "/qelNode1.out.graphResult1.bmp\r",
                                  "out" + d + "qelNode1.out.qdt\r", "", "3", false})
                    .toBool());
    auto inner = automation::createObject(kbxreport::kProgId);
    // The root is the module's sub-folder, yet the input path handed below still starts at the top
    // work folder, with qelNode4.module in it.
    automation::call(inner, "SetRootPath", {work + "/qelNode4.module"});
    EXPECT_TRUE(automation::call(inner, "OutputIconOption",
                                 {"qelNode2", "内側", "", "qelNode2.edf", "", "",
                                  "res.内側" + d + "qelNode4.module/qelNode2.res.qdt\r", "1000", false})
                    .toBool());
    const std::string common = automation::get(top, "CommonOptionFileName").toString();
    EXPECT_TRUE(
        automation::call(top, "OutputCommonOption", {common, "Project1", "全体メモ\r=====Sub=====\r", false})
            .toBool());
  }
  static size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search resumes one character after each match, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }

  std::string root, work;
  std::vector<std::string> boxes;
};

TEST_F(KbxReportTest, TheWriterKeepsTheNineArgumentsInTheOrderTheyWereHanded) {
  handOptions();
  const auto icons = kbxreport::readIconOptions(work);
  // Asserted, not expected, because the lines below index both entries.
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_EQ(icons[0].markerBase, "qelNode1");
  EXPECT_EQ(icons[0].caption, "集計");
  EXPECT_EQ(icons[0].message, "上の<メモ>");
  EXPECT_EQ(icons[0].definitionFile, "qelNode1.out.ifo");
  EXPECT_EQ(icons[0].maxRows, "3");
  EXPECT_EQ(icons[1].caption, "内側") << "written later, listed later, though in a sub-folder";
  EXPECT_EQ(kbxreport::splitFileList(icons[1].inputs).at(0).path, "qelNode4.module/qelNode2.res.qdt");
  kbxreport::CommonOption common;
  ASSERT_TRUE(kbxreport::readCommonOption(work + "/" + kbxreport::kCommonOptionFileName, common));
  EXPECT_EQ(common.projectName, "Project1");

  // Without a root folder nothing is written.
  auto loose = automation::createObject(kbxreport::kProgId);
  EXPECT_FALSE(automation::call(loose, "OutputIconOption", {"qelNode9", "x", "", "", "", "", "", "1000", false})
                   .toBool());
}

TEST_F(KbxReportTest, TheReportHoldsMemosCaptionsTablesUpToTheRowLimitAndGraphs) {
  handOptions();
  kbxreport::ReportEnvironment env;
  env.workFolder = work;
  env.tempFolder = root + "/temp";
  env.workMemory = 100;
  std::vector<std::string> written;
  const std::string out = root + "/report";
  ASSERT_TRUE(kbxreport::writeHtmlReport(env, out, written));
  ASSERT_GE(written.size(), 2u);
  EXPECT_EQ(written[0], out + "/index.html");
  const std::string html = readFile(out + "/index.html");
  EXPECT_NE(html.find("<title>Project1</title>"), std::string::npos);
  // The memo was handed with carriage returns; the report has line feeds in their place.
  EXPECT_NE(html.find("全体メモ\n=====Sub=====\n"), std::string::npos);
  EXPECT_NE(html.find("<h2>集計</h2>"), std::string::npos);
  EXPECT_NE(html.find("上の&lt;メモ&gt;"), std::string::npos);
  EXPECT_LT(html.find("<h2>集計</h2>"), html.find("<h2>内側</h2>"));
  // the first icon's table: the limit of 3 of its 5 rows, cells escaped
  EXPECT_NE(html.find("<th>id</th><th>名前</th><th>値</th>"), std::string::npos);
  EXPECT_NE(html.find("<td>1</td><td>&lt;a&amp;b&gt;</td><td>0.5</td>"), std::string::npos);
  EXPECT_NE(html.find("<td>3</td><td>行</td><td>2.5</td>"), std::string::npos);
  // The inner table's ids end at 2, so a cell of 4 could only come from the first table's fourth
  // row, beyond its limit.
  EXPECT_EQ(html.find("<td>4</td>"), std::string::npos);
  EXPECT_NE(html.find("5 行のうち先頭 3 行"), std::string::npos);
  // the inner icon's input table, found through the relative path
  EXPECT_NE(html.find("<h4>res.内側</h4>"), std::string::npos);
  EXPECT_NE(html.find("<td>2</td><td>行</td><td>1.5</td>"), std::string::npos);
  // the graph is copied beside the report
  EXPECT_NE(html.find("<img src=\"images/1_qelNode1.out.graphResult1.bmp\""), std::string::npos);
  EXPECT_EQ(readFile(out + "/images/1_qelNode1.out.graphResult1.bmp"), "BMP");
  EXPECT_NE(std::find(written.begin(), written.end(), out + "/images/1_qelNode1.out.graphResult1.bmp"), written.end());
}

TEST_F(KbxReportTest, AnEmptyResultInTheWorkFolderStandsForTheProjectFoldersFile) {
  const std::string project = root + "/Project1.pr0";
  fs::create_directories(project);
  sheet(project + "/qelNode1.out.qdt", 1);
  // The temporary stream creates the file and closes it at once, leaving it with zero bytes.
  std::ofstream(work + "/qelNode1.out.qdt");  // placeholder
  std::ofstream(work + "/qelNode3.out.qdt");  // empty, nothing kept
  auto w = automation::createObject(kbxreport::kProgId);
  automation::call(w, "SetRootPath", {work});
  automation::call(w, "OutputIconOption",
                   {"qelNode1", "A", "", "", "", "out\tqelNode1.out.qdt\rother\tqelNode3.out.qdt\r", "", "1000", false});
  // The members are filled by position: project folder, work folder, an empty third, temp folder,
  // work memory. Reordering the struct would silently mix up the strings.
  kbxreport::ReportEnvironment env{project, work, "", root + "/temp", 10};
  std::vector<std::string> written;
  ASSERT_TRUE(kbxreport::writeHtmlReport(env, root + "/r", written));
  const std::string html = readFile(root + "/r/index.html");
  EXPECT_NE(html.find("<td>1</td><td>&lt;a&amp;b&gt;</td>"), std::string::npos);
  // One notice exactly: qelNode3 has no file in the project folder either, while qelNode1's rows
  // come from there. Two would mean that the project folder was not consulted.
  EXPECT_EQ(count(html, "データがありません。"), 1u);
}

TEST_F(KbxReportTest, ShowDialogWritesTheReportAndItsLogOrOnCancelNothingAndUsesTheOptionsUp) {
  for (bool ok : {true, false}) {
    // Handed anew on each pass, since the pass before used the options up.
    handOptions();
    const std::string out = root + (ok ? "/chosen" : "/cancelled");
    const std::string log = root + "/log" + (ok ? "1" : "2") + ".txt";
    std::string proposed;
    // Runs inside ShowDialog in the user's place: it notes the folder the dialog proposes, then
    // types another. So proposed is set only once ShowDialog has returned.
    platform::setModalResponder([&](QDialog& d) {
      auto* folder = d.findChild<QLineEdit*>("txtFolder");
      proposed = folder->text().toStdString();
      folder->setText(QString::fromStdString(out));
      return ok ? QDialog::Accepted : QDialog::Rejected;
    });
    auto dialog = automation::createObject(kbxreport::kOptionDialogProgId);
    ASSERT_TRUE(dialog);
    automation::call(dialog, "SetRootPath", {root + "/Project1.pr0", work});
    automation::call(dialog, "SetHTMLCommonFilesPath", {root + "/missing"});
    automation::call(dialog, "SetEnvList", {root, root + "/Cmd", root + "/Icon", root + "/temp", int32_t{100}});
    automation::call(dialog, "SetLogFileName", {log});
    automation::call(dialog, "ShowDialog");
    // The proposal is the project folder's path with .pr0 replaced by _report.
    EXPECT_EQ(proposed, root + "/Project1_report");
    EXPECT_EQ(fs::exists(out + "/index.html"), ok);
    EXPECT_EQ(fs::exists(log), ok);
    if (ok) {
      const std::string text = readFile(log);
      EXPECT_NE(text.find(out + "/index.html\r\n"), std::string::npos);
      EXPECT_NE(text.find(out + "/images/1_qelNode1.out.graphResult1.bmp\r\n"), std::string::npos);
    }
    // Checked on both passes: cancelling removes the icon options and the common file just as a
    // written report does.
    EXPECT_TRUE(kbxreport::readIconOptions(work).empty()) << ok;
    EXPECT_FALSE(fs::exists(work + "/" + kbxreport::kCommonOptionFileName)) << ok;
  }
}

TEST_F(KbxReportTest, OkWithoutAFolderAsksForOne) {
  kbxreport::ReportingOptionWindow w("");
  bool accepted = false;
  QObject::connect(&w, &QDialog::accepted, [&] { accepted = true; });
  // The window is never shown; click() emits the signal all the same.
  w.findChild<QPushButton*>("cmdOK")->click();
  EXPECT_FALSE(accepted);
  // Comparing the whole vector also proves that no second box came up.
  EXPECT_EQ(boxes, std::vector<std::string>{"レポートの出力先フォルダを指定して下さい。"});
  w.findChild<QLineEdit*>("txtFolder")->setText(QString::fromStdString(root + "/x"));
  w.findChild<QPushButton*>("cmdOK")->click();
  EXPECT_TRUE(accepted);
}

TEST_F(KbxReportTest, TheDialogIsServedByItsOwnProgram) {
  // SetUp registered the class in this process. It has to go before createObject, or the object
  // would be made here and not by the program found through the registration folder.
  automation::unregisterClass(kbxreport::kOptionDialogProgId);
  automation::setRegistrationFolder(std::string(KBX_BUILD_ROOT) + "/Automation");
  auto dialog = automation::createObject(kbxreport::kOptionDialogProgId);
  ASSERT_TRUE(dialog);
  EXPECT_NE(automation::serverProcessId(dialog), 0);
  // A dialog without a work folder shows nothing.
  automation::call(dialog, "SetLogFileName", {root + "/log.txt"});
  automation::call(dialog, "ShowDialog");
  EXPECT_FALSE(fs::exists(root + "/log.txt"));
  // The object is released while the registration folder is still set; then the folder is cleared,
  // so that later tests use the class SetUp registers.
  dialog.reset();
  automation::setRegistrationFolder("");
}

}  // namespace
