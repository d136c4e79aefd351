/*
 * Wires the run routines into the workbench: each module's own install() is called, then the
 * run-all service and a default text import are set. The import hook is filled only while empty,
 * so a dialog installed earlier stays.
 */
#include "execution/Install.h"

#include "execution/AddOnRun.h"
#include "execution/ChartNodeRun.h"
#include "execution/DataViews.h"
#include "execution/DbNodeRun.h"
#include "execution/DecisionTreeRun.h"
#include "execution/ModuleRun.h"
#include "execution/NodeRun.h"
#include "execution/NodeRunConnection.h"
#include "execution/PredictNodeRun.h"
#include "execution/SObjectConversions.h"
#include "execution/ScriptNodeRun.h"
#include "execution/SpreadsheetNodeRun.h"
#include "execution/SplusNodeRun.h"
#include "execution/TextImport.h"
#include "execution/TextProcRun.h"
#include "execution/modClient.h"
#include "model/NodeServices.h"

namespace execution {

void install() {
  connection::install();
  modClient::install();
  scriptNode::install();
  splusNode::install();
  sObjects::install();
  chartNode::install();
  moduleRun::install();
  addOnRun::install();
  decisionTree::install();
  predictNode::install();
  dbNode::install();
  spreadsheetNode::install();
  textProc::install();
  dataView::install();
  // Set without a test, unlike the import hook below, so each call of install() replaces whatever
  // run-all service was there.
  nodeServices().runAll = [](qelNode& node, int16_t flg) { return nodeRun::runAll(node, flg); };
  // A text data file becomes a data sheet without a dialog until an import
  // dialog is installed.
  if (!dataFormatHooks().newDataImportForm)
    dataFormatHooks().newDataImportForm = [] { return std::make_unique<TextImport>(); };
}

}  // namespace execution
