#pragma once
// The part of a node-server class (clsStart) that feeds the framework: the
// setters the workbench calls on a node-server object and the reader of the
// property file the workbench hands it.  A node server's own clsStart derives
// from FrameworkStart and adds its members.
#include <string>

#include "platform/automation/Dispatch.h"

class FrameworkStart : public automation::Dispatch {
 public:
  // Reads the property file (pairs of lines "==key==", value) into the
  // program-wide values; unknown keys are skipped.  The user root and the
  // temp folder (with its subfolder "Zelto") are created when missing.
  // False when the file cannot be read.
  static bool readPropertyFile(const std::string& path);

 protected:
  // Members setMsgWindow, setIsStandAlone, setIsCalledByBatch, setHostInfo
  // and the property dllRunNode (the workbench's own node-run server).
  FrameworkStart();
};
