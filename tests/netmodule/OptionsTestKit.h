#pragma once
// Shared set-up of the option page and dialog tests: one offscreen
// application, a scratch home folder with the shared store on its own
// settings file, and helpers to read that file and answer modal dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <string>

#include "netmodule/settings/ModuleHome.h"
#include "netmodule/settings/clsLogger.h"
#include "netmodule/settings/clsProperty.h"
#include "platform/MsgBox.h"
#include "platform/Profile.h"
#include "platform/qt/Modal.h"
#include "tests/support/ScratchFiles.h"

namespace optionstest {

inline QApplication& app() {
  static int argc = 1;
  static char arg0[] = "netmodule_options_tests";
  static char* argv[] = {arg0, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

// Answers modal dialogs while it lives, then restores the previous answer.
class Responder {
 public:
  explicit Responder(platform::ModalResponder r) : previous_(platform::setModalResponder(std::move(r))) {}
  ~Responder() { platform::setModalResponder(previous_); }

 private:
  platform::ModalResponder previous_;
};

template <class T>
T* child(const QWidget& parent, const char* name) {
  T* found = parent.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

inline constexpr const char* kMissing = "<missing>";

class SettingsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    home_ = testsupport::freshFolder(std::string(info->test_suite_name()) + "_" + info->name());
    cvmodule::setHomePath(home_);
    ini_ = home_ + "/CVModule.ini";
    testsupport::writeFile(ini_, "");
    cvmodule::modSingleton::getProperty().setPath(ini_);
  }
  void TearDown() override { cvmodule::setHomePath(""); }

  // The settings file holding every section's defaults.
  void writeDefaults() {
    cvmodule::saveSystemDefaults(ini_);
    cvmodule::saveProjectDefaults(ini_);
    cvmodule::saveInferenceDefaults(ini_);
    cvmodule::saveLearningDefaults(ini_);
    cvmodule::saveMiscDefaults(ini_);
  }
  void put(const std::string& section, const std::string& key, const std::string& value) {
    platform::profile::writeString(section, key, value, ini_);
  }
  std::string get(const std::string& section, const std::string& key) const {
    return platform::profile::getString(section, key, kMissing, ini_);
  }
  std::string fileText() const { return testsupport::readFile(ini_); }

  std::string home_, ini_;
};

}  // namespace optionstest
