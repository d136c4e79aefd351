#pragma once
// treeBench.TreeDesk: the decision-tree workbench's automation object.  The
// node sets its folders and session values, names the alive marker
// (setMyObjName) and calls run with the input sheet and the node's files.
// With the stored parameters (an info file exists, not parameter mode) the
// tree is grown at once; otherwise the parameter window opens and the tree
// is grown when it is accepted, or the cancel marker "<tree file>.isCanceled"
// is left when it is cancelled.  The alive marker is deleted at every end.
// In the workbench's temp folder (systemTemp1) the run leaves the run
// protocol's files: its progress in the status file while the tree grows,
// and the result line "TreeDesk,<code>" (0 grown, 2 cancelled) at its end.
#include <QPointer>
#include <memory>
#include <string>

#include "outside/treebench/TreeDeskWindow.h"
#include "platform/automation/Dispatch.h"

namespace treebench {


class TreeDesk : public automation::Dispatch {
 public:
  TreeDesk();
  ~TreeDesk() override;

  // The open parameter window (null when none), for tests.
  TreeDeskWindow* window() const { return window_.data(); }
  const automation::ObjectPtr& dllRunNode() const { return dllRunNode_; }

 private:
  bool run(const std::string& input, const std::string& parameters, const std::string& model,
           const std::string& info, const std::string& treeFile, const std::string& treeFileReal, bool setPar);
  void finish();
  void closeWindow();

  std::string aliveMarker_;
  std::string work_, root_, memory_, temp_;
  automation::ObjectPtr dllRunNode_, soapClient_, infoObject_;
  QPointer<TreeDeskWindow> window_;
};

}  // namespace treebench
