// The "cpt" run: one node's table given its parents, learned from the data
// file, written as the result file with the family's score.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "outside/lernix/DataTable.h"
#include "outside/lernix/FamilyScore.h"
#include "outside/lernix/RunControl.h"
#include "platform/RealText.h"

namespace lernix {

namespace {

std::string number(double v) { return platform::realText(v); }

}  // namespace

// Takes from argv the data file (0), output file (1), node (3), criterion (4) and, from 6 on, the
// parents. The node becomes column 0 of the data table and the parents columns 1 onwards, in
// argument order.
int runTable(int argc, const char* const* argv, RunControl& control) {
  if (argc < 6 || !argv) return kBadArguments;
  const std::string dataFile = argv[0] ? argv[0] : "";
  const std::string outFile = argv[1] ? argv[1] : "";
  const std::string nodeName = argv[3] ? argv[3] : "";
  char* end = nullptr;
  long criterion = std::strtol(argv[4] ? argv[4] : "", &end, 10);
  // Text without a leading number, or a number out of range, falls back to kCHM.
  if (end == argv[4] || criterion < kAIC || criterion > kCHM) criterion = kCHM;
  std::vector<std::string> wanted = {nodeName};
  for (int i = 6; i < argc; ++i) wanted.push_back(argv[i] ? argv[i] : "");

  std::vector<std::string> header;
  if (!readHeader(dataFile, header)) return kBadData;
  std::vector<int> columns;
  for (const auto& name : wanted) {
    int found = -1;
    // Searches the whole header even after a match, so that a wanted name occurring twice is
    // refused. Equal names among other columns do no harm.
    for (size_t i = 0; i < header.size(); ++i) {
      if (header[i] != name) continue;
      if (found >= 0) throw Refusal{kDuplicateColumn, {name, dataFile}};
      found = static_cast<int>(i);
    }
    if (found < 0) return kColumnMissing;
    columns.push_back(found);
  }
  if (!control.progress(0)) return kStopped;
  DataTable data;
  if (int code = readRunData(dataFile, columns, data, control); code != kOk) return code;
  if (!control.progress(50)) return kStopped;

  std::vector<int> parents;
  for (size_t i = 1; i < columns.size(); ++i) parents.push_back(static_cast<int>(i));
  const FamilyCounts f = countFamily(data, 0, parents);
  const double r = f.states;

  // Opened only once the data is read, so an earlier failure or stop leaves an existing result
  // file as it was.
  std::ofstream out(outFile, std::ios::binary | std::ios::trunc);
  if (!out) return kOutputNotWritten;
  std::string line;
  for (size_t i = 1; i < wanted.size(); ++i) line += csvCell(wanted[i]) + ",";
  for (const auto& label : data.labels[0]) line += csvCell(label) + ",";
  line.pop_back();
  out << line << "\r\n";
  // Only configurations that occur in the data get a line.
  for (size_t k = 0; k < f.seen.size(); ++k) {
    // The configuration's labels: the last parent varies fastest.
    std::vector<std::string> labels(parents.size());
    uint64_t c = f.seen[k];
    // Takes the number apart from the last parent to the first. With parents of 2 and 3 states,
    // configuration 5 gives 5 % 3 = 2 for the second, then 5 / 3 = 1 for the first.
    for (size_t i = parents.size(); i-- > 0;) {
      const uint64_t states = static_cast<uint64_t>(data.stateCount(parents[i]));
      labels[i] = data.labels[static_cast<size_t>(parents[i])][static_cast<size_t>(c % states)];
      c /= states;
    }
    double n = 0.0;
    for (uint32_t count : f.counts[k]) n += count;
    line.clear();
    for (const auto& label : labels) line += csvCell(label) + ",";
    // One is added to each count: 0 and 2 for two states give 1/4 and 3/4.
    for (uint32_t count : f.counts[k]) line += number((count + 1.0) / (n + r)) + ",";
    line.pop_back();
    out << line << "\r\n";
  }
  out << criterionName(static_cast<int>(criterion)) << "="
      << number(familyScore(f, data.rows, static_cast<int>(criterion))) << "\r\n";
  // Closing flushes what is still buffered, so the check after it also notices a write that fails
  // late.
  out.close();
  if (!out) return kOutputNotWritten;
  return kOk;
}

}  // namespace lernix
