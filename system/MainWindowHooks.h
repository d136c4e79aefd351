#pragma once
// Windows of later subsystems that the main window creates, uses and
// unloads: the object browser, the project chooser, the pop-up menu holder,
// the colour selection and the text-width form.  Each subsystem installs its
// own; while one is missing the main window does without it (an empty
// object-browser pane, no project chooser).
#include <functional>

class PrjFlow;
class QWidget;

namespace shell {

struct MainWindowHooks {
  // The object browser (a QWidget the main window docks).
  std::function<QWidget*()> createObjectBrowser;
  // The project chooser in project mode for a new flow window, shown modal;
  // true when it opened a project.
  std::function<bool(PrjFlow& flow)> selectProject;
  std::function<void()> createPopUpMenuHolder;
  std::function<void()> unloadPopUpMenuHolder;
  std::function<void()> createColorSelection;  // with its initSet
  std::function<void()> forgetTextWidthForm;
  // The optimisation model's run window goes to this place (twips).
  std::function<void(int left, int top)> setRunWindowPosition;
  // The close sequence is about to close every project (the flow windows
  // then close without asking).
  std::function<void()> closingAllProjects;
};

MainWindowHooks& mainWindowHooks();

}  // namespace shell
