#pragma once
// A fresh user root for the running test, named after it under the test's
// scratch folder, with its projects and temp folders; the system paths
// point into it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "system/SystemPaths.h"

namespace testsupport {

inline std::string freshUserRoot(const std::string& name) {
  namespace fs = std::filesystem;
  const std::string root = (fs::current_path() / name).string();
  fs::remove_all(root);
  fs::create_directories(root + "/プロジェクト");
  initGS::systemUserRoot = root;
  initGS::systemProjects = root + "/プロジェクト";
  initGS::systemTemp = root + "/temp";
  fs::create_directories(initGS::systemTemp);
  return root;
}

// Named after the running test.
inline std::string freshUserRootForTest() {
  return freshUserRoot(::testing::UnitTest::GetInstance()->current_test_info()->name());
}

}  // namespace testsupport
