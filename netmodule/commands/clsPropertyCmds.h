#pragma once
// Commands that change the descriptive properties of a node (name, type,
// position, attributes) and of a project (name, file name, settings).
#include <cstdint>
#include <optional>
#include <string>

#include "netmodule/commands/clsICommand.h"
#include "netmodule/commands/clsProject.h"
#include "netmodule/settings/modSafeArray.h"

namespace cvmodule {

// Property arrays hold key/value pairs: (0, i) a key, (1, i) its value.
class clsUpdateNodePropCmd : public clsCommand {
 public:
  // An empty newName keeps the name, a negative newNType the type, both
  // newX and newY negative the position; absent newProps set no attribute.
  void SetArg(const std::string& PrjName, const std::string& NdName, const std::string& newName,
              int32_t newNType, int32_t newX, int32_t newY, const std::optional<StringArray2D>& newProps = {});
  std::string Name() override { return "Update Node Property"; }
  std::string Desc() override;
  void Run() override;

 private:
  ProjectPtr prj_;
  NodePtr node_;
  std::string newName_;
  int32_t newType_ = -1;
  int32_t newX_ = -1;
  int32_t newY_ = -1;
  std::optional<StringArray2D> newProps_;
};

class clsUpdatePrjPropCmd : public clsCommand {
 public:
  // Renaming to the name of another open project is the application error
  // "同名のプロジェクトが既に存在します" (level 2).
  void SetArg(const std::string& PrjName, const std::string& newName, const std::string& FName,
              const std::optional<StringArray2D>& newProps = {});
  std::string Name() override { return "Update Project Property"; }
  std::string Desc() override;
  void Run() override;

 private:
  ProjectPtr prj_;
  std::string newName_;
  std::string fileName_;
  std::optional<StringArray2D> newProps_;
};

}  // namespace cvmodule
