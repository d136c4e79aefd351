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
// The growth's own time, from 実行 (or from run with the stored parameters)
// to the tree written, is read back as growthSeconds and growthCpuSeconds
// (-1 before a growth).
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "outside/treebench/TreeDeskWindow.h"
#include "platform/automation/Dispatch.h"

namespace treebench {

struct RunPaths;

class TreeDesk : public automation::Dispatch {
 public:
  TreeDesk();
  ~TreeDesk() override;

  // The open parameter window (null when none), for tests.
  TreeDeskWindow* window() const { return window_.data(); }
  // The clock the growth is timed by (tests give one of their own).
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  void setClock(Clock clock) { clock_ = std::move(clock); }
  const automation::ObjectPtr& dllRunNode() const { return dllRunNode_; }

 private:
  bool run(const std::string& input, const std::string& parameters, const std::string& model,
           const std::string& info, const std::string& treeFile, const std::string& treeFileReal, bool setPar);
  void finish();
  void closeWindow();
  // The parameters kept (when given) and the tree grown, timed.
  void grow(const RunPaths& paths, const GrowSpec& spec, const std::string& keepParametersIn);

  std::string aliveMarker_;
  std::string work_, root_, memory_, temp_;
  automation::ObjectPtr dllRunNode_, soapClient_, infoObject_;
  QPointer<TreeDeskWindow> window_;
  Clock clock_ = [] { return std::chrono::steady_clock::now(); };
  double growthSeconds_ = -1, growthCpuSeconds_ = -1;
};

}  // namespace treebench
