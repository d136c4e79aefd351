/*
 * Prepares, on the first call, a user root inside the fuzz scratch folder and points the initGS
 * paths at it.
 */
#include "fuzz/targets/ModelScratch.h"

#include <filesystem>

#include "fuzz/FuzzTarget.h"
#include "model/NodeServices.h"
#include "system/SystemPaths.h"

namespace kbxfuzz {

const std::string& modelUserRoot() {
  // The initializer runs once per process, so later inputs find the same folders with whatever
  // earlier ones left there.
  static const std::string root = [] {
    const std::string r = scratch() + "/user";
    std::error_code ec;
    std::filesystem::create_directories(r + "/プロジェクト", ec);
    std::filesystem::create_directories(r + "/temp", ec);
    initGS::systemUserRoot = r;
    initGS::systemProjects = r + "/プロジェクト";
    initGS::systemTemp = r + "/temp";
    nodeServices().prtMessage = [](const std::string&) {};
    return r;
  }();
  return root;
}

}  // namespace kbxfuzz
