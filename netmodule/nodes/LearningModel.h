#pragma once
// The learning node's work without a window: its settings in the node's info
// file (or an older settings file), the range table of the selected columns,
// the network built from a selection of columns, and the learning of a
// network from the discretised table.
#include <memory>
#include <string>
#include <vector>

#include "netmodule/nodes/LearningDialog.h"
#include "netmodule/toolbox/NodeGlobals.h"

namespace cvapi {
class CNetwork;
class CParamLearning;
}  // namespace cvapi

namespace netnodes {

// The settings the info file gives besides the learning parameters.
struct LearningSelection {
  std::vector<NodeDivision> nodeDivisions;  // column, count or "カテゴリ"
  std::string divisionMethod;               // "等間隔": equal width; else equal frequency
};

// The parameters of a current info file, read through g_infoReader; the
// selection is set from "対象列" and "離散化方法".  Null when the file cannot
// be parsed or an entry does not convert.
std::shared_ptr<cvapi::CParamLearning> readLearningInfo(const std::string& ifoFile, LearningSelection& selection);
// The parameters of section "learning" of an ini-style file (the module's
// settings file for an empty path); the selection gets one category row per
// "parent_max" name.  Null when an entry does not convert.
std::shared_ptr<cvapi::CParamLearning> readOldLearningInfo(const std::string& path, LearningSelection& selection);
// The ten entries of the node, through g_infoReader's print_one_line.
void writeLearningInfo(cvapi::CParamLearning& params, const LearningSelection& selection, int16_t fileNo);

// Runs the range script of the method on the table and reads its range file
// ("<table without extension>.range.csv", deleted afterwards); numeric state
// names become three digits.  Errors go to the caller.
cvmodule::RangeTable makeRangeTable(const std::string& inputFile, const LearningSelection& selection);

// States of the nodes from the range rows ("inf" rows add none).
void setNodeStates(cvapi::CNetwork& network, const cvmodule::RangeTable& rangeTable);
// "discrete"="YES" and the lower bound per state name on the nodes of
// numeric columns, their other attributes cleared first.
void setNodeAttributes(cvapi::CNetwork& network, const cvmodule::RangeTable& rangeTable);

// Saves to modelFile the network of the selected names: the one already
// there when it holds exactly those nodes (its criterion attributes moved to
// the parameters' quality measure), else a new one built from g_rangeTable.
void buildModelFromSelection(cvapi::CParamLearning& params, const std::vector<std::string>& names,
                             const std::string& modelFile);

// Every selected column must be in the table with its kind; the failure
// (application error 3, "<name>が存在しません" or "<name>の列属性が異なります")
// is kept as the last error and gives false.
bool checkSelectedColumns(const std::vector<NodeDivision>& nodeDivisions, const std::vector<std::string>& columns,
                          const std::vector<std::string>& kinds);

// What one learning needs.
struct LearningJob {
  std::string inputFile;  // the input table
  std::string modelFile;  // the network file written
  LearningSelection selection;
  std::vector<std::string> inputColumns, inputColumnKinds;
  std::shared_ptr<cvapi::CParamLearning> params;  // null: the engine's defaults
  // Set after the dialog: the range table is built and the dialog's
  // parameters are in params.
  bool fromDialog = false;
  // The learned network's name: the data node's caption; empty: the input
  // table's file name without its folder and extension.
  std::string dataName;
};
// Discretises the table, learns the network into modelFile, names it after
// the data (LearningJob::dataName) and gives its nodes their ranges, between the lines "開始: モデル学習" and
// "終了: モデル学習".  Stops at the first failing step with the failure pending (or shown
// by the step) and gives false; the converted table ".transe.csv" is deleted
// either way.
bool learnModel(const LearningJob& job);

// The output tables of a node holding a model: the summary ("result") and
// the CPT table ("cpt") written from the network file through their CSV
// twins (deleted after the conversion).  False, writing nothing, when the
// network file is missing; failures of the engine or the runner are thrown.
struct ModelTables {
  std::string result, resultCsv, cpt, cptCsv;
};
bool writeModelTables(const std::string& modelFile, const ModelTables& tables);

}  // namespace netnodes
