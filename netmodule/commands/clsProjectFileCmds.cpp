/*
 * Carries out the commands that create, drop, load and save projects. SetArg stores the arguments
 * or looks the project up, and Run does the work between a start line and an end line, so a
 * failure thrown in between leaves the end line unwritten. Creating and loading meet in
 * openProject, which wraps a network in a project and hands it to the manager.
 */
#include "netmodule/commands/clsProjectFileCmds.h"

#include "bnengine/com/Network.h"
#include "netmodule/commands/CommandSupport.h"
#include "netmodule/commands/EngineCall.h"
#include "netmodule/commands/clsPrjManager.h"
#include "netmodule/commands/clsSystem.h"

namespace cvmodule {
namespace {

// Serves the description text alone; the engine gets the number itself. Format 0 has a word, any
// other value gives an empty one.
std::string formatWord(int32_t format) { return format == 0 ? "XMLBIF_0_3" : ""; }

// A new project on the network, added to the manager (not made active).
void openProject(const NetworkPtr& net) {
  auto prj = std::make_shared<clsProject>();
  prj->Init(net);
  modSingleton::getSystem().PrjManager()->AddProject(prj);
}

}  // namespace

std::string clsCreateProjectCmd::Desc() { return commandDesc({"CreatePrj", name_}); }

void clsCreateProjectCmd::Run() {
  writeStartLine();
  NetworkPtr net;
  checkHr(cvapi::makeObject(&net));
  checkHr(net->put_Name(name_));
  openProject(net);
  writeEndLine("CreatePrj");
}

void clsDeleteProjectCmd::SetArg(const std::string& PrjName) { prj_ = cmdsupport::findProject(PrjName); }

std::string clsDeleteProjectCmd::Desc() { return commandDesc({"DeletePrj", prj_->name()}); }

void clsDeleteProjectCmd::Run() {
  writeStartLine();
  modSingleton::getSystem().PrjManager()->RemoveProject(prj_);
  writeEndLine("DeletePrj");
}

void clsLoadProjectCmd::SetArg(const std::string& FName, int32_t Fmt) {
  fileName_ = FName;
  format_ = Fmt;
}

std::string clsLoadProjectCmd::Desc() { return commandDesc({"LoadPrj", fileName_, formatWord(format_)}); }

void clsLoadProjectCmd::Run() {
  writeStartLine();
  NetworkPtr net = modSingleton::getSystem().LoadNetFile(fileName_, format_);
  std::string name;
  checkHr(net->get_Name(&name));
  // Done before openProject, so the project is initialised on a network that already has its name.
  if (name.empty()) checkHr(net->put_Name(cmdsupport::nameOfFile(fileName_)));
  openProject(net);
  writeEndLine("LoadPrj");
}

void clsSaveProjectCmd::SetArg(const std::string& PrjName, int32_t Fmt, const std::string& FName) {
  prj_ = cmdsupport::findProject(PrjName);
  format_ = Fmt;
  // The fallback is read now, not in Run, so a file name the project gets in between is not picked
  // up.
  fileName_ = FName.empty() ? prj_->fileName() : FName;
}

std::string clsSaveProjectCmd::Desc() {
  return commandDesc({"SavePrj", prj_->name(), fileName_, formatWord(format_)});
}

void clsSaveProjectCmd::Run() {
  writeStartLine();
  // Must come before SaveToFile, which is passed the format but no path.
  prj_->fileName(fileName_);
  prj_->SaveToFile(format_);
  writeEndLine("SavePrj");
}

}  // namespace cvmodule
