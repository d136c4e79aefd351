// The evidence file of repeated propagation.
#include <stdexcept>

#include "bnengine/files/EvidenceFile.h"
#include "fuzz/FuzzTarget.h"

KBX_FUZZ_TARGET(evidence) {
  const std::string path =
      kbxfuzz::writeInput("evidence.csv", {reinterpret_cast<const char*>(data), size});
  bn::EvidenceFile file;
  file.setFileName(path);
  file.setNoEvidenceTexts({"", "*"});
  // Only std::logic_error counts as a refusal; another exception type leaves the target and ends
  // the run.
  try {
    file.read();
  } catch (const std::logic_error&) {
    return 0;
  }
  // Fetches each row, so that accepted files also exercise row access.
  for (std::size_t i = 0; i < file.rowCount(); ++i) (void)file.row(i);
  return 0;
}
