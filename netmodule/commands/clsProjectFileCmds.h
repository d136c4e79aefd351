#pragma once
// Commands that make, drop, load and save projects.  A project file is a
// network file (format 0: XMLBIF 0.3) written and read by the engine; the
// project's settings travel in it as network attributes.
#include <cstdint>
#include <string>

#include "netmodule/commands/clsICommand.h"
#include "netmodule/commands/clsProject.h"

namespace cvmodule {

// A new project on a new empty network of that name; not made active.
class clsCreateProjectCmd : public clsCommand {
 public:
  void SetArg(const std::string& PrjName) { name_ = PrjName; }
  std::string Name() override { return "Create Project"; }
  std::string Desc() override;
  void Run() override;

 private:
  std::string name_;
};

// Drops an open project; nothing is written.
class clsDeleteProjectCmd : public clsCommand {
 public:
  void SetArg(const std::string& PrjName);
  std::string Name() override { return "Delete Project"; }
  std::string Desc() override;
  void Run() override;

 private:
  ProjectPtr prj_;
};

// Opens a network file as a new project (not made active); a network
// without a name is named after the file.
class clsLoadProjectCmd : public clsCommand {
 public:
  void SetArg(const std::string& FName, int32_t Fmt);
  std::string Name() override { return "Load Project"; }
  std::string Desc() override;
  void Run() override;

 private:
  std::string fileName_;
  int32_t format_ = 0;
};

// Writes a project to a file (its current file when none is given), which
// becomes the project's file.
class clsSaveProjectCmd : public clsCommand {
 public:
  void SetArg(const std::string& PrjName, int32_t Fmt, const std::string& FName);
  std::string Name() override { return "Save Project"; }
  std::string Desc() override;
  void Run() override;

 private:
  ProjectPtr prj_;
  std::string fileName_;
  int32_t format_ = 0;
};

}  // namespace cvmodule
