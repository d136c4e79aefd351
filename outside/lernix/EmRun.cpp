#include "outside/lernix/EmRun.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <numeric>
#include <stdexcept>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/TextUtil.h"
#include "bnengine/files/XmlBifReader.h"
#include "bnengine/files/XmlBifWriter.h"
#include "outside/lernix/DataTable.h"
#include "outside/lernix/FamilyScore.h"
#include "outside/lernix/RunControl.h"
#include "platform/CRand.h"

namespace lernix {

namespace {

struct BadSettings {};

// The most joint states of one row's connected missing cells that are summed.
constexpr size_t kMostJointStates = size_t{1} << 22;

bool wholeNumber(const std::string& text, long long lowest, long long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0' && out >= lowest;
}

// A node's table as the run sees it: the node, its parents (table order)
// and the stride of each parent in the configuration number (the last
// parent fastest).
struct Family {
  bn::NetNode* node = nullptr;
  int self = 0;
  int states = 0;
  std::vector<int> parents;
  std::vector<size_t> strides;
  size_t configurations = 1;

  size_t cellOf(const std::vector<int>& values) const {
    size_t conf = 0;
    for (size_t i = 0; i < parents.size(); ++i) conf += strides[i] * static_cast<size_t>(values[static_cast<size_t>(parents[i])]);
    return conf * static_cast<size_t>(states) + static_cast<size_t>(values[static_cast<size_t>(self)]);
  }
};

// Missing cells of a row that share a table, summed together, and the
// tables that hold any of them.
struct Component {
  std::vector<int> vars;
  std::vector<int> families;
};

// Distinct rows with their counts, and what each needs summed.
struct Pattern {
  EmRow values;
  double weight = 0.0;
  std::vector<int> observedFamilies;  // tables with every cell known
  std::vector<Component> components;
};

std::vector<Family> familiesOf(const bn::BayesianNet& net, std::map<const bn::NetNode*, int>& index) {
  const std::vector<bn::NetNode*> nodes = net.nodes();
  for (size_t i = 0; i < nodes.size(); ++i) index[nodes[i]] = static_cast<int>(i);
  std::vector<Family> families;
  for (bn::NetNode* node : nodes) {
    Family f;
    f.node = node;
    f.self = index[node];
    f.states = node->states().stateCount();
    const std::vector<bn::NetNode*> parents = node->parents();
    f.strides.assign(parents.size(), 1);
    for (size_t i = parents.size(); i-- > 0;) {
      f.parents.insert(f.parents.begin(), index[parents[i]]);
      f.strides[i] = f.configurations;
      f.configurations *= static_cast<size_t>(parents[i]->states().stateCount());
    }
    families.push_back(std::move(f));
  }
  return families;
}

int findRoot(std::vector<int>& up, int v) {
  while (up[static_cast<size_t>(v)] != v) v = up[static_cast<size_t>(v)] = up[static_cast<size_t>(up[static_cast<size_t>(v)])];
  return v;
}

Pattern patternOf(const EmRow& row, double weight, const std::vector<Family>& families) {
  Pattern p;
  p.values = row;
  p.weight = weight;
  const size_t n = row.size();
  std::vector<int> up(n);
  std::iota(up.begin(), up.end(), 0);
  const auto missing = [&row](int v) { return row[static_cast<size_t>(v)] < 0; };
  // Missing cells of one table belong together.
  for (const Family& f : families) {
    int first = missing(f.self) ? f.self : -1;
    for (int q : f.parents) {
      if (!missing(q)) continue;
      if (first < 0) first = q;
      else up[static_cast<size_t>(findRoot(up, q))] = findRoot(up, first);
    }
  }
  std::map<int, size_t> componentOfRoot;
  for (size_t v = 0; v < n; ++v) {
    if (!missing(static_cast<int>(v))) continue;
    const int root = findRoot(up, static_cast<int>(v));
    auto [it, added] = componentOfRoot.try_emplace(root, p.components.size());
    if (added) p.components.emplace_back();
    p.components[it->second].vars.push_back(static_cast<int>(v));
  }
  for (size_t fi = 0; fi < families.size(); ++fi) {
    const Family& f = families[fi];
    int touched = missing(f.self) ? f.self : -1;
    for (int q : f.parents)
      if (touched < 0 && missing(q)) touched = q;
    if (touched < 0) p.observedFamilies.push_back(static_cast<int>(fi));
    else p.components[componentOfRoot[findRoot(up, touched)]].families.push_back(static_cast<int>(fi));
  }
  return p;
}

// Visits every joint state of the component's cells, written into values.
template <class Visit>
void forEachJointState(const Component& c, const std::vector<Family>& families, std::vector<int>& values,
                       Visit visit) {
  size_t joint = 1;
  for (int v : c.vars) {
    joint *= static_cast<size_t>(families[static_cast<size_t>(v)].states);
    if (joint > kMostJointStates) throw std::runtime_error("too many missing cells in one row");
  }
  for (int v : c.vars) values[static_cast<size_t>(v)] = 0;
  for (size_t k = 0; k < joint; ++k) {
    visit();
    for (int v : c.vars) {
      if (++values[static_cast<size_t>(v)] < families[static_cast<size_t>(v)].states) break;
      values[static_cast<size_t>(v)] = 0;
    }
  }
}

// The start tables: the network's own, normalised, or drawn with the seed.
std::vector<std::vector<double>> startTables(const std::vector<Family>& families, const EmSettings& settings) {
  std::vector<std::vector<double>> tables;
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
          const double v = present.size() == t.size() ? present[conf * r + s] : 0.0;
          sum += t[conf * r + s] = v > 0.0 ? v : 0.0;
        }
        for (size_t s = 0; s < r; ++s) t[conf * r + s] = sum > 0.0 ? t[conf * r + s] / sum : 1.0 / static_cast<double>(r);
      }
      tables.push_back(std::move(t));
      continue;
    }
    for (size_t conf = 0; conf < f.configurations; ++conf) {
      double sum = 0.0;
      for (size_t s = 0; s < r; ++s) sum += t[conf * r + s] = random.next() + 1.0;
      for (size_t s = 0; s < r; ++s) t[conf * r + s] /= sum;
    }
    tables.push_back(std::move(t));
  }
  return tables;
}

