#pragma once
// The folders, property file and message window of a SheetBridge test, and
// data-sheet files made and read through the real script runner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation/Dispatch.h"
#include "tests/support/ScratchFiles.h"

namespace sbtest {

class Printer : public automation::Dispatch {
 public:
  std::vector<std::string> lines;
  Printer();
};

inline automation::ObjectPtr obj(const automation::Variant& v) { return v.toObject(); }
using testsupport::readFile;
void writeFile(const std::string& path, const std::string& bytes);
// The real command folder of the build.
std::string commandFolder();
// A data-sheet file from CSV text, and the CSV text of a data-sheet file
// (CR LF lines, names first), both through kbxScript.
void makeQdt(const std::string& csvText, const std::string& qdt);
std::string qdtAsCsv(const std::string& qdt);

class SheetBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The property file for these folders (command folder cmd).
  std::string writeProperty(const std::string& cmd);
  // An info file of the link node.
  std::string writeInfo(const std::string& name, const std::string& workbook, const std::string& macro,
                        const std::string& inputs, const std::string& outputs);
  // The fixture workbook copied into the work folder.
  std::string copyBook(const std::string& from = "sheetbridge/link.ods", const std::string& to = "link.ods");

  std::string work, user, temp;
  std::shared_ptr<Printer> printer;
};

}  // namespace sbtest
