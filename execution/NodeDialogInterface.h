#pragma once
// What a node run asks of a node's dialog.  The run (execution/) calls it;
// the dialog windows (dialogs/, NodeDialog.h) implement it.
#include <cstdint>
#include <string>

#include "framework/DllCallRecord.h"

class NodeIOData;
class qelNode;

namespace nodedlg {

// The calls a node makes of its dialog.  A dialog without makeScriptOptions
// answers false to hasScriptOptions and is not asked.
class NodeDialog {
 public:
  virtual ~NodeDialog() = default;
  qelNode* myQelnode = nullptr;

  virtual void initEnvSet() = 0;
  virtual bool loadObject(NodeIOData* data, const std::string& infofile, const std::string& tName,
                          bool parflg) = 0;
  virtual bool run(bool withShowMe) = 0;
  virtual bool hasScriptOptions() const { return false; }
  // fn: a file opened through clsInfoReader::open_output_info_file.
  virtual bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) { return false; }
  // Optional member; no dialog of the workbench needs it.
  virtual void setRunNode(qelNode* node) {}

  // The call record of the dialog's library run: the dialog fills it and
  // hands it to the run, the node run reads the answer from it afterwards.
  DllCallRec& callRecord() { return call_; }

 protected:
  DllCallRec call_;
};

}  // namespace nodedlg
