// What the workbench's end clears in the user's temp folders.
#include "system/RunTempFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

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

// The session's files and run folders go, the data sheets' paged rows left
// in "ds", the canvas's copy buffer and everything the optimisation servers'
// runs left in their work folder (files and folders); those folders
// themselves, a live process's data store and the temp folder's other
// folders stay.
TEST(RunTempFiles, TheSessionsEndClearsTheTempFilesAndTheOptimisationWorkFolder) {
  const fs::path root = testsupport::freshFolder("session-temp");
  const fs::path temp = root / "temp", zelto = temp / "Zelto", views = root / "views", copies = temp / "IconCopy";
  const fs::path liveStore = temp / "ds" / ("nr" + std::to_string(::getpid()));
  for (const fs::path& f : {temp / "ds", temp / "a.LV1", zelto / "rad1.tmp" / "inner", views, liveStore,
                            copies / "rad4.tmp" / "1"})
    fs::create_directories(f);
  for (const fs::path& f : {temp / "rad2.tmp.nxt", temp / "a.LV1" / "x", zelto / "rad3.tmp.csv",
                            zelto / "rad1.tmp" / "inner" / "status.csv", views / "v.txt", temp / "ds" / "DtStTmp.1.bdt",
                            liveStore / "sheet", copies / "rad4.tmp" / "1" / "qelNode1.out.qdt"})
    testsupport::writeFile(f.string(), "x");
  const std::string tempWas = initGS::systemTemp, zeltoWas = initGS::systemTempZelto,
                    viewsWas = initGS::systemDataSheetView, copiesWas = initGS::systemIconCopy;
  initGS::systemTemp = temp.string();
  initGS::systemTempZelto = zelto.string();
  initGS::systemDataSheetView = views.string();
  initGS::systemIconCopy = copies.string();

  initGS::clearSessionTemp();
  EXPECT_EQ(namesIn(temp), (std::set<std::string>{"IconCopy", "Zelto", "ds"}));
  EXPECT_EQ(namesIn(zelto), std::set<std::string>{});
  EXPECT_EQ(namesIn(views), std::set<std::string>{});
  EXPECT_EQ(namesIn(temp / "ds"), std::set<std::string>{liveStore.filename().string()});
  EXPECT_EQ(namesIn(liveStore), std::set<std::string>{"sheet"});
  EXPECT_EQ(namesIn(copies), std::set<std::string>{});
  initGS::systemTemp = tempWas;
  initGS::systemTempZelto = zeltoWas;
  initGS::systemDataSheetView = viewsWas;
  initGS::systemIconCopy = copiesWas;
}

}  // namespace
