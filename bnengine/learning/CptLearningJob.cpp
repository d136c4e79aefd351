/*
 * Transfers a learned table in two steps: readResult parses the file into rows of labels and
 * probabilities, and apply matches those labels against a node and writes the cells. Because
 * matching goes by label, the order of columns and states in the file need not be the node's.
 * apply works on the rows of the latest readResult call, which therefore has to come first.
 */
#include "bnengine/learning/CptLearningJob.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "bnengine/com/MessageTable.h"
#include "bnengine/core/NetNode.h"
#include "bnengine/core/TextUtil.h"
#include "platform/RealText.h"

namespace bn {

using cvapi::E_FAIL;
using cvapi::S_OK;

namespace {

bool readLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

cvapi::HRESULT CptLearningJob::readResult(const std::string& fileName, int parentCount, double* infoValue) {
  parentColumns_.clear();
  stateColumns_.clear();
  rows_.clear();
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    errorText_ = cvapi::formatMessage(115, {fileName});
    return E_FAIL;
  }
  std::string line;
  readLine(in, line);
  std::vector<std::string> header = splitCsv(line);
  // A negative count is taken as 0, and one beyond the header makes all columns parents.
  const size_t p = std::min(header.size(), static_cast<size_t>(std::max(parentCount, 0)));
  parentColumns_.assign(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(p));
  stateColumns_.assign(header.begin() + static_cast<std::ptrdiff_t>(p), header.end());
  while (readLine(in, line)) {
    std::vector<std::string> cells = splitCsv(line);
    // The cell count alone tells a probability row from an information line. Without an
    // information line *infoValue keeps the caller's value.
    if (!header.empty() && cells.size() == header.size()) {
      Row row;
      row.parentLabels.assign(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(p));
      for (size_t i = p; i < cells.size(); ++i) row.probabilities.push_back(std::atof(cells[i].c_str()));
      rows_.push_back(std::move(row));
      continue;
    }
    std::vector<std::string> pieces = split("=", line);
    if (pieces.size() >= 2) *infoValue = std::atof(pieces[1].c_str());
  }
  return S_OK;
}

void CptLearningJob::apply(NetNode& node, double infoValue) const {
  const std::vector<NetNode*> parents = node.parents();
  ProbTable& table = node.table();
  for (const Row& row : rows_) {
    ParentStates configuration;
    for (size_t j = 0; j < parentColumns_.size(); ++j) {
      for (const NetNode* parent : parents) {
        if (parent->name() != parentColumns_[j]) continue;
        configuration[parent] = parent->states().stateIndex(row.parentLabels[j]);
        break;
      }
    }
    for (size_t u = 0; u < stateColumns_.size() && u < row.probabilities.size(); ++u) {
      const int state = node.states().stateIndex(stateColumns_[u]);
      if (state < 0) continue;
      // A parent without a matching column, or with an unknown state label, makes the
      // configuration partial; the row is then skipped rather than written to a wrong cell.
      bool known = configuration.size() == parents.size();
      for (const auto& [parent, s] : configuration) known = known && s >= 0;
      if (!known) break;
      table.cell(state, configuration) = row.probabilities[u];
    }
  }
  for (auto& [key, value] : table.attributeMap()) {
    if (key.rfind("info_", 0) != 0) continue;
    value = platform::realText(infoValue);
    break;
  }
}

}  // namespace bn
