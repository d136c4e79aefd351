#pragma once
// The evidence file of repeated propagation: a header line of node names, then
// one comma-separated line of state labels per propagation.  Empty lines, lines
// of blanks and tabs and lines whose first other character is "#" are skipped.
#include <string>
#include <vector>

#include "bnengine/core/ParamTable.h"

namespace bn {

class EvidenceFile {
 public:
  void setFileName(std::string fileName) { fileName_ = std::move(fileName); }
  const std::string& fileName() const { return fileName_; }
  // Cells equal to one of these texts give no evidence.
  void setNoEvidenceTexts(std::vector<std::string> texts) { noEvidence_ = std::move(texts); }

  // Throws std::runtime_error when the file cannot be opened and
  // std::logic_error when it has no header or a row of the wrong width.
  void read();

  const std::vector<std::string>& header() const { return header_; }
  std::size_t rowCount() const { return rows_.size(); }
  // (node name, state label) for each cell of row i that gives evidence.
  const ParamTable& row(std::size_t i) const { return rows_[i]; }

 private:
  bool givesEvidence(const std::string& cell) const;

  std::string fileName_;
  std::vector<std::string> header_;
  std::vector<ParamTable> rows_;
  std::vector<std::string> noEvidence_;
};

}  // namespace bn
