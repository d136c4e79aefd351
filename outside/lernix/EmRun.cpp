/*
 * Fits a network's probability tables to data with missing cells by expectation-maximisation.
 * runEm reads the settings, the model and the rows, has estimateTables refit the tables in memory,
 * and then writes the network out. Each iteration turns the present tables into expected counts
 * and normalises those counts into the next tables. A node's position in net.nodes() is the number
 * shared by rows, families, tables, counts and the join tree, so that order must stay the same
 * throughout a run. Failures inside a run travel as exceptions, which runEm turns into return
 * codes.
 */
#include "outside/lernix/EmRun.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/TextUtil.h"
#include "bnengine/files/XmlBifReader.h"
#include "bnengine/files/XmlBifWriter.h"
#include "bnengine/inference/JoinTree.h"
#include "outside/lernix/DataTable.h"
#include "outside/lernix/FamilyScore.h"
#include "outside/lernix/RunControl.h"
#include "platform/CRand.h"
#include "platform/RealText.h"

namespace lernix {

namespace {

// Carries no data and is no std::exception, so runEm can tell unusable settings from the failures
// it reports as kBadData.
struct BadSettings {};

// The number must fill the text to its end: "12x" stops at the x and fails. out may be overwritten
// even when the result is false, so callers use it only after true.
bool wholeNumber(const std::string& text, long long lowest, long long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoll signals overflow through errno but does not reset it on success, so an old error would
  // otherwise reject a good number.
  errno = 0;
  out = std::strtoll(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0' && out >= lowest;
}

// A node's table as the run sees it: the node, its parents (table order)
// and the stride of each parent in the configuration number (the last
// parent fastest).
struct Family {
  bn::NetNode* node = nullptr;
  // The node's position in net.nodes(), which is also its index in an EmRow; parents holds
  // positions of the same kind.
  int self = 0;
  int states = 0;
  std::vector<int> parents;
  std::vector<size_t> strides;
  // The product of the parents' state counts; it stays 1 without parents, which gives the table a
  // single row.
  size_t configurations = 1;

  // The node and all its parents must be known here, as a -1 cast to size_t would point far
  // outside the table. With parents of 2 and 3 states the strides are 3 and 1; parent values 1 and
  // 2 give configuration 5, and a two-state node in state 1 then has cell 5 * 2 + 1 = 11.
  size_t cellOf(const std::vector<int>& values) const {
    size_t conf = 0;
    for (size_t i = 0; i < parents.size(); ++i) conf += strides[i] * static_cast<size_t>(values[static_cast<size_t>(parents[i])]);
    return conf * static_cast<size_t>(states) + static_cast<size_t>(values[static_cast<size_t>(self)]);
  }
};

// Distinct rows with their counts: the tables with every cell known, and
// those holding a missing cell, whose expected counts come from the join
// tree.
struct Pattern {
  EmRow values;
  // How many data rows are equal to values.
  double weight = 0.0;
  // Positions in the family list; each family of the network is in exactly one of these two lists.
  std::vector<int> observedFamilies;
  std::vector<int> missingFamilies;
};

std::vector<Family> familiesOf(const bn::BayesianNet& net, std::map<const bn::NetNode*, int>& index) {
  const std::vector<bn::NetNode*> nodes = net.nodes();
  // All nodes are numbered before any family is built, since a parent may come later in the list
  // than its child.
  for (size_t i = 0; i < nodes.size(); ++i) index[nodes[i]] = static_cast<int>(i);
  std::vector<Family> families;
  for (bn::NetNode* node : nodes) {
    Family f;
    f.node = node;
    f.self = index[node];
    f.states = node->states().stateCount();
    const std::vector<bn::NetNode*> parents = node->parents();
    f.strides.assign(parents.size(), 1);
    // Going backwards makes each stride the product of the state counts of the parents after it:
    // parents with 2, 3 and 2 states get strides 6, 2 and 1, and 12 configurations.
    for (size_t i = parents.size(); i-- > 0;) {
      f.parents.insert(f.parents.begin(), index[parents[i]]);
      f.strides[i] = f.configurations;
      f.configurations *= static_cast<size_t>(parents[i]->states().stateCount());
    }
    families.push_back(std::move(f));
  }
  return families;
}

std::vector<int> cardinalities(const std::vector<Family>& families) {
  std::vector<int> out;
  for (const Family& f : families) out.push_back(f.states);
  return out;
}

// Parents first and the node last, the same order in which cellOf numbers the cells.
std::vector<std::vector<int>> familyVariables(const std::vector<Family>& families) {
  std::vector<std::vector<int>> out;
  for (const Family& f : families) {
    std::vector<int> vars = f.parents;
    vars.push_back(f.self);
    out.push_back(std::move(vars));
  }
  return out;
}

// A family counts as missing as soon as its node or one of its parents is unknown. A row with a
// gap can therefore still have many families that are counted directly.
Pattern patternOf(const EmRow& row, double weight, const std::vector<Family>& families) {
  Pattern p;
  p.values = row;
  p.weight = weight;
  const auto missing = [&row](int v) { return row[static_cast<size_t>(v)] < 0; };
  for (size_t fi = 0; fi < families.size(); ++fi) {
    const Family& f = families[fi];
    const bool known = !missing(f.self) && std::none_of(f.parents.begin(), f.parents.end(), missing);
    (known ? p.observedFamilies : p.missingFamilies).push_back(static_cast<int>(fi));
  }
  return p;
}

// The start tables: the network's own, normalised, or drawn with the seed.
std::vector<std::vector<double>> startTables(const std::vector<Family>& families, const EmSettings& settings) {
  std::vector<std::vector<double>> tables;
  // One generator serves all families in turn, so the start depends on the seed and on the order
  // of nodes and cells.
  platform::CRand random(settings.seed);
  for (const Family& f : families) {
    const size_t r = static_cast<size_t>(f.states);
    std::vector<double> t(f.configurations * r);
    if (!settings.randomStart) {
      // Unset cells count 0; a row without weight is uniform.
      const std::vector<double> present = f.node->table().values();
      for (size_t conf = 0; conf < f.configurations; ++conf) {
        double sum = 0.0;
        for (size_t s = 0; s < r; ++s) {
          // A table of another size than the family needs is read as all zeros and so ends up
          // uniform. Negative and NaN cells become 0 as well.
          const double v = present.size() == t.size() ? present[conf * r + s] : 0.0;
          sum += t[conf * r + s] = v > 0.0 ? v : 0.0;
        }
        // Weights 2 and 6 become 0.25 and 0.75; four states without weight get 0.25 each.
        for (size_t s = 0; s < r; ++s) t[conf * r + s] = sum > 0.0 ? t[conf * r + s] / sum : 1.0 / static_cast<double>(r);
      }
      tables.push_back(std::move(t));
      continue;
    }
    for (size_t conf = 0; conf < f.configurations; ++conf) {
      double sum = 0.0;
      // The added 1 gives even a draw of 0 some weight. A cell starting at 0 would get no share of
      // a missing value's expected count.
      for (size_t s = 0; s < r; ++s) sum += t[conf * r + s] = random.next() + 1.0;
      for (size_t s = 0; s < r; ++s) t[conf * r + s] /= sum;
    }
    tables.push_back(std::move(t));
  }
  return tables;
}

// The expected counts of every table under the present tables: a row's
// missing cells are summed exactly by propagating the row on the join tree;
// a row the present tables rule out adds nothing.
std::vector<std::vector<double>> expectedCounts(const std::vector<Pattern>& patterns,
                                                const std::vector<Family>& families,
                                                const std::vector<std::vector<double>>& tables, bn::JoinTree& tree) {
  std::vector<std::vector<double>> counts;
  for (const auto& t : tables) counts.emplace_back(t.size(), 0.0);
  // The tree has to hold this iteration's tables before the first row is propagated.
  tree.setTables(tables);
  for (const Pattern& p : patterns) {
    // A fully known family needs no inference: the whole weight falls on one cell.
    for (int fi : p.observedFamilies)
      counts[static_cast<size_t>(fi)][families[static_cast<size_t>(fi)].cellOf(p.values)] += p.weight;
    // Propagation is spared for rows without gaps in any family. Where it is needed it must come
    // first, because addFamilyPosterior reads the state it leaves in the tree.
    if (p.missingFamilies.empty() || !tree.propagate(p.values)) continue;
    for (int fi : p.missingFamilies) tree.addFamilyPosterior(fi, p.weight, counts[static_cast<size_t>(fi)]);
  }
  return counts;
}

// The family's score by the criterion on expected counts, as FamilyScore
// gives it on counted ones.
double expectedScore(const std::vector<double>& counts, const Family& f, double rows, int criterion) {
  const size_t r = static_cast<size_t>(f.states);
  double ll = 0.0, chm = 0.0;
  for (size_t conf = 0; conf < f.configurations; ++conf) {
    double n = 0.0;
    for (size_t s = 0; s < r; ++s) n += counts[conf * r + s];
    // An unreached configuration adds nothing to either score, and skipping it avoids dividing by
    // zero below.
    if (!(n > 0.0)) continue;
    // lgamma stands in for factorials and also accepts the fractional counts that EM yields. Two
    // states with counts 1 and 1 give ln 1! - ln 3! + 0 = -ln 6.
    chm += std::lgamma(static_cast<double>(r)) - std::lgamma(n + static_cast<double>(r));
    for (size_t s = 0; s < r; ++s) {
      const double c = counts[conf * r + s];
      chm += std::lgamma(c + 1.0);
      if (c > 0.0) ll += c * std::log(c / n);
    }
  }
  const double k = static_cast<double>(f.configurations) * (static_cast<double>(r) - 1.0);
  switch (criterion) {
    case kAIC: return ll - k;
    case kBIC: return ll - k / 2.0 * std::log(rows);
    default: return chm;
  }
}

}  // namespace

// Only a file that cannot be opened leaves out untouched. After any other failure out is still
// filled, which lets runEm find the output name for its cleanup.
bool readEmSettings(const std::string& file, EmSettings& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::map<std::string, std::string> entries;
  std::string line;
  while (readTextLine(in, line)) {
    // The split is at the first equals sign, so a value may contain more of them. Lines without
    // one, such as a section heading, are passed over, and a repeated key keeps its last value.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    entries[line.substr(0, eq)] = line.substr(eq + 1);
  }
  EmSettings s;
  s.input = entries["input file"];
  s.output = entries["output file"];
  s.model = entries["model file"];
  // The three file names are required; the entries below may be absent or empty and then keep
  // their defaults.
  bool ok = !s.input.empty() && !s.output.empty() && !s.model.empty();
  for (const std::string& marker : bn::splitCsv(entries["missing value"]))
    if (!marker.empty()) s.missing.push_back(marker);
  long long number = 0;
  if (const std::string& text = entries["iteration"]; !text.empty()) {
    // The upper bound keeps the cast to int within range.
    if (wholeNumber(text, 1, number) && number <= 1000000000) s.iterations = static_cast<int>(number);
    else ok = false;
  }
  if (const std::string& text = entries["epsiron"]; !text.empty()) {
    char* end = nullptr;
    s.epsilon = std::strtod(text.c_str(), &end);
    s.hasEpsilon = true;
    // The negated comparison also rejects NaN, and isfinite rejects infinity, including a number
    // too large for a double.
    if (*end != '\0' || !(s.epsilon >= 0.0) || !std::isfinite(s.epsilon)) ok = false;
  }
  // The presence of a value selects the random start, so a seed of 0 is a seed like any other.
  if (const std::string& text = entries["initialization"]; !text.empty()) {
    s.randomStart = true;
    if (wholeNumber(text, 0, number) && number <= 0xFFFFFFFFll) s.seed = static_cast<uint32_t>(number);
    else ok = false;
  }
  if (const std::string& text = entries["quality"]; !text.empty()) {
    if (wholeNumber(text, kAIC, number) && number <= kCHM) s.quality = static_cast<int>(number);
    else ok = false;
  }
  out = std::move(s);
  return ok;
}

// Columns are matched by name, so their order in the file does not matter and extra columns are
// ignored.
int readEmRows(const std::string& file, const bn::BayesianNet& net, const std::vector<std::string>& missing,
               std::vector<EmRow>& rows) {
  const std::vector<bn::NetNode*> nodes = net.nodes();
  std::vector<size_t> columns;
  bool headerRead = false, columnMissing = false;
  rows.clear();
  // Through the one CSV reader of the learning runs: text that is no table
  // and rows of another width are refused by place (Refusal).
  const bool opened = readRecords(file, [&](std::vector<std::string>& cells) {
    if (!headerRead) {
      headerRead = true;
      for (const bn::NetNode* node : nodes) {
        const auto at = std::find(cells.begin(), cells.end(), node->name());
        // Sets the flag and returns its negation, false, which ends the reading at the header.
        if (at == cells.end()) return !(columnMissing = true);
        columns.push_back(static_cast<size_t>(at - cells.begin()));
      }
      return true;
    }
    EmRow row(nodes.size(), -1);
    for (size_t i = 0; i < nodes.size(); ++i) {
      const std::string& cell = cells[columns[i]];
      if (cell.empty() || std::find(missing.begin(), missing.end(), cell) != missing.end()) continue;
      row[i] = nodes[i]->states().stateIndex(cell);
      // All unknowns share the one value -1, so rows with the same gaps compare equal when
      // estimateTables merges them.
      if (row[i] < 0) row[i] = -1;
    }
    rows.push_back(std::move(row));
    return true;
  });
  // A file without even a header record is bad data, just like one that cannot be opened.
  if (!opened || !headerRead) return kBadData;
  if (columnMissing) return kColumnMissing;
  return kOk;
}

int estimateTables(bn::BayesianNet& net, const std::vector<EmRow>& rows, const EmSettings& settings) {
  std::map<const bn::NetNode*, int> index;
  const std::vector<Family> families = familiesOf(net, index);
  // Equal rows are merged so that each distinct one is propagated once per iteration. Two nodes of
  // two states have at most 9 patterns, as each cell is one of two states or missing, however many
  // rows there are.
  std::map<EmRow, double> distinct;
  for (const EmRow& row : rows) distinct[row] += 1.0;
  std::vector<Pattern> patterns;
  for (const auto& [row, weight] : distinct) patterns.push_back(patternOf(row, weight, families));

  // Depends only on state counts and families, which EM leaves alone, so one tree serves all
  // iterations.
  bn::JoinTree tree(cardinalities(families), familyVariables(families));
  std::vector<std::vector<double>> tables = startTables(families, settings);
  std::vector<std::vector<double>> counts;
  int done = 0;
  while (done < settings.iterations) {
    counts = expectedCounts(patterns, families, tables, tree);
    double moved = 0.0;
    for (size_t fi = 0; fi < families.size(); ++fi) {
      const size_t r = static_cast<size_t>(families[fi].states);
      std::vector<double>& table = tables[fi];
      for (size_t conf = 0; conf < families[fi].configurations; ++conf) {
        double sum = 0.0;
        for (size_t s = 0; s < r; ++s) sum += counts[fi][conf * r + s];
        for (size_t s = 0; s < r; ++s) {
          const double p = sum > 0.0 ? counts[fi][conf * r + s] / sum : 1.0 / static_cast<double>(r);
          // The change is measured before the cell is overwritten; moved ends as the largest
          // change over all tables.
          moved = std::max(moved, std::fabs(p - table[conf * r + s]));
          table[conf * r + s] = p;
        }
      }
    }
    ++done;
    // An epsilon of 0 never stops the loop early, since moved cannot be below 0.
    if (settings.hasEpsilon && moved < settings.epsilon) break;
  }
  for (size_t fi = 0; fi < families.size(); ++fi) {
    bn::ProbTable& table = families[fi].node->table();
    table.setValues(tables[fi]);
    // counts is empty when no iteration ran. Otherwise it holds the counts the final tables were
    // normalised from.
    if (settings.quality < 0 || counts.empty()) continue;
    // The keys are collected first, so that nothing is removed while the attributes are being
    // walked.
    std::vector<std::string> old;
    for (const auto& [key, value] : table.attributes())
      if (key.rfind("info_", 0) == 0) old.push_back(key);
    for (const auto& key : old) table.removeAttribute(key);
    table.setAttribute(std::string("info_") + criterionName(settings.quality),
                       platform::realText(expectedScore(counts[fi], families[fi], static_cast<double>(rows.size()),
                                                        settings.quality)));
  }
  return done;
}

namespace {

// Whether the two names are one existing file.
bool sameFile(const std::string& a, const std::string& b) {
  // With an error code, a failed comparison such as one with a file that does not exist gives
  // false instead of throwing.
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

}  // namespace

// One list for the whole process: runEm clears it on entry, so the texts must be read before the
// next run.
std::vector<std::string>& lastEmTexts() {
  static std::vector<std::string> texts;
  return texts;
}

int runEm(const std::string& settingsFile) {
  lastEmTexts().clear();
  // Declared outside the try block because the cleanup after it needs the file names even when
  // something was thrown.
  EmSettings s;
  int code = kOk;
  // The result goes to a file beside the output and replaces it only once
  // whole, so a failed run never touches the output (which may be the model).
  std::string partial;
  try {
    if (!readEmSettings(settingsFile, s)) throw BadSettings();
    std::unique_ptr<bn::BayesianNet> net = bn::XmlBifReader().read(bn::XmlBifReader::kFormatXmlBif03, s.model);
    std::vector<EmRow> rows;
    code = net ? readEmRows(s.input, *net, s.missing, rows) : kBadData;
    if (code == kOk && rows.empty()) code = kBadData;
    if (code == kOk) {
      estimateTables(*net, rows, s);
      // Set before writing starts and cleared only after the rename, so a non-empty name below
      // means a leftover to remove.
      partial = s.output + ".em-partial";
      // An inner try, so that a failed write or rename is reported as kOutputNotWritten and not as
      // kBadData.
      try {
        bn::XmlBifWriter(partial).write(*net);
        std::filesystem::rename(partial, s.output);
        partial.clear();
      } catch (const std::exception&) {
        code = kOutputNotWritten;
      }
    }
  } catch (const BadSettings&) {
    code = kBadParameterFile;
  } catch (const Refusal& refusal) {
    code = refusal.code;
    lastEmTexts() = refusal.texts;
  } catch (const std::length_error&) {
    // Has to stand before the std::exception handler, which would also match and report kBadData.
    code = kCliqueTooLarge;
  } catch (const std::exception&) {
    code = kBadData;
  }
  // The removals below report through ec, so a failed cleanup neither throws nor changes the
  // return code.
  std::error_code ec;
  if (!partial.empty()) std::filesystem::remove(partial, ec);
  // A stale output of an earlier run is not left to be taken for this one's,
  // unless it is the run's own model or data.
  if (code != kOk && !s.output.empty() && !sameFile(s.output, s.model) && !sameFile(s.output, s.input))
    std::filesystem::remove(s.output, ec);
  return code;
}

}  // namespace lernix
