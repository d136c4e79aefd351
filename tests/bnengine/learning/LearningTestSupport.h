#pragma once
// Helpers of the learning tests: rows sampled from a network, a scratch
// temporary folder, and a BIC scorer of our own to check the library by.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/TextUtil.h"
#include "bnengine/files/XmlBifReader.h"
#include "bnengine/inference/Samplers.h"
#include "platform/CRand.h"

namespace learningtest {

struct Rows {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> cells;  // one vector per row
};

inline std::unique_ptr<bn::BayesianNet> readNetwork(const std::string& path) {
  return bn::XmlBifReader().read(bn::XmlBifReader::kFormatXmlBif03, path);
}

// n rows drawn forward from the network with the run-time generator seeded
// with seed, written as a comma-separated file with a header line.
inline Rows sampleRows(bn::BayesianNet& net, int n, uint32_t seed, const std::string& csvFile) {
  const std::vector<bn::NetNode*> nodes = net.nodes();
  bn::GibbsSampler sampler(nodes);  // only its forward sampling is used
  platform::crtSrand(seed);
  Rows rows;
  for (const bn::NetNode* node : nodes) rows.names.push_back(node->name());
  std::ofstream out(csvFile, std::ios::binary);
  out << bn::join(",", rows.names) << "\r\n";
  for (int r = 0; r < n; ++r) {
    sampler.forwardSample();
    std::vector<std::string> row;
    for (size_t i = 0; i < nodes.size(); ++i)
      row.push_back(nodes[i]->states().stateLabel(static_cast<int>(sampler.configuration()->stateAt(i))));
    out << bn::join(",", row) << "\r\n";
    rows.cells.push_back(std::move(row));
  }
  return rows;
}

using Structure = std::map<std::string, std::vector<std::string>>;  // node -> parents

inline Structure structureOf(const bn::BayesianNet& net) {
  Structure s;
  for (const bn::NetNode* node : net.nodes()) {
    auto& parents = s[node->name()];
    for (const bn::NetNode* p : node->parents()) parents.push_back(p->name());
  }
  return s;
}

// The BIC of the structure on the rows: the maximised log-likelihood less
// (k/2) ln N, k = q (r - 1) per family, r and q counted from the labels the
// rows hold.
inline double bicScore(const Rows& rows, const Structure& structure) {
  std::map<std::string, size_t> column;
  for (size_t i = 0; i < rows.names.size(); ++i) column[rows.names[i]] = i;
  std::vector<std::set<std::string>> labels(rows.names.size());
  for (const auto& row : rows.cells)
    for (size_t i = 0; i < row.size(); ++i) labels[i].insert(row[i]);
  const double n = static_cast<double>(rows.cells.size());
  double score = 0.0;
  for (const auto& [node, parents] : structure) {
    const size_t x = column.at(node);
    std::map<std::string, std::map<std::string, double>> counts;
    double q = 1.0;
    for (const auto& p : parents) q *= static_cast<double>(labels[column.at(p)].size());
    for (const auto& row : rows.cells) {
      std::string key;
      for (const auto& p : parents) key += row[column.at(p)] + "\x1f";
      counts[key][row[x]] += 1.0;
    }
    for (const auto& [key, byState] : counts) {
      double total = 0.0;
      for (const auto& [state, c] : byState) total += c;
      for (const auto& [state, c] : byState) score += c * std::log(c / total);
    }
    score -= q * (static_cast<double>(labels[x].size()) - 1.0) / 2.0 * std::log(n);
  }
  return score;
}

// A fresh empty folder that TEMP names while the object lives.
class ScratchTemp {
 public:
  explicit ScratchTemp(const std::string& name) : path_(std::filesystem::absolute(name).string()) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    const char* old = std::getenv("TEMP");
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    ::setenv("TEMP", path_.c_str(), 1);
  }
  ~ScratchTemp() {
    if (hadOld_) ::setenv("TEMP", old_.c_str(), 1);
    else ::unsetenv("TEMP");
  }
  const std::string& path() const { return path_; }
  // The names of the files left in the folder.
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(path_)) out.push_back(e.path().filename().string());
    return out;
  }

 private:
  std::string path_, old_;
  bool hadOld_ = false;
};

inline std::string slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

}  // namespace learningtest
