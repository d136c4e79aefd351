#pragma once
// What the workbench node objects of the module share: the system values read
// from the workbench's property file, the info-file reader, the range table
// of the node run, the workbench's message window and the result and
// structure flags.  One instance each in the module's process, used on its
// one window thread.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "netmodule/settings/modCVError.h"
#include "platform/automation/Object.h"

namespace cvmodule {

// The system values of the workbench's property file.
struct NodeSystemInfo {
  std::string systemUserRoot;
  std::string systemRoot;
  std::string systemCmd;   // holds the script runner kbxScript
  std::string systemIcon;
  std::string systemTemp;
  int32_t max_work_memory = 0;
  std::string number_prt_format;
  std::string systemDummyData;
};

// One row of a range table: node name, state label, kind ("0" an interval
// of a numeric column, "1" a category value), lower bound ("-1" for a
// category).
struct RangeRow {
  std::string node;
  std::string label;
  std::string kind;
  std::string bound;
  bool operator==(const RangeRow&) const = default;
};
using RangeTable = std::vector<RangeRow>;

// Filled by every loadObject of a node object.
inline NodeSystemInfo g_sysInfo;
// The same values as the module-wide system paths (the framework's temp,
// icon and user folders and memory budget are set from them too).
inline NodeSystemInfo g_systemPaths;
// The info-file reader ("prjInfoFile.clsInfoReader"), called late-bound.
inline automation::ObjectPtr g_infoReader;
// The workbench's message window, where failures of a run are printed.
inline automation::ObjectPtr& g_hostMsgWindow() { return modCVError::hostMsgWindow(); }
// The range table last built for a node run.
inline RangeTable g_rangeTable;
// True while the node has no result to offer.
inline bool g_resultInvalid = false;
// True while the editor serves the CPT-update node (no structural edits).
inline bool g_isStructureFixed = false;
// True from the moment a CPT-update or EM dialog is prepared until the user
// confirms it; read by the caller after the modal dialog closes.
inline bool g_isUpdateDlgCanceled = false;

}  // namespace cvmodule
