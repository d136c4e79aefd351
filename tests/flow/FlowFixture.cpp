/*
 * Builds a small linked project on disk through a flow window and reopens it from there, so that
 * tests start from saved state. setUpPaths comes first, because the others work under the roots it
 * sets. makeThreeNodeProject then saves and closes its own window, and openThreeNodeProject loads
 * the result into another.
 */
#include "FlowFixture.h"

#include <filesystem>

#include "flow/PrjFlow.h"
#include "flow/PrjFlowHost.h"
#include "model/CapType.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "system/OpenPrjFlows.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;

namespace flowfixture {

void setUpPaths(const std::string& root) {
  // Existing folders keep their contents, so a caller wanting a fresh root removes it first.
  fs::create_directories(root + "/プロジェクト");
  fs::create_directories(root + "/temp");
  initGS::systemUserRoot = root;
  initGS::systemProjects = root + "/プロジェクト";
  initGS::systemTemp = root + "/temp";
  initGS::systemIcon = std::string(KBX_BUILD_ROOT) + "/Icon";
  Module1::maxOpenProjects = 0;
  flow::installFlowHost();
}

qelNode* addNode(PrjFlow& flow, int kind, const std::string& caption, float x, float y) {
  qelNode* n = flow.getProject()->newNode(caption, flow.getWorkPath());
  n->setPrjFlow(&flow);
  n->capType = kind;
  n->setCaptionN(caption);
  // Takes no argument, so capType has to be set before this call.
  n->initEachCapType();
  n->x = x;
  n->y = y;
  return n;
}

void makeThreeNodeProject() {
  PrjFlow* flow = Module1::newPrjFlow();
  flow->mnuPrjFlowNew();
  qelProject& p = *flow->getProject();
  qelNode* d = addNode(*flow, nodekind::DataFile, "D", 1000, 1000);
  qelNode* f = addNode(*flow, nodekind::Filtering, "F", 1000, 3000);
  qelNode* m = addNode(*flow, nodekind::Merge, "M", 4000, 3000);
  // The first key goes behind the second, giving D -> F -> M.
  p.addAafterB(f->key(), d->key(), true);
  p.addAafterB(m->key(), f->key(), false);  // left unmatched
  flow->loadProjectIcon();  // the save takes the places from the icons
  flow->mnuPrjFlowSave(false);
  flow->closeWithOutSave = true;
  Module1::closePrjFlow(flow);
}

PrjFlow* openThreeNodeProject() {
  PrjFlow* flow = Module1::newPrjFlow();
  // A null window skips the open, so callers get null for either failure.
  if (flow && !flow->mnuPrjFlowOpen("プロジェクト\\Project1.pr0")) return nullptr;
  return flow;
}

}  // namespace flowfixture
