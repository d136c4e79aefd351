#pragma once
// The "em" run: the tables of a network re-estimated by the EM algorithm
// from a data file with missing values, as the EM settings file says.
#include <cstdint>
#include <string>
#include <vector>

namespace bn {
class BayesianNet;
}

namespace lernix {

// The entries of the "[em algorithm]" settings file that the run uses.
struct EmSettings {
  std::string input, output, model;
  std::vector<std::string> missing;  // the texts that mark a missing cell
  int iterations = 100;
  bool hasEpsilon = false;
  double epsilon = 0.0;
  bool randomStart = false;  // "initialization" holds a seed
  uint32_t seed = 0;
  int quality = -1;  // "quality": 0 aic, 1 bic, 2 chm; -1 none
};

// Reads the settings file into out; false when it cannot be read (out
// unchanged), or when a file entry is empty or a number is not one (out
// holds what was read).
bool readEmSettings(const std::string& file, EmSettings& out);

// One row of the data: a state index per node in network order, -1 where
// the cell is missing.
using EmRow = std::vector<int>;

// The data file's rows for the network's nodes: a cell that is empty, is
// one of the missing markers or names no state of its node is missing.
// kOk, kBadData (unreadable) or kColumnMissing (a node has no column).
int readEmRows(const std::string& file, const bn::BayesianNet& net, const std::vector<std::string>& missing,
               std::vector<EmRow>& rows);

// Runs EM on the network's tables in place and gives the iterations done.
// The tables start from the network's own (normalised) or, with a random
// start, from tables drawn with the seed.  Each iteration takes the expected
// counts of every family under the present tables and makes them the new
// tables; a parent configuration without weight becomes uniform.  It stops
// after settings.iterations, or once no cell moved by epsilon or more.
// With a quality, each table's attributes "info_..." give way to one
// "info_<aic|bic|chm>" holding the family's score on the last expected
// counts, as the "cpt" run scores counted ones.
// Throws std::length_error when a clique table of the network's join tree
// would exceed the table budget.
int estimateTables(bn::BayesianNet& net, const std::vector<EmRow>& rows, const EmSettings& settings);

// The whole run behind the export: reads the settings, the model and the
// data, estimates and writes the network to the output file (through a file
// beside it, renamed over it once written).  Gives the library's return
// code.  A failed run leaves the model and data as they were; an output file
// that is neither is removed, so that no stale network is taken for the
// result.
// The texts naming the cause of the last run's refusal of its data (empty
// when the run was not refused so).
std::vector<std::string>& lastEmTexts();

int runEm(const std::string& settingsFile);

}  // namespace lernix
