/*
 * Chooses the picture by a run of tests, each of which fills one IconPictureChoice. Kinds whose
 * picture depends on files come first: data files go by their extension, the three script kinds by
 * whether a definition file exists, and add-on nodes by the path in their match info. The rest
 * pass through the fixed table, the database test and two single kinds, and end at a fallback
 * picture with a message. The call is not a pure query, since a script node without a definition
 * has its kind changed.
 */
#include "flow/IconPictureChoice.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "model/CapType.h"
#include "model/qelNode.h"
#include "model/qelNodeIOMatchInfo.h"
#include "platform/Paths.h"
#include "platform/FileNames.h"

namespace {

// An empty string counts as blank, because the search then finds nothing; a line end or a
// full-width space does not.
bool isBlank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

// Pictures fixed by the kind alone.
const std::map<int, const char*>& picturesByKind() {
  using namespace nodekind;
  // Built on the first call and shared afterwards. An entry for a kind that chooseIconPicture
  // handles before the lookup would have no effect.
  static const std::map<int, const char*> table = {
      {DataModel, "data_model"}, {OptimisationModel, "zelto3"},
      {TableDisplay, "display_table"}, {Report38, "display_report"}, {STextReport, "display_report"},
      {SGraphSheet, "splus"}, {SMenuFunction, "splus"}, {SBrushSpin, "splus"},
      {Graph, "display_graph"}, {Report5, "rep2"}, {Report6, "rep2"},
      {Spreadsheet, "data_excel"}, {DataEntryNoFile, "data3"},
      {Cleaning, "operate_cleaning"}, {Sampling, "operate_sampling"}, {Sort, "operate_sort"},
      {Grouping, "operate_grouping"}, {Filtering, "operate_filtering"}, {Merge, "operate_merge"},
      {EditIcon23, "edit3"}, {EditIcon17, "edit3"}, {FileDivide, "operate_split"},
      {ColumnRetype, "operate_attribute"}, {KNearest, "search_class_knn"}, {Birch, "search_cluster_birch"},
      {Association, "search_assoc_assoc"}, {Sequential, "search_assoc_time"},
      {DecisionTree, "search_class_tree"}, {InteractiveRules, "search_assoc_rule"},
      {KMeans, "search_cluster_kmeans"}, {NeuralNet, "search_class_network"}, {Optics, "search_cluster_optics"},
      {Prediction, "search_class_forecast"}, {RbfNet, "search_class_rbf"}, {Summary, "search_stat_total"},
      {WebDiagram, "search_assoc_relation"}, {Svm, "search_class_vector"},
      {FeatureSelection, "search_stat_fs"}, {LoopOld, "loop3"}, {ModuleInput, "Module_input"},
      {ModuleOutput, "Module_output"}, {Module, "Module"}, {TableSelection, "db_table"},
      {SqlQuery, "db_sql"}};
  return table;
}

}  // namespace

IconPictureChoice chooseIconPicture(qelNode& node, const std::string& iconFolder, const std::string& userRoot) {
  using namespace nodekind;
  IconPictureChoice c;
  auto pick = [&](const std::string& name) { c.file = iconFolder + "/" + name + ".ico"; };
  const int kind = node.capType;
  const std::string defs = userRoot + "/NodeDefs";

  if (kind == DataFile || kind == BinaryData) {
    const std::string ext = platform::lowerExtension(node.pathName);
    // The extension csv gives data_text.ico and xlsx falls through to file3.ico. A node with no
    // path yet is treated like a qdt file.
    if (ext == "csv" || ext == "txt")
      pick("data_text");
    else if (isBlank(node.pathName) || ext == "qdt")
      pick("data_binary");
    else
      pick("file3");
    return c;
  }
  if (kind == Script || kind == RScript || kind == SScript) {
    // One hit is enough: the definition may lie under the user root by the node's name or at the
    // node's own path.
    bool found = false;
    if (kind == Script)
      found = platform::fileExists(defs + "/Exprs/" + node.name + ".edf") ||
              platform::fileExists(node.myNodeExpressionDefPathName());
    else if (kind == RScript)
      found = platform::fileExists(defs + "/SFuns/" + node.name + ".rdf") ||
              platform::fileExists(node.myNodeRDefPathName());
    else
      found = platform::fileExists(defs + "/SFuns/" + node.name + ".sdf") ||
              platform::fileExists(node.myNodeSDefPathName());
    if (found) {
      pick(kind == Script ? "script" : kind == RScript ? "R" : "splus");
    } else {
      pick("nfile2");
      c.message = "オブジェクト" + node.captionN() + "は存在しません。";
      // Changes the node itself, so a later call skips this branch and no longer looks for the
      // definition file, even if it has come back.
      node.capType = Unknown;
    }
    return c;
  }
  if (kind == AddOn64 || kind == AddOn65) {
    // This path is used as it stands, without the icon folder or ".ico". With no match info it is
    // empty while shellIcon is still true.
    c.file = node.myIoMatchInfo ? node.myIoMatchInfo->activeX_iconImageFilePath1 : std::string();
    c.shellIcon = true;
    return c;
  }
  const auto& table = picturesByKind();
  // The table goes before isDatabase(), so a kind listed there, such as TableSelection, keeps its
  // own picture whatever that test says.
  if (auto it = table.find(kind); it != table.end()) {
    pick(it->second);
  } else if (node.isDatabase()) {
    pick("data_db");
  } else if (kind == DataFolder) {
    pick("clsdfold");
  } else if (kind == BatchRun) {
    pick("batchRunIcon");
  } else {
    pick("nfile2");
    c.message = "対応するオブジェクトは存在しません。";
  }
  return c;
}
