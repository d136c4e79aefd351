#pragma once
// Process-wide system folders of the workbench, all in "/" form.  They are
// fixed once by the system initialisation at start-up; every other part of the
// workbench only reads them (systemSLibrary is replaced when S-PLUS starts).
#include <string>

namespace initGS {

// Install side.
inline std::string systemRoot;      // the install folder
inline std::string systemCmd;       // systemRoot + "/Cmd"
inline std::string systemIcon;      // systemRoot + "/Icon"
inline std::string systemSLibrary;  // systemRoot + "/_Data" or "/dot.Data"

// Per-user side.
inline std::string systemUserRoot;       // systemRoot + "/Users/<user>", or a batch root
inline std::string systemProjects;       // systemUserRoot + "/プロジェクト"
inline std::string systemTemp;           // systemUserRoot + "/temp"
inline std::string systemDummyData;      // systemUserRoot + "/DummyData"
inline std::string systemIconCopy;       // systemUserRoot + "/temp/IconCopy"
inline std::string systemTempData;       // systemUserRoot + "/temp/_Data"
inline std::string systemTempZelto;      // systemUserRoot + "/temp/Zelto"
inline std::string systemDataSheetView;  // systemUserRoot + "/temp/DataSheetView"
inline std::string systemNodeDefs;       // systemUserRoot + "/NodeDefs"
inline std::string systemDataBaseFile;   // systemUserRoot + "/DataBaseFile"
inline std::string systemZeltoModel;     // systemUserRoot + "/ZeltoModel"

// The private user root this process made for a batch run ("" otherwise);
// the main window deletes it at close.
inline std::string privateBatchRoot;

// The S-PLUS installation folder; empty when S-PLUS is not used.
inline std::string splusHome;

}  // namespace initGS
