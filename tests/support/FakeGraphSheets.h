#pragma once
// Graph sheets for the scripted S-PLUS stand-in: a sheet is a name, its
// pages and the objects on it.  New sheets are "GS1", "GS2", ...; a sheet
// opened from a graph-sheet file is named after the file and fails when the
// file is missing.  The graph-type chooser answers `choice` (nullopt: the
// user cancelled).  Every call on a sheet is logged.
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/FakeSplus.h"

namespace testsupport {

class FakeGraphSheet : public shell::SplusGraphSheet {
 public:
  explicit FakeGraphSheet(std::string n) : name(std::move(n)) {}

  std::string name;
  std::vector<std::string> pageNames{"Page 1", "Page 2"};
  std::string currentPage;
  std::optional<std::pair<std::string, std::string>> choice;
  // "<class>|<path>" of the objects the sheet holds.
  std::set<std::string> objects;
  std::vector<std::string> log;
  bool closed = false;

  std::string newName() override { return name; }
  std::vector<std::string> pages() override { return pageNames; }
  void setCurrentPage(const std::string& page) override {
    currentPage = page;
    log.push_back("CurrentPage " + page);
  }
  bool chooseGraphAndPlotType(std::string& graphType, std::string& plotType, int64_t) override {
    log.push_back("ChooseGraphAndPlotType");
    if (!choice) return false;
    graphType = choice->first;
    plotType = choice->second;
    return true;
  }
  bool hasObject(const std::string& objectClass, const std::string& path) override {
    return objects.count(objectClass + "|" + path) > 0;
  }
  void showDialog(const std::string& objectClass, const std::string& path, int64_t) override {
    log.push_back("ShowDialogInParent " + objectClass + " " + path);
  }
  void openInSplus() override { log.push_back("open"); }
  void close() override { closed = true; }
};

class FakeSplusWithSheets : public FakeSplus {
 public:
  static std::shared_ptr<FakeSplusWithSheets> install(int majorVersion) {
    auto fake = std::make_shared<FakeSplusWithSheets>();
    Module1::setSplusApp(fake);
    Module1::splusMajorVersion = static_cast<int16_t>(majorVersion);
    return fake;
  }

  // What the next new sheet's chooser answers and which objects it holds.
  std::optional<std::pair<std::string, std::string>> nextChoice;
  std::set<std::string> nextObjects;
  std::vector<std::shared_ptr<FakeGraphSheet>> sheets;
  std::vector<std::string> embeddingClasses;

  std::shared_ptr<shell::SplusGraphSheet> newGraphSheet(const std::string& embeddingClass) override {
    embeddingClasses.push_back(embeddingClass);
    auto sheet = std::make_shared<FakeGraphSheet>("GS" + std::to_string(++made_));
    sheet->choice = nextChoice;
    sheet->objects = nextObjects;
    sheets.push_back(sheet);
    return sheet;
  }
  std::shared_ptr<shell::SplusGraphSheet> openGraphSheet(const std::string& file,
                                                         const std::string& embeddingClass) override {
    embeddingClasses.push_back(embeddingClass);
    if (!std::filesystem::exists(file)) throw std::runtime_error("no graph-sheet file " + file);
    auto sheet = std::make_shared<FakeGraphSheet>(std::filesystem::path(file).stem().string());
    sheet->choice = nextChoice;
    sheet->objects = nextObjects;
    sheets.push_back(sheet);
    return sheet;
  }

 private:
  int made_ = 0;
};

}  // namespace testsupport
