#pragma once
// A QApplication, a scratch folder per test and file-dialog answers for the
// shared windows' tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Encoding.h"
#include "platform/qt/Modal.h"
#include "commonui/ShellGui.h"
#include "tests/support/GuiApp.h"

namespace sharedtest {

inline QApplication& app() {
  QApplication& a = testtree::app();
  // the forms take their icon from the main window's
  static QWidget* main = [] {
    auto* w = new QWidget;
    Module1::setAppMainWindow(w);
    return w;
  }();
  (void)main;
  return a;
}

// A fresh folder named after the running test.
inline std::string freshFolder() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::filesystem::path dir = std::filesystem::current_path() / (std::string(info->test_suite_name()) + "_" + info->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

inline std::string readFile(const std::string& path) { return platform::readFileBytes(path).value_or("<missing>"); }

// What a file dialog showed.
struct SeenDialog {
  std::string folder;
  std::string proposed;  // full path of the proposed name, "" when none
  std::string filter;
};

// Answers every file dialog with the next of `answers` ("" cancels) and
// records what it showed; other dialogs are cancelled.  Installed for its
// lifetime.
class FileDialogAnswers {
 public:
  explicit FileDialogAnswers(std::vector<std::string> answers) : answers_(std::move(answers)) {
    previous_ = platform::setModalResponder([this](QDialog& d) {
      auto* fd = qobject_cast<QFileDialog*>(&d);
      if (!fd) return static_cast<int>(QDialog::Rejected);
      SeenDialog s;
      s.folder = fd->directory().absolutePath().toStdString();
      const QStringList sel = fd->selectedFiles();
      if (!sel.isEmpty() && !QFileInfo(sel.first()).isDir()) s.proposed = sel.first().toStdString();
      s.filter = fd->selectedNameFilter().toStdString();
      seen.push_back(s);
      const std::string a = next_ < answers_.size() ? answers_[next_++] : std::string();
      if (a.empty()) return static_cast<int>(QDialog::Rejected);
      fd->selectFile(QString::fromStdString(a));
      return static_cast<int>(QDialog::Accepted);
    });
  }
  ~FileDialogAnswers() { platform::setModalResponder(previous_); }
  std::vector<SeenDialog> seen;

 private:
  std::vector<std::string> answers_;
  size_t next_ = 0;
  platform::ModalResponder previous_;
};

}  // namespace sharedtest
