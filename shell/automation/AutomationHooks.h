#pragma once
// Services the automation classes call that other parts of the workbench
// provide.  installDefaults() puts in the node runs and the result saves of
// the node execution where nothing else was put in; a service still missing
// answers false.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class PrjFlow;
class qelNode;

namespace kbxautomation {

struct Hooks {
  // The flow window replaces the data of node `key` by the file (same
  // column layout); false when the layouts differ.
  std::function<bool(PrjFlow& flow, const std::string& file, int16_t key)> changeFileCore;
  // The first column where the file differs from the data of node `key`,
  // as words; "" when they fit or nothing can be said.
  std::function<std::string(PrjFlow& flow, const std::string& file, int16_t key)> columnMismatch;
  // A data view window opened from the flow window is still open.
  std::function<bool(PrjFlow& flow)> hasUnClosedDataViewWin;
  // The node's outputs as binary data-sheet files (confirm: the overwrite
  // question).
  std::function<bool(qelNode& node, const std::string& file, bool confirm)> saveResultToBinary;
  // The node's outputs as text files.
  std::function<bool(qelNode& node, const std::string& file, bool confirm, const std::string& separator,
                     const std::string& precision, int16_t quote, bool header)>
      saveResultToText;
  // Keeps the data files for the next load-module run of the optimisation
  // model (0 files and "" clear them).
  std::function<bool(int32_t n, const std::vector<std::string>& files, const std::string& text)>
      setEnvironmentForLoadModule;
  // The node run of a batch: the node's parents, then the node, with its
  // stored parameters (no dialog).
  std::function<bool(qelNode& node)> runNode;
  // The optimisation front end's run entry.
  std::function<bool(qelNode& node)> newRunProc;
};

Hooks& hooks();

// Calls that answer false when the service is missing.
bool changeFileCore(PrjFlow& flow, const std::string& file, int16_t key);
std::string columnMismatch(PrjFlow& flow, const std::string& file, int16_t key);
bool hasUnClosedDataViewWin(PrjFlow& flow);
bool saveResultToBinary(qelNode& node, const std::string& file);
bool saveResultToText(qelNode& node, const std::string& file);
bool setEnvironmentForLoadModule(int32_t n, const std::vector<std::string>& files, const std::string& text);
bool runNode(qelNode& node);
bool newRunProc(qelNode& node);

// The run entries and the result saves.
void installDefaults();

}  // namespace kbxautomation
