/*
 * Builds a throwaway installation on disk and points the process at it. The constructor copies the
 * files, redirects the settings folder and both registry hives, writes ROOTDIR, then clears the
 * start-up globals and installs a new GUIConfig. Those settings belong to the whole process, so
 * two trees alive at once would overwrite each other's.
 */
#pragma once
// A fresh install tree for one test: the program files the start-up reads
// (default user tree, archiver, samples, defaults file) copied from the built
// tree, its own HKEY_LOCAL_MACHINE with ROOTDIR, its own per-user settings
// and configuration folder, and the process-wide start-up state reset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Registry.h"
#include "system/GUIConfig.h"
#include "system/StartUpState.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"

namespace testtree {

namespace fs = std::filesystem;

inline void resetState() {
  using namespace initGS;
  // The list holds addresses, so clear() empties the globals themselves; a list of strings would
  // hold copies.
  for (std::string* s : {&systemRoot, &systemCmd, &systemIcon, &systemSLibrary, &systemUserRoot,
                         &systemProjects, &systemTemp, &systemDummyData, &systemIconCopy,
                         &systemTempData, &systemTempZelto, &systemDataSheetView, &systemNodeDefs,
                         &systemDataBaseFile, &systemZeltoModel})
    s->clear();
  Module1::automationMode = false;
  Module1::automationEntry.clear();
  Module1::startUpFinished = false;
  Module1::installFolder.clear();
  Module1::commonFolder.clear();
  Module1::messageLogOn = 0;
  Module1::messageTimeStamp = 0;
  Module1::messageMaxChars = 10000;
}

class InstallTree {
 public:
  // With the name "t1", base is t1 under the current folder and root is t1/root; config and the
  // hive files lie beside root. Passing false for withRootDir leaves ROOTDIR unwritten under both
  // keys.
  explicit InstallTree(const std::string& name, bool withRootDir = true) {
    base = fs::current_path() / name;
    // Leftovers of an earlier run must go first, since copy_file fails on an existing target.
    fs::remove_all(base);
    root = base / "root";
    const fs::path built = KBX_BUILD_ROOT;
    fs::create_directories(root / "Cmd");
    fs::create_directories(root / "Users");
    fs::copy_file(built / "Cmd/tar11", root / "Cmd/tar11");
    fs::copy_file(built / "Users/default.tar", root / "Users/default.tar");
    for (const char* d : {"InitialSampleDataAndProject", "Icon", "共通"})
      fs::copy(built / d, root / d, fs::copy_options::recursive);
    for (const char* f : {"sys_default_set.txt", "SSysFunCapNameVsName.txt"})
      fs::copy_file(built / f, root / f);
    fs::create_directories(base / "config");
    setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);
    using platform::registry::Hive;
    // Redirected before Key::create below, so that ROOTDIR lands in this tree's hive file.
    platform::registry::setHiveFile(Hive::LocalMachine, (base / "HKLM.reg").string());
    platform::registry::setHiveFile(Hive::CurrentUser, (base / "HKCU.reg").string());
    if (withRootDir) {
      for (const char* k : {"Software\\Quillon\\Kobix Studio\\INFO",
                            "Software\\Quillon\\Kobix Studio\\RUNTIME"})
        platform::registry::Key::create(Hive::LocalMachine, k)->setString("ROOTDIR", root.string());
    }
    resetState();
    // Must follow resetState(), which clears systemIcon.
    initGS::systemIcon = (root / "Icon").string();  // the forms' icon
    setTheGUIConfig(std::make_unique<GUIConfig>(root.string()));
  }
  // Resets just the hive paths: the folder, XDG_CONFIG_HOME, the globals and the GUIConfig stay as
  // they are.
  ~InstallTree() {
    using platform::registry::Hive;
    platform::registry::setHiveFile(Hive::LocalMachine, "");
    platform::registry::setHiveFile(Hive::CurrentUser, "");
  }

  fs::path base, root;
};

}  // namespace testtree
