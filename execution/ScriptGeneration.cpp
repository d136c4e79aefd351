/*
 * Turns the flow above one target node into script statements plus a file of parameter blocks.
 * exportNodeScript opens both outputs, lets the pre-search count the paths to each node,
 * overwrites the target's count with kTargetEntry and starts makeScriptOptions on it. That
 * function and makeScriptOptionsDoParents call each other up the flow, so statements come out
 * parents first, with makeScriptOptionsCore adding a node's parameters just before its sys_proc
 * line. The shared SharingTable carries the state: its sign tells whether a node is already
 * written, its size whether results must be dumped for later rereading. The counting therefore has
 * to be complete before the first statement is written.
 */
#include "execution/ScriptGeneration.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "execution/MethodRun.h"
#include "execution/NodeDialogInterface.h"
#include "execution/ScriptDefinitionFile.h"
#include "model/BatchFiles.h"
#include "model/CapType.h"
#include "model/NodeServices.h"
#include "model/clsInfoReader.h"
#include "model/qelNode.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/ScriptText.h"
#include "system/Module2.h"

namespace fs = std::filesystem;

namespace execution::scriptGeneration {
namespace {

void print(int16_t fn, const std::string& line) { clsInfoReader::print_message(fn, line); }

// The text as the script language writes it; a text it cannot hold (a line
// end) is told and ends the export.
std::string scriptTextOrEnd(const std::string& text) {
  // The exception passes up through the whole recursion and is caught in exportNodeScript, which
  // still closes both files and returns false.
  if (platform::fitsScriptText(text)) return platform::scriptText(text);
  nodeservice::prtMessage(platform::unscriptablePathText(text));
  throw std::invalid_argument("a text with a line end in a script");
}

// Key 12 and output 2 give "var.12.2"; keys keep the variables of different nodes apart.
std::string var(int k, int j) { return "var." + std::to_string(k) + "." + std::to_string(j); }

// Marks the node's statements as written; an entry that was never counted
// still becomes negative.
void markWritten(int16_t& entry) {
  // The sign is the written flag and the size keeps the count: 2 becomes -2 and 5001 becomes
  // -5001. Zero has no negative, hence -1, and an entry already negative is left alone.
  if (entry > 0)
    entry = static_cast<int16_t>(-entry);
  else if (entry == 0)
    entry = -1;
}

// A data node counts as one output without its match info being touched.
int outputCount(const qelNode& node) { return node.isData() ? 1 : node.myIoMatchInfo->m_nOutput; }

std::string keyed(const qelNode& node) { return node.captionN() + "(" + std::to_string(node.key()) + ")"; }

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
  return out;
}

// The parameter listing of a script node, from its definition file.  The
// definition reader takes both layouts, so definitions saved by the script
// editor (the info layout) are listed as well as the older block layout.
bool printScriptDefinition(const qelNode& node, int16_t optionsFile) {
  const std::string path = node.scriptDefinitionPath();
  if (!platform::fileExists(path)) return false;
  const auto def = scriptNode::readDefinitionFile(path);
  if (!def) return false;
  print(optionsFile, "---------- KobixStudio Parameter List ----------");
  // Any kind other than SScript gets the plain label.
  print(optionsFile, node.capType == nodekind::SScript ? "function=S-スクリプト" : "function=スクリプト");
  // The key is also the first argument of the node's sys_proc statement, so SeqNo=12 belongs to
  // sys_proc(12,...).
  print(optionsFile, "SeqNo=" + std::to_string(node.key()));
  print(optionsFile, "Icon_Name=" + node.captionN());
  print(optionsFile, "入力変数名=" + joined(def->inputs));
  print(optionsFile, "出力変数名=" + joined(def->outputs));
  print(optionsFile, "定義本体=");
  for (const std::string& line : platform::splitLines(def->body)) print(optionsFile, line);
  return true;
}

// The parameter block written by a new dialog of the node's kind.
bool printThroughDialog(qelNode& node, int16_t optionsFile) {
  const std::string info = node.getMyInfoFullPath();
  if (!platform::fileExists(info)) return false;
  auto& services = methodRunServices();
  nodedlg::NodeDialog* form = services.getNodeForm ? services.getNodeForm(node.capType, true) : nullptr;
  // A dialog that exists but has no script options must still be released here, because this path
  // returns before the common release below.
  if (!form || !form->hasScriptOptions()) {
    if (form && services.releaseNodeForm) services.releaseNodeForm(node.capType, form);
    nodeservice::prtMessage("スクリプト作成失敗：（" + node.captionN() + ")の設定ダイアログはパラメータを書き出せません");
    return false;
  }
  bool written = false;
  // Exceptions end here as a plain failure so that the release after the block is reached on every
  // outcome.
  try {
    written = form->makeScriptOptions(optionsFile, &node, info);
  } catch (...) {
    written = false;
  }
  if (services.releaseNodeForm) services.releaseNodeForm(node.capType, form);
  return written;
}

}  // namespace

