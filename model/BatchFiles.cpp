/*
 * Writes the side files that let a project archive run in batch: a map of the published nodes,
 * their parameters, and a flag telling whether S-PLUS is needed. Each file is written beside the
 * archive first and then copied into the project folder. Map and parameter file both resolve a
 * published node through openNodeOf and pass over null entries, so they describe the same nodes in
 * the same order. The ensemble printer at the end is separate: it turns a model's description file
 * into a parameter list on an output channel.
 */
#include "model/BatchFiles.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "model/CapType.h"
#include "model/NodeServices.h"
#include "model/clsInfoReader.h"
#include "model/qelNode.h"
#include "platform/Encoding.h"

namespace fs = std::filesystem;

namespace sFunctions {

// Parents count from 1. The result is null for a node that is no Excel icon and has no parent, so
// callers test it.
qelNode* openNodeOf(qelNode& published) {
  if (published.isExcelIcon()) return &published;
  return published.nParent >= 1 ? published.getParent(1) : nullptr;
}

bool splusIsIncluded(const qelNode& node) {
  // Ancestors can be reached by several paths; the set visits each once and also ends the walk if
  // the links form a loop.
  std::set<const qelNode*> seen;
  std::vector<const qelNode*> todo{&node};
  while (!todo.empty()) {
    const qelNode* n = todo.back();
    todo.pop_back();
    if (!n || !seen.insert(n).second) continue;
    if (nodekind::isSLanguage(n->capType)) return true;
    for (int i = 1; i <= n->nParent; ++i) todo.push_back(n->getParent(i));
  }
  return false;
}

namespace {

bool writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the buffer, so a write error that shows only then still reaches the returned
  // state.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

void writeBatchFiles(const std::string& projectFolder, const std::string& archivePath,
                     const std::vector<qelNode*>& published, ProjectFlow&) {
  const std::string beside = fs::path(archivePath).parent_path().string();
  std::string map = "caption,memo,openNode,openNodeName,openNodeMemo,isInputData\r\n";
  for (qelNode* n : published) {
    if (!n) continue;
    qelNode* open = openNodeOf(*n);
    const bool inputData = !n->isExcelIcon() && open && open->capType == nodekind::DataFile;
    map += n->captionN() + "," + n->memoN() + "," + (open ? open->captionN() : "") + "," +
           (open ? open->name : "") + "," + (open ? open->memoN() : "") + "," + (inputData ? "True" : "False") +
           "\r\n";
  }
  writeText(beside + "/" + kMapFile, map);
  // A failure here ends the export of side files early: the map already stands beside the archive,
  // but nothing is copied and no description file is written.
  if (!initGS::writeBatchParameterFile(published, beside + "/" + kParameterFile)) {
    nodeservice::prtMessage("Warn:バッチファイルに各アイコンのパラメータファイルを挿入することができませんでした");
    return;
  }
  std::error_code ec;
  const auto over = fs::copy_options::overwrite_existing;
  fs::copy_file(beside + "/" + kMapFile, projectFolder + "/" + kMapFile, over, ec);
  fs::copy_file(beside + "/" + kParameterFile, projectFolder + "/" + kParameterFile, over, ec);
  bool splus = false;
  // One S-language node upstream of any published node is enough; after the first hit the
  // remaining graphs are not walked.
  for (qelNode* n : published) splus = splus || (n && splusIsIncluded(*n));
  writeText(beside + "/" + kDescriptionFile, std::string("SplusIsNeeded,") + (splus ? "True" : "False") + "\r\n");
  fs::copy_file(beside + "/" + kDescriptionFile, projectFolder + "/" + kDescriptionFile, over, ec);
}

}  // namespace sFunctions

namespace initGS {

void printProcessIconParameters(const qelNode& node, const std::string& index, std::string& out) {
  std::string path;
  switch (node.capType) {
    case nodekind::Script: path = node.myNodeExpressionDefPathName(); break;
    case nodekind::SScript: path = node.myNodeSDefPathName(); break;
    case nodekind::RScript: path = node.myNodeRDefPathName(); break;
    default: path = node.getMyInfoFullPath(); break;
  }
  // A definition file that cannot be opened adds nothing, not even the heading.
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  out += "##======== Parameter for Process Icon ========\r\n";
  bool keyDone = false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t eq = line.find('=');
    const std::string key = eq == std::string::npos ? line : line.substr(0, eq);
    // Only the first "key" line is renumbered. Lines such as "input_qdt_file2=a.qdt" keep their
    // name and lose the value, giving "input_qdt_file2=".
    if (eq != std::string::npos && !keyDone && key == "key") {
      line = "key=" + index;
      keyDone = true;
    } else if (eq != std::string::npos && key.rfind("input_qdt_file", 0) == 0) {
      line = key + "=";
    }
    out += line + "\r\n";
  }
}

bool writeBatchParameterFile(const std::vector<qelNode*>& published, const std::string& path) {
  std::string text;
  int i = 0;
  for (qelNode* n : published) {
    if (!n) continue;
    // Counted before the open node is looked up, so a node without one still uses up its number
    // and the index stays equal to the node's data row in the map.
    ++i;
    qelNode* open = sFunctions::openNodeOf(*n);
    if (open) printProcessIconParameters(*open, std::to_string(i), text);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << text;
  out.close();
  return static_cast<bool>(out);
}

// Returns 0 when printed, 1 when the result or a usable description is lacking, 2 when the node is
// no ensemble model. The block is built whole before printing, so a failure prints nothing.
int printEnsembleParameters(int16_t fn, qelNode& node, const std::string& descriptionFile) {
  if (!node.isEnsembleModel()) return 2;
  if (!node.HasResult()) return 1;
  const auto lines = platform::readTextLines(descriptionFile);
  if (!lines || lines->size() < 4) return 1;
  const std::vector<std::string>& l = *lines;
  std::vector<std::string> block = {"---------- KobixStudio Parameter List ----------", "function=Ensemble",
                                    "SeqNo=" + std::to_string(node.key()), "Icon_Name=" + node.captionN(),
                                    "モデル形式=" + l[0], "目的変数=" + l[1], "統合モデル数=" + l[2],
                                    "重み決定方法=" + l[3]};
  const std::string& method = l[3];
  if (method == "LP最適化" || method == "択一") {
    if (l.size() < 5) return 1;
    block.push_back((method == "LP最適化" ? "Slack係数=" : "択一判断基準=") + l[4]);
  } else if (method == "手動") {
    // One weight line per model follows the method line.
    size_t models = 0;
    try {
      models = static_cast<size_t>(std::stoul(platform::trimSpace(l[2])));
    } catch (...) {
      return 1;
    }
    // With "3" models the file needs 7 lines; l[4] to l[6] are joined as "0.5,0.3,0.2".
    if (l.size() < 4 + models) return 1;
    std::string weights;
    for (size_t i = 0; i < models; ++i) weights += (i ? "," : "") + l[4 + i];
    block.push_back("手動基準=" + weights);
  }
  for (const std::string& line : block) clsInfoReader::print_message(fn, line);
  return 0;
}

}  // namespace initGS
