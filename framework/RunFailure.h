#pragma once
// A library run's failure text names the run's own files (its result sheet,
// its answer file).  A caller that tells a failed run with its user's own
// file asks for the text before the run: the progress window hands it back
// after the run, with the errno of the first write of the run that the disk
// refused, and nothing of it is printed.  Without the request the node-run
// server prints the text itself.
#include <cstdint>
#include <string>

namespace runFailure {

struct Kept {
  std::string text;
  int32_t refusal = 0;  // errno; 0 when the disk refused nothing
};

// The caller: the next library run keeps its failure.
void keepNext();
// The progress window, as it starts a run: whether the run keeps its failure
// (the request is taken, and what an earlier run kept is dropped).
bool takeRequest();
// The progress window, after a run that kept its failure.
void setKept(Kept kept);
// The caller, after the run: what it kept (empty afterwards); a request no
// run took is dropped.
Kept takeKept();

// The progress window, when the node-run server ended under a library run;
// the flag holds until the next library run starts (takeRequest).
void noteServerLost();
// Whether the node-run server ended under the last library run.
bool lastRunLostServer();
// A caller whose step may fail before any library run starts: an earlier
// run's loss is not this step's.
void forgetServerLoss();
// The line that tells an import whose node-run server ended under it, by the
// node's name.
std::string lostServerImportLine(const std::string& node);

}  // namespace runFailure