// Ancestors are visited once per path, not once per node. If target 9 reads 4 and 5, and both read
// 2, which reads 1, the entries are 9:1, 4:1, 5:1, 2:2 and 1:2; node 1 gets 2 although only node 2
// reads it.
void makeScriptOptionsPreSearch(const qelNode& node, SharingTable& table) {
  ++table[node.key()];
  for (int i = 1; i <= node.nParent; ++i) {
    const qelNode* parent = node.getParent(i);
    if (parent && parent->isValid()) makeScriptOptionsPreSearch(*parent, table);
  }
}

bool makeScriptOptions(qelNode& node, int16_t optionsFile, int16_t scriptFile, SharingTable& table) {
  const int k = node.key();
  const std::string caption = node.captionN();
  if (node.isData()) {
    int16_t& entry = table[node.key()];
    const bool model = node.capType == nodekind::DataModel;
    // A data node needs no dump when shared: a repeat visit reads the same source file again, and
    // only the trailing comment differs.
    const bool again = entry < 0;
    const char* comment = model ? (again ? "//判別モデル再取得" : "//判別モデル入力")
                                : (again ? "//データ再取得" : "//入力データ");
    print(scriptFile, var(k, 1) + "=read_file(" +
                          scriptTextOrEnd(caption + "." + std::to_string(k) + (model ? ".qModel" : ".qdt")) + "); " +
                          comment);
    markWritten(entry);
    return true;
  }
  const int nOut = node.myIoMatchInfo->m_nOutput;
  // A second consumer cannot count on the variables, since the first one cleared them after its
  // call. With node 2 shared by 4 and 5, the visit for 4 writes sys_proc(2,...) and the dump to
  // scriptAns.2.1.qdt; the visit for 5 finds -2 and reads that file back.
  if (table[node.key()] < 0) {
    for (int j = 1; j <= nOut; ++j)
      print(scriptFile, var(k, j) + "=read_file(\"scriptAns." + std::to_string(k) + "." + std::to_string(j) +
                            ".qdt\"); //結果再取得");
    return true;
  }

  std::vector<std::string> inputs;
  if (!makeScriptOptionsDoParents(node, optionsFile, scriptFile, table, inputs)) return false;
  // Runs before the call is written, so a node whose parameters fail gets no sys_proc line, though
  // its ancestors' statements are already in the file.
  if (!makeScriptOptionsCore(node, optionsFile, scriptFile)) return false;
  std::string call = "sys_proc(" + std::to_string(k);
  for (const std::string& in : inputs) call += "," + in;
  for (int j = 1; j <= nOut; ++j) call += ",?" + var(k, j);
  print(scriptFile, call + "); //" + caption);
  // Inputs are released as soon as the call has used them; this is why later consumers reread from
  // a file.
  for (const std::string& in : inputs) print(scriptFile, in + "=0;");

  int16_t& entry = table[node.key()];
  // An entry of 1 means a single path, so nothing is dumped and the results live only in their
  // variables. From 2 to 5000 they are saved for rereading; from 5001 they are the final CSV
  // output and the variables are then cleared.
  if (entry > 1 && entry < kTargetEntry) {
    for (int j = 1; j <= nOut; ++j)
      print(scriptFile, "dump_to_file(" + var(k, j) + ",\"scriptAns." + std::to_string(k) + "." +
                            std::to_string(j) + ".qdt\");");
  } else if (entry >= kTargetEntry) {
    print(scriptFile, "//最終結果出力");
    for (int j = 1; j <= nOut; ++j)
      print(scriptFile, "dump_to_file(" + var(k, j) + "," +
                            scriptTextOrEnd("finalResult" + std::to_string(j) + "." +
                                       node.myIoMatchInfo->getMyOutputName(j) + ".csv") +
                            ");");
    for (int j = 1; j <= nOut; ++j) print(scriptFile, var(k, j) + "=0;");
  }
  markWritten(entry);
  return true;
}

bool makeScriptOptionsDoParents(qelNode& node, int16_t optionsFile, int16_t scriptFile, SharingTable& table,
                                std::vector<std::string>& inputNames) {
  inputNames.clear();
  // Matching has to succeed before the match info is read. The loop below then checks every input
  // before any parent is written, and the second loop dereferences the parents relying on that
  // check.
  if (!node.doIOMatching()) return false;
  const qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  for (int i = 1; i <= io.m_nInput; ++i) {
    const qelNode* parent = io.getParent(i);
    const int output = io.getParentOutputNumber(i);
    if (!parent || !parent->isValid() || output < 1 || output > outputCount(*parent)) return false;
    inputNames.push_back(var(parent->key(), output));
  }
  std::vector<const qelNode*> seen;
  for (int i = 1; i <= io.m_nInput; ++i) {
    qelNode* parent = io.getParent(i);
    // A parent bound to two inputs must be written once only: a second call would find its entry
    // negative and read back a scriptAns file, which does not exist when the count was 1.
    if (std::find(seen.begin(), seen.end(), parent) != seen.end()) continue;
    seen.push_back(parent);
    if (!makeScriptOptions(*parent, optionsFile, scriptFile, table)) return false;
    // Outputs of the parent that no input of this node reads are freed now.
    for (int j = 1; j <= outputCount(*parent); ++j) {
      bool used = false;
      for (int u = 1; u <= io.m_nInput && !used; ++u)
        used = io.getParent(u) == parent && io.getParentOutputNumber(u) == j;
      if (!used) print(scriptFile, var(parent->key(), j) + "=0;");
    }
  }
  return true;
}

