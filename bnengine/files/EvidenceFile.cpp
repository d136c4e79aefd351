/*
 * Loads an evidence file in one pass: the first line not skipped becomes the header, and each
 * later one a row that pairs header names with the cells giving evidence. Rows are kept in file
 * order and hold only those pairs, so a row may be empty but still counts. The no-evidence texts
 * are applied during read and must be set before it.
 */
#include "bnengine/files/EvidenceFile.h"

#include <algorithm>
#include <stdexcept>

#include "bnengine/core/TextUtil.h"
#include "platform/Encoding.h"

namespace bn {

namespace {

bool skipped(const std::string& line) {
  std::size_t p = line.find_first_not_of(" \t");
  return p == std::string::npos || line[p] == '#';
}

}  // namespace

bool EvidenceFile::givesEvidence(const std::string& cell) const {
  if (isBlank(cell)) return false;
  return std::find(noEvidence_.begin(), noEvidence_.end(), cell) == noEvidence_.end();
}

void EvidenceFile::read() {
  header_.clear();
  rows_.clear();
  // UTF-8 or code page 932; CR LF, LF and CR end lines.
  const auto lines = platform::readTextLines(fileName_);
  if (!lines) throw std::runtime_error("[EvidenceFile] Couldn't open " + fileName_);
  std::size_t i = 0;
  int lineNo = 1;
  while (header_.empty()) {
    if (i >= lines->size()) throw std::logic_error("[EvidenceFile] " + fileName_ + " is empty document.");
    const std::string& line = (*lines)[i++];
    // A line that is not skipped yields at least one cell, which ends the loop.
    if (!skipped(line)) header_ = splitCsv(line);
    // Skipped lines count too, keeping lineNo at i + 1 for the error message.
    ++lineNo;
  }
  for (; i < lines->size(); ++i, ++lineNo) {
    const std::string& line = (*lines)[i];
    if (skipped(line)) continue;
    const std::vector<std::string> cells = splitCsv(line);
    if (cells.size() != header_.size())
      throw std::logic_error("[EvidenceFile] in " + fileName_ + " L:" + intToString(lineNo) +
                             ", column size is invalid.");
    ParamTable row;
    for (std::size_t j = 0; j < cells.size(); ++j)
      if (givesEvidence(cells[j])) row.append(header_[j], cells[j]);
    rows_.push_back(std::move(row));
  }
}

}  // namespace bn
