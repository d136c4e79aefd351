#pragma once
// Commands: every operation that changes a project or asks the engine for
// work is a command object.  Its user makes it, gives it its arguments with
// the class's own SetArg, and hands it to the system object's AddCommand
// (clsSystem), which runs it at once from a first-in first-out queue; when
// AddCommand returns, the command has run to its end or failed.  A command
// runs once; there is no undo.
//
// A command class derives from clsCommand and follows one life in Run:
//
//   void Run() override {
//     writeStartLine();            // "開始: <Desc>" in the log, progress 0
//     ...the work: project, manager, system or engine calls, then the
//        project's Notify... calls that tell the windows what changed...
//     writeEndLine("ConnectNodes");  // "終了: <keyword>", progress 100
//   }
//
// A failure is an exception thrown out of Run (an engine failure as
// EngineError through checkHr, a module check as the application error);
// the queue turns it into its own failure (clsSystem::RunCommand).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cvmodule {

// The interface the queue and the progress dialog see.  Its own members do
// nothing: no progress, empty texts, Run and Quit return at once.
class clsICommand {
 public:
  virtual ~clsICommand() = default;

  // Progress of the command in percent, 0 to 100.
  virtual int16_t ProcRate() { return 0; }
  // The fixed display name of the class ("Connect Nodes").
  virtual std::string Name() { return {}; }
  // One line naming this command and its arguments, for the log
  // ("ConnectNodes net1 A B"); see commandDesc.
  virtual std::string Desc() { return {}; }
  // Carries the command out.
  virtual void Run() {}
  // Asks a running command to stop (called from the progress dialog while
  // Run is under way).
  virtual void Quit() {}
};

using CommandPtr = std::shared_ptr<clsICommand>;

// Base of the command classes: their own progress field and the start and
// end lines of the module log.  Classes whose progress is the engine's
// override ProcRate.
class clsCommand : public clsICommand {
 public:
  int16_t ProcRate() override { return procRate_; }

 protected:
  // Progress 0, then "開始: " + Desc() in the log at level Info.
  void writeStartLine();
  // Progress 100, then "終了: " + keyword (the class keyword alone, never the
  // arguments) in the log at level Info.
  void writeEndLine(const std::string& keyword);

  int16_t procRate_ = 0;
};

// Desc of a command: its keyword and its arguments, each as text, joined by
// one blank.
std::string commandDesc(const std::vector<std::string>& parts);

}  // namespace cvmodule
