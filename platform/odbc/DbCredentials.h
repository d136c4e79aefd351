#pragma once
// Database passwords of this user: held in memory for the session and, when
// the user asks, in a credentials file under the user's configuration folder
// that only the user can read (mode 0600).  Never in project, definition,
// info or log files.
#include <functional>
#include <optional>
#include <string>

namespace platform::dbcred {

struct PasswordAnswer {
  std::string password;
  bool remember = false;  // keep it in the credentials file
};

// The password dialog.  Not connected: nothing is asked (no password).
using PasswordPrompt = std::function<std::optional<PasswordAnswer>(const std::string& dataSource,
                                                                   const std::string& user)>;
void setPasswordPrompt(PasswordPrompt prompt);

// The credentials file (tests point it elsewhere).
std::string credentialsFilePath();
void setCredentialsFilePath(const std::string& path);

// Held in memory, else handed over to this process (below), else read from
// the credentials file.
std::optional<std::string> lookup(const std::string& dataSource, const std::string& user);

// A password handed to the process that writes to the database (the script
// engine in the node-run server) for the time of one run: the workbench sets
// the environment variable handOverVariable of that process to
// handOverText, and empties it after the run.
extern const char* const handOverVariable;
std::string handOverText(const std::string& dataSource, const std::string& user, const std::string& password);
// Holds it for the session; also writes it to the credentials file when
// persist is set.  False when the file could not be written.
bool remember(const std::string& dataSource, const std::string& user, const std::string& password, bool persist);
// lookup, else the prompt (its answer is remembered).
std::optional<std::string> obtain(const std::string& dataSource, const std::string& user);
// Drops what the session holds (not the file).
void forgetSession();

}  // namespace platform::dbcred