bool makeScriptOptionsCore(qelNode& node, int16_t optionsFile, int16_t scriptFile) {
  const int32_t kind = node.capType;
  if (kind == nodekind::DecisionTree) {
    makeTreeScriptOption(optionsFile, node);
    print(scriptFile, "//工事中..." + keyed(node));
    return true;
  }
  const bool script = nodekind::isScriptKind(kind);
  const bool known =
      script || nodekind::exportsFormParameters(kind) || nodekind::exportsCommentOnly(kind) || kind == nodekind::DataModel;
  // This line does not end the work: an unlisted kind that is not an add-on runs on to the last
  // print and returns true, so its sys_proc statement is still written.
  if (!known)
    print(scriptFile, "//対象外..." + node.captionN() + std::to_string(node.key()));
  if (nodekind::isAddOnKind(kind)) {
    // Answer 0 means the block was written and 1 that the node has no results yet; both 1 and any
    // other answer stop the export.
    switch (initGS::printEnsembleParameters(optionsFile, node, node.getMyInfoFullPath())) {
      case 0:
        return true;
      case 1:
        print(scriptFile, "//結果がないので，設定できません......" + keyed(node));
        nodeservice::prtMessage("スクリプト作成失敗：（" + node.captionN() + ")の結果がありません");
        return false;
      default:
        print(scriptFile, "//工事中..." + node.captionN() + std::to_string(node.key()));
        return false;
    }
  }
  if (kind == nodekind::DataModel) return true;
  if (script) return printScriptDefinition(node, optionsFile);
  if (nodekind::exportsFormParameters(kind)) return printThroughDialog(node, optionsFile);
  print(scriptFile, "//工事中..." + keyed(node));
  return true;
}

void makeTreeScriptOption(int16_t optionsFile, const qelNode& node) {
  std::string path = node.myNodeParPathName();
  // Swaps a four-character ending, dot included: "t12.par" becomes "t12.opt".
  path = path.substr(0, path.size() - 4) + ".opt";
  const auto lines = platform::readTextLines(path);
  if (!lines) return;
  for (size_t i = 0; i < lines->size(); ++i)
    print(optionsFile, i == 2 ? "SeqNo=" + std::to_string(node.key()) : (*lines)[i]);
}

bool exportNodeScript(qelNode& target, const std::string& scriptPath, const std::string& optionsPath) {
  // Without an options file the blocks go to a scratch file that is dropped.
  const std::string options = optionsPath.empty() ? Module2::getTempFileName() : optionsPath;
  if (options.empty()) return false;
  // Zero stands for "not opened", so the closing loop skips a file whose open threw.
  int16_t scriptFile = 0, optionsFile = 0;
  bool written = false;
  try {
    scriptFile = clsInfoReader::open_output_info_file(scriptPath);
    optionsFile = clsInfoReader::open_output_info_file(options);
    // The work directory is the options file's folder, or the script's own folder when no options
    // path is given.
    const std::string folder =
        platform::localPath(fs::path(optionsPath.empty() ? scriptPath : optionsPath).parent_path().string());
    print(scriptFile, "work_directory(" + scriptTextOrEnd(folder) + ");");
    print(scriptFile, "sys_options(" +
                          scriptTextOrEnd(optionsPath.empty() ? std::string() : fs::path(optionsPath).filename().string()) +
                          ");");
    SharingTable table;
    makeScriptOptionsPreSearch(target, table);
    // Must follow the pre-search, which would otherwise add to this value; it replaces the
    // target's own count and selects the final-result branch.
    table[target.key()] = kTargetEntry;
    written = makeScriptOptions(target, optionsFile, scriptFile, table);
  } catch (...) {
    written = false;
  }
  // Each close has its own try, so a failure on the script file does not leave the options file
  // open; either failure turns the result to false.
  for (int16_t fn : {scriptFile, optionsFile}) {
    try {
      if (fn) clsInfoReader::close_info_file(fn);
    } catch (...) {
      written = false;
    }
  }
  // The scratch file goes only after it is closed, and the error_code form keeps a failed removal
  // from throwing or changing the result.
  if (optionsPath.empty()) {
    std::error_code ec;
    fs::remove(options, ec);
  }
  return written;
}

}  // namespace execution::scriptGeneration
