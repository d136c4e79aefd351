#pragma once
// The end of a node's run, as an end by a signal sees it.  From the moment
// the node's server has finished its work until the node holds its results
// (its tables written, its end told) the run's end is under way: an end by a
// signal lets it finish, since cut in its middle the node would keep some of
// its tables and not the others.  A node's run that fails once such an end
// has begun, its server's work started, was cut by it; its name is kept for
// the record of what was lost.  A run kept goes whole; a run dropped leaves
// no output file that was not there before it, and a program that worked for
// it is ended first, so that no file of it appears afterwards.  A dropped run
// that had written over an earlier run's output leaves none of the earlier
// outputs either: they are no longer one run's whole results.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace nodeRunEnd {

// Held around a node's run, whatever its kind, for the whole run.  outputs
// are the paths of the run's result files (tables, models; never the node's
// settings); those there when the run begins are noted.
class NodeRun {
 public:
  explicit NodeRun(std::string caption, const std::vector<std::string>& outputs = {});
  ~NodeRun();
  NodeRun(const NodeRun&) = delete;
  NodeRun& operator=(const NodeRun&) = delete;
  // The node holds the run's results.
  void succeeded() { succeeded_ = true; }
  // The run is not kept: once the end by a signal has begun, the programs at
  // work for the run are ended (and waited for); then the output files that
  // were not there when the run began go, and, when the run changed one of
  // those that were, all of them.  The paths removed; the second call, and
  // the end of a run neither kept nor dropped, do it once.
  std::vector<std::string> drop();

 private:
  std::string caption_;
  std::vector<std::string> outputs_;
  // The outputs there when the run began, each with what tells a change:
  // its file (device, inode), size and time of its last change.
  std::map<std::string, std::string> before_;
  bool succeeded_ = false;
  bool dropped_ = false;
};

// The output files there now.
std::set<std::string> outputFiles(const std::vector<std::string>& outputs);

// A program started for the node run under way (not a server shared by the
// runs): an end by a signal that cuts the run ends it before the run's files
// go.
void programAtWork(long pid);
// Ends the programs at work for the run under way and waits for their end.
void endProgramsAtWork();

// Told by the progress window when the server has taken the work, and when
// the server's work has ended.
void serverRunStarted();
void serverRunEnded();
// True while a node's run is between that moment and its own end.
bool underWay();
// True from the start of a node run's server work to the run's end: the
// node's settings are in its parameter file, its dialog holds nothing more.
bool nodeRunAtWork();

// The end by the signal has begun: from now on a node's run that fails was
// cut by it.  Async-signal-safe: the signal's handler tells it.
void endBegins(int signal);
// The signal that is ending the program; 0 when none came.
int endingSignal();
// The captions of the node runs the end cut, in order.
const std::vector<std::string>& runsCut();

// A test hook at the steps of a node's run: when the environment variable
// KBX_HOLD_RUN_AT names the step, the first time a node's run reaches it "run
// held at <step>" goes to standard error and the step waits, serving events,
// until releaseHeld() or the end of the program's event loops.
void step(const char* name);
void releaseHeld();

}  // namespace nodeRunEnd
