#pragma once
// Commands that add and remove a node and make and drop a link.
#include <cstdint>
#include <string>

#include "netmodule/commands/clsICommand.h"
#include "netmodule/commands/clsProject.h"

namespace cvmodule {

// Adds a node of a type at a position; an empty name gets the first free
// default name Node<counter>.  The new table records that no criterion value
// was learned yet.
class clsAddNodeCmd : public clsCommand {
 public:
  void SetArg(const std::string& pName, const std::string& name, int32_t NType, int32_t X, int32_t Y);
  std::string Name() override { return "Add Node"; }
  std::string Desc() override;
  void Run() override;
  const std::string& NodeName() const { return nodeName_; }

 private:
  ProjectPtr prj_;
  NetworkPtr net_;
  std::string nodeName_;
  int32_t type_ = 0;
  int32_t x_ = 0;
  int32_t y_ = 0;
  int32_t counter_ = 0;  // kept between calls of SetArg
};

// Drops every link of a node through nested Disconnect Nodes commands, then
// the node.
class clsRemoveNodeCmd : public clsCommand {
 public:
  void SetArg(const std::string& PrjName, const std::string& nodeName);
  std::string Name() override { return "Remove Node"; }
  std::string Desc() override;
  void Run() override;

 private:
  ProjectPtr prj_;
  NodePtr node_;
};

// Connect Nodes and Disconnect Nodes: a link from a source to a target node.
class clsLinkCmd : public clsCommand {
 public:
  void SetArg(const std::string& PrjName, const std::string& Src, const std::string& tgt);
  std::string Desc() override;

 protected:
  virtual const char* keyword() const = 0;
  ProjectPtr prj_;
  NodePtr src_;
  NodePtr tgt_;
};

class clsConnectNodesCmd : public clsLinkCmd {
 public:
  std::string Name() override { return "Connect Nodes"; }
  void Run() override;

 private:
  const char* keyword() const override { return "ConnectNodes"; }
};

class clsDisconnectNodesCmd : public clsLinkCmd {
 public:
  std::string Name() override { return "Disconnect Nodes"; }
  void Run() override;

 private:
  const char* keyword() const override { return "DisconnectNodes"; }
};

}  // namespace cvmodule
