#pragma once
// Started processes: hidden or shown, waiting, exit codes, and a table of
// started processes by window title, so that "find the window by its title and
// post the close message" closes that process (terminate, then kill after a
// grace period).
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::process {

struct StartOptions {
  bool hidden = true;                 // no window on this platform either way
  std::string workingFolder;          // empty: the current folder
  std::vector<std::pair<std::string, std::string>> addEnv;  // added to the environment
  std::string windowTitle;            // registered in the title table when not empty
  std::string stdinFile;              // empty: inherited; else opened for reading
  std::string stdoutFile;             // empty: inherited; else created or emptied
  std::string stderrFile;
  bool stderrToStdout = false;        // standard error goes where standard output goes
  // A process ends with the one that started it (it is sent SIGTERM when the
  // starter ends or is killed), unless it is meant to outlive it (an editor,
  // a workbook left open for the user): then it runs in a session of its own.
  bool outlivesStarter = false;
  // Descriptors of this process handed to the child as (this fd, child fd).
  std::vector<std::pair<int, int>> passDescriptors;
  // The program starts on the core the starting thread runs on, for a short
  // run the thread waits for (platform/CoreHold.h; runToEnd keeps the thread
  // there until the program ends).  The program may use every core the
  // starter may once the start returns: one that counts its cores or makes
  // threads at once may see that one core alone, so it is for runs on one
  // thread.
  bool onStartersCore = false;
};

// Splits a command line as the Windows run-time does: blanks and tabs
// separate, double quotes group ("" inside quotes is a quote), 2n backslashes
// before a quote give n and the quote groups, 2n+1 give n and a literal quote,
// other backslashes stand as they are.
std::vector<std::string> splitCommandLine(const std::string& commandLine);

// Starts the program (argv[0] is looked up on PATH when it has no "/").
// Returns the process id, or -1 when it could not be started.
long start(const std::vector<std::string>& argv, const StartOptions& options = {});
long startCommandLine(const std::string& commandLine, const StartOptions& options = {});

// Waits for the process to end.  nullopt timeout waits without limit.
// Returns the exit code (128 + signal when killed), or nullopt when it is still
// running at the time-out or was not started by this process.
std::optional<int> wait(long pid, std::optional<std::chrono::milliseconds> timeout = std::nullopt);
bool isRunning(long pid);
// Runs and is no zombie (a zombie holds no files and no locks any more); an
// ended child of this process is reaped.
bool isAlive(long pid);
// The processor time (user and system) the running process has used so
// far, in seconds; nullopt when it cannot be read.
std::optional<double> cpuSeconds(long pid);

// Runs a command line and waits for it: the exit code, or -1 when it could
// not be started.
int runAndWait(const std::string& commandLine, const StartOptions& options = {});

// Terminates, then kills after `grace` when still running.
void stop(long pid, std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

// The title table.
void registerWindow(long pid, const std::string& title);
std::optional<long> findWindow(const std::string& title);
// How many reaped processes' exit codes are kept for a later wait (a bounded
// number: the oldest are forgotten first).
size_t keptExitCodeCount();

// FindWindow + PostMessage(WM_CLOSE): true when a running process had that title.
bool closeWindowByTitle(const std::string& title,
                        std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

}  // namespace platform::process
