// The "structure" run: reads the parameter and condition files, learns the
// network by hill climbing and writes it as a network file.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/TextUtil.h"
#include "bnengine/files/XmlBifWriter.h"
#include "outside/lernix/DataTable.h"
#include "outside/lernix/FamilyScore.h"
#include "outside/lernix/HillClimb.h"
#include "outside/lernix/RunControl.h"
#include "platform/Paths.h"
#include "platform/RealText.h"

namespace lernix {

namespace {

// The streams are opened as binary, so the carriage return of a CRLF line end is still there and
// would otherwise stick to file names and flags.
bool readLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// Entry lines of the three blocks as trimmed text; makeConstraints splits and checks them.
struct Conditions {
  std::vector<std::string> prohibition, necessary, parentsnum;
};

// The blocks of the condition file; false when it cannot be read or holds
// something other than the three blocks.
bool readConditions(const std::string& file, Conditions& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::string line;
  // Null block means a block name is expected next; open tells whether the block's brace has been
  // seen. Name, braces and entries must therefore each stand on a line of their own. A block that
  // occurs twice adds to the same list.
  std::vector<std::string>* block = nullptr;
  bool open = false;
  while (readLine(in, line)) {
    const std::string t = bn::trim(line);
    if (t.empty()) continue;
    if (!block) {
      if (t == "prohibition") block = &out.prohibition;
      else if (t == "necessary") block = &out.necessary;
      else if (t == "parentsnum") block = &out.parentsnum;
      else return false;
    } else if (!open) {
      if (t != "{") return false;
      open = true;
    } else if (t == "}") {
      block = nullptr;
      open = false;
    } else {
      block->push_back(t);
    }
  }
  // A file that ends inside a block is refused, while an empty one passes and gives no
  // constraints.
  return !block;
}

// The constraints on the chosen columns; false when an entry is malformed,
// names no chosen column, or the necessary links cannot all hold.
bool makeConstraints(const Conditions& c, const std::vector<std::string>& names, Constraints& out) {
  // Positions count the chosen columns, not those of the data file: with a and c chosen from a, b,
  // c, column c is 1. The search and the data table use the same numbering, because runStructure
  // builds names and columns side by side.
  std::map<std::string, int> position;
  for (size_t i = 0; i < names.size(); ++i) position[names[i]] = static_cast<int>(i);
  auto links = [&](const std::vector<std::string>& entries, std::vector<std::pair<int, int>>& into) {
    for (const auto& e : entries) {
      const std::vector<std::string> cells = bn::splitCsv(e);
      if (cells.size() != 2 || !position.count(cells[0]) || !position.count(cells[1])) return false;
      if (cells[0] == cells[1]) return false;
      into.emplace_back(position[cells[0]], position[cells[1]]);
    }
    return true;
  };
  if (!links(c.prohibition, out.prohibited) || !links(c.necessary, out.necessary)) return false;
  const int n = static_cast<int>(names.size());
  out.maxParents.assign(static_cast<size_t>(n), -1);
  std::map<int, int> own;
  // The limit for all columns is kept apart from the single ones and merged after the loop, so the
  // order of entries does not matter: "[ALL],3" and "a,1" give a the limit 1 and the others 3.
  // Without an [ALL] entry the rest stay at -1, no limit.
  int all = -1;
  for (const auto& e : c.parentsnum) {
    const std::vector<std::string> cells = bn::splitCsv(e);
    if (cells.size() != 2 || cells[1].empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(cells[1].c_str(), &end, 10);
    // Refuses trailing text such as "2x"; a number too large for strtol comes back as the largest
    // long and fails the upper bound. Zero is valid and forbids parents altogether.
    if (*end != '\0' || v < 0 || v > 100000) return false;
    if (cells[0] == "[ALL]") all = static_cast<int>(v);
    else if (position.count(cells[0])) own[position[cells[0]]] = static_cast<int>(v);
    else return false;
  }
  for (int i = 0; i < n; ++i) out.maxParents[static_cast<size_t>(i)] = own.count(i) ? own[i] : all;

  // Necessary links: none prohibited, within the limits, without a cycle.
  std::vector<int> parentCount(static_cast<size_t>(n), 0);
  std::vector<std::vector<int>> children(static_cast<size_t>(n));
  for (const auto& link : out.necessary) {
    for (const auto& p : out.prohibited)
      if (p == link) return false;
    children[static_cast<size_t>(link.first)].push_back(link.second);
    ++parentCount[static_cast<size_t>(link.second)];
  }
  for (int i = 0; i < n; ++i) {
    const int limit = out.maxParents[static_cast<size_t>(i)];
    if (limit >= 0 && parentCount[static_cast<size_t>(i)] > limit) return false;
  }
  std::vector<int> state(static_cast<size_t>(n), 0);  // 0 new, 1 on the path, 2 done
  // Depth-first walk along the necessary links. Meeting a node still on the path closes a cycle:
  // with a to b and b to a, the walk from a reaches b, finds a in state 1 and gives false. Nodes
  // in state 2 are not walked again.
  std::function<bool(int)> acyclic = [&](int v) {
    state[static_cast<size_t>(v)] = 1;
    for (int c : children[static_cast<size_t>(v)]) {
      if (state[static_cast<size_t>(c)] == 1) return false;
      if (state[static_cast<size_t>(c)] == 0 && !acyclic(c)) return false;
    }
    state[static_cast<size_t>(v)] = 2;
    return true;
  };
  // Starts from each node not yet reached, as the links may form several separate groups.
  for (int i = 0; i < n; ++i)
    if (state[static_cast<size_t>(i)] == 0 && !acyclic(i)) return false;
  return true;
}

std::string stem(const std::string& path) {
  const std::string name = platform::fileNameOf(path);
  const size_t dot = name.rfind('.');
  // Cuts the last extension only: "a.b.csv" gives "a.b", and a name whose only dot comes first,
  // such as ".csv", stays whole.
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The learned network with its tables: counts plus one per cell,
// normalised; a configuration the data never reach is uniform.  Each table
// holds its family's score by the quality measure as "info_<criterion>".
void writeNetwork(const DataTable& data, const std::vector<std::vector<int>>& parents, const std::string& file,
                  const std::string& name, int quality) {
  bn::BayesianNet net(name);
  std::vector<bn::NetNode*> nodes;
  for (size_t i = 0; i < data.names.size(); ++i) {
    bn::NetNode* node = net.addNode(data.names[i], data.stateCount(static_cast<int>(i)));
    if (!node) throw std::runtime_error("duplicate column name " + data.names[i]);
    for (int s = 0; s < data.stateCount(static_cast<int>(i)); ++s) node->states().renameState(s, data.labels[i][static_cast<size_t>(s)]);
    nodes.push_back(node);
  }
  // Needs all nodes in place, since a parent may have a higher index than its child. Links are
  // made in the order of parents[i], the order countFamily is given too, so that its configuration
  // numbers fit the table's rows.
  for (size_t i = 0; i < nodes.size(); ++i)
    for (int p : parents[i]) net.connect(nodes[static_cast<size_t>(p)], nodes[i]);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const FamilyCounts f = countFamily(data, static_cast<int>(i), parents[i]);
    const size_t r = static_cast<size_t>(f.states);
    // Starts every cell as uniform; the loop below overwrites just the configurations that occur
    // in the data.
    std::vector<double> values(static_cast<size_t>(f.configurations) * r, 1.0 / static_cast<double>(r));
    // Row f.seen[k] starts at cell f.seen[k] * r. Counts of 3 and 1 for two states become 4/6 and
    // 2/6, so no probability is zero and each row sums to 1.
    for (size_t k = 0; k < f.seen.size(); ++k) {
      double n = 0.0;
      for (uint32_t c : f.counts[k]) n += c;
      for (size_t s = 0; s < r; ++s)
        values[static_cast<size_t>(f.seen[k]) * r + s] = (f.counts[k][s] + 1.0) / (n + static_cast<double>(r));
    }
    nodes[i]->table().setValues(values);
    nodes[i]->table().setAttribute(std::string("info_") + criterionName(quality),
                                   platform::realText(familyScore(f, data.rows, quality)));
  }
  bn::XmlBifWriter(file).write(net);
}

}  // namespace

// Checks parameters, header, flags and conditions before the costly reading and search, so a bad
// setup fails early. Counted from 0, the lines used are 0 data file, 1 output file, 4 column
// flags, 5 and 6 dependence criterion and threshold, 7 and 8 quality criterion and threshold, and
// 10 condition file.
int runStructure(const std::string& parameterFile, RunControl& control) {
  std::ifstream in(parameterFile, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (in && lines.size() < 11 && readLine(in, line)) lines.push_back(line);
  // Also catches a parameter file that cannot be opened, which leaves lines empty. Lines after the
  // eleventh are not read.
  if (lines.size() < 11) return kBadParameterFile;
  const std::string& dataFile = lines[0];
  const std::string& outFile = lines[1];
  SearchSettings settings;
  settings.infoCriterion = std::atoi(lines[5].c_str());
  settings.infoThreshold = std::atof(lines[6].c_str());
  settings.quality = std::atoi(lines[7].c_str());
  if (settings.quality < kAIC || settings.quality > kCHM) settings.quality = kCHM;
  settings.qualityThreshold = std::atof(lines[8].c_str());

  std::vector<std::string> header;
  if (!readHeader(dataFile, header)) return kBadData;
  const std::vector<std::string> flags = bn::splitCsv(lines[4]);
  // There must be one flag for each header column; only a flag of exactly "1" chooses its column.
  if (flags.size() != header.size()) return kBadArguments;
  std::vector<int> columns;
  std::vector<std::string> names;
  for (size_t i = 0; i < flags.size(); ++i)
    if (flags[i] == "1") {
      columns.push_back(static_cast<int>(i));
      names.push_back(header[i]);
    }
  // Must come before makeConstraints, whose map by name would keep only the last of two equal
  // names.
  refuseDuplicateNames(names, dataFile);

  Conditions conditions;
  if (!readConditions(lines[10], conditions)) return kBadConstraints;
  Constraints constraints;
  if (!makeConstraints(conditions, names, constraints)) return kBadConstraints;

  if (!control.progress(0)) return kStopped;
  DataTable data;
  if (int code = readRunData(dataFile, columns, data, control); code != kOk) return code;

  std::vector<std::vector<int>> parents;
  if (!hillClimb(data, settings, constraints, parents, [&control](int p) { return control.progress(p); }))
    return kStopped;
  // Last point at which the run can be stopped; the writing that follows does not ask again.
  if (!control.progress(97)) return kStopped;
  try {
    writeNetwork(data, parents, outFile, stem(dataFile), settings.quality);
  } catch (const std::exception&) {
    // Any standard exception while the network is built or written ends up here, a refused node
    // name included.
    return kOutputNotWritten;
  }
  return kOk;
}

}  // namespace lernix
