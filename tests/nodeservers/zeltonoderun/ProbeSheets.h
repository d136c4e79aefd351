#pragma once
// Shared pieces of the node-run server tests: the probe plug-in's path and a
// small sheet of the three column types.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "NodeRunTestKit.h"
#include "platform/ProgramFolders.h"
#include "plugins/dslib/DataSheet.h"
#include "tests/support/ScratchFiles.h"

namespace noderuntest {

inline std::string probeLibrary(const char* ext = ".so") {
  return std::string(KBX_PROBE_PLUGIN_DIR) + "/NodeRunProbe" + ext;
}


// id (integer), 名前 (string), "値,x" (real; the title holds a comma).
inline void writeMixedQdt(const std::string& path) {
  const std::string root = std::filesystem::absolute("probe-root").string();
  std::filesystem::create_directories(root + "/temp/ds");
  platform::setProgramFolders(root, "");
  dslib::DataSheet sheet(dslib::DataSheet::budget_bytes(100));
  ASSERT_TRUE(sheet.create(3, {"id", "名前", "値,x"}, {2, 1, 3}, 3));
  sheet.begin_strings();
  int32_t ids[3] = {7, -3, 0};
  double values[3] = {1.5, -2.25, 0.125};
  ASSERT_TRUE(sheet.fill_column(0, ids));
  ASSERT_TRUE(sheet.fill_column(2, values));
  ASSERT_TRUE(sheet.set_string_cell(0, 1, "あ"));
  ASSERT_TRUE(sheet.set_string_cell(1, 1, "bc"));
  ASSERT_TRUE(sheet.set_string_cell(2, 1, "あ"));
  sheet.end_strings();
  ASSERT_TRUE(sheet.finish());
  ASSERT_TRUE(sheet.write_to_binary_file(path));
}

}  // namespace noderuntest
