#pragma once
// Services of other parts of the workbench that the shell utilities call.
// Each is installed by the part that provides it; until then the utilities
// take the path a missing service gives (nothing printed, no window, no
// object created).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class PrjFlow;
class QWidget;

namespace shellHooks {

struct Hooks {
  // The message window: prints the text followed by a line break.
  std::function<void(const std::string&)> prtMessage;
  // The debug dump of debug mode: one line (does nothing outside debug mode).
  std::function<void(const std::string&)> writeDebugLine;

  // The data input/output notice window: create hidden, show, hide, unload.
  std::function<void()> createSplashMsg;
  std::function<void()> showSplashMsg;
  std::function<void()> hideSplashMsg;
  std::function<void()> unloadSplashMsg;

  // A new column-type dialog that loads the data file (and its attribute
  // file), captioned with its own caption, four blanks and the title, shown
  // modally.
  std::function<void(const std::string& dataFile, const std::string& title)>
      showDataTypeForm;
  // The main window: a flow window was made (it becomes a child window).
  std::function<void(PrjFlow*)> prjFlowCreated;
  // ... and is leaving the open-project table (it is no child window then).
  std::function<void(PrjFlow*)> prjFlowClosing;
  // The main window's help: shows the topic of a help context.
  std::function<void(int context, bool inFront)> prtHelp;
  // ... the topic of a context in a given help file.
  std::function<void(const std::string& helpFile, int context, bool inFront)> prtHelpByHelpFile;
  // The password prompt over the parent window: the entered text, "" after
  // Cancel.
  std::function<std::string(QWidget* parent)> askPassword;
};

// The one set of hooks of the process.
Hooks& hooks();

// Calls of the hooks that do nothing when the service is missing.
void prtMessage(const std::string& text);
// How many texts prtMessage has printed so far: a caller tells by a change
// whether a step it called has said something of its end.
uint64_t printedCount();
void writeDebugLine(const std::string& text);
void writeDebugLines(const std::vector<std::string>& lines);
// "" when no prompt is installed.
std::string askPassword(QWidget* parent);

}  // namespace shellHooks
