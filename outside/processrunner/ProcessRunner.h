#pragma once
// The process runner of the command-line runner window: starts a command
// line with an environment given as one text, collects what the child writes
// to standard output and standard error, and reports its end and exit code.
// The command line is split into an argument list and started without a
// shell.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class QProcess;

class ProcessRunner {
 public:
  ProcessRunner();
  ~ProcessRunner();
  ProcessRunner(const ProcessRunner&) = delete;
  ProcessRunner& operator=(const ProcessRunner&) = delete;

  // The entries of environmentText, split at delimiter ("NAME=value" each),
  // form the child's environment; a later entry of a name wins.  An empty
  // currentFolder leaves the folder of this process.  False when the
  // command cannot be started.
  bool start(const std::string& commandLine, const std::string& delimiter,
             const std::string& environmentText, const std::string& currentFolder);
  bool hasEnded();
  // What the child wrote since the last call.
  std::string newStdout();
  std::string newStderr();
  // The exit code; 128 + the signal for a child a signal ended.
  int32_t exitCode() const;
  void terminate();
  // Waits at most `timeout` for the child to end; true when it has ended.
  bool waitForEnd(std::chrono::milliseconds timeout);

 private:
  std::unique_ptr<QProcess> process_;
  bool started_ = false;
};
