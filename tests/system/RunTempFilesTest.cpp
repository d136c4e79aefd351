// What the workbench's end clears in the user's temp folders.
#include "system/RunTempFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "system/SystemPaths.h"
#include "tests/support/ScratchFiles.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// The session's files and run folders go, and everything the optimisation
// servers' runs left in their work folder (files and folders); the work
// folder itself and the temp folder's other folders stay.
TEST(RunTempFiles, TheSessionsEndClearsTheTempFilesAndTheOptimisationWorkFolder) {
  const fs::path root = testsupport::freshFolder("session-temp");
  const fs::path temp = root / "temp", zelto = temp / "Zelto", views = root / "views";
  for (const fs::path& f : {temp / "ds", temp / "a.LV1", zelto / "rad1.tmp" / "inner", views})
    fs::create_directories(f);
  for (const fs::path& f : {temp / "rad2.tmp.nxt", temp / "a.LV1" / "x", zelto / "rad3.tmp.csv",
                            zelto / "rad1.tmp" / "inner" / "status.csv", views / "v.txt", temp / "ds" / "kept"})
    testsupport::writeFile(f.string(), "x");
  const std::string tempWas = initGS::systemTemp, zeltoWas = initGS::systemTempZelto,
                    viewsWas = initGS::systemDataSheetView;
  initGS::systemTemp = temp.string();
  initGS::systemTempZelto = zelto.string();
  initGS::systemDataSheetView = views.string();

  initGS::clearSessionTemp();
  EXPECT_EQ(namesIn(temp), (std::set<std::string>{"Zelto", "ds"}));
  EXPECT_EQ(namesIn(zelto), std::set<std::string>{});
  EXPECT_EQ(namesIn(views), std::set<std::string>{});
  EXPECT_EQ(namesIn(temp / "ds"), std::set<std::string>{"kept"});
  initGS::systemTemp = tempWas;
  initGS::systemTempZelto = zeltoWas;
  initGS::systemDataSheetView = viewsWas;
}

}  // namespace
