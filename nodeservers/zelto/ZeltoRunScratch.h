#pragma once
// The files a run of an optimisation server makes for itself only (an input
// converted to text, a table written for another program): each goes when
// the run ends, however it ends.  A file that stays is logged.
#include <string>
#include <vector>

namespace zelto {

class RunScratchFiles {
 public:
  RunScratchFiles() = default;
  ~RunScratchFiles();
  RunScratchFiles(const RunScratchFiles&) = delete;
  RunScratchFiles& operator=(const RunScratchFiles&) = delete;

  // Notes path (a file or a folder with its contents) for removal; gives it back.
  std::string add(const std::string& path);
  // The files now belong to whoever the run handed them to: none is removed.
  void handOver() { paths_.clear(); }

 private:
  std::vector<std::string> paths_;
};

}  // namespace zelto
