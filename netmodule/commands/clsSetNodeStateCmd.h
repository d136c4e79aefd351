#pragma once
// Replaces the state labels of a node: the links to its children are taken
// away while the states change and made again after, and its evidence is
// cleared.
#include <string>
#include <vector>

#include "netmodule/commands/clsICommand.h"
#include "netmodule/commands/clsProject.h"

namespace cvmodule {

class clsSetNodeStateCmd : public clsCommand {
 public:
  // Fewer than two labels, or a label given twice, is the application error
  // (level 2).
  void SetArg(const std::string& PrjName, const std::string& NdName, const std::vector<std::string>& newStates);
  std::string Name() override { return "Set Node State"; }
  std::string Desc() override;
  void Run() override;

 private:
  // Renames, removes and adds states so the node holds the new labels, never
  // letting two states share a label on the way.
  void relabel();

  ProjectPtr prj_;
  NodePtr node_;
  std::vector<std::string> newStates_;
};

}  // namespace cvmodule
