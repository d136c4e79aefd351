#pragma once
// kbxNodeRun: the node-run server object.  It runs one library routine (a
// plug-in export, through the loader) or one S-PLUS command at a time for the
// workbench and the node servers, and gives access to the data store through
// its ds_... members.  kbxDLLNode.kbxNodeRun adds the members only the main
// server has: set_process_title, startServer and isCalledByKBX.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/automation/Dispatch.h"

namespace zeltonoderun {

class RunWindow;

inline constexpr const char* kZeltoProgId = "kbxDLLNode_zelto.kbxNodeRun";
inline constexpr const char* kMainProgId = "kbxDLLNode.kbxNodeRun";

class kbxNodeRun : public automation::Dispatch {
 public:
  kbxNodeRun();
  ~kbxNodeRun() override;

 protected:
  // The title given by set_process_title (main server only).
  std::string processTitle_;
  bool isCalledByKBX_ = false;

 private:
  void addRunMembers();
  void addDataStoreMembers();
  RunWindow& runWindow();            // created when missing
  RunWindow& existingRunWindow();    // the error of a member without one
  void takeSettings(bool withRoot, bool withShareFile);

  // Properties.
  std::string systemCmd1, systemTemp1, systemIcon1, systemRoot1, dllShareFile1;
  int32_t max_work_memory_size1 = 0;
  automation::ObjectPtr homeMessageBox1;

  std::unique_ptr<RunWindow> testForm;
  // keepRunFailure: the next library call keeps its failure text for the
  // client instead of printing it.
  bool keepNextFailure_ = false;
};

class kbxNodeRunMain : public kbxNodeRun {
 public:
  kbxNodeRunMain();
};

}  // namespace zeltonoderun
