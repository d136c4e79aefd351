#pragma once
// The end of a node's run, as an end by a signal sees it.  From the moment
// the node's server has finished its work until the node holds its results
// (its tables written, its end told) the run's end is under way: an end by a
// signal lets it finish, since cut in its middle the node would keep some of
// its tables and not the others.  A node's run that fails once such an end
// has begun, its server's work started, was cut by it; its name is kept for
// the record of what was lost.
#include <string>
#include <vector>

namespace runend {

// Held by a node's run routine for the whole run.
class NodeRun {
 public:
  explicit NodeRun(std::string caption);
  ~NodeRun();
  NodeRun(const NodeRun&) = delete;
  NodeRun& operator=(const NodeRun&) = delete;
  // The node holds the run's results.
  void succeeded() { succeeded_ = true; }

 private:
  std::string caption_;
  bool succeeded_ = false;
};

// Told by the progress window when the server has taken the work, and when
// the server's work has ended.
void serverRunStarted();
void serverRunEnded();
// True while a node's run is between that moment and its own end.
bool underWay();
// True from the start of a node run's server work to the run's end: the
// node's settings are in its parameter file, its dialog holds nothing more.
bool nodeRunAtWork();

// The end by a signal has begun: from now on a node's run that fails was
// cut by it.
void endBegins();
// The captions of the node runs the end cut, in order.
const std::vector<std::string>& runsCut();

// A test hook at the steps of a node's run: when the environment variable
// KBX_HOLD_RUN_AT names the step, the first time a node's run reaches it "run
// held at <step>" goes to standard error and the step waits, serving events,
// until releaseHeld() or the end of the program's event loops.
void step(const char* name);
void releaseHeld();

}  // namespace runend