// The expected counts of every table under the present tables.
std::vector<std::vector<double>> expectedCounts(const std::vector<Pattern>& patterns,
                                                const std::vector<Family>& families,
                                                const std::vector<std::vector<double>>& tables) {
  std::vector<std::vector<double>> counts;
  for (const auto& t : tables) counts.emplace_back(t.size(), 0.0);
  std::vector<double> weights;
  for (const Pattern& p : patterns) {
    std::vector<int> values = p.values;
    for (int fi : p.observedFamilies)
      counts[static_cast<size_t>(fi)][families[static_cast<size_t>(fi)].cellOf(values)] += p.weight;
    for (const Component& c : p.components) {
      // The joint weight of each state of the missing cells, then their share.
      weights.clear();
      double total = 0.0;
      forEachJointState(c, families, values, [&] {
        double w = 1.0;
        for (int fi : c.families)
          w *= tables[static_cast<size_t>(fi)][families[static_cast<size_t>(fi)].cellOf(values)];
        weights.push_back(w);
        total += w;
      });
      // A row the present tables rule out adds nothing.
      if (!(total > 0.0)) continue;
      size_t k = 0;
      forEachJointState(c, families, values, [&] {
        const double share = p.weight * weights[k++] / total;
        if (share == 0.0) return;
        for (int fi : c.families)
          counts[static_cast<size_t>(fi)][families[static_cast<size_t>(fi)].cellOf(values)] += share;
      });
      for (int v : c.vars) values[static_cast<size_t>(v)] = -1;
    }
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
    if (!(n > 0.0)) continue;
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

bool readEmSettings(const std::string& file, EmSettings& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::map<std::string, std::string> entries;
  std::string line;
  while (readTextLine(in, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    entries[line.substr(0, eq)] = line.substr(eq + 1);
  }
  EmSettings s;
  s.input = entries["input file"];
  s.output = entries["output file"];
  s.model = entries["model file"];
  bool ok = !s.input.empty() && !s.output.empty() && !s.model.empty();
  for (const std::string& marker : bn::splitCsv(entries["missing value"]))
    if (!marker.empty()) s.missing.push_back(marker);
  long long number = 0;
  if (const std::string& text = entries["iteration"]; !text.empty()) {
    if (wholeNumber(text, 1, number) && number <= 1000000000) s.iterations = static_cast<int>(number);
    else ok = false;
  }
  if (const std::string& text = entries["epsiron"]; !text.empty()) {
    char* end = nullptr;
    s.epsilon = std::strtod(text.c_str(), &end);
    s.hasEpsilon = true;
    if (*end != '\0' || !(s.epsilon >= 0.0) || !std::isfinite(s.epsilon)) ok = false;
  }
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

int readEmRows(const std::string& file, const bn::BayesianNet& net, const std::vector<std::string>& missing,
               std::vector<EmRow>& rows) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  if (!in || !readTextLine(in, line)) return kBadData;
  const std::vector<std::string> header = bn::splitCsv(line);
  const std::vector<bn::NetNode*> nodes = net.nodes();
  std::vector<size_t> columns;
  for (const bn::NetNode* node : nodes) {
    const auto at = std::find(header.begin(), header.end(), node->name());
    if (at == header.end()) return kColumnMissing;
    columns.push_back(static_cast<size_t>(at - header.begin()));
  }
  rows.clear();
  while (readTextLine(in, line)) {
    if (line.empty()) continue;
    const std::vector<std::string> cells = bn::splitCsv(line);
    EmRow row(nodes.size(), -1);
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (columns[i] >= cells.size()) continue;
      const std::string& cell = cells[columns[i]];
      if (cell.empty() || std::find(missing.begin(), missing.end(), cell) != missing.end()) continue;
      row[i] = nodes[i]->states().stateIndex(cell);
      if (row[i] < 0) row[i] = -1;
    }
    rows.push_back(std::move(row));
  }
  return kOk;
}

int estimateTables(bn::BayesianNet& net, const std::vector<EmRow>& rows, const EmSettings& settings) {
  std::map<const bn::NetNode*, int> index;
  const std::vector<Family> families = familiesOf(net, index);
  std::map<EmRow, double> distinct;
  for (const EmRow& row : rows) distinct[row] += 1.0;
  std::vector<Pattern> patterns;
  for (const auto& [row, weight] : distinct) patterns.push_back(patternOf(row, weight, families));

  std::vector<std::vector<double>> tables = startTables(families, settings);
  std::vector<std::vector<double>> counts;
  int done = 0;
  while (done < settings.iterations) {
    counts = expectedCounts(patterns, families, tables);
    double moved = 0.0;
    for (size_t fi = 0; fi < families.size(); ++fi) {
      const size_t r = static_cast<size_t>(families[fi].states);
      std::vector<double>& table = tables[fi];
      for (size_t conf = 0; conf < families[fi].configurations; ++conf) {
        double sum = 0.0;
        for (size_t s = 0; s < r; ++s) sum += counts[fi][conf * r + s];
        for (size_t s = 0; s < r; ++s) {
          const double p = sum > 0.0 ? counts[fi][conf * r + s] / sum : 1.0 / static_cast<double>(r);
          moved = std::max(moved, std::fabs(p - table[conf * r + s]));
          table[conf * r + s] = p;
        }
      }
    }
    ++done;
    if (settings.hasEpsilon && moved < settings.epsilon) break;
  }
  for (size_t fi = 0; fi < families.size(); ++fi) {
    bn::ProbTable& table = families[fi].node->table();
    table.setValues(tables[fi]);
    if (settings.quality < 0 || counts.empty()) continue;
    std::vector<std::string> old;
    for (const auto& [key, value] : table.attributes())
      if (key.rfind("info_", 0) == 0) old.push_back(key);
    for (const auto& key : old) table.removeAttribute(key);
    char text[64];
    std::snprintf(text, sizeof text, "%f",
                  expectedScore(counts[fi], families[fi], static_cast<double>(rows.size()), settings.quality));
    table.setAttribute(std::string("info_") + criterionName(settings.quality), text);
  }
  return done;
}

int runEm(const std::string& settingsFile) {
  EmSettings s;
  int code = kOk;
  try {
    if (!readEmSettings(settingsFile, s)) throw BadSettings();
    std::unique_ptr<bn::BayesianNet> net = bn::XmlBifReader().read(bn::XmlBifReader::kFormatXmlBif03, s.model);
    std::vector<EmRow> rows;
    code = net ? readEmRows(s.input, *net, s.missing, rows) : kBadData;
    if (code == kOk && rows.empty()) code = kBadData;
    if (code == kOk) {
      estimateTables(*net, rows, s);
      try {
        bn::XmlBifWriter(s.output).write(*net);
      } catch (const std::exception&) {
        code = kOutputNotWritten;
      }
    }
  } catch (const BadSettings&) {
    code = kBadParameterFile;
  } catch (const std::exception&) {
    code = kBadData;
  }
  if (code != kOk && !s.output.empty()) std::remove(s.output.c_str());
  return code;
}

}  // namespace lernix
