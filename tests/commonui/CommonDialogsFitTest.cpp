// The text-save dialog and the common file dialog as a new user meets them,
// offscreen on a 1600 x 1000 desktop screen with a Japanese font: nothing is
// cut (labels, check boxes, buttons, the file list's columns and entries),
// the file dialog opens in the folder it is given, written with "/" though
// it came with "\", and prefills no path of its own; the pictures are kept
// under screenshots/.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <fstream>

#include "commonui/frmSaveToTxtDialog.h"
#include "platform/qt/FileDialog.h"
#include "platform/qt/Modal.h"
#include "platform/qt/ScreenPlace.h"
#include "system/SystemPaths.h"
#include "tests/commonui/SharedTestSupport.h"
#include "tests/support/WidgetFit.h"

namespace fs = std::filesystem;

namespace {

struct CommonDialogsFit : ::testing::Test {
  void SetUp() override {
    sharedtest::app();
    if (!testsupport::hasJapaneseFont()) GTEST_SKIP() << "no Japanese font installed";
    dir = sharedtest::freshFolder();
    initGS::systemUserRoot = dir;
  }
  void TearDown() override { platform::setModalResponder(nullptr); }
  std::string dir;
};

TEST_F(CommonDialogsFit, TheTextSaveDialogShowsEveryCaptionWhole) {
  frmSaveToTxtDialog d;
  d.loadObject("乳腺診断_予測結果.csv", dir);
  platform::centreOnScreen(d);
  auto faults = testsupport::showAndCheck(&d, "text-save");
  for (const auto& f : testsupport::offScreen(&d)) faults.push_back(f);
  EXPECT_TRUE(faults.empty()) << testsupport::lines(faults);
}

// The file dialog a command shows (through chooseFile), answered once its
// folder has been read: what it prefilled, the folder it shows and its
// faults; the picture is kept under `shot`.
struct SeenFileDialog {
  std::string folder;
  QString fileName;
  std::vector<std::string> faults;
};

SeenFileDialog showFileDialog(const platform::FileDialogSpec& spec, const std::string& shot) {
  SeenFileDialog seen;
  platform::setModalResponder([&](QDialog& d) {
    auto* dialog = qobject_cast<QFileDialog*>(&d);
    if (!dialog) return static_cast<int>(QDialog::Rejected);
    auto* model = dialog->findChild<QFileSystemModel*>();
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!model || !view || !name) {
      seen.faults.push_back("not the workbench's own file dialog");
      return static_cast<int>(QDialog::Rejected);
    }
    bool loaded = false;
    QObject::connect(model, &QFileSystemModel::directoryLoaded, dialog, [&](const QString&) { loaded = true; });
    platform::centreOnScreen(*dialog);
    dialog->show();
    // The entries come from the model's thread; the columns are fitted
    // from the event the loaded folder queues.
    if (!QTest::qWaitFor([&] { return loaded && model->rowCount(view->rootIndex()) > 0; }, 20000))
      seen.faults.push_back("the folder's entries never showed");
    QApplication::processEvents();
    seen.folder = dialog->directory().absolutePath().toStdString();
    seen.fileName = name->text();
    for (const auto& f : testsupport::showAndCheck(dialog, shot)) seen.faults.push_back(f);
    for (const auto& f : testsupport::offScreen(dialog)) seen.faults.push_back(f);
    dialog->hide();
    return static_cast<int>(QDialog::Rejected);
  });
  platform::chooseFile(spec);
  platform::setModalResponder(nullptr);
  return seen;
}

TEST_F(CommonDialogsFit, TheFileDialogOpensInTheGivenFolderWithItsColumnsWhole) {
  // A user's data folder: long Japanese names, sizes up to megabytes, a
  // folder among the files.
  const std::string data = dir + "/データ";
  fs::create_directories(data + "/月別の売上");
  for (const auto& [file, bytes] : std::vector<std::pair<std::string, size_t>>{
           {"乳腺診断.csv", 2048}, {"大量診断_2026年12月分の全データ.csv", 1536 * 1024}, {"notes.txt", 12}}) {
    std::ofstream out(data + "/" + file, std::ios::binary);
    out << std::string(bytes, 'x');
  }
  std::string windowsForm = data;
  for (char& c : windowsForm)
    if (c == '/') c = '\\';
  struct Case {
    const char* name;
    std::string folder;  // as the command gives it
    std::string shows;   // the folder the dialog opens in
  };
  const std::vector<Case> cases = {
      {"a folder kept with backslashes", windowsForm, data},
      {"a folder gone since: its parent", data + "/消えたフォルダ/その下", data},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    platform::FileDialogSpec spec;
    spec.title = "ファイルを開く";
    spec.folder = k.folder;
    spec.filter = "Import Data File(*.csv,*.txt,*.qdt,*.xls)|*.csv;*.txt;*.qdt;*.xls";
    const SeenFileDialog seen = showFileDialog(spec, "file-open");
    EXPECT_EQ(seen.folder, k.shows);
    EXPECT_EQ(seen.fileName.toStdString(), "") << "a name prefilled";
    EXPECT_TRUE(seen.faults.empty()) << testsupport::lines(seen.faults);
  }
  // A save proposes its name, without a folder before it.
  platform::FileDialogSpec save;
  save.title = "ファイルを保存する";
  save.folder = windowsForm;
  save.fileName = "乳腺診断_予測結果.csv";
  save.filter = "データファイル (*.csv,*.txt)|*.csv;*.txt";
  save.save = true;
  const SeenFileDialog seen = showFileDialog(save, "file-save");
  EXPECT_EQ(seen.folder, data);
  EXPECT_EQ(seen.fileName.toStdString(), "乳腺診断_予測結果.csv");
  EXPECT_TRUE(seen.faults.empty()) << testsupport::lines(seen.faults);
}

}  // namespace
