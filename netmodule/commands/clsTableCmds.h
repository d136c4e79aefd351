#pragma once
// Commands on the probability tables and the evidence of a project's nodes:
// Set CPT Value, Normalize CPT, Set Evidence State, Unset Evidence State and
// Update CPT From Data.
#include <cstdint>
#include <string>

#include "netmodule/commands/clsICommand.h"
#include "netmodule/commands/clsProject.h"

namespace cvmodule {

// One cell of a node's table: row the node's state, col the parents' state
// combination.  A cell outside the table is the engine's failure.
class clsSetCPTValueCmd : public clsCommand {
 public:
  void SetArg(const std::string& PrjName, const std::string& NdName, int16_t row, int16_t col, double val);
  std::string Name() override { return "Set CPT Value"; }
  std::string Desc() override;
  void Run() override;
  // Stays 0.
  int16_t ProcRate() override { return 0; }

 private:
  ProjectPtr prj_;
  NodePtr node_;
  int16_t row_ = 0;
  int16_t col_ = 0;
  double value_ = 0.0;
};

class clsNormalizeCPTCmd : public clsCommand {
 public:
  void SetArg(const std::string& PrjName, const std::string& NdName);
  std::string Name() override { return "Normalize CPT"; }
  std::string Desc() override;
  void Run() override;
  int16_t ProcRate() override { return 0; }

 private:
  ProjectPtr prj_;
  NodePtr node_;
};

// Sets the evidence to the state of that label; a label the node does not
// have sets nothing, and the change is announced either way.
class clsSetEvidenceCmd : public clsCommand {
 public:
  void SetArg(const std::string& PrjName, const std::string& NdName, const std::string& EvdSt);
  std::string Name() override { return "Set Evidence State"; }
  std::string Desc() override;
  void Run() override;

 private:
  ProjectPtr prj_;
  NodePtr node_;
  std::string label_;
};

// Clears the evidence of one node, or of every node for an empty node name
// (the progress then follows the nodes done).
class clsUnsetEvidenceCmd : public clsCommand {
 public:
  void SetArg(const std::string& PrjName, const std::string& NdName);
  std::string Name() override { return "Unset Evidence State"; }
  std::string Desc() override;
  void Run() override;

 private:
  ProjectPtr prj_;
  NodePtr node_;  // none: every node
};

// Learns a node's table from a data file; no signal, the modified flag stays.
class clsUpdateCPTFromDataCmd : public clsCommand {
 public:
  void SetArg(const std::string& PrjName, const std::string& NdName, const std::string& DataFile);
  std::string Name() override { return "Update CPT From Data"; }
  std::string Desc() override;
  void Run() override;
  // The node's learning progress.
  int16_t ProcRate() override;

 private:
  ProjectPtr prj_;
  NodePtr node_;
  std::string dataFile_;
};

}  // namespace cvmodule
